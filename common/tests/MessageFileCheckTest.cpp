// The whole-file check of message and command files, on files laid out by
// hand byte by byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TestBytes.h"
#include "common/MessageFileCheck.h"
#include "testsupport/TempDir.h"

namespace {

using testbytes::Bytes;
using testbytes::Concat;

// A record whose CRC is taken bit by bit over the text between its first and last byte.
std::vector<std::uint8_t> Rec(const std::string& text) {
  return testbytes::Record(text, testbytes::BitwiseCrc(text.substr(1, text.size() - 2)));
}

// "{E}" as laid out: length 5, the text, CRC 0x1861.
const std::vector<std::uint8_t> kEnd = Bytes({0x05, 0x00, 0x7B, 0x45, 0x7D, 0x18, 0x61});
// "{F,OFFER}": length 11, 13 bytes in all.
const std::vector<std::uint8_t> kOfferName = Rec("{F,OFFER}");

std::string Hex(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

std::string Check(const std::string& path, const cmdfile::MessageFileRules& rules) {
  return cmdfile::MessageFileRefusal(path, rules);
}

TEST(MessageFileCheck, RefusesEachFaultWithItsRecordAndOffset) {
  testsupport::TempDir dir;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string reason;  // empty: sound
  };
  const std::vector<Case> cases = {
      {"sound", Concat({kOfferName, Rec("{T,~f,^FL^RH^T5HELLO}"), kEnd}), ""},
      {"second record begins with x", Concat({kOfferName, Bytes({0x05, 0x00, 0x78, 0x45, 0x7D, 0x18, 0x61})}),
       "Record 2 at offset 13: its text begins with \"x\", not \"{\"."},
      {"wrong CRC byte", Concat({kOfferName, Bytes({0x05, 0x00, 0x7B, 0x45, 0x7D, 0x18, 0x62})}),
       "Record 2 at offset 13: its CRC is 0x1862 where its text gives 0x1861."},
      {"no closing brace", Concat({kOfferName, Bytes({0x05, 0x00, 0x7B, 0x45, 0x45, 0x00, 0x45})}),
       "Record 2 at offset 13: its text does not end with \"}\"."},
      {"cut short", Concat({kOfferName, Bytes({0x05, 0x00, 0x7B, 0x45})}),
       "Record 2 at offset 13: the file ends after 2 of its 5 bytes."},
      {"one byte after the last record", Concat({kOfferName, kEnd, Bytes({0x05})}),
       "Record 3 at offset 20: the file ends inside its length word."},
      {"length word below 2", Concat({kOfferName, Bytes({0x01, 0x00, 0x7B})}),
       "Record 2 at offset 13: its length word is 1, less than its 2 CRC bytes."},
      {"empty text", Concat({kOfferName, Bytes({0x02, 0x00, 0x00, 0x00})}), "Record 2 at offset 13: its text is empty."},
      {"a wake-up where the editor puts none",
       Concat({testbytes::Record(std::string(23, '@') + "{N05,M=AML,D=24 12 09 03 10 05,S}",
                                 testbytes::BitwiseCrc("N05,M=AML,D=24 12 09 03 10 05,S")),
               kOfferName}),
       "Record 1 at offset 0: its text begins with \"@\", not \"{\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Write("OFFER.MSG", c.bytes);
    const std::string refusal = Check(path, cmdfile::OperatorFileRules(path));
    EXPECT_EQ(refusal, c.reason.empty() ? "" : path + " is not a valid message file!\n" + c.reason);
  }
}

TEST(MessageFileCheck, TheNameRecordMustHoldTheNameTheFileNameGives) {
  testsupport::TempDir dir;
  const std::string advice = " Open its frame file in the editor and Save As PROMO to make it sound.";
  struct Case {
    const char* file;
    std::vector<std::uint8_t> bytes;
    std::string reason;  // empty: sound
  };
  const std::vector<Case> cases = {
      {"PROMO.MSG", Concat({kOfferName, kEnd}),
       "Record 1 at offset 0: it holds the message OFFER, but its file name makes the run call it PROMO." + advice},
      {"PROMO.MSG", Concat({Rec("{T,~f,^FLA}"), kEnd}),
       "It holds no \"{F,...}\" record naming the message PROMO." + advice},
      {"PROMO.MSG", Concat({Rec("{F,PROMO}"), kEnd, Rec("{F,OFFER}")}),
       "Record 3 at offset 20: it holds the message OFFER, but its file name makes the run call it PROMO." + advice},
      {"promo.msg", Concat({Rec("{F,PROMO}"), kEnd}), ""},
      {"Offer.MSG", Concat({kOfferName, kEnd}), ""},
      // The sign keeps 8 bytes of every name: the long name of an interrupt
      // and its file's 8-byte name record meet there.
      {"Longer_Name.MSG", Concat({Rec("{F,LONGER_N}"), kEnd}), ""},
      {"Longer_Name.MSG", Concat({Rec("{F,LONGER_NAME}"), kEnd}), ""},
      // The advice names the file as it is: a Save As under the 8-byte name
      // would write another file and leave this one as it was.
      {"Longer_Name.MSG", Concat({Rec("{F,LONGER}"), kEnd}),
       "Record 1 at offset 0: it holds the message LONGER, but its file name makes the run call it LONGER_N."
       " Open its frame file in the editor and Save As Longer_Name to make it sound."},
      {"promo.msg", Concat({kOfferName, kEnd}),
       "Record 1 at offset 0: it holds the message OFFER, but its file name makes the run call it PROMO."
       " Open its frame file in the editor and Save As promo to make it sound."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir.Write(c.file, c.bytes);
    EXPECT_EQ(Check(path, cmdfile::OperatorFileRules(path)),
              c.reason.empty() ? "" : path + " is not a valid message file!\n" + c.reason);
  }
}

// The controller's wake-up: 22 at-signs, the CRC of the command alone.
TEST(MessageFileCheck, TheWakeUpIsCheckedByItsWritersRule) {
  testsupport::TempDir dir;
  const std::string command = "{N00,M=AML,D=24 12 09 03 10 05}";
  const std::uint16_t commandCrc = testbytes::BitwiseCrc("N00,M=AML,D=24 12 09 03 10 05");
  // The CRC of the record's whole text, at-signs and all.
  const std::uint16_t wholeCrc = testbytes::BitwiseCrc(std::string(21, '@') + command.substr(0, command.size() - 1));
  cmdfile::MessageFileRules controller;
  controller.wakeUpAtSigns = 22;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"as written", Concat({testbytes::Record(std::string(22, '@') + command, commandCrc), Rec("{Z}"), kEnd}), ""},
      {"23 at-signs", Concat({testbytes::Record(std::string(23, '@') + command, commandCrc), kEnd}),
       "Record 1 at offset 0: its wake-up begins with 23 at-signs, not 22."},
      {"CRC over the at-signs too", Concat({testbytes::Record(std::string(22, '@') + command, wholeCrc), kEnd}),
       "Record 1 at offset 0: its CRC is " + Hex(wholeCrc) + " where its text gives " + Hex(commandCrc) + "."},
      {"a wake-up after the first record",
       Concat({kEnd, testbytes::Record(std::string(22, '@') + command, commandCrc)}),
       "Record 2 at offset 7: its text begins with \"@\", not \"{\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Write("Marvanex.MSG", c.bytes);
    EXPECT_EQ(Check(path, controller), c.reason.empty() ? "" : path + " is not a valid message file!\n" + c.reason);
  }
}

TEST(MessageFileCheck, FilesThatCannotBeSentAtAll) {
  testsupport::TempDir dir;
  const cmdfile::MessageFileRules rules;
  EXPECT_EQ(Check(dir.File("GONE.MSG"), rules), "File open error(" + dir.File("GONE.MSG") + " does not exist) !!");
  // A schedule row loaded without a file names the empty path.
  EXPECT_EQ(Check("", rules), "File open error( does not exist) !!");
  EXPECT_EQ(Check(dir.Write("EMPTY.MSG", {}), rules), "Message file is empty !!");
  const std::string fifo = dir.File("FIFO.MSG");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string refusal = Check(fifo, rules);
  EXPECT_EQ(refusal.rfind(fifo + " is not a valid message file!\n", 0), 0u) << refusal;
  EXPECT_GT(refusal.size(), (fifo + " is not a valid message file!\n").size()) << "a reason follows";
}

}  // namespace

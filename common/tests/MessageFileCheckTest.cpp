// The whole-file check of message and command files, on files laid out by
// hand byte by byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TestBytes.h"
#include "common/MessageFileCheck.h"
#include "platform/QtText.h"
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
// A frame record "{T,A}" as laid out: length 7, the text, its CRC; 9 bytes.
const std::vector<std::uint8_t> kFrameA =
    Bytes({0x07, 0x00, 0x7B, 0x54, 0x2C, 0x41, 0x7D, static_cast<std::uint8_t>(testbytes::BitwiseCrc("T,A") >> 8),
           static_cast<std::uint8_t>(testbytes::BitwiseCrc("T,A") & 0xFF)});

std::string Hex(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// What the check of the file at `path` refuses it with; empty when it may be sent.
std::string Check(const std::string& path, const cmdfile::MessageFileRules& rules,
                  const cmdfile::MessageFileTexts& texts = {}) {
  return cmdfile::ReadCheckedFile(path, rules, texts).refusal;
}

// What an operator's file refused for a record the editor never wrote is told to do.
const std::string kSaveAgain =
    " Open the frame file it was saved from in the editor and save it again to make it sound.";

TEST(MessageFileCheck, RefusesEachFaultWithItsRecordAndOffset) {
  testsupport::TempDir dir;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string reason;  // empty: sound
  };
  const std::vector<Case> cases = {
      {"sound", Concat({kOfferName, Rec("{T,~f,^FL^RH^T5HELLO}"), kFrameA}), ""},
      {"second record begins with x", Concat({kOfferName, Bytes({0x05, 0x00, 0x78, 0x45, 0x7D, 0x18, 0x61})}),
       "Record 2 at offset 13: its text begins with \"x\", not \"{\"."},
      {"wrong CRC byte", Concat({kOfferName, Bytes({0x05, 0x00, 0x7B, 0x45, 0x7D, 0x18, 0x62})}),
       "Record 2 at offset 13: its CRC is 0x1862 where its text gives 0x1861."},
      {"no closing brace", Concat({kOfferName, Bytes({0x05, 0x00, 0x7B, 0x45, 0x45, 0x00, 0x45})}),
       "Record 2 at offset 13: its text does not end with \"}\"."},
      {"cut short", Concat({kOfferName, Bytes({0x05, 0x00, 0x7B, 0x45})}),
       "Record 2 at offset 13: the file ends after 2 of its 5 bytes."},
      {"one byte after the last record", Concat({kOfferName, kFrameA, Bytes({0x05})}),
       "Record 3 at offset 22: the file ends inside its length word."},
      {"one byte short of its last record",
       Concat({kOfferName, std::vector<std::uint8_t>(kFrameA.begin(), kFrameA.end() - 1)}),
       "Record 2 at offset 13: the file ends after 6 of its 7 bytes."},
      {"length word below 2", Concat({kOfferName, Bytes({0x01, 0x00, 0x7B})}),
       "Record 2 at offset 13: its length word is 1, less than its 2 CRC bytes."},
      {"empty text", Concat({kOfferName, Bytes({0x02, 0x00, 0x00, 0x00})}), "Record 2 at offset 13: its text is empty."},
      {"a wake-up where the editor puts none",
       Concat({testbytes::Record(std::string(23, '@') + "{N05,M=AML,D=24 12 09 03 10 05,S}",
                                 testbytes::BitwiseCrc("N05,M=AML,D=24 12 09 03 10 05,S")),
               kOfferName}),
       "Record 1 at offset 0: it is a wake-up, which no message file holds."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Write("OFFER.MSG", c.bytes);
    const std::string refusal = Check(path, cmdfile::OperatorFileRules(path));
    EXPECT_EQ(refusal, c.reason.empty() ? "" : path + " is not a valid message file!\n" + c.reason + kSaveAgain);
  }
}

TEST(MessageFileCheck, TheNameRecordMustHoldTheNameTheFileNameGives) {
  testsupport::TempDir dir;
  const std::string advice = " Open the frame file it was saved from in the editor and Save As PROMO to make it sound.";
  struct Case {
    const char* file;
    std::vector<std::uint8_t> bytes;
    std::string reason;  // empty: sound
  };
  const std::vector<Case> cases = {
      {"PROMO.MSG", Concat({kOfferName, kFrameA}),
       "Record 1 at offset 0: it holds the message OFFER, but its file name makes the run call it PROMO." + advice},
      {"PROMO.MSG", Concat({Rec("{T,~f,^FLA}"), kFrameA}),
       "It holds no \"{F,...}\" record naming the message PROMO." + advice},
      {"PROMO.MSG", Concat({Rec("{F,PROMO}"), kFrameA, Rec("{F,OFFER}")}),
       "Record 3 at offset 22: it holds the message OFFER, but its file name makes the run call it PROMO." + advice},
      // The name record equals the name; one that only begins with it is
      // another message's.
      {"PROMO.MSG", Concat({Rec("{F,PROMO2}"), kFrameA}),
       "Record 1 at offset 0: it holds the message PROMO2, but its file name makes the run call it PROMO." + advice},
      {"PROMO.MSG", Concat({Rec("{F,PROM}"), kFrameA}),
       "Record 1 at offset 0: it holds the message PROM, but its file name makes the run call it PROMO." + advice},
      {"promo.msg", Concat({Rec("{F,PROMO}"), kFrameA}), ""},
      {"Offer.MSG", Concat({kOfferName, kFrameA}), ""},
      // The sign keeps 8 bytes of every name: the long name of an interrupt
      // and its file's 8-byte name record meet there.
      {"Longer_Name.MSG", Concat({Rec("{F,LONGER_N}"), kFrameA}), ""},
      {"Longer_Name.MSG", Concat({Rec("{F,LONGER_NAME}"), kFrameA}), ""},
      {"Longer_Name.MSG", Concat({Rec("{F,LONGER_NAMES}"), kFrameA}),
       "Record 1 at offset 0: it holds the message LONGER_NAMES, but its file name makes the run call it LONGER_N."
       " Open the frame file it was saved from in the editor and Save As Longer_Name to make it sound."},
      // The advice names the file as it is: a Save As under the 8-byte name
      // would write another file and leave this one as it was.
      {"Longer_Name.MSG", Concat({Rec("{F,LONGER}"), kFrameA}),
       "Record 1 at offset 0: it holds the message LONGER, but its file name makes the run call it LONGER_N."
       " Open the frame file it was saved from in the editor and Save As Longer_Name to make it sound."},
      {"promo.msg", Concat({kOfferName, kFrameA}),
       "Record 1 at offset 0: it holds the message OFFER, but its file name makes the run call it PROMO."
       " Open the frame file it was saved from in the editor and Save As promo to make it sound."},
      // 春季大促销活动: its name record holds the 8 bytes the sign keeps, the
      // last two of them the first of 大's three.
      {"\xE6\x98\xA5\xE5\xAD\xA3\xE5\xA4\xA7\xE4\xBF\x83.MSG",
       Concat({Rec("{F,\xE6\x98\xA5\xE5\xAD\xA3\xE5\xA4}"), kFrameA}), ""},
      {"\xE6\x98\xA5\xE5\xAD\xA3\xE5\xA4\xA7\xE4\xBF\x83.MSG", Concat({kOfferName, kFrameA}),
       "Record 1 at offset 0: it holds the message OFFER, but its file name makes the run call it "
       "\xE6\x98\xA5\xE5\xAD\xA3\xEF\xBF\xBD. Open the frame file it was saved from in the editor and Save As "
       "\xE6\x98\xA5\xE5\xAD\xA3\xE5\xA4\xA7\xE4\xBF\x83 to make it sound."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir.Write(c.file, c.bytes);
    EXPECT_EQ(Check(path, cmdfile::OperatorFileRules(path)),
              c.reason.empty() ? "" : path + " is not a valid message file!\n" + c.reason);
  }
}

// An operator's message file holds what the editor saves in one: its name
// record, its frames and its logos. Any other command in it, with its right
// CRC, would reach the sign in the middle of a run.
TEST(MessageFileCheck, AMessageFileHoldsNoCommandTheEditorDoesNotSaveInOne) {
  testsupport::TempDir dir;
  const std::string logo = "{LA,08,002,C,#" + std::string(8, '\x01') + "#}";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> third;  // the record after the name and a frame
    std::string reason;               // empty: sound
  };
  const std::vector<Case> cases = {
      // As laid out: length 6, "{CA}", CRC 0x007A.
      {"clear all", Bytes({0x06, 0x00, 0x7B, 0x43, 0x41, 0x7D, 0x00, 0x7A}),
       "Record 3 at offset 22: it is the command {CA}, which no message file holds."},
      {"end", kEnd, "Record 3 at offset 22: it is the command {E}, which no message file holds."},
      {"reset", Rec("{Z}"), "Record 3 at offset 22: it is the command {Z}, which no message file holds."},
      {"run another", Rec("{RX,OTHER}"), "Record 3 at offset 22: it is the command {RX,OTHER}, which no message file holds."},
      {"schedule", Rec("{RJ,12/25 10:30 OFFER}"),
       "Record 3 at offset 22: it is the command {RJ,12/25 10:30 OFFER}, which no message file holds."},
      {"a long run", Rec("{RX,ONE TWO THREE FOUR FIVE SIX SEVEN}"),
       "Record 3 at offset 22: it is the command {RX,...}, which no message file holds."},
      {"dimming", Rec("{S,DM=S}"), "Record 3 at offset 22: it is the command {S,DM=S}, which no message file holds."},
      {"a wake-up without its at-signs", Rec("{N00,M=AML,D=24 12 09 03 10 05}"),
       "Record 3 at offset 22: it is the command {N00,M=AML,D=24 12 09 03 10 05}, which no message file holds."},
      {"no plain text", Rec("{\x01\x02}"), "Record 3 at offset 22: it is a command the editor never saves in a message file."},
      {"a frame with no comma", Rec("{TA}"), "Record 3 at offset 22: it is the command {TA}, which no message file holds."},
      {"a second frame", Rec("{T,~s,^FL^GH^T7SALE}"), ""},
      {"a logo", Rec(logo), ""},
      {"a logo past the 52 letters", Rec("{L,08,001,C,#" + std::string(4, '\x02') + "#}"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Write("OFFER.MSG", Concat({kOfferName, kFrameA, c.third}));
    EXPECT_EQ(Check(path, cmdfile::OperatorFileRules(path)),
              c.reason.empty() ? "" : path + " is not a valid message file!\n" + c.reason + kSaveAgain);
  }
  // The controller's own command files hold its commands.
  cmdfile::MessageFileRules controller;
  const std::string own = dir.Write("Marvanex.MSG", Concat({Rec("{CA}"), Rec("{RX,OTHER}"), kEnd}));
  EXPECT_EQ(Check(own, controller), "");
}

// Each record is judged as the sign frames it: a '/' takes the next byte as
// it is, and the first '}' it does not take ends the record, two CRC bytes
// following. A brace the editor would have written as "/{" or "/}" ends or
// opens a record where the check saw none; each kind is judged by its whole
// layout, not by how it begins.
TEST(MessageFileCheck, EveryRecordIsJudgedAsTheSignFramesIt) {
  testsupport::TempDir dir;
  // One record to the file, two to the sign: a frame, its CRC, then "{CA}".
  const std::uint16_t frameCrc = testbytes::BitwiseCrc("T,~f,^FLA");
  const std::string smuggled =
      std::string("{T,~f,^FLA}") + static_cast<char>(frameCrc >> 8) + static_cast<char>(frameCrc & 0xFF) + "{CA}";
  const std::string logoHead = "{LA,08,001,C,#";  // its data from its 15th byte
  struct Case {
    const char* what;
    std::string text;    // the third record's, after the name (13 bytes) and a frame (9)
    std::string reason;  // empty: sound
  };
  // The third record's text starts at offset 24, after its length word.
  const std::vector<Case> cases = {
      {"a command after a frame and its CRC", smuggled,
       "its text holds a \"}\" at offset 34 that the editor writes as \"/}\": the sign would end the record there "
       "and take what follows for another."},
      {"typed braces left as they are", "{T,~f,^FL^RH^TAa}b{c}",
       "its text holds a \"}\" at offset 40 that the editor writes as \"/}\": the sign would end the record there "
       "and take what follows for another."},
      {"an opening brace left as it is", "{T,~f,^FLa{b}",
       "its text holds a \"{\" at offset 34 that the editor writes as \"/{\"."},
      {"its closing brace escaped", "{T,~f,^FLab/}",
       "its closing \"}\" follows a \"/\" at offset 35, which makes the sign take it as text and read the next record "
       "into this one."},
      {"a command that begins as a logo", "{LOCK}", "it is the command {LOCK}, which no message file holds."},
      {"a logo of a one-digit height", "{LA,8,001,C,#\x01\x02\x03\x04#}",
       "it is the command {LA,...}, which no message file holds."},
      {"logo data with a # left as it is", logoHead + "\x01#\x02\x03#}",
       "its logo data holds a \"#\" at offset 39 that the editor writes as \"/#\"."},
      {"logo data with a ^ left as it is", logoHead + "\x01^\x02\x03#}",
       "its logo data holds a \"^\" at offset 39 that the editor writes as \"/^\"."},
      {"logo data without its end", logoHead + "\x01\x02\x03\x04}", "its logo data does not end with \"#}\"."},
      // As the editor writes them.
      {"typed braces and a slash", "{T,~f,^FLa/}b/{c//}", ""},
      {"Big5 letters whose second bytes are braces", "{T,~f,^FL\xA4/{\xA4/}}", ""},
      {"two lines and two modes", "{T,~m~A~B,^UL^GH^T7UP^FL^RH^T5DOWN}", ""},
      {"a frame of no speed", "{T,,^FLA}", ""},
      {"logo data with every byte it escapes", "{La,16,002,C,#/@/{/}///^/#\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A#}",
       ""},
      {"a logo past the 52 letters", "{L,08,001,C,#\x01\x02\x03\x04#}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Write("OFFER.MSG", Concat({kOfferName, kFrameA, Rec(c.text)}));
    EXPECT_EQ(Check(path, cmdfile::OperatorFileRules(path)),
              c.reason.empty() ? "" : path + " is not a valid message file!\nRecord 3 at offset 22: " + c.reason + kSaveAgain);
  }
  // The controller's own files are framed by the same rule; the '/' of a
  // schedule's date takes the digit after it.
  cmdfile::MessageFileRules controller;
  const std::string own = dir.Write("SCH.MSG", Rec("{RJ,12/25 10:30 OFFER}"));
  EXPECT_EQ(Check(own, controller), "");
  const std::string two = dir.Write("Marvanex.MSG", Rec("{RX,A}{CA}"));
  EXPECT_EQ(Check(two, controller), two + " is not a valid message file!\nRecord 1 at offset 0: its text holds a \"}\" "
                                          "at offset 7 that the editor writes as \"/}\": the sign would end the record "
                                          "there and take what follows for another.");
}

// A record goes into the serial port's 20000-byte buffer whole: text and
// CRC, the bytes it puts on the line.
TEST(MessageFileCheck, ARecordLargerThanThePortsBufferIsRefused) {
  testsupport::TempDir dir;
  // A frame that puts `size` bytes on the line.
  const auto frame = [](std::size_t size) { return "{T,~f,^FL" + std::string(size - 2 - 10, 'A') + "}"; };
  struct Case {
    std::size_t size;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {20000, ""},
      {20001, "it puts 20001 bytes on the line, more than the 20000 the serial port's buffer takes."},
      {25002, "it puts 25002 bytes on the line, more than the 20000 the serial port's buffer takes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ASSERT_EQ(frame(c.size).size() + 2, c.size);
    const std::string path = dir.Write("OFFER.MSG", Concat({kOfferName, Rec(frame(c.size))}));
    EXPECT_EQ(Check(path, cmdfile::OperatorFileRules(path)),
              c.reason.empty() ? "" : path + " is not a valid message file!\nRecord 2 at offset 13: " + c.reason + kSaveAgain);
  }
}

// Two different files of a run that carry one message name are refused,
// naming both and the name; one file listed twice is one file.
TEST(MessageFileCheck, TwoFilesUnderOneMessageNameAreRefused) {
  testsupport::TempDir dir;
  testsupport::TempDir other;
  const std::string one = dir.Write("Springsale1.MSG", Concat({Rec("{F,SPRINGSA}"), kFrameA}));
  const std::string two = dir.Write("Springsale2.MSG", Concat({Rec("{F,SPRINGSA}"), kFrameA}));
  const std::string offer = dir.Write("Offer.MSG", Concat({kOfferName, kFrameA}));
  const std::string elsewhere = other.Write("offer.msg", Concat({kOfferName, kFrameA}));
  const auto refusal = [](const std::string& name, const std::string& a, const std::string& b) {
    return "Two message files carry the name " + name + ": " + a + " and " + b +
           ". The sign keeps one message under a name and would run it in place of both. Open the frame file one of "
           "them was saved from in the editor and Save As a name that differs in its first 8 letters.";
  };
  EXPECT_EQ(cmdfile::SharedNameRefusal({one, offer, two}), refusal("SPRINGSA", one, two));
  EXPECT_EQ(cmdfile::SharedNameRefusal({offer, elsewhere}), refusal("OFFER", offer, elsewhere));
  EXPECT_EQ(cmdfile::SharedNameRefusal({one, offer, one, dir.path() + "/./Offer.MSG"}), "");
  EXPECT_EQ(cmdfile::SharedNameRefusal({one, offer}), "");
  EXPECT_EQ(cmdfile::SharedNameRefusal({}), "");
}

// Names beyond plain ASCII: the sign keeps 8 bytes, not 8 letters, and the
// refusal says so in valid UTF-8, the names as written and a letter the 8
// bytes cut shown as such.
TEST(MessageFileCheck, TwoNamesBeyondAsciiUnderOneMessageNameAreRefusedInValidUtf8) {
  testsupport::TempDir dir;
  const std::string cut = "\xEF\xBF\xBD";
  const auto refusal = [](const std::string& name, const std::string& a, const std::string& b, const std::string& note) {
    return "Two message files carry the name " + name + ": " + a + " and " + b +
           ". The sign keeps one message under a name and would run it in place of both. It keeps the first 8 bytes "
           "of a name, and a letter beyond plain ASCII takes 2 to 4 of them" + note +
           ". Open the frame file one of them was saved from in the editor and Save As a name whose first 8 bytes "
           "differ.";
  };
  // 春季大促销活动 and 春季天促销活动: 春季 and the same first two bytes of 大 and 天.
  const std::string big = dir.Write("\xE6\x98\xA5\xE5\xAD\xA3\xE5\xA4\xA7\xE4\xBF\x83.MSG", {});
  const std::string sky = dir.Write("\xE6\x98\xA5\xE5\xAD\xA3\xE5\xA4\xA9\xE4\xBF\x83.MSG", {});
  const std::string first = cmdfile::SharedNameRefusal({big, sky});
  EXPECT_EQ(first, refusal("\xE6\x98\xA5\xE5\xAD\xA3" + cut, big, sky, " (" + cut + " is a letter cut there)"));
  EXPECT_TRUE(platform::IsValidUtf8(first));
  const std::string cafe1 = dir.Write("Caf\xC3\xA9_Special1.MSG", {});
  const std::string cafe2 = dir.Write("Caf\xC3\xA9_Special2.MSG", {});
  EXPECT_EQ(cmdfile::SharedNameRefusal({cafe1, cafe2}), refusal("CAF\xC3\xA9_SP", cafe1, cafe2, ""));
  // Names that differ within their 8 bytes are two names.
  EXPECT_EQ(cmdfile::SharedNameRefusal({big, dir.Write("\xE6\x98\xA5\xE5\xAD\xA3\xE7\xA7\x8B.MSG", {})}), "");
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
  // A path through a file, as if it were a folder: as missing as a missing file.
  const std::string throughAFile = dir.Write("FILE.MSG", Rec("{E}")) + "/GONE.MSG";
  EXPECT_EQ(Check(throughAFile, rules), "File open error(" + throughAFile + " does not exist) !!");
  EXPECT_EQ(Check(dir.Write("EMPTY.MSG", {}), rules), "Message file is empty !!");
  // A program's own texts (the editor's).
  const cmdfile::MessageFileTexts editor{"File open error(File does not exist) !", "Message file is empty !",
                                         "%s is not a valid message file!"};
  EXPECT_EQ(Check(dir.File("GONE.MSG"), rules, editor), "File open error(File does not exist) !");
  EXPECT_EQ(Check(dir.File("EMPTY.MSG"), rules, editor), "Message file is empty !");
  const std::string fifo = dir.File("FIFO.MSG");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string refusal = Check(fifo, rules);
  EXPECT_EQ(refusal.rfind(fifo + " is not a valid message file!\n", 0), 0u) << refusal;
  EXPECT_GT(refusal.size(), (fifo + " is not a valid message file!\n").size()) << "a reason follows";
}

}  // namespace

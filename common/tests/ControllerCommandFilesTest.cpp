/*
 * Checks the controller's command-file writers byte for byte, each test in its own fresh folder
 * under the system temp folder, which serves as the context's system directory. Expected files are
 * built here from records whose CRC covers the text inside the outer braces. The wake-up record
 * instead puts 22 at-signs before its command and takes the CRC of the command alone. A fixed
 * clock held by the fixture and pointed to by the context gives the wake-up a known date, and
 * tests move it with Set. Other tests cover name refusals, control codes and failed writes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <csignal>
#include <functional>

#include "TestBytes.h"
#include "common/CommandRecord.h"
#include "common/ControllerCommandFiles.h"
#include "common/SignName.h"
#include "platform/BinaryFile.h"
#include "platform/InOutError.h"
#include "testsupport/AsPlainUser.h"
#include "testsupport/TurkishLocale.h"

namespace fs = std::filesystem;
using namespace cmdfile;
using testbytes::BitwiseCrc;
using testbytes::Concat;
using testbytes::Record;

namespace {

// Wednesday 9 December 2026, 10:05:41.
const platform::LocalTime kWednesday{2026, 12, 9, 3, 10, 5, 41, 0};

// A record whose CRC covers the text between its first and last character.
std::vector<std::uint8_t> Cmd(const std::string& text) {
  // substr(1, size - 2) drops the outer braces: for "{RX,Z}" the CRC is taken over "RX,Z".
  return Record(text, BitwiseCrc(text.substr(1, text.size() - 2)));
}

// The wake-up record: 22 at-signs, then the command; the CRC of the command alone.
std::vector<std::uint8_t> WakeUp(const std::string& command) {
  // The at-signs stay out of the CRC; only the command's text inside its braces counts.
  return Record(std::string(22, '@') + command, BitwiseCrc(command.substr(1, command.size() - 2)));
}

class CommandFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs and tests apart; removing first clears
    // whatever an interrupted earlier run left behind.
    dir_ = fs::temp_directory_path() /
           ("cmdfiles-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    context_.systemDirectory = dir_.string();
    // The context keeps a pointer to the fixture's clock, so clock_.Set in a test changes the time
    // every later write reads.
    context_.clock = &clock_;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::uint8_t> Read(const std::string& path) { return platform::ReadWholeFile(path); }

  platform::FixedClock clock_{kWednesday};
  ControllerContext context_;
  fs::path dir_;
};

TEST_F(CommandFilesTest, WakeUpRecordOfTheWorkedExample) {
  std::string path = WriteWakeUpFile(context_);
  EXPECT_EQ(path, (dir_ / "WAKEUP.MSG").string());
  // With the default ID 00 and 24-hour format, kWednesday gives D=24 12 09 03 10 05: the format,
  // month, day, weekday 3, hour and minute; the year and the 41 seconds are not carried.
  const std::string command = "{N00,M=AML,D=24 12 09 03 10 05}";
  ASSERT_EQ(command.size(), 31u);
  auto bytes = Read(path);
  EXPECT_EQ(bytes, WakeUp(command));
  // The length word counts 22 at-signs, the 31-byte command and 2 CRC bytes, 55 in all, low byte
  // first, so the high byte is 0.
  EXPECT_EQ(bytes[0], 55);
  EXPECT_EQ(bytes[1], 0);
}

TEST_F(CommandFilesTest, WakeUpVariants) {
  struct Case {
    std::string id;
    int timeFormat;
    bool crc;
    platform::LocalTime at;
    std::string command;
  };
  const platform::LocalTime sundayMorning{2027, 1, 3, 0, 7, 9, 0, 0};
  // ",S" is added only when the CRC check is on and the ID is not 00; the D= field opens with 24
  // or 12 for timeFormat 1 or 0.
  const std::vector<Case> cases = {
      {"00", 1, true, kWednesday, "{N00,M=AML,D=24 12 09 03 10 05}"},  // ID 00: no answer, no ",S"
      {"07", 1, true, kWednesday, "{N07,M=AML,D=24 12 09 03 10 05,S}"},
      {"07", 1, false, kWednesday, "{N07,M=AML,D=24 12 09 03 10 05}"},  // CRC off: no ",S"
      {"99", 0, true, sundayMorning, "{N99,M=AML,D=12 01 03 00 07 09,S}"},  // 12H; hour stays 24-hour
      {"42", 0, false, {2027, 6, 30, 3, 23, 59, 0, 0}, "{N42,M=AML,D=12 06 30 03 23 59}"},
  };
  for (const Case& c : cases) {
    context_.signId = c.id;
    context_.timeFormat = c.timeFormat;
    context_.crcCheck = c.crc;
    // Moves the clock the context points at, so the next command reads this case's time.
    clock_.Set(c.at);
    EXPECT_EQ(WakeUpCommand(context_), c.command);
    EXPECT_EQ(Read(WriteWakeUpFile(context_)), WakeUp(c.command)) << c.command;
  }
}

TEST_F(CommandFilesTest, OverFile) {
  // Length word 5 (05 00), the text "{E}", then CRC 0x1861 high byte first.
  EXPECT_EQ(Read(WriteOverFile(context_)), testbytes::Bytes({0x05, 0x00, 0x7B, 0x45, 0x7D, 0x18, 0x61}));
}

// A command file its owner made read-only is not replaced: the send stops
// with the system's reason instead of sending a file it did not write.
TEST_F(CommandFilesTest, AReadOnlyCommandFileIsNotReplaced) {
  const std::string path = WriteOverFile(context_);
  const std::vector<std::uint8_t> old = Read(path);
  // Only the file's own mode forbids writing; the directory stays writable.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const int result = testsupport::RunAsPlainUser(dir_.string(), [&] {
    try {
      // A refusal here would carry SEQ.MSG's path rather than the over file's and give 2, so a 0
      // means this write went through and only the read-only file was refused.
      WriteSequenceFile(context_, {"/work/A.MSG"});
      WriteOverFile(context_);
    } catch (const platform::InOutError& e) {
      return std::string(e.what()) == path + ": Permission denied" ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(result, 0) << "1: replaced, 2: another reason";
  EXPECT_EQ(Read(path), old);
}

TEST_F(CommandFilesTest, SequenceFileNamesUpperCasedAndCut) {
  // "longername2" upper-cases to LONGERNAME2 and is cut to its first 8 bytes, LONGERNA; the
  // directory is dropped.
  std::string path = WriteSequenceFile(context_, {"/work/msgs/hello.msg", "/work/msgs/longername2.msg"});
  EXPECT_EQ(path, (dir_ / "SEQ.MSG").string());
  EXPECT_EQ(Read(path), Cmd("{RX,HELLO LONGERNA}"));
  // Two names alike in their first 8 upper-cased characters appear alike.
  EXPECT_EQ(SequenceCommand({"a/LongName1.msg", "b/longname2.MSG", "c/x.y.msg"}), "{RX,LONGNAME LONGNAME X.Y}");
  EXPECT_EQ(SequenceCommand({}), "{RX,}");
}

TEST_F(CommandFilesTest, ScheduleFileJoinsUndatedRowsToTheEntryAbove) {
  std::vector<ScheduleRow> rows = {
      {"/w/hello.msg", "12/25", "10:30"}, {"/w/world.msg", "", ""}, {"/w/third.msg", "DLY", "08:00"}};
  // A row with no date or time adds its name to the entry above; entries are joined by "; ".
  EXPECT_EQ(Read(WriteScheduleFile(context_, rows)), Cmd("{RJ,12/25 10:30 HELLO WORLD; DLY 08:00 THIRD}"));
  // A date of blanks counts as none: b joins a's entry, and its time "x" is dropped.
  std::vector<ScheduleRow> allDated = {{"/w/a.msg", "MON", "09:00"}, {"/w/b.msg", "  ", "x"},
                                       {"/w/c.msg", "M-F", "17:45"}};
  EXPECT_EQ(ScheduleCommand(allDated), "{RJ,MON 09:00 A B; M-F 17:45 C}");
}

TEST_F(CommandFilesTest, InterruptNameKeepsCaseAndLength) {
  // Interrupt names keep their case and every byte; the count is written as two digits, 3 as 03.
  EXPECT_EQ(Read(WriteInterruptFile(context_, "Longer_Name.msg", 3)), Cmd("{RI,Longer_Name,03}"));
  // Only the last dot ends the stem, so "dotted.name" keeps its inner dot.
  EXPECT_EQ(InterruptCommand("dotted.name.msg", 0), "{RI,dotted.name,00}");
}

// The run records name the files as under any other locale under tr_TR.UTF-8,
// where the C library's toupper leaves 'i' as it is: a..z upper-cased by
// ASCII in "{RX,...}" and "{RJ,...}", every other byte as the file system has
// it ("\xC3\xA7" is c with cedilla, "\xC4\xB0" a dotted capital I), and the
// interrupt's name as it is.
TEST_F(CommandFilesTest, RunRecordsNameFilesByAsciiUnderATurkishLocale) {
  testsupport::ScopedTurkishLocale turkish;
  ASSERT_EQ(turkish.Problem(), "");
  EXPECT_EQ(Read(WriteSequenceFile(context_, {"/w/finish.MSG", "/w/\xC3\xA7i\xC3\xA7" "ek.msg", "/w/Mixing.Msg"})),
            Cmd("{RX,FINISH \xC3\xA7I\xC3\xA7" "EK MIXING}"));
  EXPECT_EQ(Read(WriteScheduleFile(context_, {{"/w/finish.msg", "12/25", "10:30"},
                                              {"/w/\xC4\xB0ris.msg", "", ""},
                                              {"/w/Wintertime.msg", "DLY", "08:00"}})),
            Cmd("{RJ,12/25 10:30 FINISH \xC4\xB0RIS; DLY 08:00 WINTERTI}"));
  // The interrupt keeps its blank and its lower case; only the folder and the extension go.
  EXPECT_EQ(Read(WriteInterruptFile(context_, "/w/finish it.msg", 3)), Cmd("{RI,finish it,03}"));
}

// A blank beyond the 8 bytes the list records carry, and a blank anywhere in
// the interrupt's name, break no record: the files are those such names
// always gave.
TEST_F(CommandFilesTest, NamesAreJudgedByTheBytesTheirRecordCarries) {
  // "Specials for June" is cut to SPECIALS before its first blank, so that blank breaks nothing.
  EXPECT_EQ(Read(WriteSequenceFile(context_, {"/w/Specials for June.MSG", "/w/b.MSG"})), Cmd("{RX,SPECIALS B}"));
  EXPECT_EQ(Read(WriteScheduleFile(context_, {{"/w/Openings 2024.MSG", "12/25", "10:30"}})),
            Cmd("{RJ,12/25 10:30 OPENINGS}"));
  EXPECT_EQ(Read(WriteInterruptFile(context_, "Openings 2024.MSG", 2)), Cmd("{RI,Openings 2024,02}"));
}

// A name the sign cannot take never reaches a record: the writer refuses it
// with the reason before its file is touched, whatever the file held.
TEST_F(CommandFilesTest, NamesTheSignCannotTakeAreRefusedBeforeTheFileIsWritten) {
  // A reason names the first broken file in list order, so for `broken` it is A}{CA}.
  const std::vector<std::string> broken = {"/w/A}{CA}.MSG", "/w/two words.MSG", "/w/b.MSG"};
  const std::string braces = "The sign cannot take the name \"A}{CA}\": a name may not hold { } , ; or blanks.";
  const std::string blank = "The sign cannot take the name \"two words\": a name may not hold { } , ; or blanks.";
  // Files written first with good names give the bytes that each refused write must leave
  // untouched.
  const std::string seq = WriteSequenceFile(context_, {"/w/first.msg"});
  const std::string sch = WriteScheduleFile(context_, {{"/w/first.msg", "DLY", "08:00"}});
  const std::string in = WriteInterruptFile(context_, "first.msg", 1);
  const auto seqBefore = Read(seq), schBefore = Read(sch), intBefore = Read(in);
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string reason;
  };
  // "longern x" keeps its blank as the eighth byte, and in the café case the blank after "caf" and
  // its two non-ASCII bytes is the sixth byte; the interrupt's comma lies past byte 8, but its
  // record carries the whole name.
  const Case cases[] = {
      {"sequence", [&] { WriteSequenceFile(context_, broken); }, braces},
      {"sequence, blank only", [&] { WriteSequenceFile(context_, {"/w/b.MSG", "/w/two words.MSG"}); }, blank},
      {"schedule, undated row",
       [&] { WriteScheduleFile(context_, {{"/w/b.msg", "DLY", "08:00"}, {"/w/two words.MSG", "", "  :  "}}); }, blank},
      {"schedule, first row", [&] { WriteScheduleFile(context_, {{"/w/A}{CA}.MSG", "MON", "09:00"}}); }, braces},
      {"interrupt", [&] { WriteInterruptFile(context_, "A}{CA}.MSG", 2); },
       "The sign cannot take the name \"A}{CA}\": a name may not hold { } or commas."},
      {"interrupt, beyond 8 bytes", [&] { WriteInterruptFile(context_, "longername,x.msg", 2); },
       "The sign cannot take the name \"longername,x\": a name may not hold { } or commas."},
      {"sequence, the eighth byte a blank", [&] { WriteSequenceFile(context_, {"/w/longern x.msg"}); },
       "The sign cannot take the name \"longern x\": a name may not hold { } , ; or blanks."},
      {"sequence, beyond ASCII with a blank", [&] { WriteSequenceFile(context_, {"/w/caf\xC3\xA9 x.msg"}); },
       "The sign cannot take the name \"caf\xC3\xA9 x\": a name may not hold { } , ; or blanks."},
  };
  for (const Case& c : cases) {
    try {
      c.write();
      // Reaching this line means the writer accepted a name it must refuse.
      ADD_FAILURE() << c.what << ": written";
    } catch (const signname::NameRefused& e) {
      EXPECT_EQ(e.what(), c.reason) << c.what;
    }
  }
  EXPECT_EQ(Read(seq), seqBefore);
  EXPECT_EQ(Read(sch), schBefore);
  EXPECT_EQ(Read(in), intBefore);
  // The command builders refuse as well, so no caller gets a bad record by going around the
  // writers.
  EXPECT_THROW(SequenceCommand(broken), signname::NameRefused);
  EXPECT_THROW(ScheduleCommand({{"/w/x;y.MSG", "DLY", "08:00"}}), signname::NameRefused);
  // A tab is a control character, refused even in the interrupt's whole-name record.
  EXPECT_THROW(InterruptCommand("tab\there.msg", 0), signname::NameRefused);
}

TEST_F(CommandFilesTest, ResetCommandFileHoldsWakeUpCommandAndEnd) {
  context_.signId = "05";
  context_.crcCheck = true;
  std::string path = WriteCommandFile(context_, ControlCode::ResetSign);
  EXPECT_EQ(path, (dir_ / "Marvanex.MSG").string());
  // Three records: the wake-up with ID 05 and ",S", then {Z} with CRC 0xFBBF, then {E}.
  EXPECT_EQ(Read(path), Concat({WakeUp("{N05,M=AML,D=24 12 09 03 10 05,S}"),
                                testbytes::Bytes({0x05, 0x00, 0x7B, 0x5A, 0x7D, 0xFB, 0xBF}),
                                testbytes::Bytes({0x05, 0x00, 0x7B, 0x45, 0x7D, 0x18, 0x61})}));
}

TEST_F(CommandFilesTest, EveryControlCode) {
  const std::vector<std::pair<ControlCode, std::string>> codes = {
      {ControlCode::ResetSign, "{Z}"},       {ControlCode::ClearAll, "{CA}"},
      {ControlCode::RunAll, "{RA}"},         {ControlCode::RunOldMode, "{RZ}"},
      {ControlCode::AutoDimming, "{S,DM=S}"}, {ControlCode::DayDimming, "{S,DM=F}"},
      {ControlCode::NightDimming, "{S,DM=D}"}};
  for (const auto& [code, text] : codes) {
    auto records = ReadCommandRecords(Read(WriteCommandFile(context_, code)));
    // Every control-code file is wake-up, code, end, so records[1] holds the code.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].text, text);
    EXPECT_EQ(records[1].crc, BitwiseCrc(text.substr(1, text.size() - 2)));
    EXPECT_EQ(records[2].text, "{E}");
  }
}

TEST_F(CommandFilesTest, EachSendOverwritesThePreviousCopy) {
  WriteSequenceFile(context_, {"a.msg", "b.msg", "c.msg"});
  // A one-name write after a three-name write leaves none of the longer file behind.
  EXPECT_EQ(Read(WriteSequenceFile(context_, {"z.msg"})), Cmd("{RX,Z}"));
}

TEST_F(CommandFilesTest, FailedWriteRaisesAndKeepsThePreviousFile) {
  std::string path = WriteSequenceFile(context_, {"first.msg"});
  auto before = Read(path);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // Ignoring SIGXFSZ makes an oversized write fail with an error instead of ending the process.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = old;
  tiny.rlim_cur = 4;  // the disk fills after four bytes
  ::setrlimit(RLIMIT_FSIZE, &tiny);
  EXPECT_THROW(WriteSequenceFile(context_, {"second.msg", "third.msg"}), platform::InOutError);
  ::setrlimit(RLIMIT_FSIZE, &old);
  // Restored right after the write, so nothing later in this process runs under the 4-byte limit.
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(Read(path), before);
  // A missing system directory is reported the same way rather than created.
  context_.systemDirectory = (dir_ / "no-such-dir").string();
  EXPECT_THROW(WriteOverFile(context_), platform::InOutError);
}

}  // namespace

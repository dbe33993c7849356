// Jobs over RS-232: the serial port component on a pseudo-terminal whose
// slave COM1 is pointed at, the simulated sign on its master.
#include <gtest/gtest.h>

#include <QEventLoop>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "CoreTestSupport.h"
#include "Samples.h"
#include "TestBytes.h"
#include "comm/SerialPort.h"
#include "common/ComPortSetup.h"
#include "common/MessageFileCheck.h"
#include "controller/Job.h"
#include "controller/Sending.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "sender/SerialLink.h"
#include "signsim/SignSim.h"

namespace {

using namespace controller;
using namespace std::chrono;
using coretest::TempDir;

class SerialJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    slave_ = sim_.StartPty();
    ::setenv("LEDSIGN_COM1", slave_.c_str(), 1);
    table_[0] = {"Front", "", ""};
    settings_.linkKind = 0;
    settings_.portIndex = 0;
    settings_.speedIndex = 10;
    settings_.crcCheck = 1;
    settings_.crcWaitMs = 500;
    port_ = std::make_unique<comm::TVnkComPort>();
    // The buffers the controller gives its port.
    port_->SetInSize(cmdfile::kPortBufferBytes);
    port_->SetOutSize(cmdfile::kPortBufferBytes);
    runner_ = std::make_unique<JobRunner>(settings_, table_, dir_.path(), sending_);
    runner_->SetClockForTests(&clock_);
    link_ = std::make_unique<sender::SerialLink>(*port_, runner_->Reply());
    runner_->SetSerialLink(link_.get());
    port_->OnTriggerAvail = [this](comm::TVnkCustomComPort& p, std::uint16_t n) { link_->TriggerAvail(p, n); };
    QObject::connect(runner_.get(), &JobRunner::jobFinished, [this](bool ok, const QString&) {
      finished_ = true;
      success_ = ok;
    });
    settings::ComPortSetup setup(*port_, nullptr);
    ASSERT_TRUE(ApplySerialSettings(setup, settings_));
    ASSERT_TRUE(port_->Open());
  }
  void TearDown() override {
    runner_.reset();
    link_.reset();
    port_.reset();
    sim_.Stop();
    ::unsetenv("LEDSIGN_COM1");
  }
  bool WaitForJob(int ms = 15000) {
    auto end = steady_clock::now() + milliseconds(ms);
    while (!finished_ && steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return finished_;
  }
  std::vector<std::string> Seen() const {
    std::vector<std::string> texts;
    for (const auto& e : sim_.Records()) texts.push_back(e.text);
    return texts;
  }
  // A message file as the editor saves it: its name record, then `text`.
  std::string Msg(const std::string& name, const std::string& text) {
    return files_.Write(name, coretest::MessageBytes(name, {text}));
  }

  bool app_ = (coretest::GuiApp(), true);  // before any widget member
  signsim::SignSim sim_;
  std::string slave_;
  TempDir dir_;
  TempDir files_;
  TSettings settings_;
  SignTable table_;
  platform::FixedClock clock_{platform::LocalTime{2026, 12, 9, 3, 10, 5, 41, 0}};
  platform::ScopedRecordingBoxes boxes_;
  TfrmSending sending_;
  std::unique_ptr<comm::TVnkComPort> port_;
  std::unique_ptr<JobRunner> runner_;
  std::unique_ptr<sender::SerialLink> link_;
  bool finished_ = false;
  bool success_ = false;
};

TEST_F(SerialJobs, ResetSendsExactlyTheThreeRecordsWithoutLengthWords) {
  settings_.crcCheck = 0;
  ASSERT_TRUE(runner_->RequestJob(kJobReset, {0, "00", {}, {}, "", "", 0}));
  EXPECT_TRUE(runner_->LinkReady());
  ASSERT_TRUE(WaitForJob());
  EXPECT_TRUE(success_);
  sim_.WaitForRecords(4, milliseconds(300));
  auto r = sim_.Records();
  ASSERT_EQ(r.size(), 3u);
  const std::vector<std::string> expected = coretest::ResetRecordsOnTheLink();
  EXPECT_EQ(r[0].raw, expected[0]);
  EXPECT_EQ(r[1].raw, expected[1]);
  EXPECT_EQ(r[2].raw, expected[2]);
  EXPECT_EQ(boxes_->Texts(), (std::vector<std::string>{"Front: Sended completely !!"}));
  EXPECT_TRUE(port_->Open()) << "the serial port stays open after a job";
}

TEST_F(SerialJobs, SequenceWhoseSecondFileIsRefused) {
  sim_.SetScript("0,0,0,0,1,1,1");
  JobRequest r{0, "07", {}, {}, "", "", 0};
  r.sequence = {Msg("one.msg", "{T,A}"), Msg("two.msg", "{T,B}"), Msg("three.msg", "{T,C}")};
  ASSERT_TRUE(runner_->RequestJob(kJobSequence, r));
  ASSERT_TRUE(WaitForJob());
  EXPECT_FALSE(success_);
  sim_.WaitForRecords(8, milliseconds(300));
  EXPECT_EQ(Seen(), (std::vector<std::string>{"{N07,M=AML,D=24 12 09 03 10 05,S}", "{F,ONE}", "{T,A}", "{F,TWO}", "{T,B}",
                                              "{T,B}", "{T,B}"}));
  EXPECT_EQ(boxes_->Texts(), (std::vector<std::string>{"Front: Sended fail !!\nrecord 2 of " + r.sequence[1] + ": CRC error"}));
}

// The report names the record that failed, its file, and the sign's answer
// to its third attempt.
struct RefusedAnswer {
  const char* script;  // the sign's answers from the wake-up on
  const char* reason;
};

class SerialJobRefusals : public SerialJobs, public ::testing::WithParamInterface<RefusedAnswer> {};

TEST_P(SerialJobRefusals, TheReportSaysWhichRecordOfWhichFileAndTheSignsAnswer) {
  settings_.crcWaitMs = 300;
  sim_.SetScript(GetParam().script);
  JobRequest r{0, "07", {}, {}, "", "", 0};
  r.sequence = {Msg("one.msg", "{T,A}"), files_.Write("two.msg", [] {
                  std::vector<std::uint8_t> bytes = testbytes::Record("{F,TWO}", testbytes::BitwiseCrc("F,TWO"));
                  const auto second = testbytes::Record("{T,B}", testbytes::BitwiseCrc("T,B"));
                  bytes.insert(bytes.end(), second.begin(), second.end());
                  return bytes;
                }())};
  ASSERT_TRUE(runner_->RequestJob(kJobSequence, r));
  ASSERT_TRUE(WaitForJob());
  EXPECT_FALSE(success_);
  EXPECT_EQ(boxes_->Texts(),
            (std::vector<std::string>{"Front: Sended fail !!\nrecord 2 of " + r.sequence[1] + ": " + GetParam().reason}));
  EXPECT_EQ(runner_->FailureReason(), "record 2 of " + r.sequence[1] + ": " + GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Answers, SerialJobRefusals,
                         ::testing::Values(RefusedAnswer{"0,0,0,0,2,2,2", "unknown command"},
                                           RefusedAnswer{"0,0,0,0,1,3,3", "illegal value in parameter"},
                                           RefusedAnswer{"0,0,0,0,4,4,4", "command format error"},
                                           RefusedAnswer{"0,0,0,0,5,5,5", "insufficient memory"},
                                           RefusedAnswer{"0,0,0,0,-,-,-", "no respond"}));

TEST_F(SerialJobs, SequenceAcceptedRunsToOver) {
  JobRequest r{0, "07", {}, {}, "", "", 0};
  r.sequence = {Msg("one.msg", "{T,A}"), Msg("two.msg", "{T,B}")};
  ASSERT_TRUE(runner_->RequestJob(kJobSequence, r));
  ASSERT_TRUE(WaitForJob());
  EXPECT_TRUE(success_);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"{N07,M=AML,D=24 12 09 03 10 05,S}", "{F,ONE}", "{T,A}", "{F,TWO}", "{T,B}",
                                              "{RX,ONE TWO}", "{E}"}));
}

// A file that fails the whole-file check stops its run before the wake-up:
// the sign gets nothing, and the report says which file and why. With CRC
// checking off the sign could not have said so itself.
TEST_F(SerialJobs, AFileThatFailsTheCheckSendsNothingOfTheRun) {
  settings_.crcCheck = 0;
  const std::string good = Msg("one.msg", "{T,A}");
  // A file of `name` whose name record "{F,...}" (11 bytes for a 3-letter
  // name) is followed by `tail`; without a name record when `named` is false.
  const auto bad = [&](const std::string& name, std::vector<std::uint8_t> tail, bool named = true) {
    std::vector<std::uint8_t> bytes = named ? coretest::MessageBytes(name, {}) : std::vector<std::uint8_t>{};
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return files_.Write(name, bytes);
  };
  // A record of `text` with the CRC of its text between its first and last byte.
  const auto record = [](const std::string& text) {
    return testbytes::Record(text, testbytes::BitwiseCrc(text.substr(1, text.size() - 2)));
  };
  // A frame, its CRC, then "{CA}": one record to the file, two to the sign,
  // whose "{CA}" would clear every message it holds.
  const std::uint16_t frameCrc = testbytes::BitwiseCrc("T,~f,^FLA");
  const std::string smuggled =
      std::string("{T,~f,^FLA}") + static_cast<char>(frameCrc >> 8) + static_cast<char>(frameCrc & 0xFF) + "{CA}";
  const std::string saveAgain =
      " Open the frame file it was saved from in the editor and save it again to make it sound.";
  struct Case {
    const char* what;
    int job;
    std::string file;  // the faulty file
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"second record begins with x", kJobSequence,
       bad("two.msg", testbytes::Bytes({0x05, 0x00, 0x78, 0x45, 0x7D, 0x18, 0x61})),
       "Record 2 at offset 11: its text begins with \"x\", not \"{\"." + saveAgain},
      {"a wrong CRC byte", kJobSchedule, bad("six.msg", testbytes::Bytes({0x05, 0x00, 0x7B, 0x45, 0x7D, 0x18, 0x62})),
       "Record 2 at offset 11: its CRC is 0x1862 where its text gives 0x1861." + saveAgain},
      {"cut short", kJobSequence, bad("ten.msg", testbytes::Bytes({0x05, 0x00, 0x7B, 0x45})),
       "Record 2 at offset 11: the file ends after 2 of its 5 bytes." + saveAgain},
      {"a clear behind a frame's CRC", kJobSequence, bad("cax.msg", record(smuggled)),
       "Record 2 at offset 11: its text holds a \"}\" at offset 23 that the editor writes as \"/}\": the sign would "
       "end the record there and take what follows for another." + saveAgain},
      {"typed braces left as they are", kJobInterrupt, bad("brc.msg", record("{T,~f,^FL^RH^TAa}b{c}")),
       "Record 2 at offset 11: its text holds a \"}\" at offset 29 that the editor writes as \"/}\": the sign would "
       "end the record there and take what follows for another." + saveAgain},
      {"a command that begins as a logo", kJobSchedule, bad("lck.msg", record("{LOCK}")),
       "Record 2 at offset 11: it is the command {LOCK}, which no message file holds." + saveAgain},
      {"a record larger than the port's buffer", kJobSequence,
       bad("big.msg", record("{T,~f,^FL" + std::string(25000 - 10, 'A') + "}")),
       "Record 2 at offset 11: it puts 25002 bytes on the line, more than the 20000 the serial port's buffer takes." +
           saveAgain},
      {"a copy of another message", kJobInterrupt,
       files_.Write("PROMO.MSG", coretest::MessageBytes("Offer.MSG", {"{T,~f,^FL^RH^T5TWO FOR ONE}"})),
       "Record 1 at offset 0: it holds the message OFFER, but its file name makes the run call it PROMO."
       " Open the frame file it was saved from in the editor and Save As PROMO to make it sound."},
      {"no name record", kJobSequence,
       bad("NONAME.MSG", testbytes::Record("{T,A}", testbytes::BitwiseCrc("T,A")), false),
       "It holds no \"{F,...}\" record naming the message NONAME."
       " Open the frame file it was saved from in the editor and Save As NONAME to make it sound."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim_.Core().ClearLog();
    boxes_->Clear();
    finished_ = false;
    JobRequest r{0, "00", {}, {}, "", "", 0};
    r.sequence = {good, c.file};
    r.schedule = {{good, "12/25", "10:30"}, {c.file, "", "  :  "}};
    r.interruptFile = c.file;
    r.interruptEntry = c.file.substr(c.file.find_last_of('/') + 1);
    r.playingTimes = 2;
    ASSERT_TRUE(runner_->RequestJob(c.job, r));
    ASSERT_TRUE(WaitForJob());
    EXPECT_FALSE(success_);
    sim_.WaitForRecords(1, milliseconds(300));
    EXPECT_TRUE(sim_.Records().empty()) << "nothing of a refused run reaches the sign, not even its wake-up";
    // Said once, in the report.
    EXPECT_EQ(boxes_->Texts(),
              (std::vector<std::string>{"Front: Sended fail !!\n" + c.file + " is not a valid message file!\n" + c.reason}));
  }
}

// Sound files still run, every record on the line byte for byte as the file
// holds it: the samples a new user starts with, and an interrupt whose long
// name its record keeps while the file's name record holds the 8 bytes the
// sign keeps.
TEST_F(SerialJobs, SoundFilesRunWithEveryRecordAsTheFileHoldsIt) {
  settings_.crcCheck = 0;
  // The bytes after each length word, walked by hand from the file.
  const auto payloads = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> out;
    for (std::size_t at = 0; at + 2 <= bytes.size();) {
      const std::size_t length = static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
      out.push_back(bytes.substr(at + 2, length));
      at += 2 + length;
    }
    return out;
  };
  const std::vector<std::string> samples = ctlsamples::WriteSampleMessages(files_.path());
  ASSERT_EQ(samples.size(), 3u);
  const std::string longName = files_.Write("Longer_Name.MSG", coretest::MessageBytes("Longer_Name.MSG", {"{T,~s,^FLLONG}"}));
  ASSERT_EQ(payloads(longName)[0], std::string("{F,LONGER_N}") + '\x6A' + '\xD8') << "the fixture as the editor saves it";
  struct Case {
    const char* what;
    int job;
    std::vector<std::string> files;
    std::string run;
  };
  // Typed braces and a slash, a logo's escaped data, and a frame that puts
  // 20000 bytes on the line, as many as the port's buffer takes.
  const std::string escaped = files_.Write(
      "Escaped.MSG", coretest::MessageBytes("Escaped.MSG", {"{T,~f,^FLa/}b/{c//}",
                                                            std::string("{LA,08,002,C,#/@/{/}///^/#\x01\x02#}"),
                                                            "{T,~f,^FL" + std::string(20000 - 12, 'A') + "}"}));
  const std::vector<Case> cases = {
      {"the samples in sequence", kJobSequence, samples, "{RX,WELCOME OFFER CLOSING}"},
      {"what the editor escapes, and a record as large as the port takes", kJobSequence, {escaped}, "{RX,ESCAPED}"},
      {"a long name by interrupt", kJobInterrupt, {longName}, "{RI,Longer_Name,02}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim_.Core().ClearLog();
    boxes_->Clear();
    finished_ = false;
    JobRequest r{0, "00", {}, {}, "", "", 0};
    r.sequence = c.files;
    r.interruptFile = c.files[0];
    r.interruptEntry = "Longer_Name.MSG";
    r.playingTimes = 2;
    ASSERT_TRUE(runner_->RequestJob(c.job, r));
    ASSERT_TRUE(WaitForJob());
    EXPECT_TRUE(success_);
    EXPECT_EQ(boxes_->Texts(), (std::vector<std::string>{"Front: Sended completely !!"}));
    std::vector<std::string> expected;
    for (const std::string& f : c.files) {
      for (const std::string& p : payloads(f)) expected.push_back(p);
    }
    const auto seen = sim_.Records();
    ASSERT_EQ(seen.size(), expected.size() + 3) << "the wake-up, the files, the run and the end";
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(seen[i + 1].raw, expected[i]) << "record " << i + 1;
    EXPECT_EQ(seen[seen.size() - 2].text, c.run);
    EXPECT_EQ(seen.back().text, "{E}");
  }
}

// A port a failure left closed: the set-up could not open it while another
// program held the device. Once the device is free, the job opens it first,
// as a reopen after a hang-up does, and sends whole.
TEST_F(SerialJobs, AJobOpensThePortAFailureLeftClosed) {
  port_->SetOpen(false);
  {
    // Another program holds the device, as the editor holds COM1.
    const int holder = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    settings::ComPortSetup setup(*port_, nullptr);
    EXPECT_FALSE(ApplySerialSettings(setup, settings_));
    ::close(holder);
  }
  ASSERT_FALSE(port_->Open());
  ASSERT_EQ(boxes_->Texts().size(), 1u);
  const std::string box = boxes_->Texts()[0];
  EXPECT_EQ(box.substr(0, box.find('\n')), "Serial Port setup error!");
  EXPECT_NE(box.find("\nCOM1"), std::string::npos) << "the box gives the port and its reason: " << box;
  ASSERT_TRUE(runner_->RequestJob(kJobReset, {0, "00", {}, {}, "", "", 0}));
  ASSERT_TRUE(WaitForJob());
  EXPECT_TRUE(success_) << boxes_->Texts().back();
  EXPECT_TRUE(port_->Open());
  sim_.WaitForRecords(4, milliseconds(300));
  std::vector<std::string> raw;
  for (const auto& e : sim_.Records()) raw.push_back(e.raw);
  EXPECT_EQ(raw, coretest::ResetRecordsOnTheLink());
  EXPECT_EQ(boxes_->Texts().back(), "Front: Sended completely !!");
}

// Where the job cannot open the port, it fails with the port's own reason,
// whatever the sign ID (00 awaits no answer), and nothing leaves.
class ClosedPortWithoutADevice : public SerialJobs, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClosedPortWithoutADevice, TheJobFailsWithThePortsReasonAndSendsNothing) {
  port_->SetOpen(false);
  const std::string missing = dir_.path() + "/no-such-tty";
  ::setenv("LEDSIGN_COM1", missing.c_str(), 1);
  ASSERT_TRUE(runner_->RequestJob(kJobClearAll, {0, GetParam(), {}, {}, "", "", 0}));
  ASSERT_TRUE(WaitForJob());
  EXPECT_FALSE(success_);
  EXPECT_TRUE(sim_.Records().empty());
  EXPECT_EQ(boxes_->Texts(), (std::vector<std::string>{"Front: Sended fail !!\nCOM1: " + missing +
                                                       " does not exist (is the device plugged in?)"}));
}

INSTANTIATE_TEST_SUITE_P(SignIds, ClosedPortWithoutADevice, ::testing::Values("07", "00"));

}  // namespace

namespace {

TEST(SerialSetupOnThePort, MissingDeviceGivesTheSetupError) {
  coretest::GuiApp();
  TempDir dir;
  ::setenv("LEDSIGN_COM3", (dir.path() + "/no-such-tty").c_str(), 1);
  platform::ScopedRecordingBoxes boxes;
  comm::TVnkComPort port;
  bool modemStarted = false;
  settings::ComPortSetup setup(port, [&](bool on) { modemStarted = on; });
  controller::TSettings s;
  s.portIndex = 2;
  EXPECT_FALSE(controller::ApplySerialSettings(setup, s));
  EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{"Serial Port setup error!\n" + dir.path() +
                                                       "/no-such-tty does not exist (is the device plugged in?)"}));
  EXPECT_FALSE(port.Open());
  EXPECT_FALSE(modemStarted) << "the modem is started only on an open port";
  ::unsetenv("LEDSIGN_COM3");
}

}  // namespace

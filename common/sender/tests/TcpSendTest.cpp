// Whole sends over a real loopback socket to the simulated sign.
#include <gtest/gtest.h>

#include <QTcpSocket>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "SenderTestSupport.h"
#include "platform/MessageBoxes.h"
#include "sender/TcpLink.h"
#include "signsim/SignSim.h"
#include "testsupport/HostilePaths.h"

namespace {

using namespace std::chrono;
using namespace sendertest;

// Each test gets its own simulated sign and a loopback connection to it; the link under test wraps
// that one socket and reply buffer.
class TcpSend : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // The port the simulator reports is the one the socket connects to, so the sign is listening
    // before `connectToHost` runs.
    port_ = sim_.StartTcp(0);
    socket_.connectToHost("127.0.0.1", port_);
    ASSERT_TRUE(socket_.waitForConnected(3000));
  }
  void TearDown() override {
    socket_.abort();
    sim_.Stop();
  }
  // With the ID "00" the sender sends each record once and waits for no answer, even with CRC
  // checking on. The echo wait is rounded up to whole 18-per-second ticks.
  static sender::SendOptions Crc(const std::string& id = "07", int waitMs = 1000) {
    sender::SendOptions o;
    o.crcCheck = true;
    o.signId = id;
    o.crcWaitMs = waitMs;
    return o;
  }
  // Texts of the records the sign saw, in order.
  std::vector<std::string> Seen() const {
    std::vector<std::string> texts;
    for (const auto& e : sim_.Records()) texts.push_back(e.text);
    return texts;
  }

  signsim::SignSim sim_;
  std::uint16_t port_ = 0;
  QTcpSocket socket_;
  sender::ReplyBuffer reply_;
  sender::TcpLink link_{socket_, reply_};
  TempDir dir_;
  platform::ScopedRecordingBoxes boxes_;
};

// Every case reuses the same file and connection, so the sign's log, its answer script and the
// recorded boxes are cleared before each send.
TEST_F(TcpSend, AnswerScripts) {
  struct Case {
    const char* name;
    const char* script;
    sender::SendOptions options;
    bool result;
    std::vector<std::string> seen;
    int beeps;
  };
  sender::SendOptions off;  // CRC checking off
  const std::vector<Case> cases = {
      {"all accepted", "0,0,0", Crc(), true, {"{A}", "{B}", "{C}"}, 0},
      {"refused three times", "1,1,1", Crc(), false, {"{A}", "{A}", "{A}"}, 1},
      {"accepted at the third", "1,1,0,0,0", Crc(), true, {"{A}", "{A}", "{A}", "{B}", "{C}"}, 0},
      {"CRC off", "1,1,1", off, true, {"{A}", "{B}", "{C}"}, 0},
      {"ID 00", "1,1,1", Crc("00"), true, {"{A}", "{B}", "{C}"}, 0},
      {"refused with other code", "5,2,9", Crc(), false, {"{A}", "{A}", "{A}"}, 1},
      // The first character of what has arrived decides; the late '0' is cleared.
      {"split answer", "1|0~50,1|0~50,1|0~50", Crc(), false, {"{A}", "{A}", "{A}"}, 1},
      {"split accepted", "0|1~50,0|1~50,0|1~50", Crc(), true, {"{A}", "{B}", "{C}"}, 0},
  };
  std::string path = dir_.Write("abc.msg", FileOf({"{A}", "{B}", "{C}"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim_.Core().ClearLog();
    sim_.SetScript(c.script);
    boxes_->Clear();
    // No failure box is set in the options, so a failed send shows up only as a beep; the recorded
    // box texts stay empty.
    SendRun run = RunSend(path, c.options, link_, reply_);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.result, c.result);
    // Give answers and trailing records time to land before looking.
    sim_.WaitForRecords(c.seen.size() + 1, milliseconds(300));
    EXPECT_EQ(Seen(), c.seen);
    EXPECT_EQ(boxes_->Beeps(), c.beeps);
    EXPECT_TRUE(boxes_->Texts().empty());
  }
}

// The total counts 4 bytes per record beyond its text, and each step adds 2 plus the payload. The
// bars are truncated percentages: 7*100/24 = 29, 15*100/24 = 62, 24*100/24 = 100.
TEST_F(TcpSend, ProgressCountsLengthWordsAndReachesTheTotal) {
  // Records of 5, 6 and 7 bytes after their length words: 7 + 8 + 9 = 24 bytes.
  std::string path = dir_.Write("p.msg", FileOf({"{E}", "{CA}", "{Z12}"}));
  sim_.SetScript("0,0,0");
  SendRun run = RunSend(path, Crc(), link_, reply_);
  ASSERT_TRUE(run.result);
  EXPECT_EQ(run.view.texts, (std::vector<std::string>{"[0007/0024]", "[0015/0024]", "[0024/0024]"}));
  EXPECT_EQ(run.view.bars, (std::vector<int>{29, 62, 100}));
}

// The file is one record: a two-byte length word of 5 followed by its five bytes. With default
// options no answer is awaited, so the send succeeds once the bytes have left the link.
TEST_F(TcpSend, BytesOnTheWireAreTextAndCrcWithoutLengthWord) {
  std::string path = dir_.Write("e.msg", testbytes::Bytes({0x05, 0x00, 0x7B, 0x45, 0x7D, 0x18, 0x61}));
  SendRun run = RunSend(path, {}, link_, reply_);
  ASSERT_TRUE(run.result);
  ASSERT_TRUE(sim_.WaitForRecords(1, milliseconds(2000)));
  auto r = sim_.Records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].raw, std::string("\x7B\x45\x7D\x18\x61"));
  EXPECT_TRUE(r[0].crcOk);
}

// The link as the sender uses it, with the moment of each write: the gap
// between attempts is what the sender decides, while the sign's own time
// stamps also carry its thread's delays on a loaded machine.
class TimedLink : public sender::Link {
 public:
  // Every call is forwarded to the wrapped link. Only `Write` also takes a time stamp, so there is
  // one stamp per attempt.
  explicit TimedLink(sender::Link& link) : link_(link) {}
  bool Write(std::string_view bytes, sender::StopFlag& stop) override {
    writes.push_back(steady_clock::now());
    return link_.Write(bytes, stop);
  }
  bool Drain(sender::StopFlag& stop) override { return link_.Drain(stop); }
  std::string OutputFailure() const override { return link_.OutputFailure(); }
  std::string LostReason() const override { return link_.LostReason(); }
  // `RunSend` joins the sender thread before it returns, so the test reads this without a lock.
  std::vector<steady_clock::time_point> writes;  // sender thread, read after the send

 private:
  sender::Link& link_;
};

// The sign stays silent, so record A is tried three times and B never goes out. An echo wait of
// 100 ms gives 2 ticks, which is a wait of (2000+17)/18 = 112 ms, so the 100 ms in the bound is
// below the real wait. The empty reply gives "no respond".
TEST_F(TcpSend, SilenceRetriesAtLeast150msApart) {
  sim_.SetScript("-,-,-");
  std::string path = dir_.Write("s.msg", FileOf({"{A}", "{B}"}));
  TimedLink timed(link_);
  SendRun run = RunSend(path, Crc("07", 100), timed, reply_);
  EXPECT_FALSE(run.result);
  EXPECT_EQ(run.failureText, "no respond");
  ASSERT_TRUE(sim_.WaitForRecords(3, milliseconds(2000)));
  EXPECT_EQ(Seen(), (std::vector<std::string>{"{A}", "{A}", "{A}"}));
  ASSERT_EQ(timed.writes.size(), 3u);
  for (std::size_t i = 1; i < timed.writes.size(); ++i) {
    EXPECT_GE(timed.writes[i] - timed.writes[i - 1], milliseconds(150 + 100)) << i;  // pause plus the echo wait
  }
}

// Both files are refused by the check before any thread starts, so each run fails without a beep
// and the warnings arrive in the order of the sends.
TEST_F(TcpSend, MissingAndEmptyFilesGiveTheirMessages) {
  std::string missing = dir_.path() + "/none.msg";
  SendRun a = RunSend(missing, Crc(), link_, reply_);
  EXPECT_FALSE(a.result);
  std::string empty = dir_.Write("empty.msg", {});
  SendRun b = RunSend(empty, Crc(), link_, reply_);
  EXPECT_FALSE(b.result);
  EXPECT_EQ(boxes_->Texts(),
            (std::vector<std::string>{"File open error(" + missing + " does not exist) !!", "Message file is empty !!"}));
  EXPECT_TRUE(sim_.Records().empty());
}

// Each kind of hostile path must be refused by the check with the same two-line warning. Where the
// path is a FIFO, the check must not have blocked waiting for a writer to open it.
TEST_F(TcpSend, PathThatIsNoRegularFileIsRefusedAtOnce) {
  for (testsupport::HostileKind kind : testsupport::AllHostileKinds()) {
    SCOPED_TRACE(testsupport::HostileKindName(kind));
    boxes_->Clear();
    const std::string path = dir_.File(std::string("hostile") + std::to_string(static_cast<int>(kind)) + ".msg");
    const auto fifo = testsupport::MakeHostilePath(kind, path);
    SendRun run = RunSend(path, Crc(), link_, reply_);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(boxes_->Texts(),
              (std::vector<std::string>{path + " is not a valid message file!\n" + path + ": is not a regular file"}));
    if (fifo) {
      EXPECT_FALSE(fifo->Released()) << "the send waited for a writer";
    }
  }
  EXPECT_TRUE(sim_.Records().empty());
}

// In both files the first record is whole and takes 7 bytes (length word, 3 text bytes, 2 CRC
// bytes), so the damage is reported at record 2, offset 7. `rfind` at position 0 checks only the
// start of the message.
TEST_F(TcpSend, DamagedFileFailsAndSendsNothing) {
  auto whole = FileOf({"{A}", "{B}"});
  auto cut = whole;
  cut.pop_back();  // the last record loses its CRC low byte
  auto shortLength = FileOf({"{A}"});
  auto bad = testbytes::Bytes({0x01, 0x00, 0x7B});  // length word 1
  shortLength.insert(shortLength.end(), bad.begin(), bad.end());
  for (const auto& bytes : {cut, shortLength}) {
    boxes_->Clear();
    const std::string path = dir_.Write("bad.msg", bytes);
    SendRun run = RunSend(path, {}, link_, reply_);
    EXPECT_FALSE(run.result);
    ASSERT_EQ(boxes_->Texts().size(), 1u);
    EXPECT_EQ(boxes_->Texts()[0].rfind(path + " is not a valid message file!\nRecord 2 at offset 7: ", 0), 0u)
        << boxes_->Texts()[0];
  }
  EXPECT_FALSE(sim_.WaitForRecords(1, milliseconds(300)));
}

// The send puts on the link the records it was handed when the file was
// checked: a file written again since then does not go out unchecked.
TEST_F(TcpSend, TheRecordsCheckedAreTheRecordsSent) {
  const std::string path = dir_.Write("c.msg", FileOf({"{A}", "{B}"}));
  const cmdfile::FileCheck check = cmdfile::ReadCheckedFile(path, cmdfile::MessageFileRules{});
  ASSERT_EQ(check.refusal, "");
  // The file on disk is rewritten after the check. The overload that takes the checked file sends
  // what was checked, so the sign must see only A and B.
  dir_.Write("c.msg", FileOf({"{CA}", "{E}", "{Z}"}));
  SendRun run = RunSend(check.file, {}, link_, reply_);
  EXPECT_TRUE(run.result);
  sim_.WaitForRecords(3, milliseconds(300));
  EXPECT_EQ(Seen(), (std::vector<std::string>{"{A}", "{B}"}));
}

// `Write` fails on the aborted socket, and the failure is reported once, with one beep, however
// many records the file holds.
TEST_F(TcpSend, UnconnectedSocketFailsTheRecord) {
  socket_.abort();
  SendRun run = RunSend(dir_.Write("a.msg", FileOf({"{A}", "{B}"})), {}, link_, reply_);
  EXPECT_FALSE(run.result);
  EXPECT_EQ(boxes_->Beeps(), 1);
}

// The drop count is set before the new connection is made, so it applies to that connection.
TEST_F(TcpSend, DroppedConnectionFailsTheSend) {
  // A fresh connection that the sign closes after its second record.
  socket_.abort();
  sim_.SetDropAfter(2);
  socket_.connectToHost("127.0.0.1", port_);
  ASSERT_TRUE(socket_.waitForConnected(3000));
  SendRun run = RunSend(dir_.Write("d.msg", FileOf({"{A}", "{B}", "{C}", "{D}"})), {}, link_, reply_);
  EXPECT_FALSE(run.result);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"{A}", "{B}"}));
}

// The echo wait is far longer than the test allows. Stopping ends the wait, and a stopped send
// skips the failure report, so there is no beep.
TEST_F(TcpSend, StopEndsAWaitingSendPromptly) {
  sim_.SetScript("-");
  auto start = steady_clock::now();
  SendRun run = RunSend(dir_.Write("w.msg", FileOf({"{A}"})), Crc("07", 10000), link_, reply_,
                        [](sender::TSendThrd& t) {
                          // `t` refers to the sender object in `RunSend`, which outlives the event
                          // loop this timer fires in.
                          QTimer::singleShot(400, [&t] { t.Terminate(); });
                        });
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(run.result);
  EXPECT_LT(steady_clock::now() - start, seconds(3));
  EXPECT_EQ(boxes_->Beeps(), 0);
}

// The view throws during a GUI step. `Execute` catches it and still reports the failure, with one
// beep, and `Finished` is set before the done callback is posted.
TEST_F(TcpSend, ExceptionInTheThreadFailsWithBeep) {
  class ThrowingView : public sender::SendView {
   public:
    void ShowProgressBar(int) override {}
    void ShowProgressText(const std::string&) override { throw std::runtime_error("label gone"); }
  } view;
  QObject gui;
  const cmdfile::FileCheck check = cmdfile::ReadCheckedFile(dir_.Write("x.msg", FileOf({"{A}"})), {});
  sender::TSendThrd thread(check.file, {}, link_, reply_, &gui, &view);
  QEventLoop loop;
  thread.Start([&] { loop.quit(); });
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
  EXPECT_FALSE(thread.Result());
  EXPECT_EQ(boxes_->Beeps(), 1);
}

// The reason passed to the box is the failure text set from the last refusal, "CRC error". The
// first record fails all its attempts and ends the send, so the box is shown once.
TEST_F(TcpSend, EditorFailureBoxNamesTheReason) {
  sender::SendOptions o = Crc("05");
  std::vector<std::string> shown;
  o.failureBox = [&](const std::string& reason) { shown.push_back("Sended Failure (" + reason + ")!"); };
  sim_.SetScript("1,1,1");
  SendRun run = RunSend(dir_.Write("f.msg", FileOf({"{A}", "{B}"})), o, link_, reply_);
  EXPECT_FALSE(run.result);
  EXPECT_EQ(shown, (std::vector<std::string>{"Sended Failure (CRC error)!"}));
}

}  // namespace

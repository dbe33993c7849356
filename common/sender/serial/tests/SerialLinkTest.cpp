// The serial link over the serial port component on a pseudo-terminal: a
// long send on a slow line waits for the line instead of failing, a stop
// still ends it, and the reply buffer neither keeps chatter between sends
// nor grows past its capacity. On the fake device layer, a device that
// holds the last bytes in a queue of its own: the send ends only once they
// have left, and fails when the line hangs up before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "QueueingDeviceTest.h"
#include "SenderTestSupport.h"
#include "SlowFakeLine.h"
#include "SlowLine.h"
#include "SlowSign.h"
#include "comm/PortDispatch.h"
#include "comm/SerialPort.h"
#include "sender/ReplyBuffer.h"
#include "sender/SerialLink.h"
#include "signsim/Pty.h"

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// One file of `texts` sent through the link to a sign on `fd` that reads
// `bytesPerSecond`: the run, and the records the sign framed.
struct SlowSignRun {
  sendertest::SendRun run;
  std::vector<std::string> records;
};

SlowSignRun SendToASlowSign(const std::vector<std::string>& texts, int fd, int bytesPerSecond,
                            const sender::SendOptions& options, sender::Link& link, sender::ReplyBuffer& reply,
                            int timeoutMs, milliseconds settle) {
  sendertest::TempDir dir;
  const std::string path = dir.Write("slow.msg", sendertest::FileOf(texts));
  sendertest::SlowSign sign(fd, bytesPerSecond);
  SlowSignRun out{sendertest::RunSend(path, options, link, reply, {}, timeoutMs), {}};
  sign.Core().WaitForRecords(texts.size() + 1, settle);
  sign.Stop();
  for (const auto& record : sign.Core().Records()) out.records.push_back(record.text);
  return out;
}

class SerialLinkOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    sendertest::App();
    ::setenv("LEDSIGN_COM9", pty_.SlavePath().c_str(), 1);
    port_.SetComNumber(9);
    port_.SetOutSize(20000);  // as the controller has it
    port_.SetBaud(9600);
    port_.OnTriggerAvail = [this](comm::TVnkCustomComPort& p, std::uint16_t n) { link_.TriggerAvail(p, n); };
    port_.SetOpen(true);
    ASSERT_TRUE(port_.Open());
  }
  void TearDown() override {
    port_.SetOpen(false);
    ::unsetenv("LEDSIGN_COM9");
  }
  // Writes `bytes` from the far end and turns the main thread until the
  // port has handed all of them to the link.
  void Chatter(const std::string& bytes) {
    std::size_t done = 0;
    const auto end = steady_clock::now() + 10s;
    while (done < bytes.size() && steady_clock::now() < end) {
      const ssize_t n = ::write(pty_.Master(), bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_EQ(done, bytes.size());
    // Settled once nothing has waited in the port for a quarter second.
    const auto limit = steady_clock::now() + 10s;
    auto quietSince = steady_clock::now();
    while (steady_clock::now() < limit && steady_clock::now() - quietSince < 250ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      if (comm::CharsAvailable(port_.DispatcherHandle()) > 0) quietSince = steady_clock::now();
    }
  }

  signsim::Pty pty_;
  comm::TVnkComPort port_;
  sender::ReplyBuffer reply_{false};
  sender::SerialLink link_{port_, reply_};
};

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + i % 23);
  return s;
}

TEST_F(SerialLinkOnPty, ALongSendWaitsForASlowLineAndArrivesWhole) {
  // Thirty records of 4000 bytes, queued every 150 ms, on a 115200 bit/s
  // line that carries 11520 bytes a second: the pseudo-terminal's own buffer
  // and the 20000-byte output buffer are full after some twenty.
  port_.SetBaud(115200);
  std::vector<std::string> texts;
  std::string expected;
  for (int i = 0; i < 30; ++i) {
    std::string text = "{" + std::string(3997, static_cast<char>('a' + i % 26)) + "}";
    texts.push_back(text);
    auto rec = sendertest::Rec(text);
    expected.append(rec.begin() + 2, rec.end());
  }
  sendertest::TempDir dir;
  const std::string path = dir.Write("long.msg", sendertest::FileOf(texts));
  // Reads the master side at a fixed rate, as a line of that speed would.
  comm_test::SlowLine peer(pty_.Master(), 11520);
  sender::SendOptions options;
  options.crcCheck = false;
  const auto run = sendertest::RunSend(path, options, link_, reply_, {}, 90000);
  EXPECT_TRUE(run.ended);
  EXPECT_TRUE(run.result) << run.failureText;
  const auto end = steady_clock::now() + 40s;
  while (peer.Got().size() < expected.size() && steady_clock::now() < end) std::this_thread::sleep_for(50ms);
  peer.Stop();
  const std::string got = peer.Got();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "every record, in order, once; first difference at "
                               << std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin();
}

TEST_F(SerialLinkOnPty, AStopEndsTheWaitForRoom) {
  // Nobody reads: the pseudo-terminal's buffer and the output buffer fill
  // after some eleven records and stay full.
  std::vector<std::string> texts(30, "{" + std::string(3998, 'x') + "}");
  sendertest::TempDir dir;
  const std::string path = dir.Write("stuck.msg", sendertest::FileOf(texts));
  sender::SendOptions options;
  options.crcCheck = false;
  steady_clock::time_point stopAt{};
  const auto run = sendertest::RunSend(path, options, link_, reply_, [&](sender::TSendThrd& thread) {
    QTimer::singleShot(3000, [&] {
      stopAt = steady_clock::now();
      thread.Terminate();
    });
  });
  const auto ended = steady_clock::now();
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(run.result);
  EXPECT_LT(ended - stopAt, 500ms) << "the stop does not wait for the line";
}

// A dialled line whose far end hangs up while the port still holds records a
// slow line has not sent: the modem, back in command mode, would take them as
// commands. Once its NO CARRIER is seen, what the port and the device still
// hold is dropped; the modem gets at most what the pseudo-terminal had already
// passed to its far side (the 4 KB its reading side keeps).
TEST_F(SerialLinkOnPty, NoCarrierDropsWhatThePortStillHolds) {
  link_.SetDialled(true);
  // Twelve records of 4000 bytes: more than the pseudo-terminal's buffer and
  // the 20000-byte output buffer hold while nobody reads.
  std::vector<std::string> texts;
  for (int i = 0; i < 12; ++i) texts.push_back("{" + std::string(3998, static_cast<char>('a' + i)) + "}");
  sendertest::TempDir dir;
  const std::string path = dir.Write("held.msg", sendertest::FileOf(texts));
  // The modem reads nothing while the records pile up, then leaves the call
  // and takes whatever still comes. It reads on only after a pause: on a
  // line with a bit rate, little goes in the moment before the words are
  // seen, while a pseudo-terminal would hand over all it holds at once.
  std::string after;
  std::thread modem([&] {
    std::this_thread::sleep_for(2500ms);
    const std::string words = "\r\nNO CARRIER\r\n";
    ASSERT_EQ(::write(pty_.Master(), words.data(), words.size()), static_cast<ssize_t>(words.size()));
    std::this_thread::sleep_for(2s);
    const auto end = steady_clock::now() + 3s;
    char buffer[4096];
    while (steady_clock::now() < end) {
      const ssize_t n = ::read(pty_.Master(), buffer, sizeof buffer);
      if (n > 0) after.append(buffer, static_cast<std::size_t>(n));
      else std::this_thread::sleep_for(10ms);
    }
  });
  const auto run = sendertest::RunSend(path, sender::SendOptions{}, link_, reply_, {}, 30000);
  modem.join();
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(run.result);
  EXPECT_EQ(link_.LostReason(), sender::SerialLink::kNoCarrierReason);
  EXPECT_LE(after.size(), 4096u) << "written to the modem after it left the call";
  EXPECT_EQ(comm::OutBuffUsed(port_.DispatcherHandle()), 0);
}

TEST_F(SerialLinkOnPty, ChatterWhileNoSendRunsIsDropped) {
  Chatter(Pattern(100000));
  EXPECT_EQ(reply_.Copy(), "");
  EXPECT_EQ(comm::CharsAvailable(port_.DispatcherHandle()), 0) << "the bytes were taken all the same";
}

TEST_F(SerialLinkOnPty, AnAnswerKeepsItsFirstBytesUpToTheCapacity) {
  reply_.SetReceiving(true);
  const std::string bytes = Pattern(100000);
  Chatter(bytes);
  EXPECT_EQ(reply_.Copy(), bytes.substr(0, sender::ReplyBuffer::kCapacity));
  reply_.SetReceiving(false);
  EXPECT_EQ(reply_.Copy(), "") << "a send's end empties it";
}

// The answer wait on a slow line, at the slowest and the fastest bit rate
// the port offers: a pseudo-terminal has no bit rate of its own, so the sign
// reads slowly and a record larger than the pseudo-terminal's buffer takes
// longer to leave the port than the sign takes to answer once it has all of
// it. Timed from the record's queueing, the wait would run out while the
// record is still going and the record would go again.
struct AnswerWaitCase {
  std::int32_t baud;
  std::size_t recordSize;
};

class SlowLineAnswerWait : public SerialLinkOnPty, public ::testing::WithParamInterface<AnswerWaitCase> {};

TEST_P(SlowLineAnswerWait, EachRecordArrivesOnceAndIsAccepted) {
  port_.SetBaud(GetParam().baud);
  // Room for the whole record in the port's buffer.
  port_.SetOutSize(65000);
  port_.SetOpen(false);
  port_.SetOpen(true);
  ASSERT_TRUE(port_.Open());
  const std::vector<std::string> texts = {"{A}", "{" + std::string(GetParam().recordSize - 2, 'b') + "}", "{C}"};
  // The sign reads at the line's rate, but the pseudo-terminal takes the
  // record into its own buffer at once and reports it sent: the record has
  // left only once it had its time at the port's rate (1.6 s for 9000
  // bytes at 57600 bit/s, 2.1 s for 8000 at 38400), longer than the answer
  // wait of 1 s, or it would go out again before the sign had it.
  sender::SendOptions options;
  options.crcCheck = true;
  options.signId = "01";
  options.crcWaitMs = 1000;
  const auto [run, got] = SendToASlowSign(texts, pty_.Master(), GetParam().baud / 10, options, link_, reply_, 60000, 2s);
  EXPECT_TRUE(run.ended);
  EXPECT_TRUE(run.result) << run.failureText;
  EXPECT_EQ(got.size(), texts.size()) << "a record went out again while it was still leaving";
  EXPECT_TRUE(got == texts);
}

INSTANTIATE_TEST_SUITE_P(Rates, SlowLineAnswerWait,
                         ::testing::Values(AnswerWaitCase{57600, 9000}, AnswerWaitCase{38400, 8000}),
                         [](const ::testing::TestParamInfo<AnswerWaitCase>& info) {
                           return std::to_string(info.param.recordSize) + "BytesAt" + std::to_string(info.param.baud);
                         });

class SerialLinkOnAQueueingDevice : public sendertest::QueueingDeviceTest {
 protected:
  void SetUp() override {
    sendertest::App();
    OpenPort(19200);  // 1920 bytes a second
  }
  // Two short records, then one of 2000 bytes that the device still holds
  // for about a second once the port has handed it over.
  std::string File() {
    const std::vector<std::string> texts = {"{A}", "{B}", "{" + std::string(1998, 'c') + "}"};
    for (const auto& t : texts) onTheLine_ += t.size() + 2;
    return dir_.Write("queued.msg", sendertest::FileOf(texts));
  }

  sendertest::TempDir dir_;
  std::size_t onTheLine_ = 0;
};

TEST_F(SerialLinkOnAQueueingDevice, TheSendEndsOnlyOnceTheDeviceHasSentItsLastBytes) {
  const std::string path = File();
  comm_test::SlowFakeLine line(device_, 2000);
  const auto run = sendertest::RunSend(path, sender::SendOptions{}, link_, reply_);
  const std::size_t atTheEnd = line.Got().size();
  EXPECT_TRUE(run.ended);
  EXPECT_TRUE(run.result) << run.failureText;
  EXPECT_EQ(atTheEnd, onTheLine_) << "the send ended while the device still held bytes";
}

// A record larger than the room left in the port's buffer waits for room;
// a line that takes no byte meanwhile fails it within the idle limit,
// however long the buffer would take to send at the line's rate (166 s for
// 20000 bytes at 1200 bit/s). The report names the first record the line
// had not taken whole, which need not be the one that waited.
struct RoomStallCase {
  const char* name;
  std::int32_t baud;
  std::uint16_t outSize;
  int records;
  std::size_t recordSize;  // on the line, with its CRC
  std::size_t farEndReads;  // at 4000 bytes a second, then nothing
  int record;               // the record the report names
};

class AStallWhileARecordWaitsForRoom : public sendertest::QueueingDeviceTest,
                                       public ::testing::WithParamInterface<RoomStallCase> {
 protected:
  void SetUp() override { sendertest::App(); }
};

TEST_P(AStallWhileARecordWaitsForRoom, FailsWithinTheIdleLimitNamingTheRecordTheLineHadNotTaken) {
  const RoomStallCase c = GetParam();
  OpenPort(c.baud);
  port_.SetOpen(false);
  port_.SetOutSize(c.outSize);
  port_.SetOpen(true);
  ASSERT_TRUE(port_.Open());
  device_ = comm::fake::LastOpenedDevice();
  // A UART's few kilobytes: beyond them the port's buffer fills.
  comm::fake::SetQueueCapacity(device_, 4096);
  std::vector<std::string> texts;
  for (int i = 0; i < c.records; ++i) texts.push_back("{" + std::string(c.recordSize - 4, static_cast<char>('a' + i)) + "}");
  sendertest::TempDir dir;
  const std::string path = dir.Write("stall.msg", sendertest::FileOf(texts));
  comm_test::SlowLine line(comm::fake::PeerFd(device_), 4000, c.farEndReads, [] {});
  const auto start = steady_clock::now();
  const auto run = sendertest::RunSend(path, sender::SendOptions{}, link_, reply_, {}, 60000);
  const auto took = steady_clock::now() - start;
  line.Stop();
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(run.result);
  EXPECT_EQ(line.Got().size(), c.farEndReads);
  EXPECT_EQ(run.failureText, "the line took no byte for 3 s");
  EXPECT_EQ(run.failureReason, "record " + std::to_string(c.record) + " of " + path + ": the line took no byte for 3 s");
  EXPECT_LT(took, 30s) << "a stall is judged by the idle limit, not by the buffer's time at the line's rate";
}

// Nobody reads: the first record never left. 8000 bytes read of records of
// 6000: the second had not left whole, while the sixth waited for room.
INSTANTIATE_TEST_SUITE_P(Waits, AStallWhileARecordWaitsForRoom,
                         ::testing::Values(RoomStallCase{"SmallBuffer", 9600, 2100, 5, 2000, 0, 1},
                                           RoomStallCase{"ControllersBufferAt1200", 1200, 20000, 6, 6000, 8000, 2}),
                         [](const ::testing::TestParamInfo<RoomStallCase>& info) { return std::string(info.param.name); });

TEST_F(SerialLinkOnAQueueingDevice, AHangUpBeforeTheDeviceQueueIsEmptyFailsTheSend) {
  const std::string path = File();
  // The far end has the two short records and half the last one, then hangs up.
  comm_test::SlowFakeLine line(device_, 2000, 1000);
  const auto run = sendertest::RunSend(path, sender::SendOptions{}, link_, reply_);
  EXPECT_TRUE(run.ended);
  EXPECT_TRUE(line.HungUp());
  EXPECT_FALSE(run.result);
  // Without answers, the hang-up came while the last record was still
  // leaving: the report names that record and the hang-up.
  EXPECT_EQ(run.failureText, sender::SerialLink::kHungUpReason);
  EXPECT_EQ(run.failureReason, "record 3 of " + path + ": " + sender::SerialLink::kHungUpReason);
  EXPECT_TRUE(port_.DeviceFailed()) << "the next job opens the port again";
}

// The case as it happens on a serial line: a 304-byte record at 2400 bit/s
// takes 1.3 s to leave the device's own queue, longer than the default
// answer wait of 1000 ms; the sign answers once it has the record.
TEST_F(SerialLinkOnAQueueingDevice, TheAnswerWaitStartsWhenTheRecordHasLeftTheDevice) {
  port_.SetOpen(false);
  port_.OnTriggerAvail = [this](comm::TVnkCustomComPort& p, std::uint16_t n) { link_.TriggerAvail(p, n); };
  OpenPort(2400);
  const std::vector<std::string> texts = {"{A}", "{" + std::string(300, 'm') + "}", "{C}"};
  sender::SendOptions options;
  options.crcCheck = true;
  options.signId = "01";
  const auto [run, got] = SendToASlowSign(texts, comm::fake::PeerFd(device_), 240, options, link_, reply_, 30000, 1s);
  EXPECT_TRUE(run.ended);
  EXPECT_TRUE(run.result) << run.failureText;
  EXPECT_TRUE(got == texts) << got.size() << " records arrived";
}

// A device slower than its port: a modem that connected at 2400 bit/s
// behind a port at 9600 holds the port back, a USB adapter takes a record at
// its own pace. The record leaves long after its time at the port's rate plus
// a margin; every record still arrives once, and a run whose answer wait
// covers the sign's answer once it has the record completes, with or without
// answers to wait for.
struct SlowDeviceCase {
  const char* name;
  std::int32_t baud;
  int farEndBytesPerSecond;
  std::size_t recordSize;
  bool crcCheck;
  int crcWaitMs;
};

class ASlowDevice : public sendertest::QueueingDeviceTest, public ::testing::WithParamInterface<SlowDeviceCase> {
 protected:
  void SetUp() override {
    sendertest::App();
    port_.OnTriggerAvail = [this](comm::TVnkCustomComPort& p, std::uint16_t n) { link_.TriggerAvail(p, n); };
    OpenPort(GetParam().baud);
  }
};

TEST_P(ASlowDevice, EveryRecordArrivesOnceAndTheRunCompletes) {
  const SlowDeviceCase c = GetParam();
  const std::vector<std::string> texts = {"{A}", "{" + std::string(c.recordSize - 2, 'm') + "}", "{RX,_LOCAL}", "{E}"};
  sender::SendOptions options;
  options.crcCheck = c.crcCheck;
  options.signId = "01";
  options.crcWaitMs = c.crcWaitMs;
  const auto [run, got] =
      SendToASlowSign(texts, comm::fake::PeerFd(device_), c.farEndBytesPerSecond, options, link_, reply_, 30000, 1s);
  EXPECT_TRUE(run.ended);
  EXPECT_TRUE(run.result) << run.failureReason;
  EXPECT_TRUE(got == texts) << got.size() << " records arrived";
}

// 800 bytes at 240 a second take 3.3 s, against 0.8 s at 9600 bit/s; 3000
// at 1000 a second 3 s, against 0.3 s at 115200.
INSTANTIATE_TEST_SUITE_P(Table, ASlowDevice,
                         ::testing::Values(SlowDeviceCase{"ModemAt2400Answered", 9600, 240, 800, true, 5000},
                                           SlowDeviceCase{"ModemAt2400WithoutAnswers", 9600, 240, 800, false, 1000},
                                           SlowDeviceCase{"AdapterShortAnswerWait", 115200, 1000, 3000, true, 1000}),
                         [](const ::testing::TestParamInfo<SlowDeviceCase>& info) { return std::string(info.param.name); });

// A device that stops taking bytes fails the send once it has taken none for
// the longer of a few seconds and the answer wait, and the report says so.
struct StalledDeviceCase {
  bool crcCheck;
  int crcWaitMs;
  int record;  // the record the report names: the one the line had not taken whole
  const char* text;
};

class AStalledDevice : public sendertest::QueueingDeviceTest, public ::testing::WithParamInterface<StalledDeviceCase> {
 protected:
  void SetUp() override {
    sendertest::App();
    OpenPort(9600);
  }
};

TEST_P(AStalledDevice, FailsTheRecordWithWhatHappened) {
  const std::vector<std::string> texts = {"{A}", "{" + std::string(598, 'm') + "}", "{C}"};
  sendertest::TempDir dir;
  const std::string path = dir.Write("stall.msg", sendertest::FileOf(texts));
  // The sign reads (and answers) the first record and 100 bytes of the
  // second, then nothing more.
  port_.SetOpen(false);
  port_.OnTriggerAvail = [this](comm::TVnkCustomComPort& p, std::uint16_t n) { link_.TriggerAvail(p, n); };
  OpenPort(9600);
  sendertest::SlowSign sign(comm::fake::PeerFd(device_), 2000, 5 + 100);
  sender::SendOptions options;
  options.crcCheck = GetParam().crcCheck;
  options.signId = "01";
  options.crcWaitMs = GetParam().crcWaitMs;
  const auto start = steady_clock::now();
  const auto run = sendertest::RunSend(path, options, link_, reply_, {}, 30000);
  const auto took = steady_clock::now() - start;
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(run.result);
  EXPECT_EQ(run.failureText, GetParam().text);
  EXPECT_EQ(run.failureReason, "record " + std::to_string(GetParam().record) + " of " + path + ": " + GetParam().text);
  EXPECT_GE(took, milliseconds(std::max(sender::kDrainIdleMinimumMs, GetParam().crcWaitMs)));
}

INSTANTIATE_TEST_SUITE_P(Waits, AStalledDevice,
                         ::testing::Values(StalledDeviceCase{false, 1000, 2, "the line took no byte for 3 s"},
                                           StalledDeviceCase{true, 4000, 2, "the line took no byte for 4 s"}),
                         [](const ::testing::TestParamInfo<StalledDeviceCase>& info) {
                           return std::string(info.param.crcCheck ? "Answered" : "WithoutAnswers");
                         });

// A dialled line on a device with modem lines: carrier detect dropping
// during a send fails it with the reason and nothing more is written; a
// carrier that stays on lets the whole file go.
struct CarrierCase {
  bool drops;
  bool success;
};

class CarrierDetect : public sendertest::QueueingDeviceTest, public ::testing::WithParamInterface<CarrierCase> {
 protected:
  void SetUp() override {
    sendertest::App();
    OpenPort(9600);
    comm::fake::SetModemStatus(device_, comm::kMsRlsdOn | comm::kMsDsrOn | comm::kMsCtsOn);
    link_.SetDialled(true);
  }
};

TEST_P(CarrierDetect, ADroppedCarrierEndsTheSendAndNothingMoreIsWritten) {
  const std::vector<std::string> texts = {"{A}", "{B}", "{C}", "{D}"};
  sendertest::TempDir dir;
  const std::string path = dir.Write("dial.msg", sendertest::FileOf(texts));
  // The far end reads what comes; once it has the first two records the
  // carrier goes (when the case drops it).
  const std::size_t twoRecords = 2 * (3 + 2);
  const std::int32_t device = device_;
  comm_test::SlowLine line(comm::fake::PeerFd(device_), 100000, GetParam().drops ? twoRecords : comm_test::SlowLine::kNever,
                           [device] { comm::fake::SetModemStatus(device, comm::kMsDsrOn | comm::kMsCtsOn); });
  const auto run = sendertest::RunSend(path, sender::SendOptions{}, link_, reply_);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.result, GetParam().success);
  if (GetParam().success) {
    const auto end = steady_clock::now() + 3s;
    while (line.Got().size() < 4 * 5 && steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(line.Got().size(), 4u * 5u);
    EXPECT_TRUE(link_.LostReason().empty());
    return;
  }
  line.Stop();
  EXPECT_EQ(link_.LostReason(), sender::SerialLink::kCarrierDropReason);
  // What the device still holds beyond the two records: nothing.
  char rest[64];
  const ssize_t more = ::recv(comm::fake::PeerFd(device_), rest, sizeof rest, MSG_DONTWAIT);
  EXPECT_LE(more, 0) << "written after the carrier dropped";
  EXPECT_EQ(line.Got().size(), twoRecords);
}

INSTANTIATE_TEST_SUITE_P(Line, CarrierDetect, ::testing::Values(CarrierCase{true, false}, CarrierCase{false, true}));

// Carrier detect drops while the link waits: for room in the port's buffer
// (the device's queue and the buffer are full, the modem takes no more), or
// for the last records to leave (no answers awaited). The wait ends at once,
// the buffer and the device's queue are emptied, and nothing more reaches
// the modem; the report names the record and the loss.
struct CarrierWaitCase {
  const char* name;
  int records;          // of 3000 bytes each
  int expectedRecord;   // the record the report names; 0: one that waited for room
  std::size_t dropAfter;  // bytes the modem reads before it leaves the call
};

class CarrierDropDuringAWait : public sendertest::QueueingDeviceTest,
                               public ::testing::WithParamInterface<CarrierWaitCase> {
 protected:
  void SetUp() override {
    sendertest::App();
    OpenPort(9600);
    // A UART's few kilobytes: beyond them the port's buffer fills.
    comm::fake::SetQueueCapacity(device_, 4096);
    comm::fake::SetModemStatus(device_, comm::kMsRlsdOn | comm::kMsDsrOn | comm::kMsCtsOn);
    link_.SetDialled(true);
  }
};

TEST_P(CarrierDropDuringAWait, EndsTheWaitAtOnceAndNothingMoreReachesTheModem) {
  const CarrierWaitCase c = GetParam();
  std::vector<std::string> texts;
  for (int i = 0; i < c.records; ++i) texts.push_back("{" + std::string(2998, static_cast<char>('a' + i)) + "}");
  sendertest::TempDir dir;
  const std::string path = dir.Write("dial.msg", sendertest::FileOf(texts));
  // The modem reads 2000 bytes a second; once it has `dropAfter` bytes it
  // leaves the call (carrier detect drops) and reads no more.
  const std::int32_t device = device_;
  comm_test::SlowLine line(comm::fake::PeerFd(device_), 2000, c.dropAfter,
                           [device] { comm::fake::SetModemStatus(device, comm::kMsDsrOn | comm::kMsCtsOn); });
  const auto run = sendertest::RunSend(path, sender::SendOptions{}, link_, reply_);
  const auto ended = steady_clock::now();
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(run.result);
  ASSERT_TRUE(line.HungUp());
  EXPECT_LT(ended - line.LastRead(), 500ms) << "the wait ended only " << duration_cast<milliseconds>(ended - line.LastRead()).count() << " ms after the drop";
  const std::string tail = " of " + path + ": " + sender::SerialLink::kCarrierDropReason;
  ASSERT_GT(run.failureReason.size(), tail.size());
  EXPECT_EQ(run.failureReason.substr(run.failureReason.size() - tail.size()), tail);
  const int named = std::atoi(run.failureReason.substr(std::string("record ").size()).c_str());
  if (c.expectedRecord > 0) {
    EXPECT_EQ(named, c.expectedRecord) << run.failureReason;
  } else {
    // How many records the device's queue takes is the kernel's: one of the
    // later ones waits.
    EXPECT_GT(named, 6) << run.failureReason;
    EXPECT_LT(named, c.records) << run.failureReason;
  }
  line.Stop();
  EXPECT_EQ(comm::OutBuffUsed(port_.DispatcherHandle()), 0) << "the port's buffer still holds records";
  char rest[64];
  const ssize_t more = ::recv(comm::fake::PeerFd(device_), rest, sizeof rest, MSG_DONTWAIT);
  EXPECT_LE(more, 0) << "the device's queue still held bytes for the modem";
  EXPECT_EQ(line.Got().size(), c.dropAfter);
}

// Sixteen records (48000 bytes) overfill the buffer and the device's queue
// after some 1.3 s: one after the sixth waits for room when the carrier
// drops at 2 s. Three (9000 bytes) are all queued at once: the last drain
// waits when it drops at 1 s.
INSTANTIATE_TEST_SUITE_P(Waits, CarrierDropDuringAWait,
                         ::testing::Values(CarrierWaitCase{"ForRoom", 16, 0, 4000}, CarrierWaitCase{"LastDrain", 3, 3, 2000}),
                         [](const ::testing::TestParamInfo<CarrierWaitCase>& info) { return std::string(info.param.name); });

// The link's state across calls: a call lost by the modem's NO CARRIER, or
// by carrier detect dropping, then Dial again and a new CONNECT. The next
// send goes whole: the new call keeps neither the old loss, nor the words the
// watcher last saw (the sign's answers would read as the old NO CARRIER), nor
// the old call's carrier (the new modem raises carrier detect only later).
enum class CallLoss { NoCarrier, CarrierDrop };

class ACallAfterALostOne : public sendertest::QueueingDeviceTest, public ::testing::WithParamInterface<CallLoss> {
 protected:
  void SetUp() override {
    sendertest::App();
    port_.OnTriggerAvail = [this](comm::TVnkCustomComPort& p, std::uint16_t n) { link_.TriggerAvail(p, n); };
    OpenPort(9600);
    comm::fake::SetModemStatus(device_, kCarrierOn);
    link_.SetDialled(true);  // CONNECT
  }
  bool TurnUntil(const std::function<bool()>& done) {
    const auto end = steady_clock::now() + 5s;
    while (!done() && steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  }
  static constexpr std::uint32_t kCarrierOn = comm::kMsRlsdOn | comm::kMsDsrOn | comm::kMsCtsOn;
  static constexpr std::uint32_t kCarrierOff = comm::kMsDsrOn | comm::kMsCtsOn;
};

TEST_P(ACallAfterALostOne, SendsWholeOnTheNewCall) {
  if (GetParam() == CallLoss::NoCarrier) {
    const std::string words = "\r\nNO CARRIER\r\n";
    ASSERT_EQ(::write(comm::fake::PeerFd(device_), words.data(), words.size()), static_cast<ssize_t>(words.size()));
    ASSERT_TRUE(TurnUntil([&] { return link_.LostReason() == sender::SerialLink::kNoCarrierReason; }));
  } else {
    ASSERT_TRUE(link_.LostReason().empty());  // the carrier is seen on
    comm::fake::SetModemStatus(device_, kCarrierOff);
    ASSERT_TRUE(TurnUntil([&] { return link_.LostReason() == sender::SerialLink::kCarrierDropReason; }));
  }
  // Dial is offered and the line is no longer dialled; Dial again, CONNECT.
  link_.SetDialled(false);
  link_.SetDialled(true);
  EXPECT_TRUE(link_.LostReason().empty()) << link_.LostReason();

  const std::vector<std::string> texts = {"{A}", "{B}", "{C}"};
  sendertest::TempDir dir;
  const std::string path = dir.Write("call.msg", sendertest::FileOf(texts));
  sendertest::SlowSign sign(comm::fake::PeerFd(device_), 100000);
  sender::SendOptions options;
  options.crcCheck = true;
  options.signId = "01";
  const auto run = sendertest::RunSend(path, options, link_, reply_);
  sign.Core().WaitForRecords(texts.size() + 1, 300ms);
  sign.Stop();
  EXPECT_TRUE(run.ended);
  EXPECT_TRUE(run.result) << run.failureReason;
  std::vector<std::string> got;
  for (const auto& record : sign.Core().Records()) got.push_back(record.text);
  EXPECT_TRUE(got == texts) << got.size() << " records arrived";
}

INSTANTIATE_TEST_SUITE_P(Losses, ACallAfterALostOne, ::testing::Values(CallLoss::NoCarrier, CallLoss::CarrierDrop),
                         [](const ::testing::TestParamInfo<CallLoss>& info) {
                           return std::string(info.param == CallLoss::NoCarrier ? "NoCarrier" : "CarrierDrop");
                         });

}  // namespace

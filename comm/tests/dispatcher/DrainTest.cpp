// The wait for a port's output to leave the machine: the dispatcher's ring,
// then the device's own queue. A hang-up before the device's queue is empty
// fails the wait; one after it does not. The fake layer stands for a device
// with a queue of its own (a UART); a pseudo-terminal hands its bytes on at
// once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <string>

#include "DispatchTestSupport.h"
#include "SlowFakeLine.h"
#include "comm/CommExcept.h"
#include "comm/FakeLayer.h"

namespace {

using namespace dispatch_test;
using namespace std::chrono;
using comm_test::SlowFakeLine;
namespace fake = comm::fake;

std::string Bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

std::int32_t Queue(std::uint16_t port, const std::string& bytes) {
  return comm::WriteBlock(port, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                          static_cast<std::uint16_t>(bytes.size()));
}

// A wait on a thread of its own, as the sender runs it, that the test can
// cancel; by default it gives up after the sender's least idle limit.
class Drain {
 public:
  explicit Drain(std::uint16_t port, milliseconds idleLimit = 3s)
      : port_(port), result_(std::async(std::launch::async, [this, idleLimit] {
          const std::int32_t r = comm::WaitOutputSent(port_, [this] { return cancel_.load(); }, idleLimit);
          ended_ = steady_clock::now();
          return r;
        })) {}
  void Cancel() {
    cancel_.store(true);
    comm::WakeOutputWaiters(port_);
  }
  bool Ended(milliseconds within) { return result_.wait_for(within) == std::future_status::ready; }
  std::int32_t Result() { return result_.get(); }
  steady_clock::time_point EndedAt() const { return ended_; }

 private:
  std::uint16_t port_;
  std::atomic<bool> cancel_{false};
  steady_clock::time_point ended_{};
  std::future<std::int32_t> result_;
};

class DrainOnAQueueingDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::InstallFakeLayer();
    ASSERT_EQ(comm::OpenPortRecord(port, "\\\\.\\COM9", 4096, 4096, 9600, 0, 8, 1), 0);
    device = comm::PortDevice(port);
    ASSERT_GE(device, 0);
  }
  void TearDown() override {
    EXPECT_EQ(comm::ClosePortRecord(port), 0);
    comm::InstallPosixLayer();
  }
  std::uint16_t port = 0;
  std::int32_t device = -1;
};

TEST_F(DrainOnAQueueingDevice, EndsOnlyOnceTheDeviceHasSentEverything) {
  // 1500 bytes at 2000 bytes a second: the ring empties at once, the device
  // takes three quarters of a second.
  const std::string bytes = Bytes(1500);
  ASSERT_EQ(Queue(port, bytes), 0);
  SlowFakeLine line(device, 2000);
  Drain drain(port);
  ASSERT_TRUE(drain.Ended(5s));
  EXPECT_EQ(drain.Result(), 0);
  EXPECT_EQ(line.Got(), bytes);
  EXPECT_GE(drain.EndedAt(), line.LastRead()) << "the wait ended while the device still held bytes";
}

TEST_F(DrainOnAQueueingDevice, AHangUpBeforeTheDeviceQueueIsEmptyFailsIt) {
  // The far end reads 600 of 1500 bytes, then hangs up with the rest queued.
  ASSERT_EQ(Queue(port, Bytes(1500)), 0);
  SlowFakeLine line(device, 2000, 600);
  Drain drain(port);
  ASSERT_TRUE(drain.Ended(5s));
  EXPECT_EQ(drain.Result(), comm::kErrPutBlockFail);
  EXPECT_TRUE(line.HungUp());
  EXPECT_EQ(line.Got().size(), 600u);
  // At once: well inside the idle limit of 3 s that a missed hang-up would wait out.
  EXPECT_LT(drain.EndedAt() - line.LastRead(), 1500ms) << "the hang-up ends the wait at once";
  EXPECT_TRUE(comm::PortDeviceFailed(port));
}

TEST_F(DrainOnAQueueingDevice, AHangUpWhileTheDeviceStillHeldBytesFailsALaterWait) {
  // The far end hangs up with the bytes unread, before the wait begins.
  ASSERT_EQ(Queue(port, Bytes(300)), 0);
  ASSERT_TRUE(PumpUntil([&] { return comm::OutBuffUsed(port) == 0; }));
  fake::HangUp(device);
  ASSERT_TRUE(PumpUntil([&] { return comm::PortDeviceFailed(port); }));
  Drain drain(port);
  ASSERT_TRUE(drain.Ended(3s));
  EXPECT_EQ(drain.Result(), comm::kErrPutBlockFail);
}

// A real line that hung up answers the question for its device queue with an
// error (a pseudo-terminal always answers 0): that answer alone fails the
// wait, marks the device failed (so the next job opens it again) and takes no
// more bytes, before any hang-up is seen on the descriptor. (A device that
// answers is waited for: EndsOnlyOnceTheDeviceHasSentEverything.)
TEST_F(DrainOnAQueueingDevice, ADeviceQueueThatCannotBeAskedMarksTheDeviceFailed) {
  ASSERT_EQ(Queue(port, Bytes(300)), 0);
  ASSERT_TRUE(PumpUntil([&] { return comm::OutBuffUsed(port) == 0; }));
  EXPECT_FALSE(comm::PortDeviceFailed(port));
  fake::HangUpUnseen(device);
  Drain drain(port);
  ASSERT_TRUE(drain.Ended(3s));
  EXPECT_EQ(drain.Result(), comm::kErrPutBlockFail);
  EXPECT_TRUE(comm::PortDeviceFailed(port));
  EXPECT_EQ(Queue(port, "late"), comm::kErrPutBlockFail);
}

TEST_F(DrainOnAQueueingDevice, AHangUpAfterTheDeviceSentEverythingIsNoFailure) {
  const std::string bytes = Bytes(200);
  ASSERT_EQ(Queue(port, bytes), 0);
  {
    SlowFakeLine line(device, 4000);
    ASSERT_TRUE(PumpUntil([&] { return line.Got().size() == bytes.size(); }));
  }
  Drain first(port);
  ASSERT_TRUE(first.Ended(3s));
  ASSERT_EQ(first.Result(), 0);
  fake::HangUp(device);
  ASSERT_TRUE(PumpUntil([&] { return comm::PortDeviceFailed(port); }));
  Drain again(port);
  ASSERT_TRUE(again.Ended(3s));
  EXPECT_EQ(again.Result(), 0) << "the bytes had left before the far end hung up";
  // What is queued after the hang-up does not leave.
  EXPECT_EQ(Queue(port, "late"), comm::kErrPutBlockFail);
}

TEST_F(DrainOnAQueueingDevice, ACancelDuringALongDrainEndsItAtOnce) {
  // 4000 bytes the far end never reads: at 9600 bit/s the wait could last
  // over four seconds.
  ASSERT_EQ(Queue(port, Bytes(4000)), 0);
  SlowFakeLine line(device, 0);
  Drain drain(port);
  EXPECT_FALSE(drain.Ended(500ms)) << "a full device queue is waited for";
  const auto cancelledAt = steady_clock::now();
  drain.Cancel();
  ASSERT_TRUE(drain.Ended(2s));
  EXPECT_EQ(drain.Result(), comm::kErrPutBlockFail);
  // At once: the stall would end it only 3 s after the last byte moved.
  EXPECT_LT(drain.EndedAt() - cancelledAt, 1s);
}

TEST_F(DrainOnAQueueingDevice, ADeviceThatTakesNothingIsGivenUpAfterTheIdleLimit) {
  // 192 bytes take 200 ms at 9600 bit/s (ten bits a byte); the far end
  // reads none of them.
  ASSERT_EQ(Queue(port, Bytes(192)), 0);
  SlowFakeLine line(device, 0);
  const auto start = steady_clock::now();
  Drain drain(port, 600ms);
  ASSERT_TRUE(drain.Ended(10s));
  EXPECT_EQ(drain.Result(), comm::kErrLineStalled);
  const auto took = drain.EndedAt() - start;
  EXPECT_GE(took, 600ms);
  // Not the 6.3 s that the ring's time at the line's rate plus 2 s would be.
  EXPECT_LT(took, 4s);
}

// A device slower than its port (a modem that connected at a lower rate and
// holds the port back, a USB adapter) empties its queue long after the
// bytes' time at the port's rate: it is waited for as long as it keeps
// taking bytes, however long that is, and given up only once it stalls.
struct SlowDeviceCase {
  int farEndBytesPerSecond;
  std::size_t bytes;
  milliseconds idleLimit;
};

class DrainOnASlowDevice : public DrainOnAQueueingDevice, public ::testing::WithParamInterface<SlowDeviceCase> {};

TEST_P(DrainOnASlowDevice, WaitsAsLongAsBytesKeepLeaving) {
  const SlowDeviceCase c = GetParam();
  // 9600 bit/s: the port's own time for the bytes is far shorter than the
  // far end's.
  const std::string bytes = Bytes(c.bytes);
  ASSERT_EQ(Queue(port, bytes), 0);
  SlowFakeLine line(device, c.farEndBytesPerSecond);
  const auto start = steady_clock::now();
  Drain drain(port, c.idleLimit);
  ASSERT_TRUE(drain.Ended(20s));
  EXPECT_EQ(drain.Result(), 0);
  EXPECT_EQ(line.Got(), bytes);
  EXPECT_GE(drain.EndedAt(), line.LastRead());
  EXPECT_GE(drain.EndedAt() - start, milliseconds(c.bytes * 10 * 1000 / 9600));
}

// 900 bytes at 250 a second: 3.6 s, more than their 0.94 s at 9600 bit/s
// plus 2 s; 500 at 150: 3.3 s against 2.5 s. The idle limit is a small
// part of either.
INSTANTIATE_TEST_SUITE_P(Rates, DrainOnASlowDevice,
                         ::testing::Values(SlowDeviceCase{250, 900, 700ms}, SlowDeviceCase{150, 500, 400ms}),
                         [](const ::testing::TestParamInfo<SlowDeviceCase>& info) {
                           return std::to_string(info.param.bytes) + "BytesAt" +
                                  std::to_string(info.param.farEndBytesPerSecond) + "PerSecond";
                         });

TEST_F(DrainOnAQueueingDevice, ADeviceThatStopsTakingBytesFailsOnceTheIdleLimitPassed) {
  // The far end reads 300 of 900 bytes, then nothing more.
  ASSERT_EQ(Queue(port, Bytes(900)), 0);
  comm_test::SlowLine line(fake::PeerFd(device), 3000, 300, [] {});
  Drain drain(port, 800ms);
  ASSERT_TRUE(drain.Ended(10s));
  EXPECT_EQ(drain.Result(), comm::kErrLineStalled);
  EXPECT_EQ(line.Got().size(), 300u);
  EXPECT_GE(drain.EndedAt() - line.LastRead(), 800ms);
  EXPECT_LT(drain.EndedAt() - line.LastRead(), 4s);
}

// A device that reports its queue empty at once still takes the bytes'
// time at the port's rate to put them on the line.
TEST_F(DrainOnAQueueingDevice, TheLastBytesHaveTheirTimeAtThePortsRate) {
  // 480 bytes at 9600 bit/s: half a second; the far end takes them at once.
  const std::string bytes = Bytes(480);
  const auto start = steady_clock::now();
  ASSERT_EQ(Queue(port, bytes), 0);
  SlowFakeLine line(device, 1000000);
  Drain drain(port);
  ASSERT_TRUE(drain.Ended(5s));
  EXPECT_EQ(drain.Result(), 0);
  EXPECT_EQ(line.Got(), bytes);
  EXPECT_GE(drain.EndedAt() - start, 500ms);
  // Ended by the line time, not by the idle limit of 3 s.
  EXPECT_LT(drain.EndedAt() - start, 2500ms);
}

TEST_F(DrainOnAQueueingDevice, ABlockQueuedDuringTheWaitIsWaitedForToo) {
  SlowFakeLine line(device, 3000);
  ASSERT_EQ(Queue(port, Bytes(600)), 0);
  Drain drain(port);
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Queue(port, Bytes(600)), 0);
  ASSERT_TRUE(drain.Ended(5s));
  EXPECT_EQ(drain.Result(), 0);
  EXPECT_EQ(line.Got().size(), 1200u);
  EXPECT_GE(drain.EndedAt(), line.LastRead());
}

// On a pseudo-terminal the device holds nothing once it has taken the bytes.
// It has sent them only once they had their time at the port's rate.
TEST(DrainOnAPseudoTerminal, EndsOnceTheFarEndCanReadEverythingAndTheBytesHadTheirTime) {
  Pty pty;
  std::uint16_t port = 0;
  ASSERT_EQ(OpenPty(pty, port), 0);
  // 600 bytes at 9600 bit/s: 625 ms.
  const std::string bytes = Bytes(600);
  const auto start = steady_clock::now();
  ASSERT_EQ(Queue(port, bytes), 0);
  Drain drain(port);
  ASSERT_TRUE(drain.Ended(3s));
  EXPECT_EQ(drain.Result(), 0);
  EXPECT_GE(drain.EndedAt() - start, 625ms) << "the pseudo-terminal's empty queue was taken for a sent record";
  EXPECT_EQ(pty.Read(bytes.size()), bytes);
  EXPECT_EQ(comm::ClosePortRecord(port), 0);
}

// The wait for the bytes' time at the port's rate is cancelled at once too.
TEST(DrainOnAPseudoTerminal, ACancelDuringTheBytesTimeEndsItAtOnce) {
  Pty pty;
  std::uint16_t port = 0;
  ASSERT_EQ(OpenPty(pty, port), 0);
  // 3800 bytes at 9600 bit/s: four seconds; the pseudo-terminal takes them at once.
  ASSERT_EQ(Queue(port, Bytes(3800)), 0);
  Drain drain(port);
  EXPECT_FALSE(drain.Ended(300ms));
  const auto cancelledAt = steady_clock::now();
  drain.Cancel();
  ASSERT_TRUE(drain.Ended(2s));
  EXPECT_EQ(drain.Result(), comm::kErrPutBlockFail);
  // At once: the bytes' time would end it some 3.7 s later.
  EXPECT_LT(drain.EndedAt() - cancelledAt, 1s);
  EXPECT_EQ(comm::ClosePortRecord(port), 0);
}

TEST(DrainOnAPseudoTerminal, AFarEndThatReadEverythingAndHungUpHadItAll) {
  // The wait begins only after the hang-up: what counts is that the device
  // had taken the bytes before it.
  Pty pty;
  std::uint16_t port = 0;
  ASSERT_EQ(OpenPty(pty, port), 0);
  const std::string bytes = Bytes(500);
  ASSERT_EQ(Queue(port, bytes), 0);
  ASSERT_EQ(pty.Read(bytes.size()), bytes);
  // The far end hangs up once the port has seen its ring empty: a hang-up
  // that came sooner could not be told from one that cut the bytes off.
  ASSERT_TRUE(PumpUntil([&] { return comm::OutBuffUsed(port) == 0; }));
  pty.CloseMaster();
  ASSERT_TRUE(PumpUntil([&] { return comm::PortDeviceFailed(port); }));
  Drain drain(port);
  ASSERT_TRUE(drain.Ended(3s));
  EXPECT_EQ(drain.Result(), 0);
  EXPECT_EQ(comm::ClosePortRecord(port), 0);
}

TEST(DrainOnAPseudoTerminal, AHangUpWithBytesStillQueuedFailsIt) {
  // More than a pseudo-terminal takes unread: the rest waits in the ring
  // when the far end hangs up.
  Pty pty;
  std::uint16_t port = 0;
  ASSERT_EQ(OpenPty(pty, port, 4096, 60000), 0);
  ASSERT_EQ(Queue(port, Bytes(60000)), 0);
  std::int32_t used = 0;
  ASSERT_TRUE(PumpUntil([&] {
    const std::int32_t now = comm::OutBuffUsed(port);
    const bool settled = now == used && now > 0;
    used = now;
    std::this_thread::sleep_for(20ms);
    return settled;
  }));
  pty.CloseMaster();
  Drain drain(port);
  ASSERT_TRUE(drain.Ended(3s));
  EXPECT_EQ(drain.Result(), comm::kErrPutBlockFail);
  EXPECT_EQ(comm::ClosePortRecord(port), 0);
}

}  // namespace

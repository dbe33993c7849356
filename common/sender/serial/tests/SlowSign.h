#pragma once
// A sign at the far end of a pseudo-terminal that reads what comes a few
// bytes at a time, at a fixed rate: once the pseudo-terminal's own buffer is
// full, a record leaves the port only as fast as the sign reads it. The sign
// frames, checks and answers as the simulated sign does, on a clock of its
// own: a loaded machine that holds the sign's thread back while bytes wait
// for it would show the sign a silence the line never had (and the silence
// rule would cut a record in two), so the time the bytes already waiting
// would have taken to read is not counted as silence. A pause of the sender
// itself, with nothing waiting, still is.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "signsim/SignCore.h"

namespace sendertest {

class SlowSign {
 public:
  using Clock = std::chrono::steady_clock;

  // `readLimit`: the sign stops reading once it has read that many bytes
  // (a line that stalls), answering what it had.
  SlowSign(int masterFd, int bytesPerSecond, std::size_t readLimit = ~std::size_t{0})
      : fd_(masterFd), rate_(bytesPerSecond), left_(readLimit) {
    core_.Open(kConnection, "pty");
    thread_ = std::thread([this] { Run(); });
  }
  ~SlowSign() { Stop(); }
  SlowSign(const SlowSign&) = delete;
  SlowSign& operator=(const SlowSign&) = delete;

  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  signsim::SignCore& Core() { return core_; }

 private:
  static constexpr int kConnection = 1;

  void Run() {
    constexpr auto kSlice = std::chrono::milliseconds(20);
    const std::size_t perSlice = std::max<std::size_t>(1, static_cast<std::size_t>(rate_) * kSlice.count() / 1000);
    std::vector<char> buffer(perSlice);
    auto next = Clock::now();
    // How far the sign's clock is behind the real one, and what the last
    // read left waiting.
    Clock::duration behind{};
    auto lastRead = next;
    std::size_t waiting = 0;
    while (!stop_.load()) {
      next += kSlice;
      std::this_thread::sleep_until(next);
      const auto real = Clock::now();
      // Late by more than a slice: the bytes that were waiting kept the line
      // busy for as long as the sign takes to read them.
      const auto late = real - lastRead - kSlice;
      if (late > Clock::duration::zero() && waiting > 0)
        behind += std::min<Clock::duration>(late, std::chrono::milliseconds(waiting * 1000 / static_cast<std::size_t>(rate_)));
      lastRead = real;
      const auto now = real - behind;
      const std::size_t want = std::min(buffer.size(), left_);
      const ssize_t n = want > 0 ? ::read(fd_, buffer.data(), want) : 0;
      if (n > 0) left_ -= static_cast<std::size_t>(n);
      int unread = 0;
      waiting = ::ioctl(fd_, FIONREAD, &unread) == 0 && unread > 0 && left_ > 0 ? static_cast<std::size_t>(unread) : 0;
      if (n > 0) core_.Feed(kConnection, std::string_view(buffer.data(), static_cast<std::size_t>(n)), now);
      core_.Tick(now);
      for (const auto& out : core_.TakeDue(now)) {
        std::size_t done = 0;
        while (done < out.bytes.size() && !stop_.load()) {
          const ssize_t w = ::write(fd_, out.bytes.data() + done, out.bytes.size() - done);
          if (w > 0) done += static_cast<std::size_t>(w);
          else std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      }
    }
  }

  int fd_;
  int rate_;
  std::size_t left_;
  signsim::SignCore core_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace sendertest

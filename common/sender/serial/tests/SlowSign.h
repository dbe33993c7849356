#pragma once
// A sign at the far end of a pseudo-terminal that reads what comes a few
// bytes at a time, at a fixed rate: once the pseudo-terminal's own buffer is
// full, a record leaves the port only as fast as the sign reads it. The sign
// frames, checks and answers as the simulated sign does.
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
    while (!stop_.load()) {
      next += kSlice;
      std::this_thread::sleep_until(next);
      const auto now = Clock::now();
      const std::size_t want = std::min(buffer.size(), left_);
      const ssize_t n = want > 0 ? ::read(fd_, buffer.data(), want) : 0;
      if (n > 0) left_ -= static_cast<std::size_t>(n);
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

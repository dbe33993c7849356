#include "sender/SendThrd.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include <QMetaObject>

#include "common/CommandRecord.h"
#include "common/Util.h"
#include "sender/GuiCall.h"

namespace sender {

int EchoWaitTicks(int crcWaitMs) {
  if (crcWaitMs <= 0) return 0;
  return static_cast<int>((static_cast<long long>(crcWaitMs) * 18 + 999) / 1000);
}

std::chrono::milliseconds DrainIdleLimit(int crcWaitMs) {
  return std::chrono::milliseconds(std::max(kDrainIdleMinimumMs, crcWaitMs));
}

std::string AnswerText(const std::string& reply) {
  if (reply.empty()) return "no respond";
  switch (reply[0]) {
    case '1': return "CRC error";
    case '2': return "unknown command";
    case '3': return "illegal value in parameter";
    case '4': return "command format error";
    case '5': return "insufficient memory";
    case '0': return {};
    // Named too, so a failure box never shows an empty or an earlier reason.
    default: return "unknown answer";
  }
}

std::string ProgressText(int done, int total) {
  char text[40];
  std::snprintf(text, sizeof text, "[%.4d/%.4d]", done, total);
  return text;
}

TSendThrd::TSendThrd(cmdfile::CheckedFile file, SendOptions options, Link& link, ReplyBuffer& reply, QObject* gui,
                     SendView* view)
    : file_(std::move(file)),
      options_(std::move(options)),
      link_(link),
      replyBuffer_(reply),
      gui_(gui),
      view_(view),
      failureText_(options_.failureText) {}

TSendThrd::~TSendThrd() {
  Terminate();
  WaitFor();
}

void TSendThrd::Start(std::function<void()> threadDone) {
  thread_ = std::thread([this, threadDone = std::move(threadDone)] {
    Execute();
    finished_.store(true);
    if (!threadDone) return;
    if (gui_ == nullptr) {
      threadDone();
    } else {
      PostToThread(gui_, threadDone);
    }
  });
}

void TSendThrd::Terminate() {
  stop_.Request();
}

void TSendThrd::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

bool TSendThrd::Result() const {
  std::lock_guard lock(resultMutex_);
  return result_;
}

std::string TSendThrd::FailureText() const {
  std::lock_guard lock(resultMutex_);
  return failureText_;
}

std::string TSendThrd::FailureReason() const {
  std::lock_guard lock(resultMutex_);
  return failureReason_;
}

void TSendThrd::SetFailureReason(std::string reason) {
  std::lock_guard lock(resultMutex_);
  failureReason_ = std::move(reason);
}

int TSendThrd::RecordNotTaken(int current) const {
  // After a stall, what the link still held of what was written tells how
  // far the line got: the first record it had not taken whole failed.
  const std::optional<std::size_t> held = link_.HeldAtStall();
  if (!held || written_.empty()) return current;
  const std::size_t total = written_.back().end;
  const std::size_t taken = total > *held ? total - *held : 0;
  for (const WrittenRecord& w : written_)
    if (w.end > taken) return w.number;
  return current;
}

void TSendThrd::RecordFailed(int record) {
  std::string why = link_.LostReason();
  std::lock_guard lock(resultMutex_);
  if (why.empty()) why = failureText_;
  failureReason_ = "record " + std::to_string(record) + " of " + path_ + ": " + why;
}

void TSendThrd::Execute() {
  bool ok = false;
  replyBuffer_.SetReceiving(true);
  try {
    ok = SendFile();
  } catch (...) {
    // A read error, a link or GUI-step failure: the send ends as failed.
    ok = false;
    if (FailureReason().empty()) SetFailureReason(path_ + ": the send ended by an error");
    try {
      SyncSendFailure();
    } catch (...) {
    }
  }
  if (stop_.Requested()) {
    ok = false;
    SetFailureReason("the send of " + path_ + " was cancelled");
  }
  replyBuffer_.SetReceiving(false);
  std::lock_guard lock(resultMutex_);
  result_ = ok;
}

bool TSendThrd::Sync(std::function<void()> fn) {
  return CallOnThread(gui_, std::move(fn), stop_);
}

void TSendThrd::SyncSendFailure() {
  std::string reason = FailureText();
  Sync([this, reason] {
    util::Beep();
    if (options_.failureBox) options_.failureBox(reason);
  });
}

namespace {
// Why the link did not take or send a record's bytes: the lost line, else
// the link's own words for it.
std::string NotSentText(const Link& link) {
  if (std::string lost = link.LostReason(); !lost.empty()) return lost;
  if (std::string why = link.OutputFailure(); !why.empty()) return why;
  return "no respond";
}
}  // namespace

bool TSendThrd::SendFile() {
  // The records checked are the records sent: a file saved again since its
  // check does not reach the sign unchecked.
  const std::vector<cmdfile::CommandRecord>& records = file_.records;
  if (records.empty()) {
    SetFailureReason(path_ + ": no record to send");
    return false;
  }
  link_.SetIdleLimit(DrainIdleLimit(options_.crcWaitMs));
  written_.clear();
  total_ = 0;
  for (const cmdfile::CommandRecord& record : records) total_ += 4 + static_cast<int>(record.text.size());
  done_ = 0;
  int number = 0;
  for (const cmdfile::CommandRecord& record : records) {
    ++number;
    std::string payload = record.Payload();
    done_ += 2 + static_cast<int>(payload.size());
    int percent = static_cast<int>(static_cast<long long>(done_) * 100 / total_);
    statusText_ = ProgressText(done_, total_);
    if (!Sync([this, percent] { if (view_) view_->ShowProgressBar(percent); })) return false;
    if (!Sync([this, text = statusText_] { if (view_) view_->ShowProgressText(text); })) return false;
    if (!SendRecord(payload, number)) {
      if (!stop_.Requested()) {
        RecordFailed(RecordNotTaken(number));
        SyncSendFailure();
      }
      return false;
    }
    if (options_.idleAfterEachRecord && !Sync([] {})) return false;  // SyncIdle
  }
  // Without answers to wait for, the last records may still sit in the
  // link: the send succeeds only once they have left it.
  if (!link_.Drain(stop_)) {
    if (!stop_.Requested()) {
      {
        std::lock_guard lock(resultMutex_);
        failureText_ = NotSentText(link_);
      }
      // What had not left the link when it failed belongs to the last record,
      // unless the line stalled in an earlier one.
      RecordFailed(RecordNotTaken(number));
      SyncSendFailure();
    }
    return false;
  }
  if (!options_.idleAfterEachRecord && !Sync([] {})) return false;
  return true;
}

bool TSendThrd::SendRecord(const std::string& record, int number) {
  const bool awaitAnswer = options_.crcCheck && options_.signId != "00";
  for (int attempts = 0; attempts < kMaxAttempts; ++attempts) {
    if (!stop_.SleepFor(std::chrono::milliseconds(kRecordPauseMs))) return false;
    currentRecord_ = record;
    // A link that cannot take the record fails it at once: there is nobody to retry with.
    if (!Transmit()) {
      std::lock_guard lock(resultMutex_);
      failureText_ = NotSentText(link_);
      return false;
    }
    written_.push_back({number, (written_.empty() ? 0 : written_.back().end) + record.size()});
    if (!awaitAnswer) return true;
    // The answer can only come once the sign has the whole record: on a slow
    // line the wait starts when the record has left this machine, or a
    // record still going out would be sent again.
    if (!link_.Drain(stop_)) {
      std::lock_guard lock(resultMutex_);
      failureText_ = NotSentText(link_);
      return false;
    }
    WaitEcho();
    if (stop_.Requested()) return false;
    // A lost line answers nothing more, and no second attempt goes out on it.
    if (!link_.LostReason().empty()) return false;
    if (!reply_.empty() && reply_[0] == '0') return true;
    std::string reason = AnswerText(reply_);
    if (!reason.empty()) {
      std::lock_guard lock(resultMutex_);
      failureText_ = reason;
    }
  }
  return false;
}

bool TSendThrd::Transmit() {
  replyBuffer_.Clear();
  return link_.Write(currentRecord_, stop_);
}

void TSendThrd::WaitEcho() {
  const int limit = EchoWaitTicks(options_.crcWaitMs);
  // The loop of the tick timer ends once elapsed whole ticks reach the limit,
  // that is after limit * 1000 / 18 ms, rounded up.
  const auto wait = std::chrono::milliseconds((static_cast<long long>(limit) * 1000 + 17) / 18);
  reply_ = replyBuffer_.WaitForText(std::chrono::steady_clock::now() + wait, stop_);
}

}  // namespace sender

#pragma once
// One send: a worker thread puts the records of a command file, read and
// checked whole before (cmdfile::ReadCheckedFile), on the link one by one,
// waiting for the sign's answer when CRC checking is on and the sign ID is
// not "00" (at most 3 attempts, only '0' accepts). The
// progress steps, warnings and the failure beep run on the GUI thread by
// synchronous call; a stop request ends the send at its next pause or wait.
// Shared by the controller and the editor (the texts differ, see SendOptions).
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QObject>

#include "common/MessageFileCheck.h"
#include "sender/Link.h"
#include "sender/ReplyBuffer.h"
#include "sender/StopFlag.h"

namespace sender {

struct SendOptions {
  bool crcCheck = false;
  int crcWaitMs = 1000;
  std::string signId = "00";
  // Shown on the GUI thread after the beep of a failed record, with the
  // reason of the last refused attempt; the controller shows nothing.
  std::function<void(const std::string& failureText)> failureBox;
  // The reason carried over from an earlier send (the editor keeps one).
  std::string failureText;
  // The controller hands an empty step to the GUI thread after each accepted
  // record; the editor once, after the last.
  bool idleAfterEachRecord = true;
};

// The pause before every attempt.
constexpr int kRecordPauseMs = 150;
// A drain, or a wait for room in the link, gives up once the line has taken
// no byte for the longer of this and the answer wait.
constexpr int kDrainIdleMinimumMs = 3000;
std::chrono::milliseconds DrainIdleLimit(int crcWaitMs);
constexpr int kMaxAttempts = 3;

// The wait for an answer in whole ticks of 1/18 s, rounded up (1000 ms -> 18).
int EchoWaitTicks(int crcWaitMs);
// The reason the editor names for an answer ("CRC error" ...); empty for '0',
// "unknown answer" for a code the sign does not define.
std::string AnswerText(const std::string& reply);
// "[%.4d/%.4d]".
std::string ProgressText(int done, int total);

// The sending window's side of a send; called on the GUI thread.
class SendView {
 public:
  virtual ~SendView() = default;
  virtual void ShowProgressBar(int percent) = 0;
  virtual void ShowProgressText(const std::string& text) = 0;
};

class TSendThrd {
 public:
  // `gui` is the object on whose thread the progress steps, boxes and
  // `threadDone` run (null: on the sender thread itself); `view` may be null.
  // The link, buffer, gui object and view must outlive the thread object.
  // The file is sent as it was checked: it is not read again.
  TSendThrd(cmdfile::CheckedFile file, SendOptions options, Link& link, ReplyBuffer& reply, QObject* gui,
            SendView* view);
  // Stops the send and waits for its thread.
  ~TSendThrd();
  TSendThrd(const TSendThrd&) = delete;
  TSendThrd& operator=(const TSendThrd&) = delete;

  // Starts the thread; `threadDone` is queued to the GUI thread once the
  // body has ended (the end handler is in place before the thread can end).
  void Start(std::function<void()> threadDone = {});
  // Asks the thread to stop at its next pause or wait.
  void Terminate();
  // Waits until the thread has ended.
  void WaitFor();
  bool Finished() const { return finished_.load(); }

  // The outcome, valid once Finished(): true only when every record was
  // accepted; false for a failure, an error or a stop.
  bool Result() const;
  bool WasStopped() const { return stop_.Requested(); }
  std::string FailureText() const;
  // Why the send failed, for the job's report: the warning it showed, or
  // which record of the file failed and why ("record 2 of <path>: CRC
  // error", or the lost line); empty while it has not failed.
  std::string FailureReason() const;

 private:
  void Execute();
  bool SendFile();
  // Sends the record numbered `number` (from 1), with its attempts.
  bool SendRecord(const std::string& record, int number);
  bool Transmit();
  // The record numbered `record` (from 1) failed: the reason is the lost
  // line when the link has one, else the sign's answer.
  void RecordFailed(int record);
  // The record that failed when the send failed in the record numbered
  // `current`: after a stall, the first one the line had not taken whole.
  int RecordNotTaken(int current) const;
  void SetFailureReason(std::string reason);
  void WaitEcho();
  // A synchronous step on the GUI thread; false when the stop withdrew it.
  bool Sync(std::function<void()> fn);
  void SyncSendFailure();

  const cmdfile::CheckedFile file_;
  const std::string& path_ = file_.path;
  const SendOptions options_;
  Link& link_;
  ReplyBuffer& replyBuffer_;
  QObject* gui_;
  SendView* view_;
  StopFlag stop_;

  // Owned by the sender thread while it runs.
  int total_ = 0;
  int done_ = 0;
  std::string statusText_;
  std::string currentRecord_;
  std::string reply_;
  // Every write the link took in this send: the record's number and where
  // its bytes end in all that was written.
  struct WrittenRecord {
    int number;
    std::size_t end;
  };
  std::vector<WrittenRecord> written_;

  mutable std::mutex resultMutex_;
  bool result_ = false;
  std::string failureText_;
  std::string failureReason_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace sender

#include "editor/Sending.h"

#include <cstdio>
#include <exception>

#include "common/SignName.h"
#include "common/Util.h"
#include "editor/MessageFile.h"

namespace editor {

// The editor waits a fixed 18 ticks for an answer, whatever the file says.
constexpr int kEchoWaitMs = 1000;

cmdfile::MessageFileRules LocalFileRules(SendMode mode, const std::string& path) {
  cmdfile::MessageFileRules rules;
  rules.wakeUpAtSigns = kEditorWakeUpAtSigns;
  if (mode == SendMode::Message) rules.messageName = signname::ShortName(path);
  return rules;
}

cmdfile::MessageFileTexts LocalFileTexts() {
  return {kNoLocalFileText, kEmptyLocalFileText, "%s is not a valid message file!"};
}

std::string SendFailureText(const std::string& reason) { return "Sended Failure (" + reason + ")!"; }

sender::SendOptions EditorSendOptions(const EditorSettings& s) {
  sender::SendOptions o;
  o.crcCheck = s.crcCheck != 0;
  o.crcWaitMs = kEchoWaitMs;
  char id[8];
  std::snprintf(id, sizeof id, "%.2d", s.signId);
  o.signId = id;  // the core waits unless it is "00"
  o.failureBox = [](const std::string& reason) { util::ShowWarning(SendFailureText(reason)); };
  o.failureText.clear();
  o.idleAfterEachRecord = false;
  return o;
}

TfrmSending::TfrmSending(QWidget* parent) : sender::TfrmSending(sender::SendingWindowLayout{false, "&Cancel"}, parent) {}

EditorSender::EditorSender(comm::TVnkCustomComPort& port, std::string localPath, QWidget* windowParent)
    : port_(port), link_(port, reply_), window_(windowParent), localPath_(std::move(localPath)) {
  port_.OnTriggerAvail = [this](comm::TVnkCustomComPort& p, std::uint16_t count) { link_.TriggerAvail(p, count); };
}

EditorSender::~EditorSender() { port_.OnTriggerAvail = nullptr; }

bool EditorSender::PortReady(const EditorSettings& settings) {
  // A device that hung up (an adapter pulled and plugged back, a sign that
  // restarted) is opened again, as the controller's jobs do.
  link_.Prepare();
  if (port_.Open() || !portSetUp_) return true;
  // Never opened, or still gone: the set-up tries once more and, failing,
  // tells the user why, rather than a send that blames the sign.
  return portSetUp_(settings) && port_.Open();
}

bool EditorSender::Send(SendMode mode, const MessageModel& model, const EditorSettings& settings) {
  if (!PortReady(settings)) return false;
  MessageFileSettings fileSettings = FileSettingsOf(settings);
  if (clock_ != nullptr) fileSettings.clock = clock_;
  try {
    if (mode == SendMode::ClearSign) {
      BuildClearSignFile(localPath_, fileSettings);
    } else {
      BuildCommandFile(model, localPath_, true, fileSettings);
    }
  } catch (const std::exception& e) {
    // The writer leaves an older file in place: it must not go out instead.
    util::ShowWarning("The message file " + localPath_ + " cannot be written (" + e.what() + ")!");
    return false;
  }
  // Checked whole as the sign will read it, before the first byte goes out;
  // the records checked are the ones sent.
  const cmdfile::FileCheck check =
      cmdfile::ReadCheckedFile(localPath_, LocalFileRules(mode, localPath_), LocalFileTexts());
  if (!check.refusal.empty()) {
    util::ShowWarning(check.refusal);
    return false;
  }
  return window_.Send(check.file, EditorSendOptions(settings), link_, reply_);
}

bool EditorSender::HardwareClear() {
  if (!util::AskYesNo(kHardwareClearQuestion)) return false;
  try {
    port_.WriteText(kHardwareClearBytes);
    return true;
  } catch (const std::exception& e) {
    util::ShowWarning(e.what());
    return false;
  }
}

}  // namespace editor

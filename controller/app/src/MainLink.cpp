/*
 * Owns the controller's serial port and modem and ties them to the job runner that talks to the
 * sign. The constructor builds the port, the modem on it and the serial setup. StartUp must run
 * after CreateForms; it builds the runner and the serial link on the same port, then loads the
 * settings and fills the sign list. A lost line, whether reported while idle or found when a job
 * ends, re-enables Dial and clears the link's dialled state.
 */
#include "controllerapp/MainLink.h"

#include <QComboBox>
#include <QToolButton>
#include <QListWidget>

#include <stdexcept>

#include "comm/ModemComp.h"
#include "comm/PosixLayer.h"
#include "comm/SerialPort.h"
#include "common/MessageFileCheck.h"
#include "common/Util.h"
#include "common/ComPortSetup.h"
#include "controller/Param.h"
#include "controller/Sending.h"
#include "controllerapp/Main.h"
#include "controllerdialup/PortErrors.h"
#include "platform/Directories.h"
#include "platform/QtText.h"
#include "sender/SerialLink.h"

namespace ctlapp {

MainLink::MainLink(TfrmMain& main, platform::ProgramFolders folders) : main_(main), folders_(std::move(folders)) {
  port_ = std::make_unique<comm::TVnkComPort>();
  port_->SetInSize(cmdfile::kPortBufferBytes);
  port_->SetOutSize(cmdfile::kPortBufferBytes);
  port_->SetBaud(9600);
  port_->SetTracing(comm::TTraceLogState::tlOff);
  port_->SetLogging(comm::TTraceLogState::tlOff);
  // Every trigger goes through Guarded, and until StartUp makes the serial link it is dropped.
  port_->OnTriggerAvail = [this](comm::TVnkCustomComPort& p, std::uint16_t n) {
    Guarded([&] { VnkComPortSTriggerAvail(p, n); });
  };
  // The modem's command and answer strings are the component's defaults.
  modem_ = std::make_unique<comm::TVnkModem>(port_.get());
  comm::TVnkModem* modem = modem_.get();
  // Lets the serial setup start or stop the modem through the modem pointer alone.
  serialSetup_ = std::make_unique<settings::ComPortSetup>(*port_, [modem](bool on) { modem->SetModemStarted(on); });
}

MainLink::~MainLink() {
  // The runner's sends use the serial link: they end before the port goes.
  runner_.reset();
  serialLink_.reset();
  // Cleared before the port goes, so no trigger can reach this half-destroyed object.
  port_->OnTriggerAvail = nullptr;
  modem_.reset();
  port_.reset();
}

void MainLink::CreateForms() {
  frmParam = new controller::TfrmParam(&main_);
  frmSending = new controller::TfrmSending(&main_);
}

void MainLink::StartUp() {
  // Dereferences frmSending, so CreateForms must have run first.
  runner_ = std::make_unique<controller::JobRunner>(settings_, table_, folders_.system, *frmSending);
  serialLink_ = std::make_unique<sender::SerialLink>(*port_, runner_->Reply());
  serialLink_->SetModem(modem_.get());
  runner_->SetSerialLink(serialLink_.get());
  // The modem's NO CARRIER while no job runs: the line is gone. During a job
  // the job fails on it and its end offers Dial.
  serialLink_->lineLost = [this](const std::string&) {
    OfferDial();
    // During a job the dialled flag stays set, so the jobFinished handler below sees it together
    // with the lost reason.
    if (!runner_->Running()) serialLink_->SetDialled(false);
  };
  QObject::connect(runner_.get(), &controller::JobRunner::jobFinished, [this] {
    // Acts only when a dialled line ended with a recorded lost reason; a normal job end leaves
    // Dial and Hang Up as they are.
    if (!serialLink_->Dialled() || serialLink_->LostReason().empty()) return;
    OfferDial();
    serialLink_->SetDialled(false);
  });
  controller::LoadSettings(folders_.program, settings_, table_, &settingsRead_);
  controller::FillSignCombo(*main_.cboSigns, table_);
}

void MainLink::SetUpSerial() {
  // A TCP connection uses no serial port settings.
  if (settings_.IsTcp()) return;
  controller::ApplySerialSettings(*serialSetup_, settings_);
}

void MainLink::VnkComPortSTriggerAvail(comm::TVnkCustomComPort& port, std::uint16_t count) {
  if (serialLink_) serialLink_->TriggerAvail(port, count);
}

void MainLink::ReviveModemPort() {
  if (!serialLink_) return;
  // The reason names the port and its device already.
  if (const std::string why = serialLink_->Revive(); !why.empty()) throw std::runtime_error(why);
}

void MainLink::HangUp() {
  ReviveModemPort();
  // Revived first, so a port that cannot be reopened throws before any hang-up is tried.
  dialup::NamingThePort(port_.get(), [this] { modem_->HangUp(); });
  if (serialLink_) serialLink_->SetDialled(false);
}

void MainLink::Connected() {
  if (serialLink_) serialLink_->SetDialled(true);
}

void MainLink::OfferDial() {
  main_.spdDial->setEnabled(true);
  main_.spdHangUp->setEnabled(false);
}

bool MainLink::Request(int jobType) {
  // Refused before StartUp. Otherwise the request carries the sign, sequence, schedule and
  // interrupt source selected on the main form.
  if (!runner_) return false;
  controller::JobRequest r;
  r.signIndex = main_.cboSigns->currentIndex();
  r.signId = platform::FromQt(main_.cboID->currentText());
  r.sequence = main_.Sequence().Entries();
  r.schedule = main_.Schedule().Rows();
  r.interruptFile = main_.SelectedSourcePath();
  r.interruptEntry = main_.SelectedSourceName();
  r.playingTimes = playingTimes_;
  return runner_->RequestJob(jobType, r);
}

void MainLink::ParameterSetup1Click() {
  controller::ParameterSetup(*frmParam, settings_, table_, folders_.program.path, settingsRead_, main_.cboSigns, serialSetup_.get());
}

}  // namespace ctlapp

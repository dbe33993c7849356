// The dial-up window on the controller's modem pointed at the simulated Hayes
// modem: its texts, the status bar through a failed and retried call, the
// main window told on CONNECT, and a Reset sent over the dialled line to the
// sign behind the modem, then the hang-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "PeerIo.h"
#include "SimModemCom.h"
#include "comm/CommExcept.h"
#include "comm/ModemComp.h"
#include "comm/SerialPort.h"
#include "common/CommandRecord.h"
#include "common/ControllerCommandFiles.h"
#include "controllerdialup/DialUp.h"
#include "modemsim/ModemSim.h"
#include "platform/BinaryFile.h"
#include "platform/MessageBoxes.h"

namespace {

using namespace comm;
using dialup::TfrmDialUp;
using modemsim::ModemSim;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Builds one QApplication on the first call and keeps it for the whole process; argc and argv are
// static because Qt keeps referring to them for as long as the application lives.
QApplication& App() {
  static int argc = 1;
  static char name[] = "dialup_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Checks `done` before the deadline, so a condition that is already true returns true even with a
// zero limit. Otherwise it runs Qt events in 5 ms slices with a 1 ms sleep between them, and
// returns false once `limit` has passed.
bool PumpUntil(const std::function<bool()>& done, milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}
// The predicate is never true, so events run for the whole span and the false result is dropped.
void PumpFor(milliseconds span) { PumpUntil([] { return false; }, span); }

class DialUp : public ::testing::Test {
 protected:
  // The order matters: the application comes first, then the simulated modem on COM12, which fills
  // `link` and the `port` settings. The port is opened before the modem is started, and the form
  // is built last on that modem. The hooks read the `telephone` member, count connections and log
  // the texts of panels 1 and 2.
  void SetUp() override {
    App();
    sim = comm_test::StartSimModemOnCom(12, dir.path, link, port);
    // Each trigger reads exactly `count` characters into `replies`; the end-to-end test looks
    // there for the sign's answers.
    port.OnTriggerAvail = [this](TVnkCustomComPort& p, std::uint16_t count) {
      for (std::uint16_t i = 0; i < count; ++i) replies += p.ReadChar();
    };
    port.SetOpen(true);
    modem->SetModemStarted(true);
    form = std::make_unique<TfrmDialUp>(*modem);
    form->hooks.selectedTelephone = [this] { return telephone; };
    form->hooks.connected = [this] { ++connectedCalls; };
    form->Status().changed = [this](int panel, const QString& text) {
      if (panel == 1) panel1.push_back(text.toStdString());
      if (panel == 2) panel2.push_back(text.toStdString());
      // Once any status change arrives off the application's thread, this stays false for the rest
      // of the test.
      onMainThread = onMainThread && QThread::currentThread() == App().thread();
    };
  }
  // The form goes before the modem and the modem before the port, because the dialer refers to the
  // modem and the modem was built on `&port`.
  void TearDown() override {
    form.reset();
    modem.reset();
    // Let the last deliveries of the port run before it closes: the dispatcher
    // can still be handing a trigger to the port's window while it closes.
    PumpFor(milliseconds(150));
    port.SetOpen(false);
    ::unsetenv("LEDSIGN_COM12");
  }
  // Searches the whole history of panel 1, not only its current text, so a message that was later
  // overwritten still counts as shown.
  bool Shown(const std::string& text, milliseconds limit = milliseconds(8000)) {
    return PumpUntil([&] { return std::find(panel1.begin(), panel1.end(), text) != panel1.end(); }, limit);
  }
  // Reads the label widget itself; EveryHandlerText also compares it with the text kept by
  // Status().
  std::string Panel(int i) const { return form->panels[static_cast<std::size_t>(i)]->text().toStdString(); }

  peerio::TempDir dir;
  std::unique_ptr<ModemSim> sim;
  std::string link;
  TVnkComPort port;
  // Built in the member initialisers from `&port`, which is declared earlier and so already
  // exists.
  std::unique_ptr<TVnkModem> modem = std::make_unique<TVnkModem>(&port);
  std::unique_ptr<TfrmDialUp> form;
  std::string telephone = "5551234";
  std::string replies;
  int connectedCalls = 0;
  bool onMainThread = true;
  std::vector<std::string> panel1, panel2;
};

// The dialer is set to 15 tries with a 2 second wait between them, and aborts on no dial tone and
// on error.
TEST_F(DialUp, TheWindowsTextsAndDialerSettings) {
  EXPECT_EQ(form->windowTitle(), "Dialing...");
  EXPECT_EQ(form->Label1->text(), "Phone Number");
  EXPECT_EQ(form->btnOk->text(), "&Dial");
  EXPECT_TRUE(form->btnOk->isDefault());
  EXPECT_EQ(form->btnAbort->text(), "&Break");
  EXPECT_EQ(form->Button1->text(), "&Cancel");
  EXPECT_EQ(Panel(0), "Status");
  EXPECT_EQ(form->panels[1]->width(), 270);
  EXPECT_EQ(form->Dialer().MaxDialTries(), 15);
  EXPECT_EQ(form->Dialer().RetrySecs(), 2);
  EXPECT_EQ(form->Dialer().DialerOptions(),
            (TDialerOptions{TDialerOption::mdAbortOnNoDialtone, TDialerOption::mdAbortOnError}));
  EXPECT_EQ(form->Dialer().Modem(), modem.get());
}

// Showing the window takes the number from the selectedTelephone hook and empties panels 1 and 2.
// With an empty number, Dial starts nothing, the window stays open and exactly one box is shown.
TEST_F(DialUp, OpeningFillsInTheSelectedSignsNumberAndClearsThePanels) {
  form->panels[1]->setText("old");
  form->panels[2]->setText("9");
  form->show();
  PumpFor(milliseconds(20));
  EXPECT_EQ(form->edtPhoneNumber->text(), "5551234");
  EXPECT_EQ(Panel(1), "");
  EXPECT_EQ(Panel(2), "");
  form->hide();
  telephone = "";  // the selection names no sign
  form->show();
  PumpFor(milliseconds(20));
  EXPECT_EQ(form->edtPhoneNumber->text(), "");
  // Recording starts here, after the show, so the single expected box comes from the Dial click.
  platform::ScopedRecordingBoxes boxes;
  form->btnOk->click();
  EXPECT_FALSE(form->Dialer().Dialing());
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(boxes->Shown().size(), 1u);
}

// A number from an old settings file (Latin-1) shows as its letters and is
// dialled as it is stored; one the user types is dialled as typed (UTF-8).
TEST_F(DialUp, TheNumberIsShownAsItsLettersAndDialledAsStored) {
  // With the script "-" the dial is left waiting for an answer, as the Break and Cancel tests also
  // use it.
  sim->SetDialScript("-");
  struct Case {
    std::string stored;
    QString shown;
    QString typed;  // nothing typed: the number as shown
    std::string dialled;
  };
  // Row one shows the stored Latin-1 byte as its letter and dials the stored byte unchanged. Row
  // two dials the typed text as UTF-8, so the same letter becomes two bytes. Row three is plain
  // digits and is the same in every form.
  const Case cases[] = {
      {"0\xB7" "30 555", QString::fromUtf16(u"0\u00B730 555"), QString(), "0\xB7" "30 555"},
      {"0\xB7" "30 555", QString::fromUtf16(u"0\u00B730 555"), QString::fromUtf16(u"0\u00B730 556"),
       "0\xC2\xB7" "30 556"},
      {"5551234", "5551234", QString(), "5551234"},
  };
  for (const Case& c : cases) {
    telephone = c.stored;
    form->show();
    PumpFor(milliseconds(20));
    EXPECT_EQ(form->edtPhoneNumber->text().toStdString(), c.shown.toStdString());
    if (!c.typed.isEmpty()) form->edtPhoneNumber->setText(c.typed);
    form->btnOk->click();
    EXPECT_EQ(form->Dialer().PhoneNumber(), c.dialled);
    // Break after each dial, so the next case's click does not find a dial still running.
    form->btnAbort->click();
    form->hide();
  }
}

// Each handler is called directly on the main thread, so its text must appear at once. The dial
// count goes to panel 2 and every other text goes to panel 1.
TEST_F(DialUp, EveryHandlerText) {
  TComponent& s = form->Dialer();
  struct Case {
    std::function<void()> fire;
    int panel;
    const char* text;
  };
  const Case cases[] = {
      {[&] { form->VnkModemDialerRetryStart(s); }, 1, "Dial failed.  Will wait before retrying..."},
      {[&] { form->VnkModemDialerRetryCount(s, 7); }, 1, "7 seconds before new dial attempt"},
      {[&] { form->VnkModemDialerRetryEnd(s); }, 1, "Retry finished.  Will attempt to dial again."},
      {[&] { form->VnkModemDialerCycleDial(s); }, 1, "Cycling dial attempt..."},
      {[&] { form->VnkModemDialerDialStart(s); }, 1, "Starting a new dial attempt!"},
      {[&] { form->VnkModemDialerDialCount(s, 42); }, 2, "42"},
      {[&] { form->VnkModemDialerGotLineSpeed(s, 14400); }, 1, "Connected at 14400 baud!"},
      {[&] { form->VnkModemDialerBusy(s); }, 1, "Remote is busy!"},
      {[&] { form->VnkModemDialerVoice(s); }, 1, "Remote answered with voice!"},
      {[&] { form->VnkModemDialerError(s); }, 1, "Error!"},
      {[&] { form->VnkModemDialerNoCarrier(s); }, 1, "No Carrier!"},
      {[&] { form->VnkModemDialerNoDialTone(s); }, 1, "No Dial Tone!"},
      {[&] { form->VnkModemDialerTooManyTries(s); }, 1, "Too many tries!"},
      {[&] { form->VnkModemDialerConnectionEstablished(s); }, 1, "Connection established!"},
  };
  for (const auto& c : cases) {
    c.fire();
    EXPECT_EQ(Panel(c.panel), c.text);
    EXPECT_EQ(form->Status().Text(c.panel).toStdString(), c.text);
  }
}

// From another thread the handler only queues the update. The label stays empty after the join
// until Shown runs the event loop.
TEST_F(DialUp, AHandlerCalledOffTheMainThreadUpdatesTheWindowOnIt) {
  std::thread other([&] { form->VnkModemDialerBusy(form->Dialer()); });
  other.join();
  EXPECT_EQ(Panel(1), "");  // not yet: queued to the window's thread
  ASSERT_TRUE(Shown("Remote is busy!", milliseconds(2000)));
  EXPECT_EQ(Panel(1), "Remote is busy!");
  EXPECT_TRUE(onMainThread);
}

TEST_F(DialUp, NoDialToneEndsAtOnceAndDialTwiceShowsTheError) {
  sim->SetDialScript("-");
  form->show();
  PumpFor(milliseconds(20));
  platform::ScopedRecordingBoxes boxes;
  // The second click lands while the first dial is still running, so its EAlreadyDialing error is
  // shown in a box and the window stays open.
  form->btnOk->click();
  form->btnOk->click();
  ASSERT_EQ(boxes->Shown().size(), 1u);
  EXPECT_EQ(boxes->Texts()[0], EAlreadyDialing(kErrAlreadyDialing).what());
  EXPECT_TRUE(form->isVisible());
  ASSERT_TRUE(Shown("Starting a new dial attempt!"));
  form->btnAbort->click();  // Break: stops, the window stays
  EXPECT_FALSE(form->Dialer().Dialing());
  EXPECT_TRUE(form->isVisible());

  panel1.clear();
  // Because mdAbortOnNoDialtone is set, NO DIALTONE fails the dial with no retry.
  sim->SetDialScript("NO DIALTONE");
  form->btnOk->click();
  ASSERT_TRUE(Shown("No Dial Tone!"));
  // The extra 200 ms gives a retry the time to show a message; the check below requires exactly
  // the two texts.
  PumpFor(milliseconds(200));
  EXPECT_EQ(panel1, (std::vector<std::string>{"Starting a new dial attempt!", "No Dial Tone!"}));
  EXPECT_EQ(form->Dialer().DialerStatus(), dsFailed);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(DialUp, BusyRetriesAfterTwoSecondsThenConnectsAndClosesWithOk) {
  // The script is used one answer per attempt: BUSY fails the first dial, and the retry gets
  // CONNECT 9600.
  sim->SetDialScript("BUSY,CONNECT 9600");
  // open() shows the dialog without blocking, so result() reports whether it was accepted or
  // rejected.
  form->open();
  PumpFor(milliseconds(20));
  panel1.clear();
  form->btnOk->click();
  ASSERT_TRUE(PumpUntil([&] { return !form->isVisible(); }, milliseconds(8000)));
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(connectedCalls, 1);
  // The dialer goes on while the window is hidden, to the connection's end.
  ASSERT_TRUE(PumpUntil([&] { return form->Dialer().DialerStatus() == dsConnected; }, milliseconds(4000)));
  EXPECT_EQ(panel1, (std::vector<std::string>{"Starting a new dial attempt!", "Remote is busy!",
                                              "Dial failed.  Will wait before retrying...",
                                              "1 seconds before new dial attempt",
                                              "Retry finished.  Will attempt to dial again.",
                                              "Starting a new dial attempt!", "Modem connected!",
                                              "Connected at 9600 baud!"}));
  EXPECT_EQ(Panel(1), "Connected at 9600 baud!");
  EXPECT_TRUE(onMainThread);
}

TEST_F(DialUp, CancelStopsTheDialAndClosesWithTheCancelResult) {
  sim->SetDialScript("-");
  form->open();
  PumpFor(milliseconds(20));
  form->btnOk->click();
  ASSERT_TRUE(Shown("Starting a new dial attempt!"));
  form->Button1->click();
  EXPECT_FALSE(form->Dialer().Dialing());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), QDialog::Rejected);
  EXPECT_EQ(connectedCalls, 0);
  // After Cancel the simulated modem must drop back to command mode, so the dial is abandoned on
  // the line too.
  EXPECT_TRUE(PumpUntil([&] { return sim->CurrentMode() == ModemSim::Mode::Command; }, milliseconds(2000)));
}

// A dial on a line that went away fails, and the error says which port.
TEST_F(DialUp, ADialOnALineThatWentAwayNamesThePort) {
  // The same pause as in TearDown, so that pending deliveries run before the port closes.
  PumpFor(milliseconds(150));
  port.SetOpen(false);
  // COM12 is pointed at a path inside the temporary directory that does not exist, so the dial
  // fails when it opens the port; TearDown unsets the variable again.
  const std::string missing = (dir.path / "gone").string();
  ::setenv("LEDSIGN_COM12", missing.c_str(), 1);
  form->show();
  PumpFor(milliseconds(20));
  platform::ScopedRecordingBoxes boxes;
  form->btnOk->click();
  ASSERT_TRUE(PumpUntil([&] { return !boxes->Texts().empty(); }, milliseconds(3000)));
  EXPECT_EQ(boxes->Texts(),
            std::vector<std::string>{"COM12: " + missing + " does not exist (is the device plugged in?)"});
  // Break if a dial is still going, so TearDown finds none.
  if (form->Dialer().Dialing()) form->btnAbort->click();
}

// The line goes away while a dial waits for its answer: Break's cancel
// fails on the dead port, and the error says which port and its device.
TEST_F(DialUp, ABreakOnALineThatWentAwayNamesThePortAndItsDevice) {
  sim->SetDialScript("-");
  form->show();
  PumpFor(milliseconds(20));
  form->btnOk->click();
  ASSERT_TRUE(Shown("Starting a new dial attempt!"));
  // Stopping the simulator kills the device; the wait lasts until the port itself reports the
  // failure.
  sim->Stop();
  ASSERT_TRUE(PumpUntil([&] { return port.DeviceFailed(); }, milliseconds(3000)));
  platform::ScopedRecordingBoxes boxes;
  form->btnAbort->click();
  ASSERT_TRUE(PumpUntil([&] { return !boxes->Texts().empty(); }, milliseconds(3000)));
  // Only the prefix is compared; the whole text is printed when it differs.
  const std::string named = "COM12 (" + link + "): ";
  EXPECT_EQ(boxes->Texts().front().substr(0, named.size()), named) << boxes->Texts().front();
}

TEST_F(DialUp, EndToEndDialSendAResetOverTheLineAndHangUp) {
  sim->SetDialScript("CONNECT 9600");
  form->open();
  PumpFor(milliseconds(20));
  form->btnOk->click();
  ASSERT_TRUE(PumpUntil([&] { return form->Dialer().DialerStatus() == dsConnected; }, milliseconds(8000)));
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(sim->CurrentMode(), ModemSim::Mode::Online);

  // The Reset command file and the end record, as the controller writes them.
  cmdfile::ControllerContext context;
  context.systemDirectory = dir.path.string();
  // The Reset records come first and the over file's records are appended, so the end record `{E}`
  // must arrive last.
  std::vector<cmdfile::CommandRecord> records =
      cmdfile::ReadCommandRecords(platform::ReadWholeFile(cmdfile::WriteCommandFile(context, cmdfile::ControlCode::ResetSign)));
  for (const auto& r : cmdfile::ReadCommandRecords(platform::ReadWholeFile(cmdfile::WriteOverFile(context))))
    records.push_back(r);
  ASSERT_GE(records.size(), 3u);
  for (const auto& r : records) {
    // Once online, each record's payload is written as raw bytes through the modem to the sign
    // behind it.
    port.WriteText(r.Payload());
    PumpFor(milliseconds(150));  // the sender's pause before each record
  }
  ASSERT_TRUE(sim->Sign().WaitForRecords(records.size(), milliseconds(3000)));
  const auto got = sim->Sign().Records();
  ASSERT_EQ(got.size(), records.size());
  EXPECT_EQ(got[0].wakeAts, cmdfile::kWakeUpAtSigns);
  bool reset = false;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(got[i].crcOk) << got[i].text;
    EXPECT_EQ(got[i].source, "modem");
    // The raw bytes the sign received may begin with more than the payload, but they must end with
    // it exactly.
    EXPECT_EQ(got[i].raw.substr(got[i].raw.size() - records[i].Payload().size()), records[i].Payload());
    reset = reset || got[i].text == "{Z}";
  }
  EXPECT_TRUE(reset);
  EXPECT_EQ(got.back().text, "{E}");
  // The sign's answers come back through the modem.
  EXPECT_TRUE(PumpUntil([&] { return replies.size() >= 3; }, milliseconds(2000))) << replies;

  std::this_thread::sleep_for(milliseconds(400));  // the guard time before "+++"
  // HangUp sends "+++" and then "ATH0", and the simulator goes back to command mode.
  modem->HangUp();
  ASSERT_TRUE(PumpUntil([&] { return sim->CurrentMode() == ModemSim::Mode::Command; }, milliseconds(4000)));
  const std::string sent = sim->ReceivedBytes();
  // "ATDT" plus the 7 digits of "5551234" plus "\r" make 12 bytes; the 8 bytes at the end are
  // "+++" (3), "ATH0" (4) and "\r" (1).
  EXPECT_EQ(sent.substr(0, 12), "ATDT5551234\r");
  EXPECT_EQ(sent.substr(sent.size() - 8), "+++ATH0\r");
  EXPECT_EQ(sim->Commands().back(), "ATH0");
}

}  // namespace

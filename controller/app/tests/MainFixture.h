#pragma once
// What the controller main window tests share: a fresh program folder, the
// window started as a user starts it, the recording message boxes and the
// helpers that read what the sign received.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <optional>
#include <sys/stat.h>
#include <functional>
#include <memory>

#include "Samples.h"
#include "comm/ModemComp.h"
#include "comm/SerialPort.h"
#include "common/CommandRecord.h"
#include "common/ControllerCommandFiles.h"
#include "platform/BinaryFile.h"
#include "platform/FileDialogs.h"
#include "common/Util.h"
#include "controller/Job.h"
#include "controller/Param.h"
#include "controller/Settings.h"
#include "controllerapp/IntOpt.h"
#include "controllerapp/Main.h"
#include "controllerdialup/DialUp.h"
#include "sender/SerialLink.h"
#include "controllerapp/MainLink.h"
#include "controllerapp/SchSetup.h"
#include "controllerapp/Seldir.h"
#include "platform/MessageBoxes.h"
#include "platform/ProfileFile.h"
#include "platform/QtMessageBoxes.h"
#include "modemsim/ModemSim.h"
#include "signsim/SignSim.h"
#include "testsupport/ReplugCom1.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/WhenModal.h"

namespace QTest {
template <>
inline char* toString(const std::string& s) {
  return qstrdup(signsim::Printable(s).c_str());
}
template <>
inline char* toString(const std::vector<std::string>& v) {
  std::string all = "[";
  for (const std::string& s : v) all += (all.size() > 1 ? ", \"" : "\"") + signsim::Printable(s) + "\"";
  return qstrdup((all + "]").c_str());
}
}  // namespace QTest

namespace fs = std::filesystem;
using ctlapp::ListKind;
using ctlapp::TfrmMain;

namespace {

// A menu item of the window, as the user chooses it.
inline QAction* Menu(TfrmMain& m, const char* name) {
  QAction* action = m.findChild<QAction*>(name);
  if (!action) qFatal("no menu item %s", name);
  return action;
}

// The item of the schedule dialog's date menu that has `tag`, chosen.
inline void ChooseDate(ctlapp::TfrmSchSetup& d, int tag) {
  for (QAction* a : d.pmuDate->actions()) {
    if (a->data().toInt() == tag) return a->trigger();
  }
  qFatal("no date item %d", tag);
}

// The pixels darker than mid-grey in `rect` of `widget` (a child of `m`) in
// a picture of the whole window.
inline int DarkPixels(const QImage& shot, TfrmMain& m, QWidget* widget, const QRect& rect) {
  const QRect inShot(widget->mapTo(&m, rect.topLeft()), rect.size());
  int dark = 0;
  for (int y = inShot.top(); y <= inShot.bottom(); ++y) {
    for (int x = inShot.left(); x <= inShot.right(); ++x) {
      if (shot.valid(x, y) && qGray(shot.pixel(x, y)) < 128) ++dark;
    }
  }
  return dark;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

using testsupport::WhenModal;

// The bytes a record puts on the link: its text and its CRC, high byte first.
// The CRC here is the sign simulator's own bitwise one.
inline std::string OnTheLink(const std::string& text) {
  const std::uint16_t crc = signsim::CommandCrc(text);
  return text + static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF);
}

// The records' texts; the wake-up (whose date and time are those of the
// moment it was written) stands as "WAKEUP" once its form has been checked.
inline std::vector<std::string> Texts(const std::vector<signsim::SignEntry>& records) {
  std::vector<std::string> t;
  for (const auto& r : records) {
    const bool wake = r.text.rfind("{N00,M=AML,D=24 ", 0) == 0 && r.text.size() == 31 && r.text.back() == '}' &&
                      r.wakeAts == 22 && r.crcOk;
    t.push_back(wake ? "WAKEUP" : r.text);
  }
  return t;
}

#define ASSERT_RECORDS(records, expected) QCOMPARE(Texts(records), (expected))

// The frames of the sample message `sample` saved as `path`, as the editor's
// Save As writes them: its name record names the new file.
inline void SaveSampleAs(const std::string& sample, const std::string& path) {
  for (const ctlsamples::SampleMessage& m : ctlsamples::SampleMessages()) {
    if (m.fileName != sample) continue;
    const std::size_t slash = path.find_last_of('/');
    ctlsamples::WriteSampleMessage(path.substr(0, slash), {path.substr(slash + 1), m.frames});
    return;
  }
  throw std::invalid_argument("no sample " + sample);
}

}  // namespace

// The fixture: each test class derives from it and calls Cleanup() from its cleanup().
class MainFixture {
 protected:
  std::unique_ptr<QTemporaryDir> dir_;
  std::string programDir_;
  std::string messagesDir_;
  std::unique_ptr<platform::ScopedRecordingBoxes> boxes_;
  std::unique_ptr<TfrmMain> main_;

  // A fresh program folder whose settings put the first sign, with a
  // telephone number, on the serial line (COM1), as a dialled sign is.
  void FreshOnTheSerialLineWithATelephoneNumber() {
    Fresh(true);
    const std::string ini = programDir_ + "/SML_WIN.INI";
    QVERIFY(platform::WriteProfileString(ini, "Communication", "IS TCP", "0"));
    QVERIFY(platform::WriteProfileString(ini, "SIGN 1", "TEL", "5551234"));
  }

  // A fresh program directory (no settings file unless `withSign`) and
  // messages directory as the current one.
  void Fresh(bool withSign) {
    main_.reset();
    dir_ = std::make_unique<QTemporaryDir>();
    programDir_ = dir_->path().toStdString();
    messagesDir_ = programDir_ + "/messages";
    fs::create_directories(messagesDir_);
    qputenv("LEDSIGN_PROGRAM_DIR", dir_->path().toLocal8Bit());
    qputenv("LEDSIGN_SYSTEM_DIR", dir_->path().toLocal8Bit());
    QDir::setCurrent(QString::fromStdString(messagesDir_));
    ctlsamples::WriteSampleMessages(messagesDir_);
    if (withSign) ctlsamples::EnsureTryoutSettings(programDir_);
    boxes_ = std::make_unique<platform::ScopedRecordingBoxes>();
  }

  TfrmMain& Start() {
    main_ = std::make_unique<TfrmMain>(platform::FindProgramFolders());
    main_->show();
    main_->activateWindow();
    main_->StartUp();  // unless the activation ran it
    return *main_;
  }

  void SelectSource(const QString& name) {
    const auto items = main_->lstSource->findItems(name, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(name));
    main_->lstSource->setCurrentItem(items.first());
  }

  // The Save As dialog answers `path`; `title` and `ext` get what it was asked with.
  static void AnswerSaveAs(TfrmMain& m, const std::string& path, std::string& title, std::string& ext) {
    m.fileDialog = [&title, &ext, path](QWidget*, const platform::FileDialogSpec& spec, const std::string&) {
      title = spec.title;
      ext = spec.defaultSuffix;
      return path;
    };
  }

  std::string Messages(const std::string& name) const { return messagesDir_ + "/" + name; }
  // Opens a schedule whose row 1 holds no file and whose row 2 is Offer.MSG on
  // Monday at 08:00.
  void OpenGapSchedule(TfrmMain& m) {
    const std::string sch = Messages("gap.sch");
    std::ofstream(sch, std::ios::binary) << ";;\r\n" << Messages("Offer.MSG") << ";MON;08:00\r\n";
    m.fileDialog = [sch](QWidget*, const platform::FileDialogSpec&, const std::string&) { return sch; };
    m.tsSCH->btnOpen->click();
  }

  // Runs the job asked for by `request` and waits for its report.
  void RunJob(const std::function<void()>& request, bool expectSuccess = true) {
    controller::JobRunner* runner = main_->Link().Runner();
    QVERIFY(runner);
    QSignalSpy finished(runner, &controller::JobRunner::jobFinished);
    request();
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.first().at(0).toBool(), expectSuccess);
  }

  std::vector<std::string> MessageRecords(const std::string& file) {
    std::vector<std::string> texts;
    for (const auto& r : cmdfile::ReadCommandRecords(platform::ReadWholeFile(file))) texts.push_back(r.text);
    return texts;
  }

  void Cleanup() {
    main_.reset();
    boxes_.reset();
    // Qt cannot remove what it cannot name (a file named on another system).
    std::error_code ignored;
    if (dir_) fs::remove_all(programDir_, ignored);
  }
};

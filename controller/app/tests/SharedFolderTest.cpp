// The three programs, each started from its own build folder without
// LEDSIGN_PROGRAM_DIR, keep their files in one per-user folder: the link
// settings the controller saves are the ones the editor starts with, and the
// editor and the drawing program draw with one set of sign fonts there. The
// controller runs here; the editor and the drawing program are their real
// executables, run in a scratch home. A per-user folder the controller may
// not use is neither read nor written, and what needs it fails with its
// reason.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <termios.h>
#include <unistd.h>

#include "controller/Job.h"
#include "controller/Param.h"
#include "controllerapp/Main.h"
#include "controllerapp/MainLink.h"
#include "platform/MessageBoxes.h"
#include "platform/ProfileFile.h"
#include "signfontmaker/SignFontMaker.h"
#include "signsim/Pty.h"
#include "signsim/SignSim.h"
#include "testsupport/ForeignPerUserFolder.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/WhenModal.h"

namespace fs = std::filesystem;
using testsupport::ScopedEnv;

namespace {

// The speed the pseudo-terminal's program side was last set to.
speed_t SpeedOf(int master) {
  termios t {};
  return ::tcgetattr(master, &t) == 0 ? ::cfgetospeed(&t) : B0;
}

// Whether process `pid` holds `file` open.
bool HoldsOpen(qint64 pid, const std::string& file) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    if (fs::read_symlink(fd.path(), ec) == file) return true;
  }
  return false;
}

// A program of the suite started from its build folder; killed at the end.
class Program {
 public:
  explicit Program(const QString& path) {
    process_.setProgram(path);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start();
  }
  ~Program() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  qint64 Pid() const { return process_.processId(); }

 private:
  QProcess process_;
};

}  // namespace

class SharedFolderTest : public QObject {
  Q_OBJECT

 private slots:
  void theControllersLinkSettingsReachTheEditorAndOneFontSetServesBoth() {
    QTemporaryDir scratch;
    const std::string root = scratch.path().toStdString();
    const std::string home = root + "/home";
    const std::string perUser = home + "/.local/share/ledsigns";
    fs::create_directories(home);
    const ScopedEnv homeEnv("HOME", home);
    const ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    const ScopedEnv program("LEDSIGN_PROGRAM_DIR", std::nullopt);
    const ScopedEnv system("LEDSIGN_SYSTEM_DIR", std::nullopt);
    const ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
    // COM3 is a pseudo-terminal whose speed shows what the programs read;
    // the others lead nowhere.
    signsim::Pty com3(root + "/COM3");
    const ScopedEnv c1("LEDSIGN_COM1", root + "/COM1"), c2("LEDSIGN_COM2", root + "/COM2"),
        c3("LEDSIGN_COM3", com3.LinkPath()), c4("LEDSIGN_COM4", root + "/COM4");
    // Nothing is kept beside an executable (a build folder may hold a file
    // an earlier release left there).
    std::vector<std::pair<fs::path, bool>> beside;
    for (const QString& exe : {QCoreApplication::applicationFilePath(), QString(EDITOR_PATH), QString(DRAW_PATH)}) {
      const fs::path file = fs::path(exe.toStdString()).parent_path() / "SML_WIN.INI";
      beside.emplace_back(file, fs::exists(file));
    }

    // The controller saves RS 232 on COM3 at 38400 bit/s with CRC Check.
    {
      platform::ScopedRecordingBoxes boxes;
      ctlapp::TfrmMain controller(platform::FindProgramFolders());
      controller.show();
      controller.activateWindow();
      controller.StartUp();
      testsupport::WhenModal<controller::TfrmParam>([](controller::TfrmParam* d) {
        d->cboIsTCP->setCurrentIndex(0);
        d->cboPort->setCurrentIndex(2);
        d->cboSpeed->setCurrentIndex(8);
        d->chkCRC->setChecked(true);
        d->btnSave->click();
      });
      controller.ParameterSetup1Click();
      QVERIFY(boxes->Texts().empty());
    }
    const std::string ini = perUser + "/SML_WIN.INI";
    for (const auto& [key, value] : {std::pair{"IS TCP", "0"}, {"PORT", "2"}, {"SPEED", "8"}, {"CRC Check", "1"}}) {
      QCOMPARE(platform::ReadProfileString(ini, "Communication", key).value_or("(none)"), std::string(value));
    }

    // The editor, from its own folder, opens that port at that speed.
    termios t {};
    QCOMPARE(::tcgetattr(com3.Master(), &t), 0);
    ::cfsetspeed(&t, B9600);
    QCOMPARE(::tcsetattr(com3.Master(), TCSANOW, &t), 0);
    signfontmaker::WriteTaggedFonts(perUser);
    const std::string font = perUser + "/CUR0507.PTN";
    {
      Program editor(EDITOR_PATH);
      QVERIFY(QTest::qWaitFor([&] { return SpeedOf(com3.Master()) == B38400; }, 30000));
      QVERIFY(QTest::qWaitFor([&] { return HoldsOpen(editor.Pid(), font); }, 30000));
    }
    // The drawing program, from a third folder, draws with the same fonts.
    {
      Program draw(DRAW_PATH);
      QVERIFY(QTest::qWaitFor([&] { return HoldsOpen(draw.Pid(), font); }, 30000));
    }
    for (const auto& [file, was] : beside) QCOMPARE(fs::exists(file), was);
  }

  // A per-user folder of another user's: the start says nothing more of it
  // (the program block has said why), the parameters' save fails with the
  // folder's reason, and a job fails through its report with the refusal,
  // with nothing sent. Nothing is read or made in the folder, and no box
  // names a folder in its stead.
  void aFolderOfAnotherUsersFailsTheSaveAndTheJobWithItsReason() {
    QTemporaryDir scratch;
    const std::string home = scratch.path().toStdString() + "/home";
    const testsupport::ForeignPerUserFolder foreign(home);
    const ScopedEnv system("LEDSIGN_SYSTEM_DIR", std::nullopt);
    // Settings and fonts there: neither read nor used.
    signfontmaker::WriteTaggedFonts(foreign.path());
    QVERIFY(platform::WriteProfileString(foreign.path() + "/SML_WIN.INI", "Communication", "IS TCP", "0"));
    const std::vector<std::string> before = foreign.Names();
    signsim::SignSim sign;
    const std::uint16_t port = sign.StartTcp(0);
    platform::ScopedRecordingBoxes boxes;
    ctlapp::TfrmMain controller(platform::FindProgramFolders());
    controller.show();
    controller.activateWindow();
    controller.StartUp();
    QCOMPARE(boxes->Texts(), std::vector<std::string>{});
    QVERIFY(controller.Link().IsTcp());

    testsupport::WhenModal<controller::TfrmParam>([](controller::TfrmParam* d) {
      d->tblIP->item(0, 0)->setText("Simulated sign");
      d->tblIP->item(0, 1)->setText("127.0.0.1");
      d->btnSave->click();
    });
    controller.ParameterSetup1Click();
    const std::string reason = foreign.path() + " belongs to another user";
    QCOMPARE(boxes->Texts(), std::vector<std::string>{"The settings could not be saved to " + foreign.path() +
                                                      "/SML_WIN.INI (" + reason + ")!"});
    QCOMPARE(controller.cboSigns->currentText(), QString("Simulated sign"));

    boxes->Clear();
    controller.Link().Runner()->SetTcpPortForTests(port);
    QSignalSpy finished(controller.Link().Runner(), &controller::JobRunner::jobFinished);
    controller.btnS_Reset->click();
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(boxes->Texts(), std::vector<std::string>{"Simulated sign: Sended fail !!\nThe program's files cannot "
                                                      "be kept: " + reason + "."});
    QVERIFY(sign.Core().Log().empty());
    QCOMPARE(foreign.Names(), before);
  }
};

QTEST_MAIN(SharedFolderTest)
#include "SharedFolderTest.moc"

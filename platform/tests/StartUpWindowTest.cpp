// The start-up set-up of a main window runs at its first activation only: a
// return from a modal dialog does not run it again.
#include <QDialog>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

#include "platform/MessageBoxes.h"
#include "platform/StartUpWindow.h"

namespace {

class Window : public platform::StartUpWindow {
 public:
  int runs = 0;
  bool raise = false;
  bool stop = false;
  bool startingWhileRunning = false;

 protected:
  void FormActivate() override {
    ++runs;
    startingWhileRunning = StartingUp();
    if (raise) throw std::runtime_error("Sign height setup error!");
    if (stop) StopStartUp();
  }
};

}  // namespace

class StartUpWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void runsAtTheFirstActivationOnly() {
    Window w;
    QCOMPARE(w.runs, 0);
    QVERIFY(!w.StartedUp());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE(w.runs, 1);
    QVERIFY(w.StartedUp());
    QVERIFY(w.startingWhileRunning);
    QVERIFY(!w.StartingUp());

    // Back from a modal dialog the window is activated again: nothing runs.
    QDialog dialog(&w);
    QTimer::singleShot(50, &dialog, &QDialog::accept);
    dialog.exec();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCoreApplication::processEvents();
    QCOMPARE(w.runs, 1);
    w.StartUp();
    QCOMPARE(w.runs, 1);
  }

  void aFailingSetUpIsShownOnceAndNotRunAgain() {
    platform::ScopedRecordingBoxes boxes;
    Window w;
    w.raise = true;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE(w.runs, 1);
    QCOMPARE(boxes->Texts().size(), std::size_t{1});
    QVERIFY(!w.StartedUp());
    QVERIFY(!w.StartingUp());
    w.hide();
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCoreApplication::processEvents();
    QCOMPARE(w.runs, 1);
  }

  // A set-up that stops ends unfinished and closes the window once the
  // activation is done, not within it.
  void aStoppedSetUpClosesTheWindowAfterwards() {
    Window w;
    w.stop = true;
    w.show();
    w.StartUp();
    QCOMPARE(w.runs, 1);
    QVERIFY(!w.StartedUp());
    QVERIFY(!w.StartingUp());
    QVERIFY(w.isVisible());
    QTRY_VERIFY(!w.isVisible());
    w.StartUp();
    QCOMPARE(w.runs, 1);
  }
};

QTEST_MAIN(StartUpWindowTest)
#include "StartUpWindowTest.moc"

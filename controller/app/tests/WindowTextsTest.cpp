// The controller's windows as the operator sees them: every caption, menu
// item, mnemonic and shortcut, the forms in the order they are made, and the
// modal windows that open centred on the screen.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controller/Param.h"
#include "controller/Sending.h"
#include "controllerapp/IntOpt.h"
#include "controllerapp/Main.h"
#include "controllerapp/MainLink.h"
#include "controllerapp/SchSetup.h"
#include "controllerdialup/DialUp.h"
#include "platform/MessageBoxes.h"

using ctlapp::TfrmMain;

namespace {

// One menu entry as the test expects to read it: its text with the '&' mnemonic marker, and its
// key sequence in the form QKeySequence parses.
struct Item {
  const char* text;
  const char* shortcut;  // "" for none
};

// A top-level menu's title, then its entries in order with separators left out.
struct Menu {
  const char* title;
  std::vector<Item> items;
};

// The main menu exactly as the operator reads it.
const std::vector<Menu>& MainMenu() {
  // Built once on first call and kept for the run, so every call returns a reference to the same
  // list and the test may index it repeatedly.
  static const std::vector<Menu> menus = {
      {"&System", {{"&Parameter Setup...", "Ctrl+P"}, {"E&xit", "Alt+F4"}}},
      {"&Database", {{"Di&rectory", ""}, {"&Refresh", ""}}},
      {"S&equence", {{"&New", ""}, {"&Open...", ""}, {"&Save", ""}, {"Save&As...", ""}}},
      {"S&chedule", {{"&New", ""}, {"&Open...", ""}, {"&Save", ""}, {"Save &As...", ""}}},
      {"&Command",
       {{"Run by S&equence", "Ctrl+E"},
        {"Run by S&chedule", "Ctrl+C"},
        {"Run by &Interrupt", "Ctrl+I"},
        {"&Reset Sign", ""},
        {"C&lear Sign", ""},
        {"Run &All Messages", ""},
        {"Run &Old Mode", ""},
        {"Auto Dimming", ""},
        {"Manual Dimming (Day)", ""},
        {"Manual Dimming (Night)", ""}}},
      {"&Help", {{"&About Marvane for Windows...", ""}}},
  };
  return menus;
}

// Every text a window shows in its labels, buttons and check boxes.
std::set<QString> TextsOf(const QWidget& w) {
  // A set keeps each text once, so a caption shown by several widgets counts once, and the checks
  // ask only whether a text is present, never how often or where.
  std::set<QString> texts;
  for (const QLabel* l : w.findChildren<QLabel*>()) texts.insert(l->text());
  for (const QAbstractButton* b : w.findChildren<QAbstractButton*>()) texts.insert(b->text());
  return texts;
}

// The entries of a combo box in their shown order, so a whole list can be compared at once.
QStringList ItemsOf(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

// True when the window's frame is centred on its screen (to a pixel or two
// of rounding).
bool CentredOnScreen(const QWidget& w) {
  // The available geometry leaves out the parts of the screen the desktop keeps for itself, and
  // the frame geometry includes the window's border and title bar, so the two centres are compared
  // on what the operator sees.
  const QPoint centre = w.screen()->availableGeometry().center();
  const QPoint mine = w.frameGeometry().center();
  // Up to 2 pixels of total offset is allowed: an offset of (1,1) passes, one of (2,1) fails.
  return (mine - centre).manhattanLength() <= 2;
}

}  // namespace

class WindowTextsTest : public QObject {
  Q_OBJECT

 private:
  // Each init replaces this, deleting the previous test's folder, so a folder lasts from one
  // test's start until the next test begins.
  std::unique_ptr<QTemporaryDir> dir_;
  // Made fresh before each test and dropped after it, so nothing one test leaves here reaches the
  // next.
  std::unique_ptr<platform::ScopedRecordingBoxes> boxes_;

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // Both folders point at the empty scratch folder before any window is made, since each test
    // builds its window from platform::FindProgramFolders().
    qputenv("LEDSIGN_PROGRAM_DIR", dir_->path().toLocal8Bit());
    qputenv("LEDSIGN_SYSTEM_DIR", dir_->path().toLocal8Bit());
    boxes_ = std::make_unique<platform::ScopedRecordingBoxes>();
  }
  // dir_ is left in place here; the next init or the test object's destruction removes it.
  void cleanup() { boxes_.reset(); }

  void mainMenuCaptionsShortcutsAndStates() {
    TfrmMain m(platform::FindProgramFolders());
    QCOMPARE(m.windowTitle(), QString("Marvane for Windows"));
    const QList<QAction*> top = m.menuBar()->actions();
    // QList's size is a qsizetype and the vector's a std::size_t; QCOMPARE needs both sides of one
    // type.
    QCOMPARE(top.size(), static_cast<qsizetype>(MainMenu().size()));
    for (std::size_t i = 0; i < MainMenu().size(); ++i) {
      const Menu& expected = MainMenu()[i];
      QAction* menuAction = top.at(static_cast<qsizetype>(i));
      QCOMPARE(menuAction->text(), QString(expected.title));
      QVERIFY(menuAction->isEnabled());
      std::vector<QAction*> items;
      // Separators are actions too; skipping them lets the expected list name only the entries the
      // operator can pick.
      for (QAction* a : menuAction->menu()->actions()) {
        if (!a->isSeparator()) items.push_back(a);
      }
      QCOMPARE(items.size(), expected.items.size());
      for (std::size_t k = 0; k < items.size(); ++k) {
        QCOMPARE(items[k]->text(), QString(expected.items[k].text));
        // One key each, and only the one the menu names.
        const QList<QKeySequence> keys = items[k]->shortcuts();
        // An empty shortcut string is false here, so "" takes the branch that demands no key at
        // all.
        if (*expected.items[k].shortcut) {
          QCOMPARE(keys.size(), 1);
          QCOMPARE(keys.first(), QKeySequence(expected.items[k].shortcut));
        } else {
          QVERIFY2(keys.isEmpty(), expected.items[k].text);
        }
        QVERIFY2(items[k]->isEnabled(), expected.items[k].text);
      }
    }
  }

  void mainWindowControlCaptions() {
    TfrmMain m(platform::FindProgramFolders());
    const std::set<QString> texts = TextsOf(m);
    for (const char* t : {"Location", "ID", "Dial", "Hang Up", "Reset", "Clear All", "Run All", "Directory",
                          "Refresh", "Interrupt", "New", "Open", "Save", "Save As", "Insert", "Replace", "Remove",
                          "Empty", "Move Up", "Move Down", "Run", "Setup"}) {
      // count on a set is 0 or 1; the text itself is the failure message, so a missing caption is
      // named.
      QVERIFY2(texts.count(t), t);
    }
    QCOMPARE(m.PC->tabText(0), QString("  Sequence  "));
    QCOMPARE(m.PC->tabText(1), QString("  Schedule  "));
    QCOMPARE(ItemsOf(m.cboFilter), (QStringList{"MSG Files", "All files"}));
    // One entry per two-digit sign ID, "00" to "99".
    QCOMPARE(m.cboID->count(), 100);
    QCOMPARE(m.cboID->itemText(0), QString("00"));
    QCOMPARE(m.cboID->itemText(99), QString("99"));
    QStringList headers;
    // The schedule tab's grid of chosen files, checked by its column headers.
    const QTableWidget* grid = m.tsSCH->strgrdSelected;
    for (int c = 0; c < grid->columnCount(); ++c) headers << grid->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"File Name", "Date", "Time"}));
  }

  // The main window first, then the dialogs in their fixed order.
  void formsAreMadeInTheirOrder() {
    TfrmMain m(platform::FindProgramFolders());
    QStringList captions;
    // Only direct children are taken, so a dialog owned by another dialog does not join the list;
    // the order is the order the children were added.
    for (const QDialog* d : m.findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) captions << d->windowTitle();
    QCOMPARE(captions, (QStringList{"Changing Directory", "Setup for Schedule", "About Marvane for Windows",
                                    "System Parameters Setup", "Sending Message File to Sign...",
                                    "Options for Interrupt", "Dialing..."}));
  }

  void interruptDialogTexts() {
    ctlapp::TfrmIntOpt d;
    const std::set<QString> texts = TextsOf(d);
    for (const char* t : {"Playing times:", "00 always run until [Run Old Mode] command appear", "&Ok", "&Cancel"}) {
      QVERIFY2(texts.count(t), t);
    }
    QStringList counts;
    // The precision pads with zeros, so 0 gives "00" and 9 gives "09", ten entries in all.
    for (int i = 0; i <= 9; ++i) counts << QString::asprintf("%.2d", i);
    QCOMPARE(ItemsOf(d.cbxN), counts);
  }

  void scheduleSetupDialogTexts() {
    ctlapp::TfrmSchSetup d;
    QCOMPARE(d.windowTitle(), QString("Setup for Schedule"));
    QCOMPARE(d.btnOk->text(), QString("&OK"));
    QCOMPARE(d.btnCancel->text(), QString("&Cancel"));
    QCOMPARE(d.btnClear->text(), QString("C&lear"));
    QCOMPARE(d.lblDateHelp->text(), QString("mm/dd"));
    QStringList words;
    // The date pop-up's entries in order, one word each.
    for (const QAction* a : d.pmuDate->actions()) words << a->text();
    QCOMPARE(words, (QStringList{"Date", "Daily", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                 "Saturday", "Mon - Fri", "WeekEnd"}));
  }

  void parameterDialogTexts() {
    controller::TfrmParam d;
    QCOMPARE(d.windowTitle(), QString("System Parameters Setup"));
    QStringList pages;
    for (int i = 0; i < d.pages->count(); ++i) pages << d.pages->tabText(i);
    QCOMPARE(pages, (QStringList{"Communication", "RS232", "Sign Table"}));
    const std::set<QString> texts = TextsOf(d);
    for (const char* t : {"Kind:", "&Time Format", "&CRC Check", "Waiting time for CRC echo:", "(MSec.)",
                          "&Serial Port", "S&peed", "&Ok", "&Cancel"}) {
      QVERIFY2(texts.count(t), t);
    }
    QCOMPARE(ItemsOf(d.cboIsTCP), (QStringList{"RS 232", "TCP / IP"}));
    QCOMPARE(ItemsOf(d.cboTime), (QStringList{"12H", "24H"}));
    QCOMPARE(ItemsOf(d.cboPort), (QStringList{"COM1", "COM2", "COM3", "COM4"}));
    // Only the ends of the 11 speeds are checked, the lowest and the highest.
    QCOMPARE(d.cboSpeed->count(), 11);
    QCOMPARE(d.cboSpeed->itemText(0), QString("150 bps"));
    QCOMPARE(d.cboSpeed->itemText(10), QString("115200 bps"));
    // The rows' headers count from one, so row 0 shows "01" and row 49 shows "50".
    QCOMPARE(d.tblIP->rowCount(), 50);
    QStringList headers;
    for (int c = 0; c < d.tblIP->columnCount(); ++c) headers << d.tblIP->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"Name", "IP Address", "Tel. Number"}));
    QCOMPARE(d.tblIP->verticalHeaderItem(0)->text(), QString("01"));
    QCOMPARE(d.tblIP->verticalHeaderItem(49)->text(), QString("50"));
  }

  // Both windows open in the middle of the screen, wherever the main window is.
  void sendingAndDialUpWindowsOpenCentred() {
    TfrmMain m(platform::FindProgramFolders());
    // The main window sits small in the top-left corner, far from the screen's centre, so a dialog
    // centred on the main window would fail the check.
    m.setGeometry(0, 0, 320, 200);
    m.show();
    // The sending window belongs to the main window's link, so it is shown through that link
    // rather than made here.
    controller::TfrmSending* sending = m.Link().frmSending;
    sending->show();
    QVERIFY(QTest::qWaitForWindowExposed(sending));
    QVERIFY2(CentredOnScreen(*sending), qPrintable(QString("at %1,%2").arg(sending->x()).arg(sending->y())));
    sending->hide();
    dialup::TfrmDialUp& dial = m.DialUpWindow();
    dial.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dial));
    QVERIFY2(CentredOnScreen(dial), qPrintable(QString("at %1,%2").arg(dial.x()).arg(dial.y())));
    dial.hide();
  }
};

// Makes the application object and runs each private slot as a test, with init before and cleanup
// after every one.
QTEST_MAIN(WindowTextsTest)
#include "WindowTextsTest.moc"

// The drawing program's window on a screen of 800 x 600: it may be made as small as the screen, and every part of it is
// still there to reach, scrolled into view where it does not fit.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <fstream>
#include <memory>
#include <vector>

#include "draw/LogoPanel.h"
#include "draw/ToolWidgets.h"
#include "draw/text/TextFontBoxes.h"
#include "drawapp/Main.h"
#include "platform/MessageBoxes.h"
#include "WindowTestSupport.h"

using drawapp::TfrmMain;

namespace {

// Room a window manager's frame takes: a title bar and borders.
constexpr int kFrameAbove = 40;
constexpr int kFrameAround = 8;

// Lets the layouts settle: a strip whose scroll bar shows or goes asks for
// another round.
void Settle() {
  for (int round = 0; round < 4; ++round) {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
  }
}

// The scroll area `w` lies in, if any.
QScrollArea* AreaOf(QWidget* w) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(p)) return area;
  return nullptr;
}

// Whether the point `at` of `w` can be brought into the window's sight:
// scrolled into its area's view where it lies in one, then inside every
// parent up to the window.
bool Reachable(TfrmMain& window, QWidget* w, QPoint at) {
  if (QScrollArea* area = AreaOf(w)) {
    const QPoint inContent = w->mapTo(area->widget(), at);
    area->ensureVisible(inContent.x(), inContent.y(), 1, 1);
    Settle();
    const QPoint inView = w->mapTo(area->viewport(), at);
    if (!area->viewport()->rect().contains(inView)) return false;
    w = area;
    at = inView + area->viewport()->pos();
  }
  for (QWidget* p = w; p != &window; p = p->parentWidget()) {
    if (p == nullptr) return false;  // not in the window at all
    if (!p->isVisible() || !p->rect().contains(w->mapTo(p, at))) return false;
  }
  return window.rect().contains(w->mapTo(&window, at));
}

}  // namespace

class SmallScreenTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<drawapptest::TryOutDirs> dirs_;
  std::unique_ptr<platform::ScopedRecordingBoxes> boxes_;

  std::unique_ptr<TfrmMain> StartOnTheScreen() {
    auto w = std::make_unique<TfrmMain>(platform::FindProgramFolders());
    w->show();
    w->StartUp();
    Settle();
    return w;
  }

  // The smallest size the window takes.
  static QSize Least(TfrmMain& w) {
    const QSize before = w.size();
    w.resize(1, 1);
    Settle();
    const QSize least = w.size();
    w.resize(before);
    Settle();
    return least;
  }

  // Every part a user works with.
  static std::vector<QWidget*> Parts(TfrmMain& w) {
    std::vector<QWidget*> parts = {w.menuBar(), w.palTools, w.spdTransparent, w.spdCut, w.spdCopy, w.spdPaste,
                                   w.cboColor,  w.palTime,  w.palImg,         w.lblFN_M, w.lblFN,  w.lblXY,
                                   w.lblClipping, w.palSignSize};
    for (QComboBox* box : w.palTools->findChildren<QComboBox*>()) parts.push_back(box);
    for (int tag = 0; tag < draw::ToolButtons::kTools; ++tag) parts.push_back(w.spdTools->Button(tag));
    for (QWidget* p : {static_cast<QWidget*>(w.palLogo->spdPrev), static_cast<QWidget*>(w.palLogo->cboFrame),
                       static_cast<QWidget*>(w.palLogo->spdNext), static_cast<QWidget*>(w.palLogo->spdInsert),
                       static_cast<QWidget*>(w.palLogo->spdReplace), static_cast<QWidget*>(w.palLogo->spdDelete),
                       static_cast<QWidget*>(w.palLogo->spdClear), static_cast<QWidget*>(w.palLogo->spdEdit),
                       static_cast<QWidget*>(w.palLogo->palFrameInfo), w.palLogo->palF})
      parts.push_back(p);
    return parts;
  }

  void EveryPartIsReachable(TfrmMain& w) {
    for (QWidget* part : Parts(w)) {
      const QString name = part->objectName().isEmpty() ? part->metaObject()->className() : part->objectName();
      QVERIFY2(!part->isHidden(), qPrintable(name));
      // Its corners, each brought into sight.
      const QRect r = part->rect();
      for (const QPoint corner : {r.topLeft(), r.bottomRight(), r.topRight(), r.bottomLeft()})
        QVERIFY2(Reachable(w, part, corner),
                 qPrintable(QString("%1 at (%2, %3)").arg(name).arg(corner.x()).arg(corner.y())));
    }
  }

 private slots:
  void init() {
    dirs_ = std::make_unique<drawapptest::TryOutDirs>();
    boxes_ = std::make_unique<platform::ScopedRecordingBoxes>();
  }
  void cleanup() {
    boxes_.reset();
    dirs_.reset();
  }

  // On 800 x 600 the window, with a window manager's frame, fits the screen
  // at its smallest, and at the size of the screen every part is reachable.
  void theWindowFitsAnEightHundredBySixHundredScreen() {
    auto w = StartOnTheScreen();
    const QSize least = Least(*w);
    QVERIFY2(least.width() + 2 * kFrameAround <= 800, qPrintable(QString::number(least.width())));
    QVERIFY2(least.height() + kFrameAbove + kFrameAround <= 600, qPrintable(QString::number(least.height())));
    for (const QSize size : {QSize(800 - 2 * kFrameAround, 600 - kFrameAbove - kFrameAround), least}) {
      w->resize(size);
      Settle();
      QCOMPARE(w->size(), size);
      EveryPartIsReachable(*w);
      if (QTest::currentTestFailed()) return;
    }
    QVERIFY((*boxes_)->Texts().empty());
  }

  // A wide sign makes the logo preview far wider than the screen: the logo
  // strip scrolls to it, and the window still fits.
  void aWideSignsPreviewIsReachedByScrolling() {
    std::ofstream((dirs_->programDir / "SML_WIN.INI").string()) << "[System]\nSign Width=1000\n";
    auto w = StartOnTheScreen();
    QCOMPARE(w->palLogo->palF->width(), 3000);
    const QSize least = Least(*w);
    QVERIFY2(least.width() + 2 * kFrameAround <= 800, qPrintable(QString::number(least.width())));
    w->resize(800 - 2 * kFrameAround, 600 - kFrameAbove - kFrameAround);
    Settle();
    EveryPartIsReachable(*w);
  }
};

QTEST_MAIN(SmallScreenTest)
#include "SmallScreenTest.moc"

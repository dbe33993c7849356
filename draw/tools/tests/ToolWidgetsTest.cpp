// The tool widgets on a real window (offscreen): buttons, the view's mouse,
// the clipping box widget, the frame keys and the colour box.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>

#include "ToolTestSupport.h"
#include "draw/BitmapImport.h"
#include "draw/FrameKeyFilter.h"
#include "draw/ToolWidgets.h"

using namespace draw;
using namespace drawtest;

namespace {

// A focusable control that records the keys it receives.
class KeySink : public QWidget {
 public:
  // Strong focus lets this control take the keyboard focus, so the arrow-key test has a focused
  // control to send keys to.
  explicit KeySink(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
  // Key codes in the order they arrived; the arrow-key test compares this list with its expected
  // ones.
  std::vector<int> keys;

 protected:
  // The test's own Ctrl presses are not of interest.
  void keyPressEvent(QKeyEvent* e) override {
    // Ctrl is left out, so a Ctrl press sent along with a modified key click does not enter the
    // list; the expected lists then hold only arrows and letters.
    if (e->key() != Qt::Key_Control) keys.push_back(e->key());
  }
};

// The drawing area as the main window lays it out: the view at (0, 0), the
// clipping box over it, a control that can take the focus.
struct Area {
  // Members are built in declaration order, so the window exists before the view, box and sink
  // take it as their parent. They are destroyed in reverse order, so each child is gone before the
  // window that parents it.
  Area() : tools(120, 30), view(tools.tools, &window), box(tools.tools, &window), sink(&window) {
    // The window is larger than the 120 x 30 view, so the sink can sit beside the drawing area
    // rather than on it.
    window.resize(200, 100);
    sink.setGeometry(150, 50, 20, 20);
  }
  Tools tools;
  QWidget window;
  ViewWidget view;
  SaveBoxWidget box;
  KeySink sink;
};

}  // namespace

class ToolWidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  // The tag is the button's index: its object name is "spdTool" plus the tag, and its hint is
  // hints[tag].
  void buttonsHaveTheirHintsAndFormOneExclusiveGroup() {
    Tools t;
    ToolButtons buttons(t.tools, nullptr);
    const char* hints[] = {"Custome Frame", "Sign Frame", "Pencil", "Eraser", "Text",
                           "Line",          "Rectangle",  "Ellipse", "Fill",  "Zoom"};
    for (int tag = 0; tag < ToolButtons::kTools; ++tag) {
      QCOMPARE(buttons.Button(tag)->objectName(), QString("spdTool%1").arg(tag));
      QCOMPARE(buttons.Button(tag)->toolTip(), QString(hints[tag]));
    }
    // Choosing Fill and then Sign Frame must leave only Sign Frame checked, as the group is
    // exclusive.
    QTest::mouseClick(buttons.Button(8), Qt::LeftButton);
    QTest::mouseClick(buttons.Button(1), Qt::LeftButton);
    QVERIFY(buttons.Button(1)->isChecked());
    QVERIFY(!buttons.Button(8)->isChecked());
    QCOMPARE(t.model.CurrentTool(), DrawTool::kSignFrame);
    // Sign Frame again: back to Fill, shown pressed.
    QTest::mouseClick(buttons.Button(1), Qt::LeftButton);
    QCOMPARE(t.model.CurrentTool(), DrawTool::kFill);
    QVERIFY(buttons.Button(8)->isChecked());
    QVERIFY(!buttons.Button(1)->isChecked());
    // A drawing tool clicked again stays pressed and still acts (its click
    // hides the clipping box like any tool choice).
    QTest::mouseClick(buttons.Button(1), Qt::LeftButton);
    QVERIFY(t.tools.Box().Shown());
    // This second Sign Frame click toggles back to Fill. The click on Fill that follows, on a tool
    // already chosen, must leave it pressed and chosen.
    QTest::mouseClick(buttons.Button(1), Qt::LeftButton);
    QTest::mouseClick(buttons.Button(8), Qt::LeftButton);
    QVERIFY(buttons.Button(8)->isChecked());
    QCOMPARE(t.model.CurrentTool(), DrawTool::kFill);
  }

  // Each button shows a picture of its own, drawn by the program, besides its hint.
  void eachButtonShowsAPictureOfItsOwn() {
    Tools t;
    ToolButtons buttons(t.tools, nullptr);
    const char* hints[] = {"Custome Frame", "Sign Frame", "Pencil", "Eraser", "Text",
                           "Line",          "Rectangle",  "Ellipse", "Fill",  "Zoom"};
    std::vector<QImage> pictures;
    for (int tag = 0; tag < ToolButtons::kTools; ++tag) {
      QToolButton* b = buttons.Button(tag);
      QCOMPARE(b->toolTip(), QString(hints[tag]));
      QVERIFY2(!b->icon().isNull(), hints[tag]);
      QVERIFY2(b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly, hints[tag]);
      // Converting to ARGB32 lets qAlpha read transparency the same way whatever format the icon's
      // pixmap comes in.
      const QImage picture = b->icon().pixmap(b->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
      QVERIFY2(picture.width() >= 16 && picture.height() >= 16, hints[tag]);
      // Counts pixels with any alpha. For a 16 x 16 picture, between 12 and 191 of the 256 pixels
      // must be drawn, since 256 * 3 / 4 is 192.
      int drawn = 0;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) drawn += qAlpha(picture.pixel(x, y)) > 0;
      // Something, and not a filled square.
      QVERIFY2(drawn >= 12 && drawn < picture.width() * picture.height() * 3 / 4, hints[tag]);
      // Each picture is compared with every earlier one, so any two equal pictures fail, naming
      // both tools.
      for (std::size_t other = 0; other < pictures.size(); ++other)
        QVERIFY2(picture != pictures[other], qPrintable(QString("%1 looks like %2").arg(hints[tag], hints[other])));
      pictures.push_back(picture);
    }
  }

  void theRightButtonDrawsLikeTheLeft() {
    for (DrawTool tool : {DrawTool::kPencil, DrawTool::kRectangle, DrawTool::kEraser}) {
      QImage results[2];
      int i = 0;
      for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        // A fresh Area for each button, so the right-button stroke does not start from the left
        // one's result.
        Area a;
        FillRandom(a.tools.model.View(), 4);
        const QImage before = a.tools.model.View().copy();
        a.tools.tools.ChooseTool(tool);
        QTest::mousePress(&a.view, button, {}, QPoint(10, 10));
        QTest::mouseMove(&a.view, QPoint(40, 20));
        QTest::mouseRelease(&a.view, button, {}, QPoint(40, 20));
        QVERIFY(!SameBytes(a.tools.model.View(), before));
        // The release must end the stroke.
        QVERIFY(!a.tools.model.drawing);
        results[i++] = a.tools.model.View().copy();
      }
      QVERIFY2(SameBytes(results[0], results[1]), "right and left differ");
    }
  }

  void theBoxWidgetFollowsTheBoxAndShowsItsInvertedFrame() {
    Area a;
    FillRandom(a.tools.model.View(), 6);
    a.tools.model.CopyViewToPicture();
    a.tools.model.CopyPictureToView();
    a.window.show();
    QVERIFY(!a.box.isVisible());
    a.tools.tools.ChooseTool(DrawTool::kCustomFrame);
    QTest::mousePress(&a.view, Qt::LeftButton, {}, QPoint(7, 7));
    QTest::mouseMove(&a.view, QPoint(20, 16));
    QTest::mouseRelease(&a.view, Qt::LeftButton, {}, QPoint(20, 16));
    // The tool turns the drag from (7, 7) to (20, 16) into a 15 x 12 box at (6, 6).
    QCOMPARE(a.box.geometry(), QRect(6, 6, 15, 12));
    QVERIFY(a.box.isVisible());
    // Dragged by the left button, in whole sign pixels.
    QTest::mousePress(&a.box, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseMove(&a.box, QPoint(11, 8));
    QTest::mouseRelease(&a.box, Qt::LeftButton, {}, QPoint(11, 8));
    // The drag moves the box without changing its size of 15 x 12.
    QCOMPARE(a.box.geometry(), QRect(12, 9, 15, 12));
    QCOMPARE(a.tools.tools.XyText(), QString("7,5"));
    // On screen: the view, with the frame's three pixels along the border inverted.
    const QImage shot = a.window.grab(QRect(0, 0, 120, 30)).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage& view = a.tools.model.View();
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 120; ++x) {
        // The box covers x 12..26 and y 9..20.
        const bool inBox = x >= 12 && x < 27 && y >= 9 && y < 21;
        // The frame is three pixels thick: columns 12..14 and 24..26, rows 9..11 and 18..20. The
        // inside, x 15..23 by y 12..17, shows the view unchanged.
        const bool frame = inBox && (x < 15 || x >= 24 || y < 12 || y >= 18);
        // An inverted pixel is the bitwise complement of the view's pixel, with its alpha made
        // opaque.
        const QRgb want = frame ? raster::Opaque(~raster::PixelAt(view, x, y)) : raster::PixelAt(view, x, y);
        QCOMPARE(raster::Opaque(shot.pixel(x, y)), want);
      }
  }

  // The window sees the keys first: with a frame tool the arrows are the
  // box's; with any other tool they reach the focused control.
  void arrowKeysGoToTheBoxOnlyWithAFrameTool() {
    Area a;
    FrameKeyFilter filter(a.tools.tools, &a.window);
    a.window.show();
    // The window must be active and the sink focused before the key clicks; QTRY_VERIFY polls
    // because focus arrives through the event loop.
    QApplication::setActiveWindow(&a.window);
    a.sink.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&a.window));
    QTRY_VERIFY(a.sink.hasFocus());

    a.tools.tools.ChooseTool(DrawTool::kSignFrame);
    QTest::keyClick(&a.sink, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(&a.sink, Qt::Key_Down);
    // After Ctrl+Left and Down, the box is larger than the 120 x 30 view; its rectangle is not
    // limited to the view.
    QCOMPARE(a.tools.tools.Box().Rect(), QRect(0, 3, 477, 24));
    QCOMPARE(a.tools.tools.ClippingText(), QString("8x159"));
    QCOMPARE(a.box.geometry(), QRect(0, 3, 477, 24));
    // Neither arrow reached the sink: the filter kept them for the box.
    QCOMPARE(a.sink.keys, std::vector<int>{});
    QTest::keyClick(&a.sink, Qt::Key_A);  // not an arrow: the control gets it
    QCOMPARE(a.sink.keys, std::vector<int>{Qt::Key_A});

    a.tools.tools.ChooseTool(DrawTool::kText);
    QTest::keyClick(&a.sink, Qt::Key_Right);
    QTest::keyClick(&a.sink, Qt::Key_Up, Qt::ControlModifier);
    // With the Text tool, both the plain and the Ctrl arrows reach the sink, and the box stays
    // where it was.
    QCOMPARE(a.sink.keys, (std::vector<int>{Qt::Key_A, Qt::Key_Right, Qt::Key_Up}));
    QCOMPARE(a.tools.tools.Box().Rect(), QRect(0, 3, 477, 24));
  }

  void colorItemsArePaintedAsTheirColour() {
    for (int index : {0, 3, 8, -1}) {
      QImage item(60, 20, QImage::Format_RGB32);
      // The red background makes any pixel the painter leaves untouched fail the comparison.
      item.fill(Qt::red);
      {
        QPainter painter(&item);
        PaintColorItem(painter, QRect(0, 0, 60, 20), index);
      }
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
          // In the 60 x 20 rectangle, the swatch spans x 3..56 and y 2..17. It has a one-pixel
          // black outline around the colour, and white fills the margin.
          const bool inside = x >= 3 && x <= 56 && y >= 2 && y <= 17;
          const bool outline = inside && (x == 3 || x == 56 || y == 2 || y == 17);
          const QRgb want = outline ? raster::kBlack : inside ? ColorIndexToColor(index) : raster::kWhite;
          QCOMPARE(raster::Opaque(item.pixel(x, y)), want);
        }
    }
    Tools t;
    ColorBox box(t.model, nullptr);
    // Nine items labelled 1 to 9, while the model's index starts at -1.
    QCOMPARE(box.count(), 9);
    QCOMPARE(box.itemText(0), QString("1"));
    QCOMPARE(box.itemText(8), QString("9"));
    QCOMPARE(t.model.ColorIndex(), -1);
    box.setCurrentIndex(5);
    // The item's index passes to the model as it is (5), not its label "6".
    QCOMPARE(t.model.ColorIndex(), 5);
  }

  void theImportDialogListsBitmapsInEitherCase() {
    QTemporaryDir dir;
    // Five files: "d.txt" and "ebmp" must not be listed, while the three with ".bmp" in any case
    // must be.
    for (const char* name : {"a.bmp", "B.BMP", "c.Bmp", "d.txt", "ebmp"}) std::ofstream(dir.filePath(name).toStdString()) << "x";
    const auto listing = platform::MakeFileDialog(nullptr, BitmapFileDialog(), dir.filePath("*").toStdString());
    auto* files = listing->findChild<QFileSystemModel*>();
    QVERIFY(files);
    const QModelIndex root = files->index(dir.path());
    // QTRY_COMPARE waits, because QFileSystemModel fills its rows asynchronously.
    QTRY_COMPARE(files->rowCount(root), 3);
    QStringList found;
    for (int row = 0; row < files->rowCount(root); ++row) found << files->index(row, 0, root).data().toString();
    // The default sort is case-sensitive, so "B.BMP" comes before "a.bmp".
    found.sort();
    QCOMPARE(found, (QStringList{"B.BMP", "a.bmp", "c.Bmp"}));
    // A second dialog with no initial path, to check its fixed name, title, suffix, mode and
    // filters.
    const auto dialog = platform::MakeFileDialog(nullptr, BitmapFileDialog(), {});
    QCOMPARE(dialog->objectName(), QString("OpenBMP"));
    QCOMPARE(dialog->windowTitle(), QString("Load BMP files"));
    QCOMPARE(dialog->defaultSuffix(), QString("BMP"));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->nameFilters(), (QStringList{"BMP files (*.bmp)", "All files (*)"}));
  }
};

// QTEST_MAIN makes the application object and runs each private slot as a test.
QTEST_MAIN(ToolWidgetsTest)
#include "ToolWidgetsTest.moc"

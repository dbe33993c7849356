/*
 * The main window of the drawing program, with the tool row, tool buttons, drawing area and logo
 * panel each placed in a scrolling strip, a status line, and menus built from a table. The
 * constructor makes the font choice, text box and tool controller first, because the widgets and
 * hooks made after them hold references to them. The tool controller's signals keep buttons, menu
 * items and status labels in step, while callbacks let the zoom window and logo panel read the
 * model and move the view. FormActivate sets up the sign size, view and working picture.
 * FormCloseQuery asks about logo changes, commits pending drawing and passes the view to the
 * working picture's Close.
 */
#include "drawapp/Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>


#include "common/Util.h"
#include "draw/LogoPanel.h"
#include "draw/TextBoxHost.h"
#include "draw/BitmapImport.h"
#include "draw/FrameKeyFilter.h"
#include "draw/ToolController.h"
#include "draw/TextBoxTool.h"
#include "draw/ToolWidgets.h"
#include "draw/ZoomHost.h"
#include "draw/ZoomWidgets.h"
#include "draw/text/FontChoice.h"
#include "draw/text/TextBox.h"
#include "draw/text/TextBoxWidget.h"
#include "draw/text/TextFontBoxes.h"
#include "drawapp/About.h"
#include "drawapp/ScrollStrip.h"
#include "drawapp/StartUp.h"
#include "drawapp/WorkingPicture.h"
#include "common/LinkSettings.h"
#include "platform/Directories.h"
#include "platform/ExceptionReport.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/QtText.h"

namespace drawapp {

using platform::Guarded;

namespace {

// Short name for converting std::string to QString through platform::ToQt.
QString Q(const std::string& s) { return platform::ToQt(s); }

// The parent owns the button; the caller still has to add it to a layout.
QToolButton* RowButton(QWidget* parent, const char* name, const char* text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  return b;
}

}  // namespace

// One spec serves both dialogs: the Save flag picks the mode, title and object name, and both
// share the LOGO filter and the "LOG" suffix.
platform::FileDialogSpec LogoFileDialog(bool save) {
  return {.mode = save ? platform::FileDialogSpec::Mode::Save : platform::FileDialogSpec::Mode::Open,
          .title = save ? "Save As" : "Open",
          .filter = "LOGO files (*.log)",
          .defaultSuffix = "LOG",
          .objectName = save ? "SaveDialog" : "OpenDialog"};
}

// The tools' hook on the zoom window.
class ZoomHook : public draw::ZoomHost {
 public:
  explicit ZoomHook(draw::ZoomWindow& zoom) : zoom_(zoom) {}
  void ZoomIn(QPoint p) override { zoom_.ZoomIn(p); }
  void ZoomOut() override { zoom_.ZoomOut(); }

 private:
  // Not owned. The zoom window is a child of palImg and is deleted with the window's children,
  // after this hook (a member) is gone.
  draw::ZoomWindow& zoom_;
};

// Order matters: fontChoice_ must exist before textBox_ takes it, and tools_ before the widgets
// and hooks built on it.
TfrmMain::TfrmMain(platform::ProgramFolders folders, QWidget* parent)
    : StartUpWindow(parent), programDir_(std::move(folders.program)) {
  setObjectName("frmMain");
  setWindowTitle("Tessaly Signal Works, Inc.");
  setFont(QFont("Times New Roman"));
  // Taken before the font choice and text box, which both size text from it.
  pixelsPerInchY_ = logicalDpiY();
  fontChoice_ = std::make_unique<draw::FontChoice>(pixelsPerInchY_);
  textBox_ = std::make_unique<draw::TextBox>(model_, signFonts_, *fontChoice_, pixelsPerInchY_);
  tools_ = std::make_unique<draw::ToolController>(model_);

  // The tool row, the tool buttons and the logo panel scroll where the window
  // is too small for them (a small screen, a wide sign's logo preview); the
  // drawing area takes the rest.
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // BuildToolRow also creates fontBoxes_ and cboColor, which FormCreate and FormActivate use
  // later.
  column->addWidget(new ScrollStrip(BuildToolRow(), Qt::Horizontal, central));
  auto* middle = new QHBoxLayout;
  spdTools = new draw::ToolButtons(*tools_, central);
  spdTools->setObjectName("spdTools");
  spdTools->setAutoFillBackground(true);
  QPalette grey = spdTools->palette();
  grey.setColor(QPalette::Window, QColor(192, 192, 192));
  spdTools->setPalette(grey);
  // Fixed at its hinted width, so the vertical strip never squeezes the buttons sideways.
  spdTools->setFixedWidth(spdTools->sizeHint().width());
  middle->addWidget(new ScrollStrip(spdTools, Qt::Vertical, central));
  palImg = new QWidget(central);
  palImg->setObjectName("palImg");
  palImg->setAutoFillBackground(true);
  QPalette white = palImg->palette();
  white.setColor(QPalette::Window, Qt::white);
  palImg->setPalette(white);
  palImg->setMinimumSize(200, 100);
  // Stretch 1 here and in the column below lets the drawing area take all spare width and height.
  middle->addWidget(palImg, 1);
  column->addLayout(middle, 1);
  palLogo = new draw::LogoPanel(logos_, central);
  column->addWidget(new ScrollStrip(palLogo, Qt::Horizontal, central));
  setCentralWidget(central);
  BuildStatusBar();

  // These four sit on palImg outside any layout, so they keep the places they are given
  // (FormActivate moves Img to 0,0).
  Img = new draw::ViewWidget(*tools_, palImg);
  SaveBox = new draw::SaveBoxWidget(*tools_, palImg);
  zoom_ = new draw::ZoomWindow(model_, palImg);
  textBoxWidget = new draw::TextBoxWidget(*textBox_, palImg);
  // Starts hidden at a token size until the text tool uses it.
  textBoxWidget->setGeometry(0, 0, 10, 10);
  textBoxWidget->hide();
  zoomHook_ = std::make_unique<ZoomHook>(*zoom_);
  textTool_ = std::make_unique<draw::TextBoxTool>(model_, *textBox_, *tools_);
  // Set only once both hook targets exist; the destructor clears them before those objects go.
  tools_->SetZoomHost(zoomHook_.get());
  tools_->SetTextBox(textTool_.get());

  frmAbout = new TfrmAbout(this);
  BuildMenus();
  WireTools();
  WireLogoPanel();

  tmrTime.setInterval(400);
  // Every 400 ms the clock label is refreshed; tmrTimeTimer writes it only when the text changed.
  connect(&tmrTime, &QTimer::timeout, this, [this] { Guarded([&] { tmrTimeTimer(); }); });
  tmrTime.start();
  // Parented to the window, so Qt deletes it with the window.
  new draw::FrameKeyFilter(*tools_, this);
  // Last, because it fills fontBoxes_ from fontChoice_, and both must already exist.
  FormCreate();
}

TfrmMain::~TfrmMain() {
  // The box's window goes before the box it shows (children go last).
  delete textBoxWidget;
  // The tools go before the hooks they call.
  tools_->SetZoomHost(nullptr);
  tools_->SetTextBox(nullptr);
}

QWidget* TfrmMain::BuildToolRow() {
  // Created as a child of the window; ScrollStrip's setWidget later reparents it into the strip.
  palTools = new QWidget(this);
  palTools->setObjectName("palTools");
  palTools->setAutoFillBackground(true);
  QPalette teal = palTools->palette();
  teal.setColor(QPalette::Window, QColor(0, 128, 128));
  palTools->setPalette(teal);
  auto* row = new QHBoxLayout(palTools);
  row->setContentsMargins(4, 3, 4, 3);
  fontBoxes_ = new draw::TextFontBoxes(*fontChoice_, palTools);
  row->addWidget(fontBoxes_->Fonts());
  row->addWidget(fontBoxes_->Sizes());
  spdTransparent = RowButton(palTools, "spdTransparent", "Transparent");
  spdTransparent->setCheckable(true);
  spdCut = RowButton(palTools, "spdCut", "Cut");
  spdCopy = RowButton(palTools, "spdCopy", "Copy");
  spdPaste = RowButton(palTools, "spdPaste", "Paste");
  for (QToolButton* b : {spdTransparent, spdCut, spdCopy, spdPaste}) row->addWidget(b);
  cboColor = new draw::ColorBox(model_, palTools);
  row->addWidget(cboColor);
  row->addStretch();
  palTime = new QLabel(palTools);
  palTime->setObjectName("palTime");
  // A fixed-pitch font keeps the clock's width steady as digits change.
  palTime->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  palTime->setStyleSheet("color: white;");
  palTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(palTime);
  return palTools;
}

QWidget* TfrmMain::BuildStatusBar() {
  // The labels lie in a strip that scrolls, so a narrow window cuts none.
  auto* line = new QWidget(this);
  line->setObjectName("palStatus");
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(2, 0, 2, 0);
  // A null name leaves the object name unset and a zero width sets no minimum, as the caption
  // labels use.
  auto label = [line, row](const char* name, const QString& text = QString(), int width = 0) {
    auto* l = new QLabel(text, line);
    if (name) l->setObjectName(name);
    if (width) l->setMinimumWidth(width);
    row->addWidget(l);
    return l;
  };
  lblFN_M = label("lblFN_M", "File:");
  lblFN = label("lblFN", QString(), 260);
  label(nullptr, "(X, Y)=");
  lblXY = label("lblXY", QString(), 70);
  label(nullptr, "Clipping(HxW):");
  lblClipping = label("lblClipping", QString(), 70);
  row->addStretch();
  // After the stretch, so the sign size sits at the right end of the line.
  palSignSize = label("palSignSize");
  statusBar()->addWidget(new ScrollStrip(line, Qt::Horizontal, statusBar()), 1);
  return statusBar();
}

namespace {

// The menus, in order: menu caption, then its items (object name, caption,
// shortcut); an empty name is a separator.
struct MenuItemSpec {
  // The action's object name and the key for MenuItem; an empty string marks a separator.
  const char* name;
  const char* caption;
  // Parsed by QKeySequence; an empty string sets no shortcut.
  const char* shortcut;
};
struct MenuSpec {
  const char* caption;
  std::vector<MenuItemSpec> items;
};

// Built once on first call and shared afterward.
const std::vector<MenuSpec>& Menus() {
  static const std::vector<MenuSpec> menus = {
      {"&File",
       {{"New1", "&New", ""},
        {"Open1", "&Open", "Ctrl+L"},
        {"Save1", "&Save", "Ctrl+S"},
        {"SaveAs1", "Save As...", ""},
        {"", "", ""},
        {"Exit1", "&Exit", ""}}},
      {"&Logo",
       {{"miInsert", "Insert", ""},
        {"miReplace", "Replace", ""},
        {"miDelete", "&Delete", ""},
        {"miClear", "&Clear", ""},
        {"miEdit", "&Edit", ""}}},
      {"Tools",
       {{"miCut", "&Cut", "Ctrl+X"},
        {"miCopy", "C&opy", "Ctrl+C"},
        {"miPaste", "&Paste", "Ctrl+V"},
        {"", "", ""},
        {"Transparent1", "&Transparent", ""},
        {"ClearScratch1", "Clear &Scratch", ""}}},
      {"&Picture", {{"LoadPCX1", "Load &BMP files", ""}}},
      {"&Help", {{"About1", "&About Pictane...", ""}}},
  };
  return menus;
}

}  // namespace

// Each named action is stored in menuItems_ under its object name, so every name passed to on and
// share below must appear in the table, or MenuItem returns null and is dereferenced. A duplicate
// name would replace the earlier action in the map.
void TfrmMain::BuildMenus() {
  for (const MenuSpec& m : Menus()) {
    QMenu* menu = menuBar()->addMenu(m.caption);
    for (const MenuItemSpec& item : m.items) {
      // Only the first character is tested: an empty name means a separator.
      if (!*item.name) {
        menu->addSeparator();
        continue;
      }
      QAction* a = menu->addAction(item.caption);
      a->setObjectName(item.name);
      if (*item.shortcut) a->setShortcut(QKeySequence(item.shortcut));
      menuItems_[item.name] = a;
    }
  }
  MenuItem("Transparent1")->setCheckable(true);
  // Connects a menu item to a TfrmMain member function, run through Guarded.
  auto on = [this](const char* name, void (TfrmMain::*handler)()) {
    connect(MenuItem(name), &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  on("New1", &TfrmMain::New1Click);
  on("Open1", &TfrmMain::Load1Click);
  on("Save1", &TfrmMain::Save1Click);
  on("SaveAs1", &TfrmMain::SaveAs1Click);
  on("Exit1", &TfrmMain::Exit1Click);
  on("Transparent1", &TfrmMain::Transparent1Click);
  on("ClearScratch1", &TfrmMain::ClearScratch1Click);
  on("LoadPCX1", &TfrmMain::LoadPCX1Click);
  on("About1", &TfrmMain::About1Click);
  // The Logo menu's first four share the panel's handlers; "&Edit" only
  // follows the button's state.
  auto share = [this](const char* name, void (draw::LogoPanel::*handler)()) {
    draw::LogoPanel* panel = palLogo;
    // The panel is the context object, so the connection ends if the panel is destroyed first.
    connect(MenuItem(name), &QAction::triggered, panel, [panel, handler] { Guarded([&] { (panel->*handler)(); }); });
  };
  share("miInsert", &draw::LogoPanel::spdInsertClick);
  share("miReplace", &draw::LogoPanel::spdReplaceClick);
  share("miDelete", &draw::LogoPanel::spdDeleteClick);
  share("miClear", &draw::LogoPanel::spdClearClick);
  connect(MenuItem("miCut"), &QAction::triggered, this, [this] { Guarded([&] { tools_->Cut(); }); });
  connect(MenuItem("miCopy"), &QAction::triggered, this, [this] { Guarded([&] { tools_->Copy(); }); });
  connect(MenuItem("miPaste"), &QAction::triggered, this, [this] { Guarded([&] { tools_->Paste(); }); });
}

// Null for a name not in the table.
QAction* TfrmMain::MenuItem(const std::string& name) const {
  const auto it = menuItems_.find(name);
  return it == menuItems_.end() ? nullptr : it->second;
}

void TfrmMain::WireTools() {
  using draw::ToolController;
  connect(spdCut, &QToolButton::clicked, this, [this] { Guarded([&] { tools_->Cut(); }); });
  connect(spdCopy, &QToolButton::clicked, this, [this] { Guarded([&] { tools_->Copy(); }); });
  connect(spdPaste, &QToolButton::clicked, this, [this] { Guarded([&] { tools_->Paste(); }); });
  // The button passes its new checked state, so the controller gets the state the user just chose.
  connect(spdTransparent, &QToolButton::clicked, this,
          [this](bool down) { Guarded([&] { tools_->SetTransparent(down); }); });
  // Button and menu check both follow the controller, whichever of them changed it.
  connect(tools_.get(), &ToolController::transparentChanged, this, [this](bool on) {
    spdTransparent->setChecked(on);
    MenuItem("Transparent1")->setChecked(on);
  });
  // Cut, Copy and Paste are enabled only while a clipping box is shown, on the buttons, in the
  // Tools menu and in the logo panel.
  connect(tools_.get(), &ToolController::clippingBoxShown, this, [this](bool shown) {
    for (QToolButton* b : {spdCut, spdCopy, spdPaste}) b->setEnabled(shown);
    for (const char* name : {"miCut", "miCopy", "miPaste"}) MenuItem(name)->setEnabled(shown);
    palLogo->SetClippingBoxShown(shown);
  });
  connect(tools_.get(), &ToolController::xyTextChanged, lblXY, &QLabel::setText);
  connect(tools_.get(), &ToolController::clippingTextChanged, lblClipping, &QLabel::setText);

  // The zoom window gets the current colour from the model and, through these, decides when Img
  // shows (repainted on showing) and what the status labels read.
  zoom_->currentColor = [this] { return model_.CurrentColor(); };
  zoom_->showView = [this](bool shown) {
    Img->setVisible(shown);
    if (shown) Img->update();
  };
  zoom_->showXY = [this](const std::string& text) { lblXY->setText(Q(text)); };
  zoom_->showClipping = [this](const std::string& text) { lblClipping->setText(Q(text)); };
}

void TfrmMain::WireLogoPanel() {
  // miEdit is handed over here and nowhere else; the panel drives it from its button's state.
  palLogo->AttachMenu(MenuItem("miInsert"), MenuItem("miReplace"), MenuItem("miDelete"), MenuItem("miClear"),
                      MenuItem("miEdit"));
  palLogo->view = [this]() -> QImage& { return model_.View(); };
  // Empty while no clipping box is shown; otherwise the box's own extent.
  palLogo->clippingBox = [this]() -> std::optional<raster::Box> {
    if (!tools_->Box().Shown()) return std::nullopt;
    return tools_->Box().AsBox();
  };
  palLogo->signSize = [this] { return QSize(model_.SignWidth(), model_.SignHeight()); };
  palLogo->beforeEdit = [this] { zoom_->ZoomOut(); };
  // After the tools frame a region, the view and save box follow the moved view and box.
  palLogo->frameRegion = [this](QRect region) {
    tools_->FrameRegion(region);
    FollowViewAndBox();
  };
  // The open dialog starts in the directory of "dir/*.LOG".
  logos_.openDialog = [this](const std::string& initial) { return fileDialog(this, LogoFileDialog(false), initial); };
  // The save dialog starts from the current file name.
  logos_.saveDialog = [this](const std::string& current) { return fileDialog(this, LogoFileDialog(true), current); };
  logos_.Document().onFileName = [this](const std::string& name) {
    // The label has a minimum width and may cut a long path, so the tooltip carries the full path.
    lblFN->setText(Q(name));
    lblFN->setToolTip(Q(name));
  };
  logos_.Document().onModified = [this](bool modified) {
    lblFN_M->setText(draw::LogoDocument::ModifiedCaption(modified));
  };
}

// Called after any action that can move the view or the box, so both widgets catch up.
void TfrmMain::FollowViewAndBox() {
  Img->Follow();
  SaveBox->Follow();
}

void TfrmMain::FormCreate() {
  // The seven sign fonts, then the screen fonts; item 0 chosen.
  fontChoice_->SetScreenFonts(draw::QtFontFamilies());
  fontBoxes_->Refresh();
}

// Steps run in a set order. The sign size comes first, because the preview uses it. The layout is
// settled before the view is reset to the drawing area's size. The working picture loads over that
// reset view and records the result as its starting state. The zoom window is set up from the view
// control's final size.
void TfrmMain::FormActivate() {
  // Nothing is read from a folder that may not be used: the start has said why.
  const bool usable = programDir_.problem.empty();
  // A folder that may not be used gives a default SignSize instead of a settings read.
  const SignSize read = usable ? ReadSignSize(settings::SettingsPath(programDir_.path)) : SignSize{};
  // Only the width comes from settings; the height is always kDrawingSignHeight.
  model_.SetSignSize(read.width, kDrawingSignHeight);
  palSignSize->setText(Q(SignSizeText(model_.SignHeight(), model_.SignWidth())));
  textBox_->Hide();
  // Makes palImg's width and height real before ResetView reads them.
  if (centralWidget()->layout()) centralWidget()->layout()->activate();
  model_.ResetView(palImg->width(), palImg->height(), true);
  tools_->ShowClippingBox(false);
  Img->move(0, 0);
  // The working picture keeps its own size; the control keeps the area's.
  picture_ = std::make_unique<WorkingPicture>(SysCanvasPath(programDir_.path), programDir_.Refusal());
  picture_->Load(model_.View());
  Img->Follow();
  zoom_->SetUp(model_.ViewControl().width(), model_.ViewControl().height());
  // The button's check and the controller's tool are both set, so they agree from the start.
  spdTools->Button(static_cast<int>(draw::DrawTool::kPencil))->setChecked(true);
  tools_->ChooseTool(draw::DrawTool::kPencil);
  cboColor->setCurrentIndex(1);
  if (usable) OpenSignFonts();
  // Three screen pixels per sign pixel: a sign width of 160 gives a preview 480 wide.
  palLogo->SetPreviewArea(QSize(model_.SignWidth() * 3, model_.SignHeight() * 3));
  logos_.NewLogoFile();
  palLogo->RefreshLogoView();
  // Fills the clock at once instead of after the first 400 ms.
  tmrTimeTimer();
}

void TfrmMain::OpenSignFonts() {
  // A missing font is reported; the others open all the same.
  const std::vector<std::string> errors = signFonts_.OpenAvailable(programDir_.path, draw::kTextSignFonts);
  if (errors.empty()) return;
  std::string text;
  // A newline goes only between messages: errors "a" and "b" give "a\nb" in one box.
  for (const std::string& e : errors) text += (text.empty() ? "" : "\n") + e;
  platform::ShowExceptionBox(text);
}

void TfrmMain::CommitTextBox() {
  // Only a shown box has text to commit.
  if (textTool_->IsShown()) textTool_->CommitAndHide();
}

void TfrmMain::tmrTimeTimer() {
  const QString now = Q(util::TimeText());
  // Skips setText when the text is unchanged, so the label is not redrawn every tick.
  if (palTime->text() != now) palTime->setText(now);
}

void TfrmMain::About1Click() { frmAbout->exec(); }

bool TfrmMain::FormCloseQuery() {
  if (logos_.AskSaveChanges() == platform::kResultCancel) return false;
  // Only past this check is picture_ used; it is created in FormActivate.
  if (!StartedUp()) return true;
  // Nothing of the drawing is lost: the text is committed and the cell edits
  // reach the view before it is kept.
  CommitTextBox();
  zoom_->ZoomOut();
  // Its result decides the close: false keeps the window open.
  return picture_->Close(model_.View());
}

void TfrmMain::closeEvent(QCloseEvent* e) {
  // False unless FormCloseQuery returns true, so any other outcome keeps the window open.
  bool canClose = false;
  Guarded([&] { canClose = FormCloseQuery(); });
  if (canClose) {
    e->accept();
  } else {
    e->ignore();
  }
}

void TfrmMain::New1Click() {
  // The panel is refreshed only when the logo set actually became a new one.
  if (logos_.New()) palLogo->RefreshLogoView();
}

void TfrmMain::Load1Click() {
  // Refreshed in every case, as the logo set may have changed.
  logos_.Open();
  palLogo->RefreshLogoView();
}

void TfrmMain::Save1Click() { logos_.Save(); }

void TfrmMain::SaveAs1Click() { logos_.SaveAs(); }

void TfrmMain::ClearScratch1Click() {
  tools_->ClearScratch();
  FollowViewAndBox();
}

void TfrmMain::LoadPCX1Click() {
  const std::string path = fileDialog(this, draw::BitmapFileDialog(), {});  // in the working directory
  // An empty path means the dialog gave no file; nothing is imported.
  if (path.empty()) return;
  tools_->ImportBitmap(path);
  // The import moves the view and box (the end-to-end test sees a clipping box and Custom Frame
  // afterward), so both widgets catch up.
  FollowViewAndBox();
}

// Flips the controller's state; the button and menu check then follow through transparentChanged.
void TfrmMain::Transparent1Click() { tools_->SetTransparent(!tools_->Transparent()); }

}  // namespace drawapp

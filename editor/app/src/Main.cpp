/*
 * Builds and drives the main window of the sign message editor: a toolbar, a grey image panel that
 * shows the frame list, a status bar, menus and the dialogs. The constructor makes only widgets.
 * FormActivate then loads the settings, checks the sign height and the fonts, and builds the
 * message model, the status labels, the frame-list painter, the editor control, the frame
 * operations and the document, in that order, each taking references to the ones before. Until
 * that finishes, model_, control_, frames_ and document_ stay null, which is why most handlers
 * test them first. Every menu, button and timer handler runs inside platform::Guarded, and closing
 * writes the settings back and asks about unsaved changes.
 */
#include "editorapp/Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>

#include "common/LinkSettings.h"
#include "common/Util.h"
#include "editor/BillEditor.h"
#include "editor/BillEditorWidget.h"
#include "editor/FrameGeometry.h"
#include "editor/FrameListPainter.h"
#include "editor/FrameOperations.h"
#include "editor/GuardedEdit.h"
#include "editor/About.h"
#include "editor/European.h"
#include "editor/MessageFile.h"
#include "editor/Mode.h"
#include "editor/Param.h"
#include "editor/SelLOG.h"
#include "editor/SetRGB.h"
#include "editor/Sending.h"
#include "editorapp/ColorBox.h"
#include "editorapp/EditorLink.h"
#include "editorapp/ImagePanel.h"
#include "editorapp/StartUp.h"
#include "platform/Directories.h"
#include "platform/ExceptionReport.h"
#include "platform/FileDialogs.h"
#include "platform/InOutError.h"
#include "platform/MessageBoxes.h"
#include "platform/QtText.h"

namespace editorapp {
namespace {

QString Q(const std::string& s) { return platform::ToQt(s); }

// Both the panel's background and the start-up fill of img_ use this colour, so any part of the
// picture the painter has not drawn looks like the panel around it.
const QColor kPanelGrey(128, 128, 128);

// The message files' filter of Open and Save As.
constexpr const char* kMessageFilter = "SML files (*.sml)";

// Buttons never take focus, so clicking one leaves the keyboard with the editor control. Only
// toggle buttons are checkable.
QToolButton* Button(QWidget* owner, const char* name, const char* caption, bool toggle = false) {
  auto* b = new QToolButton(owner);
  b->setObjectName(name);
  b->setText(caption);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setCheckable(toggle);
  b->setFocusPolicy(Qt::NoFocus);
  b->setMinimumWidth(44);
  return b;
}

}  // namespace

// The status bar's labels as the frame list updates them.
class StatusLabels : public editor::FrameListLabels {
 public:
  explicit StatusLabels(TfrmMain& main) : main_(main) {}
  void ShowFramePosition(const std::string& text) override { Show(main_.lblFrame, text); }
  // The label may be too narrow for a long path, so its tooltip carries the whole path.
  void ShowFileName(const std::string& path) override {
    Show(main_.lblFN, path);
    main_.lblFN->setToolTip(Q(path));
  }
  void ShowModifiedMark(const std::string& mark) override { Show(main_.lblFN_M, mark); }

 private:
  // Each label is refreshed at once, as the frame list's steps expect.
  static void Show(QLabel* label, const std::string& text) {
    label->setText(Q(text));
    // repaint paints at once rather than waiting for the event loop as update would.
    label->repaint();
  }
  TfrmMain& main_;
};

// Only widgets and dialogs are made here. The model and everything that works on it wait for
// FormActivate, after the settings have been read.
TfrmMain::TfrmMain(platform::ProgramFolders folders, QWidget* parent)
    : StartUpWindow(parent), programDir_(std::move(folders.program)) {
  setObjectName("frmMain");
  setWindowTitle(kMainCaption);
  auto* central = new QWidget(this);
  auto* top = new QVBoxLayout(central);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  // BuildToolBar creates Panel2, so it has to run before Panel2 is added to the layout.
  BuildToolBar();
  top->addWidget(Panel2);

  palImg = new QWidget(central);
  palImg->setObjectName("palImg");
  palImg->setAutoFillBackground(true);
  QPalette grey = palImg->palette();
  grey.setColor(QPalette::Window, kPanelGrey);
  palImg->setPalette(grey);
  // The panel is handed img_, which FormActivate later resizes and fills, and it passes mouse
  // presses back to ImgMouseDown.
  imgPanel = new ImagePanel(img_, palImg);
  imgPanel->setObjectName("Img");
  imgPanel->mousePressed = [this](int x, int y) { ImgMouseDown(x, y); };
  SpeedButton1 = Button(palImg, "SpeedButton1", "RGB");
  SpeedButton1->hide();
  top->addWidget(palImg, 1);
  setCentralWidget(central);

  BuildStatusBar();
  BuildMenus();
  // The Send menu's settings items are created in BuildMenus, so their captions can only be set
  // after it.
  ShowSettingsInMenu();

  // The dialogs in their order; the sending window comes with the link.
  frmAbout = new editor::TfrmAbout(this);
  frmParam = new editor::TfrmParam(this);
  // link_ is only read when the dialog calls this, so it does not matter that the link is created
  // further down.
  frmParam->HardwareClear = [this] { link_->Sender().HardwareClear(); };
  frmMode = new editor::TfrmMode(this);
  // The last mode is copied into the dialog and back even when the dialog is cancelled. speed and
  // modes are overwritten only on OK, and the result says whether they were.
  showModeDialog = [this](std::uint8_t& speed, std::string& modes) {
    frmMode->LastMode = settings_.lastMode;
    frmMode->Fill(speed, modes);
    const bool ok = frmMode->exec() == QDialog::Accepted;
    settings_.lastMode = frmMode->LastMode;
    if (ok) {
      speed = static_cast<std::uint8_t>(frmMode->Speed());
      modes = frmMode->Modes();
    }
    return ok;
  };
  frmSelLOG = new editor::TfrmSelLOG(this);
  // Nothing is inserted before FormActivate has made the editor control.
  frmSelLOG->SetInsertLogo([this](const QImage& logo) {
    if (Editor()) editor::GuardedEdit([&] { Editor()->InsertLogo(logo); });
  });
  link_ = std::make_unique<EditorLink>(this, programDir_.path);
  frmSetRGB = new editor::TfrmSetRGB(this);
  // The dialog keeps a pointer to fonts_, which are opened only in FormActivate.
  frmEuropean = new editor::TfrmEuropean(&fonts_, this);
  frmEuropean->SetInsertChar([this](std::uint8_t code) {
    if (Editor()) editor::GuardedEdit([&] { Editor()->InsertCell(editor::kKindCharacter, code, true); });
  });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { platform::Guarded([&] { frmSetRGB->exec(); }); });

  tmrTime = new QTimer(this);
  tmrTime->setObjectName("tmrTime");
  // The clock is checked every 400 ms. tmrTimeTimer changes the label only when the text differs.
  tmrTime->setInterval(400);
  connect(tmrTime, &QTimer::timeout, this, [this] { platform::Guarded([&] { tmrTimeTimer(); }); });
  tmrTime->start();

  resize(1000, 700);
}

// The frame operations and the control both hold references to the model and the painter, so they
// are destroyed here, before the members they point at. control_ is nulled so that Editor()
// returns null for the rest of the teardown.
TfrmMain::~TfrmMain() {
  // The control works on the model: it goes before the model does.
  frames_.reset();
  delete control_;
  control_ = nullptr;
}

// The buttons are laid out as three spaced groups, with the font box, the colour box and a
// right-aligned clock after them.
void TfrmMain::BuildToolBar() {
  Panel2 = new QWidget(this);
  Panel2->setObjectName("Panel2");
  auto* bar = new QHBoxLayout(Panel2);
  bar->setContentsMargins(4, 3, 4, 3);
  spdBold = Button(Panel2, "spdBold", "B", true);
  QFont bold = spdBold->font();
  bold.setBold(true);
  spdBold->setFont(bold);
  spdReverse = Button(Panel2, "spdReverse", "R", true);
  spdEU = Button(Panel2, "spdEU", "EU");
  spdBeep = Button(Panel2, "spdBeep", "Beep");
  spdFix = Button(Panel2, "spdFix", "Fix", true);
  spdCut = Button(Panel2, "spdCut", "Cut");
  spdCopy = Button(Panel2, "spdCopy", "Copy");
  spdPaste = Button(Panel2, "spdPaste", "Paste");
  for (QToolButton* b : {spdBold, spdReverse, spdEU, spdBeep}) bar->addWidget(b);
  bar->addSpacing(10);
  bar->addWidget(spdFix);
  bar->addSpacing(10);
  for (QToolButton* b : {spdCut, spdCopy, spdPaste}) bar->addWidget(b);
  bar->addSpacing(10);

  cboFont = new QComboBox(Panel2);
  cboFont->setObjectName("cboFont");
  // The captions line up their sizes with blanks: a fixed-pitch font keeps them.
  cboFont->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Item i stands for font i, so a combo index can be stored in the model as CurrentFont
  // unchanged.
  for (int i = 0; i < signfont::kEditorFontBoxCount; ++i) {
    cboFont->addItem(Q(std::string(signfont::FontInfo(i).caption)));
  }
  // ClickFocus means only a mouse click gives the box focus, so tabbing never takes the keyboard
  // away from the editor.
  cboFont->setFocusPolicy(Qt::ClickFocus);
  bar->addWidget(cboFont);

  cboColor = new ColorComboBox(Panel2);
  cboColor->setObjectName("cboColor");
  cboColor->setFocusPolicy(Qt::ClickFocus);
  cboColor->setMinimumWidth(110);
  bar->addWidget(cboColor);
  bar->addStretch();

  palTime = new QLabel(Panel2);
  palTime->setObjectName("palTime");
  palTime->setFrameShape(QFrame::Panel);
  palTime->setFrameShadow(QFrame::Sunken);
  palTime->setMinimumWidth(80);
  palTime->setAlignment(Qt::AlignCenter);
  bar->addWidget(palTime);

  // Wraps a member handler into a slot that calls it inside platform::Guarded.
  auto guarded = [this](void (TfrmMain::*handler)()) {
    return [this, handler] { platform::Guarded([&] { (this->*handler)(); }); };
  };
  connect(spdBold, &QToolButton::clicked, this, guarded(&TfrmMain::spdBoldClick));
  connect(spdReverse, &QToolButton::clicked, this, guarded(&TfrmMain::spdReverseClick));
  connect(spdFix, &QToolButton::clicked, this, guarded(&TfrmMain::spdFixClick));
  // After the dialog closes, focus goes back to the editor control.
  connect(spdEU, &QToolButton::clicked, this, [this] { platform::Guarded([&] { frmEuropean->exec(); FocusControl(); }); });
  connect(spdBeep, &QToolButton::clicked, this, guarded(&TfrmMain::InsertBeep));
  connect(spdCut, &QToolButton::clicked, this, guarded(&TfrmMain::CutFrame));
  connect(spdCopy, &QToolButton::clicked, this, guarded(&TfrmMain::CopyFrame));
  connect(spdPaste, &QToolButton::clicked, this, guarded(&TfrmMain::PasteFrame));
  // activated fires only on the user's choice, not on setCurrentIndex, so SetCurrentFont and
  // SetCurrentColor do not trigger themselves again.
  connect(cboFont, &QComboBox::activated, this, [this](int i) { platform::Guarded([&] { SetCurrentFont(i); }); });
  connect(cboColor, &QComboBox::activated, this, [this](int i) { platform::Guarded([&] { SetCurrentColor(i); }); });
}

// lblFN is the only label that stretches, so it takes the spare width. lblFN_M starts out as
// "File:" and is later set to the modified mark.
void TfrmMain::BuildStatusBar() {
  auto* bar = statusBar();
  bar->setObjectName("Panel1");
  auto label = [bar](const char* name, const char* text, int stretch = 0) {
    auto* l = new QLabel(text);
    l->setObjectName(name);
    bar->addWidget(l, stretch);
    return l;
  };
  lblFN_M = label("lblFN_M", "File:");
  lblFN = label("lblFN", "", 1);
  label("lblFrameCaption", "Frame:");
  lblFrame = label("lblFrame", "");
  lblFrame->setMinimumWidth(60);
  label("lblColumnCaption", "Column:");
  lblColumn = label("lblColumn", "");
  lblColumn->setMinimumWidth(40);
  palSignSize = new QLabel;
  palSignSize->setObjectName("palSignSize");
  palSignSize->setFrameShape(QFrame::Panel);
  palSignSize->setFrameShadow(QFrame::Sunken);
  palSignSize->setMinimumWidth(80);
  palSignSize->setAlignment(Qt::AlignCenter);
  bar->addPermanentWidget(palSignSize);
}

void TfrmMain::BuildMenus() {
  // Every shortcut is one key, set here: Qt's standard keys would add others
  // (its Copy also binds Ctrl+Insert, here New Frame).
  auto add = [this](QMenu* menu, const char* name, const char* text, std::function<void()> handler,
                    QKeySequence key = QKeySequence()) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    // A default key sequence gives an empty list, which leaves the action with no shortcut.
    a->setShortcuts(key.isEmpty() ? QList<QKeySequence>{} : QList<QKeySequence>{key});
    connect(a, &QAction::triggered, this, [handler] { platform::Guarded([&] { handler(); }); });
    return a;
  };
  const auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | key); };

  QMenu* file = menuBar()->addMenu("&File");
  add(file, "New1", "&New", [this] { New1Click(); });
  add(file, "Load1", "&Open...", [this] { Load1Click(); }, ctrl(Qt::Key_O));
  add(file, "Save1", "&Save", [this] { Save1Click(); }, ctrl(Qt::Key_S));
  add(file, "SaveAs1", "Save &As...", [this] { SaveAs1Click(); });
  file->addSeparator();
  // The argument tells the parameters dialog which field to focus: 1 for ID, 2 for Com, 3 for Baud
  // and 4 for Time, matching the Send menu items.
  add(file, "mnuSysParam", "System Parameters Setup...", [this] { mnuSysParamClick(1); }, ctrl(Qt::Key_P));
  file->addSeparator();
  // Exit goes through close(), so closeEvent's save question still runs.
  add(file, "Exit1", "&Exit", [this] { close(); }, QKeySequence(Qt::ALT | Qt::Key_F4));

  QMenu* frame = menuBar()->addMenu("Fr&ame");
  // New Frame uses the current index and Insert Frame the one after it. With no model both pass 0,
  // and NewFrameAt does nothing anyway until frames_ exists.
  add(frame, "mnuNewFrame", "&New Frame", [this] { NewFrameAt(model_ ? model_->CurrentFrame : 0); },
      ctrl(Qt::Key_Insert));
  add(frame, "mnuInsertFrame", "Insert Frame", [this] { NewFrameAt(model_ ? model_->CurrentFrame + 1 : 0); },
      ctrl(Qt::Key_PageDown));
  add(frame, "mnuDeleteFrame", "&Delete Frame", [this] { DeleteFrame(); }, ctrl(Qt::Key_Delete));
  add(frame, "mnuClearFrame", "Clea&r Frame", [this] { ClearFrame(); }, QKeySequence(Qt::Key_F5));
  frame->addSeparator();
  add(frame, "mnuPreviousFrame", "Previous Frame", [this] { GotoPreviousFrame(); }, QKeySequence(Qt::Key_PageUp));
  add(frame, "mnuNextFrame", "Next Frame", [this] { GotoNextFrame(); }, QKeySequence(Qt::Key_PageDown));

  QMenu* edit = menuBar()->addMenu("&Edit");
  add(edit, "mnuFunction", "&Function...", [this] { EditFrameFunctions(model_ ? model_->CurrentFrame : 0); },
      ctrl(Qt::Key_F));
  add(edit, "mnuInsertLogo", "&Insert Logo...", [this] { mnuInsertLogoClick(); }, ctrl(Qt::Key_I));
  // The button holds the state. The menu item flips the button and then runs the same handler,
  // which sets the menu's check mark from the result.
  mnuFix = add(edit, "mnuFix", "Fi&x", [this] {
    spdFix->toggle();
    spdFixClick();
  });
  mnuFix->setCheckable(true);
  add(edit, "mnuAnimation", "&Animation", [] {})->setEnabled(false);
  edit->addSeparator();
  add(edit, "mnuCut", "&Cut", [this] { CutFrame(); }, ctrl(Qt::Key_X));
  add(edit, "mnuCopy", "C&opy", [this] { CopyFrame(); }, ctrl(Qt::Key_C));
  add(edit, "mnuPaste", "&Paste", [this] { PasteFrame(); }, ctrl(Qt::Key_V));

  QMenu* text = menuBar()->addMenu("&Text");
  mnuBold = add(text, "mnuBold", "&Bold", [this] {
    spdBold->toggle();
    spdBoldClick();
  }, ctrl(Qt::Key_B));
  mnuBold->setCheckable(true);
  mnuReverse = add(text, "mnuReverse", "&Reverse", [this] {
    spdReverse->toggle();
    spdReverseClick();
  }, ctrl(Qt::Key_R));
  mnuReverse->setCheckable(true);
  add(text, "mnuEuropean", "&European", [this] { frmEuropean->exec(); FocusControl(); }, ctrl(Qt::Key_E));
  add(text, "mnuBeep", "Bee&p", [this] { InsertBeep(); });

  QMenu* send = menuBar()->addMenu("&Send");
  add(send, "mnuGoToSign", "&Go to Sign", [this] { GoToSign(); }, ctrl(Qt::Key_G));
  add(send, "mnuClearSign", "C&lear Sign", [this] { ClearSign(); });
  send->addSeparator();
  // These captions are placeholders until ShowSettingsInMenu writes the actual settings.
  mnuID = add(send, "mnuID", "&ID: 0", [this] { mnuSysParamClick(1); });
  mnuCOM = add(send, "mnuCOM", "&Com: 1", [this] { mnuSysParamClick(2); });
  mnuBAUD = add(send, "mnuBAUD", "&Baud: 9600", [this] { mnuSysParamClick(3); });
  mnuTIME = add(send, "mnuTIME", "&Time: 24H", [this] { mnuSysParamClick(4); });

  QMenu* help = menuBar()->addMenu("&Help");
  add(help, "mnuAbout", "&About Selvanex...", [this] { frmAbout->exec(); });
}

// --- start-up and closing ---

void TfrmMain::FormActivate() {
  // settingsRead_ records which keys were actually read, for the save at close.
  settings_ = LoadStartUpSettings(programDir_, &settingsRead_);
  // A file that could not be read is not written over by the close either.
  settingsLoaded_ = !settings::KeptFromSaves(settings::SettingsPath(programDir_.path));
  ShowSettingsInMenu();
  // Only heights of 7, 8 and 16 are accepted. Anything else stops the start-up before the link,
  // the picture or the model is set up.
  if (!IsValidSignHeight(settings_.signHeight)) {
    StopWith(kSignHeightErrorText);
    return;
  }
  link_->SetUp(settings_);

  const editor::SignGeometry sign{settings_.signWidth, settings_.signHeight};
  // The layout and the picture are sized from the panel as it is at activation.
  geometry_ = editor::ComputeGeometry(palImg->width(), palImg->height(), sign);
  img_ = QImage(palImg->size(), QImage::Format_RGB32);
  img_.fill(kPanelGrey);
  imgPanel->setGeometry(0, 0, palImg->width(), palImg->height());
  // No row counts as painted until the painter draws it, so clicks on the panel find no frame
  // before then.
  rowPainted_.fill(false);
  palSignSize->setText(Q(SignSizeText(settings_)));
  // model_ is still null at this point, so these calls only set the two boxes.
  SetCurrentFont(0);
  SetCurrentColor(0);

  // No font is read from a folder that may not be used: the first is missing.
  bool opened = programDir_.problem.empty();
  try {
    if (opened) fonts_.Open(programDir_.path);
  } catch (const std::exception&) {
    opened = false;
  }
  if (!opened) {
    int missing = 0;
    while (missing < signfont::kSignFontCount - 1 && fonts_.IsOpen(missing)) ++missing;
    StopWith("The sign font file " + std::string(signfont::FontInfo(missing).fileName) + " cannot be opened in " +
             programDir_.path + "!");
    return;
  }

  // From here on, each object takes references to the ones made before it, so this order cannot
  // change.
  model_ = std::make_unique<editor::MessageModel>(sign);
  model_->CurrentFont = cboFont->currentIndex();
  model_->CurrentColor = cboColor->currentIndex();
  labels_ = std::make_unique<StatusLabels>(*this);
  painter_ = std::make_unique<editor::FrameListPainter>(*model_, geometry_, img_, rowPainted_, *labels_);
  // The control is a child of palImg and is raised above the image panel, which shares the same
  // parent.
  control_ = new editor::BillEditorWidget(*model_, *this, fonts_, palImg);
  control_->setObjectName("BillEditor");
  control_->show();
  control_->raise();
  frames_ = std::make_unique<editor::FrameOperations>(*model_, control_->Editor(), *painter_, *labels_);
  // The cast chooses TfrmMain's DocumentView base, whose NewMessage, SetFileName and the rest are
  // implemented below.
  document_ = std::make_unique<Document>(
      *model_, settings_, static_cast<DocumentView&>(*this),
      [this](editor::MessageModel& m, int f) { editor::RedrawFramePicture(control_->Editor(), m, f); });

  // The message first: disabling the colour box hands the focus to the
  // control, which shows the caret of the current frame.
  document_->NewMessage();
  // A mono sign keeps colour 0 and cannot change it.
  if (IsMono(settings_)) {
    cboColor->setCurrentIndex(0);
    SetCurrentColor(0);
    cboColor->setEnabled(false);
  }
}

// FormActivate returns right after this, so the model and the control are never made and the
// handlers' null checks keep them inert.
void TfrmMain::StopWith(const std::string& warning) {
  util::ShowWarning(warning);
  StopStartUp();
}

// The settings are written before the question, so they are saved even if the user then cancels
// the close.
void TfrmMain::closeEvent(QCloseEvent* e) {
  bool keepOpen = false;
  platform::Guarded([&] {
    // Only settings that were read are written back: a start-up that stopped
    // before reading them never puts defaults over the shared file.
    if (settingsLoaded_) editor::SaveSettings(programDir_.path, settings_, settingsRead_);
    // A save that fails also comes back as Cancel, so the window stays open with the work still
    // there.
    if (StartedUp()) keepOpen = document_->AskSaveChanges() == platform::kResultCancel;
  });
  if (keepOpen) {
    e->ignore();
    return;
  }
  tmrTime->stop();
  e->accept();
}

void TfrmMain::ShowSettingsInMenu() {
  const SettingsMenuTexts t = MenuTextsOf(settings_);
  mnuID->setText(Q(t.id));
  mnuCOM->setText(Q(t.com));
  mnuBAUD->setText(Q(t.baud));
  mnuTIME->setText(Q(t.time));
}

// --- file commands ---

int TfrmMain::AskSaveChanges() { return document_ ? document_->AskSaveChanges() : platform::kResultYes; }

void TfrmMain::New1Click() {
  if (document_) document_->New();
}
void TfrmMain::Load1Click() {
  if (document_) document_->Open();
}
void TfrmMain::Save1Click() {
  if (document_) document_->Save();
}
void TfrmMain::SaveAs1Click() {
  if (document_) document_->SaveAs();
}

// Called back by the Document. The model restarts in the current directory, and the control
// selects frame 0 with -1 as the frame it leaves. Then row 0 of the list is drawn and the mark is
// cleared.
void TfrmMain::NewMessage() {
  model_->NewMessage(platform::CurrentDirectory());
  SetFileName(model_->DocFileName);
  control_->Editor().SelectFrame(-1, 0);
  painter_->DrawFrameRow(0, true);
  SetModified(false);
}

void TfrmMain::ShowOpenedMessage() { control_->Editor().SelectFrame(-1, model_->CurrentFrame); }

void TfrmMain::SetFileName(const std::string& path) { frames_->SetFileName(path); }

// The Document treats an empty result as a cancelled dialog.
std::string TfrmMain::ChooseOpenFile(const std::string& initial) {
  return fileDialog(this, {.filter = kMessageFilter, .defaultSuffix = "SML"}, initial);
}
std::string TfrmMain::ChooseSaveFile(const std::string& current) {
  return fileDialog(this,
                    {.mode = platform::FileDialogSpec::Mode::Save, .filter = kMessageFilter, .defaultSuffix = "SML"},
                    current);
}

// Cancel leaves the settings untouched. On OK the settings are written at once, and
// settingsLoaded_ becomes true, so the close writes them too, even when the start-up file was one
// kept from saves.
void TfrmMain::mnuSysParamClick(int focusSelector) {
  frmParam->Fill(settings_);
  frmParam->FocusSelector = static_cast<std::uint8_t>(focusSelector);
  if (frmParam->exec() != QDialog::Accepted) return;
  // A new sign size is saved for the next start; the message, the drawing,
  // the picker and the sender keep the size this start read.
  frmParam->TakeInto(settings_);
  settingsLoaded_ = true;
  editor::SaveSettings(programDir_.path, settings_, settingsRead_);
  ShowSettingsInMenu();
  link_->SetUp(settings_);
}

// --- frames ---

editor::TBillEditor* TfrmMain::Editor() { return control_ ? &control_->Editor() : nullptr; }

void TfrmMain::FocusControl() {
  if (control_) control_->setFocus();
}

void TfrmMain::NewFrameAt(int index) {
  if (frames_) frames_->NewFrameAt(index);
}

void TfrmMain::DeleteFrame() {
  if (frames_) frames_->DeleteFrame();
}

// frames_, the control and painter_ are made together, so testing one is enough.
void TfrmMain::ClearFrame() {
  if (!frames_) return;
  Editor()->ClearFrame();
  painter_->DrawFrameLabel(model_->CurrentFrame);
  imgPanel->update();
  // The cells are gone from the message: closing now must ask.
  SetModified(true);
}

void TfrmMain::CutFrame() {
  if (frames_) frames_->CutFrame();
}
void TfrmMain::CopyFrame() {
  if (frames_) frames_->CopyFrame();
}
void TfrmMain::PasteFrame() {
  if (frames_) frames_->PasteFrame();
}

// The button cannot take focus, but the menu route may have moved it, so focus goes back to the
// editor either way.
void TfrmMain::InsertBeep() {
  if (Editor()) editor::GuardedEdit([&] { Editor()->InsertCell(editor::kKindBeep, editor::kBeepCode, true); });
  FocusControl();
}

void TfrmMain::mnuInsertLogoClick() {
  if (!Editor()) return;
  const std::string chosen = fileDialog(this, {.filter = "LOGO files (*.log)", .defaultSuffix = "LOG"}, {});
  if (chosen.empty()) return;
  // The next file dialog starts where this one went.
  platform::SetCurrentDirectory(std::filesystem::path(chosen).parent_path().string());
  frmSelLOG->LogoFileName = chosen;
  // The picker fits logos to the sign the message was started for.
  frmSelLOG->SetSign(model_->Sign().width, model_->Sign().height);
  frmSelLOG->exec();
  FocusControl();
}

// Without a model there is nothing to send.
void TfrmMain::GoToSign() {
  if (!model_) return;
  // Logos the sign has no letter for stay behind: said once, before the send.
  if (const std::string unsent = editor::UnsentLogosText(model_->LogoCount()); !unsent.empty()) util::ShowInfo(unsent);
  link_->Sender().Send(editor::SendMode::Message, *model_, settings_);
}

void TfrmMain::ClearSign() {
  if (model_) link_->Sender().Send(editor::SendMode::ClearSign, *model_, settings_);
}

// Fixed frames are refused. The dialog edits copies, so a cancel leaves the frame as it was, and
// the frame is marked modified only if speed or modes actually changed.
void TfrmMain::EditFrameFunctions(int index) {
  if (!model_ || index < 0 || index >= model_->FrameCount()) return;
  editor::TFrame& f = model_->Frame(index);
  if (f.FixedFrame) {
    util::ShowWarning(kNotForFunctionsText);
    return;
  }
  std::uint8_t speed = f.Speed;
  std::string modes = f.Modes;
  if (!showModeDialog || !showModeDialog(speed, modes)) return;
  const bool changed = speed != f.Speed || modes != f.Modes;
  f.Speed = speed;
  f.Modes = modes;
  painter_->DrawFrameLabel(index);
  imgPanel->update();
  // What is sent changed with them: closing must ask.
  if (changed) SetModified(true);
}

// The click has already flipped the button, so its state is the one wanted. ToggleFix may refuse,
// and the button is then set back. For example, if Fix is wanted but ToggleFix returns false, the
// button and the menu end up unchecked and the message is not marked modified.
void TfrmMain::spdFixClick() {
  editor::TBillEditor* ed = Editor();
  if (!ed) {
    mnuFix->setChecked(spdFix->isChecked());
    return;
  }
  const int current = model_->CurrentFrame;
  const bool wanted = spdFix->isChecked();
  std::vector<int> redraw;
  const bool down = ToggleFix(*model_, current, wanted, ed->FrameTextWidth(current), redraw);
  spdFix->setChecked(down);
  // Every frame that ToggleFix listed is redrawn.
  for (int j : redraw) editor::RedrawFramePicture(*ed, *model_, j);
  // The current frame redrawn on the control, the caret and the list with it.
  ed->SelectFrame(-1, current);
  mnuFix->setChecked(down);
  if (down == wanted) SetModified(true);
}

// Only the menu check mark follows the button. The control reads the state through BoldDown and
// ReverseDown.
void TfrmMain::spdBoldClick() { mnuBold->setChecked(spdBold->isChecked()); }
void TfrmMain::spdReverseClick() { mnuReverse->setChecked(spdReverse->isChecked()); }

// HitFrameRow turns the click into a frame and tells whether it landed on that frame's label.
// Clicking another frame selects it, and a click on a label also opens the function dialog.
void TfrmMain::ImgMouseDown(int x, int y) {
  if (!model_) return;
  const auto click = HitFrameRow(geometry_, rowPainted_, model_->FirstVisibleRow, x, y);
  if (!click) return;
  // model_ only exists once control_ does, so Editor() is not null here.
  if (click->frame != model_->CurrentFrame) Editor()->SelectFrame(model_->CurrentFrame, click->frame);
  if (click->onLabel) EditFrameFunctions(click->frame);
}

// FocusControl does nothing until the control exists.
void TfrmMain::SetCurrentFont(int index) {
  cboFont->setCurrentIndex(index);
  if (model_) model_->CurrentFont = index;
  FocusControl();
}

void TfrmMain::SetCurrentColor(int index) {
  cboColor->setCurrentIndex(index);
  if (model_) model_->CurrentColor = index;
  FocusControl();
}

void TfrmMain::ShowFramePosition() {
  if (model_) labels_->ShowFramePosition(editor::FramePositionText(*model_));
}

// The label is touched only when the text changes, not on every 400 ms tick.
void TfrmMain::tmrTimeTimer() {
  const QString now = Q(util::TimeText());
  if (palTime->text() != now) palTime->setText(now);
}

// --- host of the line editor control ---

void TfrmMain::GotoPreviousFrame() {
  if (frames_) frames_->GotoPreviousFrame();
}
void TfrmMain::GotoNextFrame() {
  if (frames_) frames_->GotoNextFrame();
}

void TfrmMain::SetModified(bool modified) {
  if (frames_) frames_->SetModified(modified);
}

void TfrmMain::DrawFrameList() {
  if (painter_) painter_->DrawFrameList();
  imgPanel->update();
}

// Called by the control when the current frame's Fix state changes. The button is repainted at
// once rather than on the next event loop pass.
void TfrmMain::ShowFixState(bool down) {
  spdFix->setChecked(down);
  mnuFix->setChecked(down);
  spdFix->repaint();
}

// The column is shown and painted at once, as the caret moves.
void TfrmMain::ShowColumn(int column) {
  lblColumn->setText(QString::number(column));
  lblColumn->repaint();
}

bool TfrmMain::BoldDown() const { return spdBold->isChecked(); }
bool TfrmMain::ReverseDown() const { return spdReverse->isChecked(); }

}  // namespace editorapp

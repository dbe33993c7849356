/*
 * Builds and wires the controller's main window: a sign, ID and modem bar, sign command buttons, a
 * pane listing message files in a source directory, and two tabbed pages that show the sequence
 * list seq_ and the schedule grid sch_. Every button, menu action and filter change runs its
 * handler through Guarded. The job handlers check their list and then hand a job constant to
 * MainLink, which owns the sign connection and the other forms. The file selected in the pane
 * drives UpdateButtons, which enables interrupt and page buttons only for a .MSG file. Pages ask
 * the window for that file through their takeSource hook. FormActivate performs start-up after
 * construction.
 */
#include "controllerapp/Main.h"
#include "controllerdialup/DialUp.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "controllerapp/MainLink.h"
#include "common/SignName.h"
#include "common/Util.h"
#include "controllerapp/Buttons.h"
#include "controllerapp/About.h"
#include "controllerapp/IntOpt.h"
#include "controllerapp/SchSetup.h"
#include "controllerapp/Seldir.h"
#include "controllerapp/SourceFiles.h"
#include "platform/Directories.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/QtText.h"

namespace ctlapp {
namespace {

// Filters for the open and save dialogs of each list kind.
const char* kSequenceFilter = "Sequence Files (*.seq)";
const char* kScheduleFilter = "Schedule Files (*.sch)";

using platform::FromQt;
using platform::ToQt;

// The file list keeps each entry's name as the file system holds it.
constexpr int kNameRole = Qt::UserRole;

// The name is read back from the item's stored bytes rather than its displayed text, so it names
// the file exactly as listed.
std::string NameOf(const QListWidgetItem& item) { return item.data(kNameRole).toByteArray().toStdString(); }

}  // namespace

TfrmMain::TfrmMain(platform::ProgramFolders folders, QWidget* parent) : StartUpWindow(parent) {
  setObjectName("frmMain");
  setWindowTitle("Marvane for Windows");
  // The link is created before any widget and receives the window itself along with the program
  // folders.
  link_ = std::make_unique<MainLink>(*this, std::move(folders));

  auto* central = new QWidget(this);
  auto* top = new QVBoxLayout(central);

  // Top bar: sign, ID, modem.
  auto* signBar = new QHBoxLayout;
  signBar->addWidget(new QLabel("Location"));
  cboSigns = new QComboBox;
  cboSigns->setObjectName("cboSigns");
  cboSigns->setMinimumWidth(220);
  signBar->addWidget(cboSigns);
  signBar->addSpacing(12);
  signBar->addWidget(new QLabel("ID"));
  cboID = new QComboBox;
  cboID->setObjectName("cboID");
  // IDs "00" to "99", so a combo index equals the ID number (index 7 shows "07").
  for (int i = 0; i < 100; ++i) cboID->addItem(QString::asprintf("%.2d", i));
  signBar->addWidget(cboID);
  signBar->addSpacing(12);
  spdDial = SpeedButton(central, "spdDial", "Dial");
  spdHangUp = SpeedButton(central, "spdHangUp", "Hang Up");
  signBar->addWidget(spdDial);
  signBar->addWidget(spdHangUp);
  signBar->addStretch();
  top->addLayout(signBar);

  // Command bar.
  auto* commandBar = new QHBoxLayout;
  btnS_Reset = PushButton(central, "btnS_Reset", "Reset");
  btnS_Clear = PushButton(central, "btnS_Clear", "Clear All");
  btnS_RunAll = PushButton(central, "btnS_RunAll", "Run All");
  commandBar->addWidget(btnS_Reset);
  commandBar->addWidget(btnS_Clear);
  commandBar->addWidget(btnS_RunAll);
  commandBar->addStretch();
  top->addLayout(commandBar);

  auto* body = new QHBoxLayout;
  // BuildLeftPane and BuildPages create lstSource, cboFilter, spdChgDir, spdRefresh, spdInterrupt,
  // tsSEQ and tsSCH. They must run before the connections below, which use those pointers.
  body->addWidget(BuildLeftPane(), 1);
  PC = new QTabWidget;
  PC->setObjectName("PC");
  BuildPages();
  PC->addTab(tsSEQ, "  Sequence  ");
  PC->addTab(tsSCH, "  Schedule  ");
  body->addWidget(PC, 2);
  top->addLayout(body, 1);
  setCentralWidget(central);

  palLocation = new QLabel;
  palLocation->setObjectName("palLocation");
  statusBar()->addWidget(palLocation, 1);

  BuildMenus();

  // The forms in their fixed order, after the main window.
  frmSelDir = new TFRMSelDir(this);
  frmSchSetup = new TfrmSchSetup(this);
  frmAbout = new TfrmAbout(this);
  link_->CreateForms();  // the parameter and sending windows
  frmIntOpt = new TfrmIntOpt(this);
  // The dial-up window is handed the link's modem; the hooks below feed it from this window.
  frmDialUp_ = std::make_unique<dialup::TfrmDialUp>(link_->VnkModemS(), this);
  frmDialUp_->hooks.selectedTelephone = [this] {
    // The combo index plus one is the number passed to SignEntry. With no such entry the telephone
    // is empty.
    const auto* entry = controller::SignEntry(link_->Table(), cboSigns->currentIndex() + 1);
    return entry ? entry->tel : std::string();
  };
  frmDialUp_->hooks.preparePort = [this] { link_->ReviveModemPort(); };
  // After connecting, only Hang Up stays enabled; spdHangUpClick swaps the two back.
  frmDialUp_->hooks.connected = [this] {
    link_->Connected();
    spdDial->setEnabled(false);
    spdHangUp->setEnabled(true);
  };
  // Kept as a replaceable function; spdDialClick calls it only when it is set.
  showDialUp = [](TfrmMain& main) { dialup::RunDialUp(main.DialUpWindow()); };

  // Connects a signal to a member handler taking no arguments, always run inside Guarded.
  auto on = [this](auto* sender, auto signal, void (TfrmMain::*handler)()) {
    connect(sender, signal, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
  };
  // Binds a ListKind, so one set of handlers serves both pages.
  auto onKind = [this](QAbstractButton* b, void (TfrmMain::*handler)(ListKind), ListKind kind) {
    connect(b, &QAbstractButton::clicked, this, [this, handler, kind] { Guarded([&] { (this->*handler)(kind); }); });
  };
  on(spdDial, &QToolButton::clicked, &TfrmMain::spdDialClick);
  on(spdHangUp, &QToolButton::clicked, &TfrmMain::spdHangUpClick);
  on(btnS_Reset, &QPushButton::clicked, &TfrmMain::btnS_ResetClick);
  on(btnS_Clear, &QPushButton::clicked, &TfrmMain::btnS_ClearClick);
  on(btnS_RunAll, &QPushButton::clicked, &TfrmMain::btnS_RunAllClick);
  on(spdChgDir, &QToolButton::clicked, &TfrmMain::spdChgDirClick);
  on(spdRefresh, &QToolButton::clicked, &TfrmMain::spdRefreshClick);
  on(spdInterrupt, &QToolButton::clicked, &TfrmMain::spdInterruptClick);
  on(lstSource, &QListWidget::itemSelectionChanged, &TfrmMain::lstSourceChange);
  // Changing the filter relists the current source directory.
  connect(cboFilter, &QComboBox::currentIndexChanged, this, [this] { Guarded([&] { spdRefreshClick(); }); });

  on(tsSEQ->spdRUN, &QToolButton::clicked, &TfrmMain::spdRUN_SEQClick);
  on(tsSCH->spdRUN, &QToolButton::clicked, &TfrmMain::spdRUN_SCHClick);
  on(tsSCH->spdSetup, &QToolButton::clicked, &TfrmMain::spdSetup_SCHClick);
  // Double-clicking a schedule cell opens the same setup dialog as the button.
  on(tsSCH->strgrdSelected, &QTableWidget::cellDoubleClicked, &TfrmMain::spdSetup_SCHClick);
  for (ListKind k : {ListKind::Sequence, ListKind::Schedule}) {
    const ListPage& page = Page(k);
    onKind(page.btnNew, &TfrmMain::btnNew_SEQClick, k);
    onKind(page.btnOpen, &TfrmMain::btnOpen_SEQClick, k);
    onKind(page.btnSave, &TfrmMain::btnSave_SEQClick, k);
    onKind(page.btnSaveAs, &TfrmMain::btnSaveAs_SEQClick, k);
  }

  // FormActivate sets the source directory again after the link's start-up.
  sourceDir_ = platform::CurrentDirectory();
  resize(980, 640);
}

TfrmMain::~TfrmMain() = default;

QWidget* TfrmMain::BuildLeftPane() {
  auto* box = new QGroupBox("Database");
  box->setObjectName("palDatabase");
  auto* v = new QVBoxLayout(box);
  lstSource = new QListWidget;
  lstSource->setObjectName("lstSource");
  lstSource->setSelectionMode(QAbstractItemView::SingleSelection);
  v->addWidget(lstSource, 1);
  cboFilter = new QComboBox;
  cboFilter->setObjectName("cboFilter");
  // "MSG Files|*.msg|All files|*.*"
  cboFilter->addItem("MSG Files", "*.MSG");
  cboFilter->addItem("All files", "*");
  v->addWidget(cboFilter);
  auto* buttons = new QHBoxLayout;
  spdChgDir = SpeedButton(box, "spdChgDir", "Directory");
  spdRefresh = SpeedButton(box, "spdRefresh", "Refresh");
  spdInterrupt = SpeedButton(box, "spdInterrupt", "Interrupt");
  buttons->addWidget(spdChgDir);
  buttons->addWidget(spdRefresh);
  buttons->addWidget(spdInterrupt);
  v->addLayout(buttons);
  return box;
}

void TfrmMain::BuildPages() {
  // Both pages work on the window's own seq_ and sch_, so window handlers and pages edit the same
  // lists.
  tsSEQ = new ListPage(ListKind::Sequence, seq_);
  tsSCH = new ListPage(ListKind::Schedule, sch_);
  for (ListPage* page : {tsSEQ, tsSCH}) {
    // A page takes the selected source path from the window, which also makes the source directory
    // current.
    page->takeSource = [this] { return TakeSourceForList(); };
    page->changed = [this] { UpdateButtons(); };
  }
}

void TfrmMain::BuildMenus() {
  // Adds a named action. A shortcut is set only when one is given, and the handler runs inside
  // Guarded.
  auto add = [this](QMenu* menu, const char* name, const char* text, auto handler,
                    QKeySequence key = QKeySequence()) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [handler] { Guarded([&] { handler(); }); });
    return a;
  };
  QMenu* system = menuBar()->addMenu("&System");
  add(system, "ParameterSetup1", "&Parameter Setup...", [this] { ParameterSetup1Click(); }, QKeySequence("Ctrl+P"));
  system->addSeparator();
  add(system, "Exit1", "E&xit", [this] { Exit1Click(); }, QKeySequence("Alt+F4"));

  QMenu* database = menuBar()->addMenu("&Database");
  add(database, "Directory1", "Di&rectory", [this] { spdChgDirClick(); });
  add(database, "Refresh1", "&Refresh", [this] { spdRefreshClick(); });

  for (ListKind k : {ListKind::Sequence, ListKind::Schedule}) {
    const bool seq = k == ListKind::Sequence;
    QMenu* m = menuBar()->addMenu(seq ? "S&equence" : "S&chedule");
    // Object names come out as, e.g., "SeqNew1" and "SchOpen1".
    const std::string p = seq ? "Seq" : "Sch";
    add(m, (p + "New1").c_str(), "&New", [this, k] { btnNew_SEQClick(k); });
    add(m, (p + "Open1").c_str(), "&Open...", [this, k] { btnOpen_SEQClick(k); });
    add(m, (p + "Save1").c_str(), "&Save", [this, k] { btnSave_SEQClick(k); });
    add(m, (p + "SaveAs1").c_str(), seq ? "Save&As..." : "Save &As...", [this, k] { btnSaveAs_SEQClick(k); });
  }

  QMenu* command = menuBar()->addMenu("&Command");
  add(command, "RunbySequence1", "Run by S&equence", [this] { spdRUN_SEQClick(); }, QKeySequence("Ctrl+E"));
  add(command, "RunbySchedule1", "Run by S&chedule", [this] { spdRUN_SCHClick(); }, QKeySequence("Ctrl+C"));
  add(command, "RunbyInterrupt1", "Run by &Interrupt", [this] { spdInterruptClick(); }, QKeySequence("Ctrl+I"));
  command->addSeparator();
  add(command, "ResetSign1", "&Reset Sign", [this] { btnS_ResetClick(); });
  add(command, "ClearSign1", "C&lear Sign", [this] { btnS_ClearClick(); });
  add(command, "RunAllMessages1", "Run &All Messages", [this] { btnS_RunAllClick(); });
  add(command, "RunOldMode1", "Run &Old Mode", [this] { RunOldMode1Click(); });
  command->addSeparator();
  add(command, "AutoDimming1", "Auto Dimming", [this] { AutoDimming1Click(); });
  add(command, "ManualDimmingDay1", "Manual Dimming (Day)", [this] { ManualDimmingDay1Click(); });
  add(command, "ManualDimmingNight1", "Manual Dimming (Night)", [this] { ManualDimmingNight1Click(); });

  QMenu* help = menuBar()->addMenu("&Help");
  add(help, "About1", "&About Marvane for Windows...", [this] { About1Click(); });
}

// --- start-up and closing ---

void TfrmMain::FormActivate() {
  // Directories, settings and the sign list are loaded before the serial setup and the first file
  // listing that follow.
  link_->StartUp();  // directories, settings, sign list
  cboID->setCurrentIndex(0);
  UpdateButtons();
  palLocation->setText(ToQt(" Working Directory: " + platform::CurrentDirectory()));
  link_->SetUpSerial();
  spdDial->setEnabled(true);
  spdHangUp->setEnabled(false);
  SetSourceDirectory(platform::CurrentDirectory());
  lstSource->setFocus();
  // Both pages start as new lists; StartingUp() decides whether the new-job question is asked.
  btnNew_SEQClick(ListKind::Sequence);
  btnNew_SEQClick(ListKind::Schedule);
  PC->setCurrentWidget(tsSEQ);
}

void TfrmMain::closeEvent(QCloseEvent* e) {
  bool quit = false;
  // The window closes only when the user confirms and SaveBeforeQuit finds nothing left unsaved.
  Guarded([&] { quit = util::AskYesNo("Are you sure to quit?") && SaveBeforeQuit(); });
  if (quit) {
    e->accept();
  } else {
    e->ignore();
  }
}

// close() passes through closeEvent, so Exit asks the same questions as the title-bar button.
void TfrmMain::Exit1Click() { close(); }

bool TfrmMain::SaveBeforeQuit() {
  for (ListKind kind : {ListKind::Sequence, ListKind::Schedule}) {
    PageList& list = Page(kind).List();
    if (!list.modified) continue;
    // Here the question may be cancelled: nothing is dropped unasked.
    const int answer = util::AskYesNoCancel("File has been changed. Do you want to save?");
    // "No" leaves this list unsaved and goes on to the next one.
    if (answer == platform::kResultNo) continue;
    // Cancel, or any answer other than Yes, keeps the program open.
    if (answer != platform::kResultYes) return false;
    // The page being saved is brought to the front first.
    ShowPage(kind);
    Page(kind).SaveTo(list.fileName);
    // A list that could not be saved (a schedule the validation refuses) keeps
    // the program open; an empty sequence has nothing to save.
    if (list.modified && (kind == ListKind::Schedule || list.HasEntries())) return false;
  }
  return true;
}

// --- file list ---

void TfrmMain::SetSourceDirectory(const std::string& directory) {
  sourceDir_ = directory;
  spdRefreshClick();
}

void TfrmMain::spdRefreshClick() {
  // The current name is remembered so it can be selected again once the list is refilled.
  const std::string keep = lstSource->currentItem() ? NameOf(*lstSource->currentItem()) : std::string();
  // The mask compares ignoring case, so "*.MSG" lists hello.msg too.
  const std::vector<std::string> names = ListSourceFiles(sourceDir_, FromQt(cboFilter->currentData().toString()));
  {
    // Blocks selection signals while the list is rebuilt; UpdateButtons then runs once, below.
    const QSignalBlocker block(lstSource);
    lstSource->clear();
    for (const std::string& name : names) {
      auto* item = new QListWidgetItem(ToQt(name), lstSource);
      item->setData(kNameRole, QByteArray::fromStdString(name));
      // If the remembered file is gone, no item is current.
      if (!keep.empty() && name == keep) lstSource->setCurrentItem(item);
    }
  }
  UpdateButtons();
}

void TfrmMain::lstSourceChange() { UpdateButtons(); }

std::string TfrmMain::SelectedSourceName() const {
  const QListWidgetItem* item = lstSource->currentItem();
  // A current item that is not selected counts as no selection.
  if (!item || !item->isSelected()) return {};
  return NameOf(*item);
}

std::string TfrmMain::SelectedSourcePath() const {
  const std::string name = SelectedSourceName();
  // Empty when nothing is selected; otherwise the name joined to the source directory.
  return name.empty() ? std::string() : util::JoinPath(sourceDir_, name);
}

void TfrmMain::spdChgDirClick() {
  frmSelDir->SetDirectory(sourceDir_);
  // A cancelled dialog changes nothing.
  if (frmSelDir->exec() != QDialog::Accepted) return;
  const std::string chosen = frmSelDir->Directory();
  // The chosen directory is the working one: the file dialogs start there and
  // relative list files ("new.seq") are saved there.
  if (!platform::SetCurrentDirectory(chosen)) {
    // On failure the working and source directories stay as they were.
    util::ShowWarning("Cannot change to " + chosen);
    return;
  }
  palLocation->setText(ToQt("Location: " + chosen));
  SetSourceDirectory(chosen);
}

void TfrmMain::UpdateButtons() {
  const std::string source = SelectedSourcePath();
  // Interrupt and the page buttons are enabled only for a selected .MSG file.
  const bool msg = !source.empty() && HasExtension(source, ".MSG");
  spdInterrupt->setEnabled(msg);
  tsSEQ->EnableButtons(msg);
  tsSCH->EnableButtons(msg);
}

// --- the pages ---

void TfrmMain::ShowPage(ListKind kind) { PC->setCurrentWidget(&Page(kind)); }

// Only a modified list is offered for saving; "No" leaves its changes unsaved and carries on.
void TfrmMain::AskSave(ListKind kind) {
  PageList& list = Page(kind).List();
  if (!list.modified || !util::AskYesNo("File has been changed. Do you want to save?")) return;
  Page(kind).SaveTo(list.fileName);
}

void TfrmMain::btnNew_SEQClick(ListKind kind) {
  // The confirmation is skipped while starting up.
  if (!StartingUp() && !util::AskYesNo("Are you sure to begin a new job?")) return;
  AskSave(kind);
  // A new list starts under a relative default name in the working directory.
  Page(kind).Reset(kind == ListKind::Sequence ? "new.seq" : "new.sch");
  UpdateButtons();
  ShowPage(kind);
}

namespace {

// The extension of each kind's files, as a save dialog adds it.
const char* ExtensionOf(ListKind kind) { return kind == ListKind::Sequence ? "seq" : "sch"; }
// Tells the list kind by the path's extension.
bool IsFileOf(ListKind kind, const std::string& path) {
  return HasExtension(path, std::string(".") + ExtensionOf(kind));
}

}  // namespace

void TfrmMain::btnOpen_SEQClick(ListKind kind) {
  const bool seqPage = kind == ListKind::Sequence;
  // Open starts in the working directory.
  const std::string path = fileDialog(this,
                                      {.title = seqPage ? "Open Sequence File" : "Open Schedule File",
                                       .filter = seqPage ? kSequenceFilter : kScheduleFilter},
                                      {});
  // An empty path means the dialog was cancelled.
  if (path.empty()) return;
  // The chosen file's extension tells the list it replaces; the save question
  // is asked for that list.
  for (ListKind k : {ListKind::Sequence, ListKind::Schedule}) {
    // The extension, not the page clicked, picks the list loaded; a file of neither kind loads
    // nothing.
    if (!IsFileOf(k, path)) continue;
    AskSave(k);
    Page(k).Load(path);
  }
  UpdateButtons();
  ShowPage(kind);
}

// An unmodified list is not written; a modified one goes to its current name, such as "new.seq".
void TfrmMain::btnSave_SEQClick(ListKind kind) {
  if (Page(kind).List().modified) Page(kind).SaveTo(Page(kind).List().fileName);
  ShowPage(kind);
}

void TfrmMain::btnSaveAs_SEQClick(ListKind kind) {
  const bool seqPage = kind == ListKind::Sequence;
  // Save As offers the list's name in the working directory.
  std::string path = fileDialog(this,
                                {.mode = platform::FileDialogSpec::Mode::Save,
                                 .title = seqPage ? "Save As Sequence File" : "Save As Schedule File",
                                 .filter = seqPage ? kSequenceFilter : kScheduleFilter,
                                 .defaultSuffix = ExtensionOf(kind)},
                                Page(kind).List().fileName);
  if (path.empty()) return;
  // A bare "plan" on the sequence page becomes "plan.seq", made absolute against the working
  // directory.
  path = AbsolutePath(platform::CurrentDirectory(), WithDefaultExtension(path, ExtensionOf(kind)));
  // The list takes the new name once it has been written there; a save that
  // fails leaves the old name (and the modified mark) in place. A list with
  // nothing to write takes the name at once.
  for (ListKind k : {ListKind::Sequence, ListKind::Schedule}) {
    if (!IsFileOf(k, path)) continue;
    ListPage& page = Page(k);
    if (page.List().HasEntries()) {
      page.SaveTo(path);
    } else {
      page.List().fileName = path;
      page.UpdateTitle();
    }
  }
  ShowPage(kind);
}

std::string TfrmMain::TakeSourceForList() {
  const std::string path = SelectedSourcePath();
  // Relative list files ("new.seq") are saved beside the messages chosen.
  if (!path.empty()) platform::SetCurrentDirectory(sourceDir_);
  return path;
}

void TfrmMain::spdSetup_SCHClick() {
  const int row = sch_.Current();
  // A row with no file has nothing to set up.
  if (sch_.Rows()[static_cast<std::size_t>(row)].file.empty()) return;
  const cmdfile::ScheduleRow& r = sch_.Rows()[static_cast<std::size_t>(row)];
  frmSchSetup->Prepare(r.date, r.time);
  if (frmSchSetup->exec() != QDialog::Accepted) return;
  // The dialog's cells are stored unchecked; the page is then marked modified and redrawn.
  sch_.SetDateTime(row, frmSchSetup->DateCell(), frmSchSetup->TimeCell());
  tsSCH->SetModified(true);
  tsSCH->Render();
}

// --- job commands: each asks the link for a job of its kind ---

// A list opened from a file may name a file the sign cannot take: the run is
// refused before anything is written or sent, at the first such entry.
void TfrmMain::spdRUN_SEQClick() {
  // Menu shortcuts reach this handler too, so the button's state is checked here.
  if (!tsSEQ->spdRUN->isEnabled()) return;
  ShowPage(ListKind::Sequence);
  // The first refused entry is selected and shown before the warning.
  if (const ValidationResult names = CheckSignNames(seq_.Entries()); !names.ok) {
    seq_.Select(names.row);
    tsSEQ->Render();
    util::ShowWarning(names.message);
    return;
  }
  link_->Request(controller::kJobSequence);
}

void TfrmMain::spdRUN_SCHClick() {
  if (!tsSCH->spdRUN->isEnabled()) return;
  ShowPage(ListKind::Schedule);
  // The page's own validation runs first; the date check and then the name check follow.
  if (!tsSCH->Validate()) return;
  // The first failing check moves the current row to its row and stops the run.
  for (const ValidationResult& check : {CheckScheduleDates(sch_.Rows()), CheckSignNames(sch_.Rows())}) {
    if (check.ok) continue;
    sch_.SetCurrent(check.row);
    tsSCH->Render();
    util::ShowWarning(check.message);
    return;
  }
  link_->Request(controller::kJobSchedule);
}

void TfrmMain::spdInterruptClick() {
  if (!spdInterrupt->isEnabled()) return;
  // Refused before the playing times are asked for.
  if (const std::string refusal = signname::InterruptNameRefusal(SelectedSourcePath()); !refusal.empty()) {
    util::ShowWarning(refusal);
    return;
  }
  // A cancelled options dialog sends nothing.
  if (frmIntOpt->exec() != QDialog::Accepted) return;
  link_->SetPlayingTimes(frmIntOpt->PlayingTimes());
  link_->Request(controller::kJobInterrupt);
}

// These commands need no list: each only asks the link for its job.
void TfrmMain::btnS_ResetClick() { link_->Request(controller::kJobReset); }
void TfrmMain::btnS_ClearClick() { link_->Request(controller::kJobClearAll); }
void TfrmMain::btnS_RunAllClick() { link_->Request(controller::kJobRunAll); }
void TfrmMain::RunOldMode1Click() { link_->Request(controller::kJobOldMode); }
void TfrmMain::AutoDimming1Click() { link_->Request(controller::kJobAutoDimming); }
void TfrmMain::ManualDimmingDay1Click() { link_->Request(controller::kJobDayDimming); }
void TfrmMain::ManualDimmingNight1Click() { link_->Request(controller::kJobNightDimming); }
void TfrmMain::ParameterSetup1Click() { link_->ParameterSetup1Click(); }
void TfrmMain::About1Click() { frmAbout->exec(); }

// --- modem ---

void TfrmMain::spdDialClick() {
  // Dialling applies to the serial mode only; in TCP mode it is refused with a warning.
  if (link_->IsTcp()) {
    util::ShowWarning("Please active RS232 mode first.");
    return;
  }
  if (showDialUp) showDialUp(*this);
}

void TfrmMain::spdHangUpClick() {
  if (link_->IsTcp()) {
    util::ShowWarning("Please active RS232 mode first.");
    return;
  }
  // Hanging up re-enables Dial and disables Hang Up, the reverse of the connected hook.
  link_->HangUp();
  spdDial->setEnabled(true);
  spdHangUp->setEnabled(false);
}

}  // namespace ctlapp

#pragma once
// The controller's main window "Marvane for Windows": the sign list and ID,
// the working directory's message files, the sequence and schedule pages, the
// job commands, Dial and Hang Up. Start-up runs once, at the first activation.
// Every handler catches what its code raises and shows it in a box, as the
// application's default handler would; nothing is thrown into Qt.
#include <functional>
#include <memory>
#include <string>


#include "controllerapp/ListPage.h"
#include "controllerapp/Lists.h"
#include "platform/ExceptionReport.h"
#include "platform/FileDialogs.h"
#include "platform/Directories.h"
#include "platform/StartUpWindow.h"

namespace dialup {
class TfrmDialUp;
}

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace ctlapp {

class TFRMSelDir;
class TfrmSchSetup;
class TfrmIntOpt;
class TfrmAbout;
class MainLink;

// Runs `fn`; an exception it raises is shown in an error box.
using platform::Guarded;

class TfrmMain : public platform::StartUpWindow {
  Q_OBJECT
 public:
  // `folders` as the program block found them at start.
  explicit TfrmMain(platform::ProgramFolders folders, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // --- closing ---
  void Exit1Click();

  // --- file list and working directory ---
  void spdChgDirClick();
  void spdRefreshClick();
  void lstSourceChange();
  void UpdateButtons();
  // The working directory the file list shows, and its selected entry's name
  // (as the file system holds it) and path.
  std::string SourceDirectory() const { return sourceDir_; }
  void SetSourceDirectory(const std::string& directory);
  std::string SelectedSourceName() const;
  std::string SelectedSourcePath() const;

  // --- page commands (tag 1 sequence, 2 schedule) ---
  void btnNew_SEQClick(ListKind kind);
  void btnOpen_SEQClick(ListKind kind);
  void btnSave_SEQClick(ListKind kind);
  void btnSaveAs_SEQClick(ListKind kind);
  // The list commands are the pages' own (ListPage); Setup reaches the
  // schedule dialog.
  void spdSetup_SCHClick();

  // --- job commands ---
  void spdRUN_SEQClick();
  void spdRUN_SCHClick();
  void spdInterruptClick();
  void btnS_ResetClick();
  void btnS_ClearClick();
  void btnS_RunAllClick();
  void RunOldMode1Click();
  void AutoDimming1Click();
  void ManualDimmingDay1Click();
  void ManualDimmingNight1Click();
  void ParameterSetup1Click();
  void About1Click();

  // --- modem ---
  void spdDialClick();
  void spdHangUpClick();
  // Shows the dial-up window (tests may replace it).
  std::function<void(TfrmMain&)> showDialUp;
  dialup::TfrmDialUp& DialUpWindow() { return *frmDialUp_; }

  // The models behind the pages.
  SequenceList& Sequence() { return seq_; }
  ScheduleGrid& Schedule() { return sch_; }
  // The page of each list.
  ListPage& Page(ListKind kind) { return kind == ListKind::Sequence ? *tsSEQ : *tsSCH; }

  // The file dialogs of the page commands (tests answer in their place).
  platform::FileDialogRunner fileDialog = platform::RunFileDialog;
  MainLink& Link() { return *link_; }

  // Components (names as the handlers refer to them).
  QComboBox* cboSigns = nullptr;
  QComboBox* cboID = nullptr;
  QToolButton* spdDial = nullptr;
  QToolButton* spdHangUp = nullptr;
  QPushButton* btnS_Reset = nullptr;
  QPushButton* btnS_Clear = nullptr;
  QPushButton* btnS_RunAll = nullptr;
  QListWidget* lstSource = nullptr;
  QComboBox* cboFilter = nullptr;
  QToolButton* spdChgDir = nullptr;
  QToolButton* spdRefresh = nullptr;
  QToolButton* spdInterrupt = nullptr;
  QTabWidget* PC = nullptr;
  // The pages hold their own components (ListPage).
  ListPage* tsSEQ = nullptr;
  ListPage* tsSCH = nullptr;
  QLabel* palLocation = nullptr;

  TFRMSelDir* frmSelDir = nullptr;
  TfrmSchSetup* frmSchSetup = nullptr;
  TfrmAbout* frmAbout = nullptr;
  TfrmIntOpt* frmIntOpt = nullptr;

 protected:
  // The start-up set-up.
  void FormActivate() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  QWidget* BuildLeftPane();
  // The pages and their wiring to the file list.
  void BuildPages();
  void AskSave(ListKind kind);
  // The save question for each modified list when quitting; false keeps the
  // program open (Cancel, or a list that could not be saved).
  bool SaveBeforeQuit();
  void ShowPage(ListKind kind);
  std::string TakeSourceForList();

  SequenceList seq_;
  ScheduleGrid sch_;
  std::string sourceDir_;
  std::unique_ptr<MainLink> link_;
  // Declared after the link: the dial-up window goes before the modem it dials.
  std::unique_ptr<dialup::TfrmDialUp> frmDialUp_;
};

}  // namespace ctlapp

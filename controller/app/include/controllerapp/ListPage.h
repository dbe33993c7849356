#pragma once
// A page of the main window over one list, the sequence or the schedule (its
// kind): the title panel, the file buttons, the list, the edit buttons and
// their handlers. The sequence shows as a list, the schedule as a grid of
// file, date and time; everything else is the same page. The window wires the
// file buttons, Run and Setup, which reach beyond the page.
#include <functional>
#include <string>

#include <QWidget>

#include "controllerapp/Lists.h"

class QAbstractItemView;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace ctlapp {

class ListPage : public QWidget {
  Q_OBJECT
 public:
  ListPage(ListKind kind, PageList& list, QWidget* parent = nullptr);

  PageList& List() { return list_; }

  // The file list's selected entry as a path, empty when there is none; the
  // window's file list gives it.
  std::function<std::string()> takeSource;
  // After an edit that may change what the window's buttons allow.
  std::function<void()> changed;

  // --- the edit buttons' handlers ---
  // The sequence page's are spdINS_SEQClick (Insert), spdREP_SEQClick
  // (Replace), spdRemove_SEQClick (Remove), spdClearAll_SEQClick (Empty),
  // spdDec_SEQClick (MoveUp) and spdInc_SEQClick (MoveDown); the schedule
  // page's are the same with _SCH.
  void Insert();
  void Replace();
  // The sequence removes its selected entry at once; the schedule asks first.
  void Remove();
  void Empty();
  void MoveUp();
  void MoveDown();

  // --- what the file commands do to the page ---
  // New: the list emptied under `newName`, not modified.
  void Reset(const std::string& newName);
  // Open: the list read from `path`, which becomes its name.
  void Load(const std::string& path);
  // Saves the list to `path`; only a save that succeeded gives the list that
  // name. An empty list, or a schedule that Validate refuses, is not saved.
  bool SaveTo(const std::string& path);
  // The list's check before a save or a run: the offending row is made
  // current and its warning shown. The rows as normalised are shown again.
  bool Validate();

  void Render();
  void UpdateTitle();
  void SetModified(bool modified);
  // Insert and Replace follow whether a message file is selected; the other
  // buttons whether the list has entries.
  void EnableButtons(bool messageSelected);

  QLabel* palTitle = nullptr;
  QPushButton *btnNew = nullptr, *btnOpen = nullptr, *btnSave = nullptr, *btnSaveAs = nullptr;
  QListWidget* lstSelected = nullptr;       // the sequence
  QTableWidget* strgrdSelected = nullptr;   // the schedule
  QToolButton *spdINS = nullptr, *spdREP = nullptr, *spdRemove = nullptr, *spdClearAll = nullptr,
              *spdSetup = nullptr /* the schedule's only */, *spdDec = nullptr, *spdInc = nullptr, *spdRUN = nullptr;

 private:
  QAbstractItemView* BuildView();
  void Edited();
  void Dragged(int oldVisual, int newVisual);

  ListKind kind_;
  PageList& list_;
  bool rendering_ = false;
};

}  // namespace ctlapp

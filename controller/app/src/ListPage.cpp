/*
 * Builds one page of the main window and turns its edit buttons into commands on the PageList
 * model it was given. Each edit handler asks the model to change, then Edited marks the list
 * modified, redraws the view from the model's Cells and calls `changed` so the window can re-check
 * its buttons. Render rebuilds the view with rendering_ set, so the current-row signals the view
 * fires while filling do not feed back into the model. The file commands (Reset, Load, SaveTo) set
 * the model's name and modified flag and refresh the title; SaveTo runs Validate before writing.
 */
#include "controllerapp/ListPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/Util.h"
#include "controllerapp/Buttons.h"
#include "platform/ExceptionReport.h"
#include "platform/QtText.h"

namespace ctlapp {
namespace {

using platform::ToQt;

// The one question for Empty on both pages and for Remove on the schedule page.
constexpr const char* kClearQuestion = "Are you sure to clear all message files?";

// Whether a list of `kind` takes `path`; warns with the reason when not.
bool ListTakes(ListKind kind, const std::string& path) {
  // Only a non-empty refusal is shown; the caller then gets false and leaves the list as it was.
  const std::string refusal = EntryRefusal(kind, path);
  if (!refusal.empty()) util::ShowWarning(refusal);
  return refusal.empty();
}

}  // namespace

ListPage::ListPage(ListKind kind, PageList& list, QWidget* parent) : QWidget(parent), kind_(kind), list_(list) {
  const bool seq = kind == ListKind::Sequence;
  // The suffix gives each component a page-specific name, e.g. "btnNew" becomes "btnNew_SEQ" on
  // the sequence page.
  const QString suffix = seq ? "_SEQ" : "_SCH";
  setObjectName(seq ? "tsSEQ" : "tsSCH");
  auto* v = new QVBoxLayout(this);
  palTitle = new QLabel;
  palTitle->setObjectName("palTitle" + suffix);
  palTitle->setFrameShape(QFrame::StyledPanel);
  palTitle->setFrameShadow(QFrame::Sunken);
  palTitle->setMargin(3);
  v->addWidget(palTitle);
  auto* files = new QHBoxLayout;
  btnNew = PushButton(this, "btnNew" + suffix, "New");
  btnOpen = PushButton(this, "btnOpen" + suffix, "Open");
  btnSave = PushButton(this, "btnSave" + suffix, "Save");
  btnSaveAs = PushButton(this, "btnSaveAs" + suffix, "Save As");
  for (QPushButton* b : {btnNew, btnOpen, btnSave, btnSaveAs}) files->addWidget(b);
  files->addStretch();
  v->addLayout(files);
  auto* h = new QHBoxLayout;
  h->addWidget(BuildView(), 1);
  auto* side = new QVBoxLayout;
  spdINS = SpeedButton(this, "spdINS" + suffix, "Insert");
  spdREP = SpeedButton(this, "spdREP" + suffix, "Replace");
  spdRemove = SpeedButton(this, "spdRemove" + suffix, "Remove");
  spdClearAll = SpeedButton(this, "spdClearAll" + suffix, "Empty");
  // On the sequence page spdSetup stays null; the loops below and EnableButtons skip it.
  if (!seq) spdSetup = SpeedButton(this, "spdSetup" + suffix, "Setup");
  spdDec = SpeedButton(this, "spdDec" + suffix, "Move Up");
  spdInc = SpeedButton(this, "spdInc" + suffix, "Move Down");
  spdRUN = SpeedButton(this, "spdRUN" + suffix, "Run");
  for (QToolButton* b : {spdINS, spdREP, spdRemove, spdClearAll, spdSetup, spdDec, spdInc}) {
    if (b) side->addWidget(b);
  }
  side->addStretch();
  // Run sits below the stretch, apart from the edit buttons.
  side->addWidget(spdRUN);
  h->addLayout(side);
  v->addLayout(h, 1);

  // Each edit button runs its handler through platform::Guarded, so an exception shows in a box
  // and does not escape into Qt. The file buttons, Setup and Run are not connected here.
  auto on = [this](QToolButton* b, void (ListPage::*handler)()) {
    connect(b, &QToolButton::clicked, this, [this, handler] { platform::Guarded([&] { (this->*handler)(); }); });
  };
  on(spdINS, &ListPage::Insert);
  on(spdREP, &ListPage::Replace);
  on(spdRemove, &ListPage::Remove);
  on(spdClearAll, &ListPage::Empty);
  on(spdDec, &ListPage::MoveUp);
  on(spdInc, &ListPage::MoveDown);
  // The first fill from the model, so the page shows the list it was built over.
  Render();
  UpdateTitle();
}

QAbstractItemView* ListPage::BuildView() {
  if (kind_ == ListKind::Sequence) {
    lstSelected = new QListWidget;
    lstSelected->setObjectName("lstSelected");
    // A selection by the user moves the model's current entry; while Render clears and refills the
    // list this signal is ignored.
    connect(lstSelected, &QListWidget::currentRowChanged, this, [this](int row) {
      if (!rendering_) list_.SetCurrent(row);
    });
    return lstSelected;
  }
  strgrdSelected = new QTableWidget(0, 3);
  strgrdSelected->setObjectName("strgrdSelected");
  strgrdSelected->setHorizontalHeaderLabels({"File Name", "Date", "Time"});
  strgrdSelected->setSelectionBehavior(QAbstractItemView::SelectRows);
  strgrdSelected->setSelectionMode(QAbstractItemView::SingleSelection);
  strgrdSelected->setEditTriggers(QAbstractItemView::NoEditTriggers);
  strgrdSelected->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  strgrdSelected->horizontalHeader()->setStretchLastSection(false);
  strgrdSelected->setColumnWidth(0, 420);
  strgrdSelected->setColumnWidth(1, 90);
  strgrdSelected->setColumnWidth(2, 90);
  // Long paths stay on one line and show their file name end.
  strgrdSelected->setWordWrap(false);
  strgrdSelected->setTextElideMode(Qt::ElideLeft);
  // Rows can be dragged by their header; Dragged turns such a drag into a move in the model.
  strgrdSelected->verticalHeader()->setSectionsMovable(true);
  // The grid reports row -1 when no cell is current; that is ignored so the model keeps its
  // current row.
  connect(strgrdSelected, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (!rendering_ && row >= 0) list_.SetCurrent(row);
  });
  connect(strgrdSelected->verticalHeader(), &QHeaderView::sectionMoved, this,
          [this](int, int oldVisual, int newVisual) { Dragged(oldVisual, newVisual); });
  return strgrdSelected;
}

void ListPage::Render() {
  rendering_ = true;
  const std::vector<std::vector<std::string>> rows = list_.Cells();
  // Only the sequence page has lstSelected, so it decides which view is filled.
  if (lstSelected) {
    lstSelected->clear();
    for (const auto& row : rows) lstSelected->addItem(ToQt(row[0]));
    lstSelected->setCurrentRow(list_.Current());
  } else {
    // Items are created only for cells that lack one, so they are reused across renders.
    strgrdSelected->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      for (int c = 0; c < 3; ++c) {
        QTableWidgetItem* item = strgrdSelected->item(r, c);
        if (!item) {
          item = new QTableWidgetItem;
          strgrdSelected->setItem(r, c, item);
        }
        item->setText(ToQt(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
      }
    }
    // Column 0 is enough: the grid selects whole rows.
    strgrdSelected->setCurrentCell(list_.Current(), 0);
  }
  rendering_ = false;
}

void ListPage::UpdateTitle() { palTitle->setText(ToQt(TitleText(list_.fileName, list_.modified))); }

void ListPage::SetModified(bool modified) {
  if (list_.modified == modified) return;
  list_.modified = modified;
  UpdateTitle();
}

void ListPage::EnableButtons(bool messageSelected) {
  for (QToolButton* b : {spdINS, spdREP}) b->setEnabled(messageSelected);
  for (QToolButton* b : {spdRemove, spdClearAll, spdSetup, spdRUN, spdDec, spdInc}) {
    if (b) b->setEnabled(list_.HasEntries());
  }
}

// The list is marked modified first, so the title already shows " *" when the window's `changed`
// hook runs.
void ListPage::Edited() {
  SetModified(true);
  Render();
  if (changed) changed();
}

void ListPage::Insert() {
  // Without a takeSource hook or a selected file the path is empty and nothing happens.
  const std::string path = takeSource ? takeSource() : std::string();
  if (path.empty() || !ListTakes(kind_, path)) return;
  list_.Insert(path);
  Edited();
}

void ListPage::Replace() {
  const std::string path = takeSource ? takeSource() : std::string();
  if (path.empty() || !ListTakes(kind_, path)) return;
  list_.Replace(path);
  Edited();
}

void ListPage::Remove() {
  if (kind_ == ListKind::Schedule && !util::AskYesNo(kClearQuestion)) return;
  if (list_.Remove()) Edited();
}

void ListPage::Empty() {
  // Once confirmed, the list counts as modified even if it was already empty.
  if (!util::AskYesNo(kClearQuestion)) return;
  list_.Clear();
  Edited();
}

void ListPage::MoveUp() {
  if (list_.MoveUp()) Edited();
}

void ListPage::MoveDown() {
  if (list_.MoveDown()) Edited();
}

// Example: a header drag of visual row 3 to row 0 is first put back with moveSection(0, 3),
// blocked so sectionMoved does not re-enter, then MoveRow(3, 0) reorders the model and Render
// redraws rows in the new order.
void ListPage::Dragged(int oldVisual, int newVisual) {
  QHeaderView* header = strgrdSelected->verticalHeader();
  {
    // The model takes the move; the header goes back to its plain order.
    const QSignalBlocker block(header);
    header->moveSection(newVisual, oldVisual);
  }
  // A new order is an edit like any other: it is saved or asked about.
  if (list_.MoveRow(oldVisual, newVisual)) Edited();
}

// Not an Edited: the list stays unmodified and `changed` is not called.
void ListPage::Reset(const std::string& newName) {
  list_.fileName = newName;
  list_.modified = false;
  UpdateTitle();
  list_.Clear();
  Render();
}

void ListPage::Load(const std::string& path) {
  // When this raises, the name and flag below stay as they were and the exception goes to the
  // caller.
  list_.Load(path);
  list_.fileName = path;
  list_.modified = false;
  UpdateTitle();
  Render();
}

bool ListPage::SaveTo(const std::string& path) {
  // Checked in order: an empty list fails without a warning, Validate shows its own warning, and a
  // failed save keeps the old name and modified flag.
  if (!list_.HasEntries() || !Validate() || !list_.Save(path)) return false;
  list_.fileName = path;
  list_.modified = false;
  UpdateTitle();
  return true;
}

bool ListPage::Validate() {
  const ValidationResult r = list_.Validate();
  // The current row is set before Render, so the redraw highlights the offending row under the
  // warning.
  if (!r.ok) list_.SetCurrent(r.row);
  Render();
  if (!r.ok) util::ShowWarning(r.message);
  return r.ok;
}

}  // namespace ctlapp

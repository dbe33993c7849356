/*
 * A dialog for choosing a folder from a tree of directories rooted at "/" or at the home folder.
 * The combo picks the root. SetDirectory picks the root that holds the given folder and selects
 * that folder. Directory maps the tree's current item back through ChosenFolder together with the
 * offered folder. OK or a double-click stores that result in chosen_ and accepts.
 */
#include "controllerapp/Seldir.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/FileDialogs.h"
#include "platform/QtText.h"

namespace ctlapp {

TFRMSelDir::TFRMSelDir(QWidget* parent) : QDialog(parent) {
  setObjectName("FRMSelDir");
  setWindowTitle("Changing Directory");
  cboDrive = new QComboBox;
  cboDrive->setObjectName("cboDrive");
  // Each item's data is the root path that SetRoot is given.
  cboDrive->addItem("/", "/");
  cboDrive->addItem(QDir::homePath(), QDir::homePath());

  model_ = new QFileSystemModel(this);
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  // Watched from "/" so paths under both roots can be indexed.
  model_->setRootPath("/");
  lstDir = new QTreeView;
  lstDir->setObjectName("lstDir");
  lstDir->setModel(model_);
  // Only the name column stays.
  for (int c = 1; c < model_->columnCount(); ++c) lstDir->hideColumn(c);
  lstDir->header()->hide();
  connect(lstDir, &QTreeView::doubleClicked, this, [this] { btnOkClick(); });

  btnOk = new QPushButton("&Ok");
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  btnCancel = new QPushButton("&Cancel");
  btnCancel->setObjectName("btnCancel");
  connect(btnOk, &QPushButton::clicked, this, &TFRMSelDir::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cboDrive, &QComboBox::currentIndexChanged, this,
          [this](int i) { SetRoot(cboDrive->itemData(i).toString()); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* top = new QVBoxLayout(this);
  top->addWidget(cboDrive);
  top->addWidget(lstDir);
  top->addLayout(buttons);
  resize(420, 360);
  SetRoot("/");
}

void TFRMSelDir::SetRoot(const QString& root) {
  lstDir->setRootIndex(model_->index(root));
  // The root itself is selected, so Directory returns it when nothing deeper is picked.
  lstDir->setCurrentIndex(model_->index(root));
}

void TFRMSelDir::SetDirectory(const std::string& directory) {
  offered_ = directory;
  // A folder Qt can enter: one whose name is not UTF-8 shows its nearest
  // folder above that Qt can.
  const QString dir = QDir(platform::DialogFolder(directory)).absolutePath();
  const QString home = QDir::homePath();
  // The trailing "/" keeps "/home/me2" from counting as under "/home/me".
  const bool underHome = dir == home || dir.startsWith(home + "/");
  cboDrive->setCurrentIndex(underHome ? 1 : 0);
  // Called again because setCurrentIndex emits no signal when the index is unchanged.
  SetRoot(cboDrive->currentData().toString());
  const QModelIndex index = model_->index(dir);
  // A folder the model has no index for leaves the root selected.
  if (index.isValid()) {
    lstDir->setCurrentIndex(index);
    lstDir->scrollTo(index);
  }
}

std::string TFRMSelDir::Directory() const {
  const QModelIndex index = lstDir->currentIndex();
  // Taken back as the file dialogs take theirs: under the offered folder's
  // own bytes where that is what the tree shows.
  return platform::ChosenFolder(index.isValid() ? model_->filePath(index) : cboDrive->currentData().toString(),
                                offered_);
}

void TFRMSelDir::btnOkClick() {
  chosen_ = Directory();
  accept();
}

}  // namespace ctlapp

#include "platform/FileDialogs.h"

#include <filesystem>

#include <QFileDialog>
#include <QFileInfo>

#include "platform/Directories.h"
#include "platform/QtText.h"

namespace platform {
namespace {

// The path offered, absolute: the current directory when there is none.
std::string Offered(const std::string& start) {
  if (start.empty()) return CurrentDirectory();
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(start, ec);
  return ec ? start : absolute.string();
}

}  // namespace

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const FileDialogSpec& spec, const std::string& start) {
  const std::string offered = Offered(start);
  const std::string folder = start.empty() ? offered : std::filesystem::path(offered).parent_path().string();
  auto dialog = std::make_unique<QFileDialog>(parent, ToQt(spec.title), DialogFolder(folder), ToQt(spec.filter));
  if (!spec.objectName.empty()) dialog->setObjectName(ToQt(spec.objectName));
  // Qt's own dialog, not the desktop's: its filter ignores the case of a
  // name, for every pattern.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  if (!spec.defaultSuffix.empty()) dialog->setDefaultSuffix(ToQt(spec.defaultSuffix));
  if (spec.mode == FileDialogSpec::Mode::Save) {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
  } else {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
  }
  // The whole path: a dialog that cannot enter a folder whose name is not
  // UTF-8 opens on the folder above it and offers "folder/name" from there.
  // A pattern is no name to offer.
  if (!start.empty() && !QFileInfo(ToQt(offered)).fileName().contains('*')) dialog->selectFile(ToQt(offered));
  return dialog;
}

std::string RunFileDialog(QWidget* parent, const FileDialogSpec& spec, const std::string& start) {
  const auto dialog = MakeFileDialog(parent, spec, start);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
  return PathFromQt(dialog->selectedFiles().first(), Offered(start));
}

std::string ChosenFolder(const QString& shown, const std::string& offered) { return PathFromQt(shown, offered); }

}  // namespace platform

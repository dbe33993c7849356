#pragma once
// The file dialogs of the three programs: open, save and the folder a folder
// list gives back. Every path goes to Qt and comes back through platform/QtText.h,
// so a name that is not UTF-8 (a file from another system) is opened and
// saved under the bytes it has. What differs from dialog to dialog (the
// filter, the default extension, the caption) is in its FileDialogSpec.
#include <memory>
#include <string>
#include <utility>

#include <QString>

class QFileDialog;
class QWidget;

namespace platform {

struct FileDialogSpec {
  enum class Mode { Open, Save };
  Mode mode = Mode::Open;
  std::string title;          // empty: Qt's own caption
  std::string filter;         // Qt name filters, ";;" between two
  std::string defaultSuffix;  // given to a name typed without an extension; empty: none
  std::string objectName;
  // Qt's own dialog rather than the desktop's: its filter ignores the case
  // of a name, so "*.log" lists X.LOG too.
  bool qtOwnDialog = false;

  static FileDialogSpec Open(std::string title, std::string filter, std::string defaultSuffix = {}) {
    return Make(Mode::Open, std::move(title), std::move(filter), std::move(defaultSuffix));
  }
  static FileDialogSpec Save(std::string title, std::string filter, std::string defaultSuffix = {}) {
    return Make(Mode::Save, std::move(title), std::move(filter), std::move(defaultSuffix));
  }

 private:
  static FileDialogSpec Make(Mode mode, std::string title, std::string filter, std::string defaultSuffix) {
    FileDialogSpec spec;
    spec.mode = mode;
    spec.title = std::move(title);
    spec.filter = std::move(filter);
    spec.defaultSuffix = std::move(defaultSuffix);
    return spec;
  }
};

// The dialog for `spec`, not yet shown. `start` is the path it offers: a file
// (selected, in its folder), a folder with a pattern ("dir/*.LOG": that
// folder, nothing selected) or nothing (the current directory). A relative
// path is taken in the current directory. An open dialog takes only an
// existing file; a save dialog asks before it overwrites one.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const FileDialogSpec& spec, const std::string& start);

// Shows the dialog of MakeFileDialog; the chosen path, or empty when cancelled.
std::string RunFileDialog(QWidget* parent, const FileDialogSpec& spec, const std::string& start = {});

// The folder a folder list (a tree of the file system) shows as `shown`, as
// the programs hold it, after it was offered the folder `offered`.
std::string ChosenFolder(const QString& shown, const std::string& offered);

}  // namespace platform

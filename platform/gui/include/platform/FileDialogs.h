#pragma once
// The file dialogs of the three programs: open, save and the folder a folder
// list gives back. Every path goes to Qt and comes back through platform/QtText.h,
// so a name that is not UTF-8 (a file from another system) is opened and
// saved under the bytes it has. What differs from dialog to dialog (the
// filter, the default extension, the caption) is in its FileDialogSpec.
#include <functional>
#include <memory>
#include <string>

#include <QString>

class QFileDialog;
class QWidget;

namespace platform {

// Each member has its default, so a spec names only what it sets:
// {.title = "Open", .filter = "Sequence Files (*.seq)"}.
struct FileDialogSpec {
  enum class Mode { Open, Save };
  Mode mode = Mode::Open;
  std::string title{};          // empty: Qt's own caption
  std::string filter{};         // Qt name filters, ";;" between two
  std::string defaultSuffix{};  // given to a name typed without an extension; empty: none
  std::string objectName{};
};

// The dialog for `spec`, not yet shown. `start` is the path it offers: a file
// (selected, in its folder), a folder with a pattern ("dir/*.LOG": that
// folder, nothing selected) or nothing (the current directory). A relative
// path is taken in the current directory. An open dialog takes only an
// existing file; a save dialog asks before it overwrites one. A pattern of
// the filter matches a name in either case ("*.seq" lists WEEK.SEQ too): a
// sign's files are named in either case.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const FileDialogSpec& spec, const std::string& start);

// Shows the dialog of MakeFileDialog; the chosen path, or empty when cancelled.
std::string RunFileDialog(QWidget* parent, const FileDialogSpec& spec, const std::string& start = {});

// How a window shows its file dialogs: RunFileDialog, or a test's answer in
// its place.
using FileDialogRunner =
    std::function<std::string(QWidget* parent, const FileDialogSpec& spec, const std::string& start)>;

// The folder a folder list (a tree of the file system) shows as `shown`, as
// the programs hold it, after it was offered the folder `offered`.
std::string ChosenFolder(const QString& shown, const std::string& offered);

}  // namespace platform

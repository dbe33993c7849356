// The one file dialog of the three programs, offscreen: where it starts, what
// it offers, and the path it gives back, under the bytes a folder has.
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/FileDialogs.h"
#include "platform/QtText.h"
#include "testsupport/WhenModal.h"

namespace QTest {
// Lets QCOMPARE print std::string values when a comparison fails; QTest frees the qstrdup copy
// after printing.
template <>
inline char* toString(const std::string& s) {
  return qstrdup(s.c_str());
}
}  // namespace QTest

namespace fs = std::filesystem;
using platform::FileDialogSpec;

namespace {

// Shared by the save, case-matching and byte-keeping tests, so they all check the same save
// dialog.
const FileDialogSpec kSaveSequence{
    .mode = FileDialogSpec::Mode::Save, .title = "Save As", .filter = "Sequence Files (*.seq)", .defaultSuffix = "seq"};

}  // namespace

class FileDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  // Runs before every test: they all expect the current directory to be the temporary folder, so a
  // relative name or an empty start resolves to dir_.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    root_ = dir_.path().toStdString();
    // chdir needs the raw bytes of the path, hence root_ as a std::string beside the QString from
    // dir_.
    QVERIFY(::chdir(root_.c_str()) == 0);
  }

  // An empty start path gives no folder, so the dialog falls back to the working directory set in
  // initTestCase.
  void anOpenDialogWithNothingToStartFromStartsInTheCurrentDirectory() {
    const auto d = platform::MakeFileDialog(
        nullptr, {.title = "Open Sequence File", .filter = "Sequence Files (*.seq)"}, {});
    QCOMPARE(d->directory().absolutePath(), dir_.path());
    QCOMPARE(d->windowTitle(), QString("Open Sequence File"));
    QCOMPARE(d->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(d->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(d->nameFilters(), QStringList{"Sequence Files (*.seq)"});
  }

  void aSaveDialogOffersARelativeNameInTheCurrentDirectory() {
    // "new.seq" is relative, so the selected file becomes dir_ plus "/new.seq".
    const auto d = platform::MakeFileDialog(nullptr, kSaveSequence, "new.seq");
    QCOMPARE(d->directory().absolutePath(), dir_.path());
    QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(d->defaultSuffix(), QString("seq"));
    // A save must still ask before overwriting an existing file.
    QVERIFY(!d->testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(d->selectedFiles(), QStringList{dir_.path() + "/new.seq"});
  }

  void aPatternChoosesTheFolderAndOffersNoName() {
    fs::create_directory(root_ + "/logos");
    const FileDialogSpec spec{
        .title = "Open", .filter = "LOGO files (*.log)", .defaultSuffix = "LOG", .objectName = "OpenDialog"};
    // The pattern's folder is the start, and its "*.LOG" is not put in the name field, which stays
    // empty.
    const auto d = platform::MakeFileDialog(nullptr, spec, root_ + "/logos/*.LOG");
    QCOMPARE(d->directory().absolutePath(), dir_.path() + "/logos");
    QCOMPARE(d->objectName(), QString("OpenDialog"));
    // The name field is found by the object name the non-native dialog gives it; a null result
    // fails the test before text() is read.
    auto* name = d->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name);
    QCOMPARE(name->text(), QString());
  }

  // Every pattern lists the names it matches in either case, whichever
  // program asks and in either mode: a sign's files are named in either case.
  void aPatternMatchesANameInEitherCase() {
    struct Case {
      FileDialogSpec spec;
      QStringList listed;
    };
    const std::string folder = root_ + "/cases";
    fs::create_directory(folder);
    // Only h.seqx and i.txt match none of the filters, and each extension appears in three cases
    // of letters.
    for (const char* name : {"a.seq", "B.SEQ", "c.Seq", "d.sml", "E.SML", "f.log", "G.LOG", "h.seqx", "i.txt"}) {
      std::ofstream(folder + "/" + name) << "x";
    }
    const std::vector<Case> cases = {
        {{.title = "Open", .filter = "Sequence Files (*.seq)"}, {"B.SEQ", "a.seq", "c.Seq"}},
        {kSaveSequence, {"B.SEQ", "a.seq", "c.Seq"}},
        {{.title = "Open", .filter = "SML files (*.SML)", .defaultSuffix = "SML"}, {"E.SML", "d.sml"}},
        {{.title = "Open", .filter = "LOGO files (*.log)", .defaultSuffix = "LOG"}, {"G.LOG", "f.log"}},
    };
    for (const Case& c : cases) {
      const auto d = platform::MakeFileDialog(nullptr, c.spec, folder + "/*");
      // Never the desktop's own dialog, whose filter may heed the case.
      QVERIFY(d->testOption(QFileDialog::DontUseNativeDialog));
      auto* files = d->findChild<QFileSystemModel*>();
      QVERIFY(files);
      const QModelIndex root = files->index(QString::fromStdString(folder));
      // The model fills its rows in the background, so this retries until the count matches or the
      // timeout ends.
      QTRY_COMPARE(files->rowCount(root), c.listed.size());
      QStringList listed;
      for (int row = 0; row < files->rowCount(root); ++row) listed << files->index(row, 0, root).data().toString();
      // Rows come in no fixed order; sorting compares code units, so "B.SEQ" sorts before "a.seq",
      // as the expected lists are written.
      listed.sort();
      QCOMPARE(listed, c.listed);
    }
  }

  // A folder from another system (its name in Latin-1): the dialog starts in
  // the folder above, which Qt can enter, and the chosen file comes back
  // under the folder's own bytes.
  void aChosenFileKeepsTheBytesOfItsFolder() {
    // The folder name ends in a byte that is not valid UTF-8, so Qt cannot represent the path
    // exactly.
    const std::string raw = root_ + "/Zo\xEB";
    fs::create_directory(raw);
    const std::string offered = raw + "/week.seq";
    const auto d = platform::MakeFileDialog(nullptr, kSaveSequence, offered);
    QCOMPARE(d->directory().absolutePath(), dir_.path());
    // Set before RunFileDialog blocks: the callback accepts the dialog once it is shown modally,
    // so the run returns with no user present.
    testsupport::WhenModal<QFileDialog>([](QFileDialog* shown) { QMetaObject::invokeMethod(shown, "accept"); });
    QCOMPARE(platform::RunFileDialog(nullptr, kSaveSequence, offered),
             offered);
  }

  void aCancelledDialogGivesNothing() {
    // A rejected dialog returns an empty string instead of a path.
    testsupport::WhenModal<QFileDialog>([](QFileDialog* shown) { shown->reject(); });
    QCOMPARE(platform::RunFileDialog(nullptr, {.title = "Open", .filter = "All files (*)"}), std::string());
  }

  void aChosenFolderKeepsTheBytesItWasOfferedUnder() {
    const std::string raw = root_ + "/Caf\xE9";
    fs::create_directory(raw);
    QCOMPARE(platform::ChosenFolder(platform::ToQt(raw), raw), raw);
    // A path below the offered folder keeps that folder's raw bytes and adds the rest after them.
    QCOMPARE(platform::ChosenFolder(platform::ToQt(raw + "/sub"), raw), raw + "/sub");
    // A choice outside the offered folder maps to its own bytes, here root_.
    QCOMPARE(platform::ChosenFolder(dir_.path(), raw), root_);
  }

 private:
  // Deleted with the test object, together with every folder the tests made.
  QTemporaryDir dir_;
  std::string root_;
};

QTEST_MAIN(FileDialogsTest)
#include "FileDialogsTest.moc"

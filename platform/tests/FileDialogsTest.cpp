// The one file dialog of the three programs, offscreen: where it starts, what
// it offers, and the path it gives back, under the bytes a folder has.
#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/FileDialogs.h"
#include "platform/QtText.h"
#include "testsupport/WhenModal.h"

namespace QTest {
template <>
inline char* toString(const std::string& s) {
  return qstrdup(s.c_str());
}
}  // namespace QTest

namespace fs = std::filesystem;
using platform::FileDialogSpec;

class FileDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    root_ = dir_.path().toStdString();
    QVERIFY(::chdir(root_.c_str()) == 0);
  }

  void anOpenDialogWithNothingToStartFromStartsInTheCurrentDirectory() {
    const auto d = platform::MakeFileDialog(nullptr, FileDialogSpec::Open("Open Sequence File", "Sequence Files (*.seq)"), {});
    QCOMPARE(d->directory().absolutePath(), dir_.path());
    QCOMPARE(d->windowTitle(), QString("Open Sequence File"));
    QCOMPARE(d->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(d->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(d->nameFilters(), QStringList{"Sequence Files (*.seq)"});
  }

  void aSaveDialogOffersARelativeNameInTheCurrentDirectory() {
    const auto d = platform::MakeFileDialog(nullptr, FileDialogSpec::Save("Save As", "Sequence Files (*.seq)", "seq"), "new.seq");
    QCOMPARE(d->directory().absolutePath(), dir_.path());
    QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(d->defaultSuffix(), QString("seq"));
    QVERIFY(!d->testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(d->selectedFiles(), QStringList{dir_.path() + "/new.seq"});
  }

  void aPatternChoosesTheFolderAndOffersNoName() {
    fs::create_directory(root_ + "/logos");
    FileDialogSpec spec = FileDialogSpec::Open("Open", "LOGO files (*.log)", "LOG");
    spec.objectName = "OpenDialog";
    spec.qtOwnDialog = true;
    const auto d = platform::MakeFileDialog(nullptr, spec, root_ + "/logos/*.LOG");
    QCOMPARE(d->directory().absolutePath(), dir_.path() + "/logos");
    QCOMPARE(d->objectName(), QString("OpenDialog"));
    QVERIFY(d->testOption(QFileDialog::DontUseNativeDialog));
    auto* name = d->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name);
    QCOMPARE(name->text(), QString());
  }

  // A folder from another system (its name in Latin-1): the dialog starts in
  // the folder above, which Qt can enter, and the chosen file comes back
  // under the folder's own bytes.
  void aChosenFileKeepsTheBytesOfItsFolder() {
    const std::string raw = root_ + "/Zo\xEB";
    fs::create_directory(raw);
    const std::string offered = raw + "/week.seq";
    const auto d = platform::MakeFileDialog(nullptr, FileDialogSpec::Save("Save As", "Sequence Files (*.seq)", "seq"), offered);
    QCOMPARE(d->directory().absolutePath(), dir_.path());
    testsupport::WhenModal<QFileDialog>([](QFileDialog* shown) { QMetaObject::invokeMethod(shown, "accept"); });
    QCOMPARE(platform::RunFileDialog(nullptr, FileDialogSpec::Save("Save As", "Sequence Files (*.seq)", "seq"), offered),
             offered);
  }

  void aCancelledDialogGivesNothing() {
    testsupport::WhenModal<QFileDialog>([](QFileDialog* shown) { shown->reject(); });
    QCOMPARE(platform::RunFileDialog(nullptr, FileDialogSpec::Open("Open", "All files (*)")), std::string());
  }

  void aChosenFolderKeepsTheBytesItWasOfferedUnder() {
    const std::string raw = root_ + "/Caf\xE9";
    fs::create_directory(raw);
    QCOMPARE(platform::ChosenFolder(platform::ToQt(raw), raw), raw);
    QCOMPARE(platform::ChosenFolder(platform::ToQt(raw + "/sub"), raw), raw + "/sub");
    QCOMPARE(platform::ChosenFolder(dir_.path(), raw), root_);
  }

 private:
  QTemporaryDir dir_;
  std::string root_;
};

QTEST_MAIN(FileDialogsTest)
#include "FileDialogsTest.moc"

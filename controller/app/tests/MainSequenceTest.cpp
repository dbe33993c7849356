// The controller's main window, offscreen, with the simulated sign behind a
// loopback TCP port. The sequence page: its list, its files (from other
// systems too) and the questions before a list is replaced or lost.
#include "MainFixture.h"

class MainSequenceTest : public QObject, public MainFixture {
  Q_OBJECT

 private slots:
  void cleanup() { Cleanup(); }

  void sequenceIsSavedReopenedAndRunOverTcp() {
    Fresh(true);
    signsim::SignSim sign;
    const std::uint16_t port = sign.StartTcp(0);
    TfrmMain& m = Start();
    m.Link().Runner()->SetTcpPortForTests(port);
    QCOMPARE(m.cboSigns->currentText(), QString("Simulated sign"));

    for (const char* name : {"Welcome.MSG", "Offer.MSG", "Closing.MSG"}) {
      SelectSource(name);
      m.tsSEQ->spdINS->click();
    }
    const std::vector<std::string> paths = {Messages("Welcome.MSG"), Messages("Offer.MSG"), Messages("Closing.MSG")};
    QCOMPARE(m.Sequence().Entries(), paths);
    QCOMPARE(m.tsSEQ->palTitle->text(), QString("new.seq *"));

    // Save As with a name typed without extension.
    std::string title;
    std::string ext;
    AnswerSaveAs(m, messagesDir_ + "/Week", title, ext);
    m.tsSEQ->btnSaveAs->click();
    QCOMPARE(title, std::string("Save As Sequence File"));
    QCOMPARE(ext, std::string("seq"));
    const std::string saved = messagesDir_ + "/Week.seq";
    QCOMPARE(ReadBytes(saved), paths[0] + "\r\n" + paths[1] + "\r\n" + paths[2] + "\r\n");
    QCOMPARE(m.tsSEQ->palTitle->text(), QString("Week.seq"));

    (*boxes_)->QueueAnswer(platform::kResultYes);  // begin a new job
    m.tsSEQ->btnNew->click();
    QVERIFY(m.Sequence().Empty());
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{"Are you sure to begin a new job?"});

    std::string filter;
    m.fileDialog = [&](QWidget*, const platform::FileDialogSpec& spec, const std::string&) {
      filter = spec.filter;
      return saved;
    };
    m.tsSEQ->btnOpen->click();
    QCOMPARE(filter, std::string("Sequence Files (*.seq)"));
    QCOMPARE(m.Sequence().Entries(), paths);
    QCOMPARE(m.tsSEQ->palTitle->text(), QString("Week.seq"));
    QVERIFY(m.tsSEQ->spdRUN->isEnabled());

    (*boxes_)->Clear();
    RunJob([&] { m.tsSEQ->spdRUN->click(); });
    std::vector<std::string> expected = {"WAKEUP"};
    for (const std::string& p : paths) {
      for (const std::string& t : MessageRecords(p)) expected.push_back(t);
    }
    expected.push_back("{RX,WELCOME OFFER CLOSING}");
    expected.push_back("{E}");
    QCOMPARE(expected.size(), std::size_t{11});  // 3 + 2 + 3 records in the three files
    QVERIFY(sign.WaitForRecords(expected.size(), std::chrono::milliseconds(2000)));
    const auto records = sign.Records();
    ASSERT_RECORDS(records, expected);
    QCOMPARE(records[0].wakeAts, 22);
    QCOMPARE(records[9].raw, OnTheLink("{RX,WELCOME OFFER CLOSING}"));
    QCOMPARE((*boxes_)->Texts().back(), std::string("Simulated sign: Sended completely !!"));
  }

  // A working folder whose name ends in a blank is its own folder: its files
  // are listed and sent, never those of the folder without the blank.
  void aWorkingFolderEndingInABlankIsItsOwnFolder() {
    Fresh(true);
    signsim::SignSim sign;
    const std::uint16_t port = sign.StartTcp(0);
    const std::string plain = programDir_ + "/msgs";
    const std::string blank = programDir_ + "/msgs ";
    fs::create_directories(plain);
    fs::create_directories(blank);
    SaveSampleAs("Offer.MSG", plain + "/NEWS.MSG");
    SaveSampleAs("Closing.MSG", blank + "/NEWS.MSG");
    SaveSampleAs("Welcome.MSG", blank + "/ONLYHERE.MSG");
    TfrmMain& m = Start();
    m.Link().Runner()->SetTcpPortForTests(port);
    m.SetSourceDirectory(blank);
    QStringList listed;
    for (int i = 0; i < m.lstSource->count(); ++i) listed << m.lstSource->item(i)->text();
    QCOMPARE(listed, (QStringList{"NEWS.MSG", "ONLYHERE.MSG"}));
    SelectSource("NEWS.MSG");
    m.tsSEQ->spdINS->click();
    SelectSource("ONLYHERE.MSG");
    m.tsSEQ->spdINS->click();
    QCOMPARE(m.Sequence().Entries(), (std::vector<std::string>{blank + "/NEWS.MSG", blank + "/ONLYHERE.MSG"}));
    RunJob([&] { m.tsSEQ->spdRUN->click(); });
    std::vector<std::string> expected = {"WAKEUP"};
    for (const char* f : {"/NEWS.MSG", "/ONLYHERE.MSG"}) {
      for (const std::string& t : MessageRecords(blank + f)) expected.push_back(t);
    }
    expected.push_back("{RX,NEWS ONLYHERE}");
    expected.push_back("{E}");
    QVERIFY(sign.WaitForRecords(expected.size(), std::chrono::milliseconds(2000)));
    ASSERT_RECORDS(sign.Records(), expected);
    QCOMPARE((*boxes_)->Texts().back(), std::string("Simulated sign: Sended completely !!"));
  }

  // A list file with a NUL in a path is refused at Open with its line, and
  // the lists stay as they were.
  void aListFileWithANulInAPathIsRefusedAtOpen() {
    Fresh(false);
    TfrmMain& m = Start();
    const std::string nul = Messages("Offer.MSG") + std::string(1, '\0') + "/../Closing.MSG";
    const std::string seq = Messages("nul.seq");
    const std::string sch = Messages("nul.sch");
    std::ofstream(seq, std::ios::binary) << Messages("Welcome.MSG") << "\r\n" << nul << "\r\n";
    std::ofstream(sch, std::ios::binary) << Messages("Welcome.MSG") << ";DLY;08:00\r\n" << nul << ";;  :  \r\n";
    for (const std::string& file : {seq, sch}) {
      const bool isSeq = file == seq;
      m.fileDialog = [file](QWidget*, const platform::FileDialogSpec&, const std::string&) { return file; };
      (*boxes_)->Clear();
      (isSeq ? m.tsSEQ : m.tsSCH)->findChild<QPushButton*>(isSeq ? "btnOpen_SEQ" : "btnOpen_SCH")->click();
      QCOMPARE((*boxes_)->Texts(),
               std::vector<std::string>{file + ": line 2 names a path with a NUL byte, which no file name can hold."});
      QVERIFY(m.Sequence().Empty());
      QVERIFY(!m.Schedule().HasEntries());
      QCOMPARE(m.tsSEQ->palTitle->text(), QString("new.seq"));
      QCOMPARE(m.tsSCH->palTitle->text(), QString("new.sch"));
    }
  }

  // Lists saved by another system's editor (a byte-order mark, lone CR line
  // ends, an end-of-file byte after the last line) open as they were written
  // and run; the sequence file as the lists write it runs alike.
  void listFilesFromOtherSystemsOpenAndRun() {
    Fresh(true);
    signsim::SignSim sign;
    const std::uint16_t port = sign.StartTcp(0);
    TfrmMain& m = Start();
    m.Link().Runner()->SetTcpPortForTests(port);
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<std::string> paths = {Messages("Welcome.MSG"), Messages("Offer.MSG")};
    std::vector<std::string> expected = {"WAKEUP"};
    for (const std::string& p : paths) {
      for (const std::string& t : MessageRecords(p)) expected.push_back(t);
    }
    const std::string seq = Messages("other.seq");
    const std::string written = Messages("written.seq");
    std::ofstream(seq, std::ios::binary) << bom << paths[0] << "\r" << paths[1] << "\r\x1A";
    std::ofstream(written, std::ios::binary) << paths[0] << "\r\n" << paths[1] << "\r\n";
    for (const std::string& file : {seq, written}) {
      m.fileDialog = [file](QWidget*, const platform::FileDialogSpec&, const std::string&) { return file; };
      m.tsSEQ->findChild<QPushButton*>("btnOpen_SEQ")->click();
      QCOMPARE(m.Sequence().Entries(), paths);
      (*boxes_)->Clear();
      sign.Core().ClearLog();
      RunJob([&] { m.tsSEQ->spdRUN->click(); });
      std::vector<std::string> records = expected;
      records.push_back("{RX,WELCOME OFFER}");
      records.push_back("{E}");
      QVERIFY(sign.WaitForRecords(records.size(), std::chrono::milliseconds(2000)));
      ASSERT_RECORDS(sign.Records(), records);
      QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{"Simulated sign: Sended completely !!"});
    }

    const std::string sch = Messages("other.sch");
    std::ofstream(sch, std::ios::binary) << bom << paths[0] << ";DLY;08:00\r" << paths[1] << ";;  :  \r\x1A";
    m.fileDialog = [sch](QWidget*, const platform::FileDialogSpec&, const std::string&) { return sch; };
    m.tsSCH->findChild<QPushButton*>("btnOpen_SCH")->click();
    QCOMPARE(m.Schedule().Rows().size(), std::size_t{2});
    QCOMPARE(m.Schedule().Rows()[0].file, paths[0]);
    QCOMPARE(m.Schedule().Rows()[1].file, paths[1]);
    QCOMPARE(m.Schedule().Rows()[1].time, std::string("  :  "));
    (*boxes_)->Clear();
    sign.Core().ClearLog();
    RunJob([&] { m.tsSCH->spdRUN->click(); });
    expected.push_back("{RJ,DLY 08:00 WELCOME OFFER}");
    expected.push_back("{E}");
    QVERIFY(sign.WaitForRecords(expected.size(), std::chrono::milliseconds(2000)));
    ASSERT_RECORDS(sign.Records(), expected);
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{"Simulated sign: Sended completely !!"});
  }

  void openAsksTheSaveQuestionForTheListItReplaces() {
    Fresh(false);
    TfrmMain& m = Start();
    SelectSource("Welcome.MSG");
    m.tsSEQ->spdINS->click();  // the sequence is modified, the schedule is not
    const std::string sch = Messages("a.sch");
    std::ofstream(sch, std::ios::binary) << Messages("Offer.MSG") << ";MON;08:00\r\n";
    m.fileDialog = [&](QWidget*, const platform::FileDialogSpec&, const std::string&) { return sch; };
    m.tsSEQ->btnOpen->click();
    QVERIFY((*boxes_)->Texts().empty());
    QCOMPARE(m.Schedule().Rows()[0].date, std::string("MON"));

    // Save As from the schedule page saves a schedule.
    std::string title;
    std::string ext;
    AnswerSaveAs(m, messagesDir_ + "/Copy", title, ext);
    m.tsSCH->btnSaveAs->click();
    QCOMPARE(title, std::string("Save As Schedule File"));
    QCOMPARE(ext, std::string("sch"));
    QCOMPARE(ReadBytes(messagesDir_ + "/Copy.sch"), Messages("Offer.MSG") + ";MON;08:00\r\n");
    QVERIFY(!fs::exists(messagesDir_ + "/Copy.seq"));
    QCOMPARE(m.PC->currentWidget(), m.tsSCH);

    // Opening a sequence over the modified one asks, and No keeps the file unwritten.
    const std::string seq = Messages("b.seq");
    std::ofstream(seq, std::ios::binary) << Messages("Offer.MSG") << "\r\n";
    m.fileDialog = [&](QWidget*, const platform::FileDialogSpec&, const std::string&) { return seq; };
    (*boxes_)->QueueAnswer(platform::kResultNo);
    m.tsSCH->btnOpen->click();
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{"File has been changed. Do you want to save?"});
    QCOMPARE(m.Sequence().Entries(), std::vector<std::string>{Messages("Offer.MSG")});
    QVERIFY(!fs::exists(Messages("new.seq")));

    // Empty asks first; Save of an empty sequence writes nothing and keeps " *".
    (*boxes_)->QueueAnswer(platform::kResultYes);
    m.tsSEQ->spdClearAll->click();
    QVERIFY(m.Sequence().Empty());
    QCOMPARE(m.tsSEQ->palTitle->text(), QString("b.seq *"));
    fs::remove(seq);
    m.tsSEQ->btnSave->click();
    QVERIFY(!fs::exists(seq));
    QCOMPARE(m.tsSEQ->palTitle->text(), QString("b.seq *"));
  }

  // A Save As that cannot write leaves the list under its old name, still
  // modified, and the next Save writes there.
  void aFailedSaveAsKeepsTheOldName() {
    Fresh(false);
    TfrmMain& m = Start();
    SelectSource("Welcome.MSG");
    m.tsSEQ->spdINS->click();
    const std::string sch = Messages("one.sch");
    std::ofstream(sch, std::ios::binary) << Messages("Offer.MSG") << ";MON;08:00\r\n";
    m.fileDialog = [&](QWidget*, const platform::FileDialogSpec&, const std::string&) { return sch; };
    m.tsSCH->btnOpen->click();
    m.tsSCH->spdINS->click();
    QCOMPARE(m.tsSCH->palTitle->text(), QString("one.sch *"));
    // A folder that cannot be written into (here a file stands where the folder would be).
    const std::string blocked = Messages("Welcome.MSG");
    struct Case {
      const char* button;
      std::string name;
      QLabel* title;
      QString before;
    };
    const std::vector<Case> cases = {{"btnSaveAs_SEQ", "ro.seq", m.tsSEQ->palTitle, "new.seq *"},
                                     {"btnSaveAs_SCH", "ro.sch", m.tsSCH->palTitle, "one.sch *"}};
    for (const Case& c : cases) {
      std::string title;
      std::string ext;
      AnswerSaveAs(m, blocked + "/" + c.name, title, ext);
      (*boxes_)->Clear();
      QPushButton* button = m.findChild<QPushButton*>(c.button);
      QVERIFY(button);
      button->click();
      QCOMPARE((*boxes_)->Texts().size(), std::size_t{1});  // the error is shown
      QCOMPARE(c.title->text(), c.before);
    }
    QCOMPARE(m.Sequence().fileName, std::string("new.seq"));
    QCOMPARE(m.Schedule().fileName, sch);
    // A plain Save goes to the old names.
    m.tsSEQ->btnSave->click();
    m.tsSCH->btnSave->click();
    QCOMPARE(ReadBytes(Messages("new.seq")), Messages("Welcome.MSG") + "\r\n");
    QCOMPARE(ReadBytes(sch), Messages("Offer.MSG") + ";MON;08:00\r\n" + Messages("Welcome.MSG") + ";;  :  \r\n");
    QCOMPARE(m.tsSEQ->palTitle->text(), QString("new.seq"));
  }

  // After "Are you sure to quit?" a modified list gets its save question; Yes
  // saves it, No drops it, Cancel keeps the program open.
  void quittingAsksToSaveAModifiedList() {
    Fresh(false);
    TfrmMain& m = Start();
    SelectSource("Welcome.MSG");
    m.tsSEQ->spdINS->click();
    (*boxes_)->Clear();
    (*boxes_)->QueueAnswer(platform::kResultYes);     // quit
    (*boxes_)->QueueAnswer(platform::kResultCancel);  // save the sequence?
    m.close();
    QVERIFY(m.isVisible());
    QCOMPARE((*boxes_)->Texts(), (std::vector<std::string>{"Are you sure to quit?",
                                                            "File has been changed. Do you want to save?"}));
    QCOMPARE((*boxes_)->Shown().back().buttons, platform::BoxButtons::YesNoCancel);
    QVERIFY(!fs::exists(Messages("new.seq")));

    (*boxes_)->QueueAnswer(platform::kResultYes);  // quit
    (*boxes_)->QueueAnswer(platform::kResultYes);  // save the sequence
    m.close();
    QVERIFY(!m.isVisible());
    QCOMPARE(ReadBytes(Messages("new.seq")), Messages("Welcome.MSG") + "\r\n");
  }

  // A folder and a file named on another system (Latin-1 bytes) and a file
  // named here in UTF-8: all are listed with their letters, go into the
  // sequence and are sent under the names they have, and a Save As through
  // the Qt dialog writes the sequence into that folder, not into a second one
  // of a mangled name.
  void namesFromAnotherSystemAreListedAndSentUnderTheirOwnBytes() {
    Fresh(true);
    signsim::SignSim sign;
    const std::uint16_t port = sign.StartTcp(0);
    const std::string folder = programDir_ + "/Schilder f\xFCr Zo\xEB";
    fs::create_directories(folder);
    const std::string latin1 = folder + "/caf\xE9.MSG";
    const std::string utf8 = folder + "/Zo\xC3\xAB.MSG";
    SaveSampleAs("Offer.MSG", latin1);
    SaveSampleAs("Welcome.MSG", utf8);
    QVERIFY(::chdir(folder.c_str()) == 0);
    TfrmMain& m = Start();
    m.Link().Runner()->SetTcpPortForTests(port);
    const QString shownFolder = QString::fromStdString(programDir_) + QString::fromUtf16(u"/Schilder f\u00FCr Zo\u00EB");
    QCOMPARE(m.palLocation->text(), " Working Directory: " + shownFolder);
    QCOMPARE(m.SourceDirectory(), folder);
    QCOMPARE(m.lstSource->count(), 2);
    QCOMPARE(m.lstSource->item(0)->text(), QString::fromUtf16(u"caf\u00E9.MSG"));
    QCOMPARE(m.lstSource->item(1)->text(), QString::fromUtf16(u"Zo\u00EB.MSG"));

    SelectSource(QString::fromUtf16(u"caf\u00E9.MSG"));
    QCOMPARE(m.SelectedSourcePath(), latin1);
    m.spdRefresh->click();  // the selection stays on the same file
    QCOMPARE(m.SelectedSourcePath(), latin1);
    QVERIFY(m.tsSEQ->spdINS->isEnabled());
    m.tsSEQ->spdINS->click();
    SelectSource(QString::fromUtf16(u"Zo\u00EB.MSG"));
    m.tsSEQ->spdINS->click();
    QCOMPARE(m.Sequence().Entries(), (std::vector<std::string>{latin1, utf8}));
    QCOMPARE(m.tsSEQ->lstSelected->item(0)->text(), shownFolder + QString::fromUtf16(u"/caf\u00E9.MSG"));

    // Save As through the real dialog, which cannot enter a folder whose name
    // is not UTF-8: it opens on the folder above and offers "folder/new.seq".
    // Taken as offered, and with a name typed into the folder, the sequence
    // goes into that folder, never into a second one of a mangled name.
    m.fileDialog = platform::RunFileDialog;
    for (const QString& typed : {QString(), QString::fromUtf16(u"Schilder f\u00FCr Zo\u00EB/Week")}) {
      QString offered;
      WhenModal<QFileDialog>([&offered, typed](QFileDialog* d) {
        if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit")) {
          offered = edit->text();
          if (!typed.isEmpty()) edit->setText(typed);
        }
        QMetaObject::invokeMethod(d, "accept");
      });
      m.tsSEQ->btnSaveAs->click();
      QCOMPARE(offered, QString::fromUtf16(u"Schilder f\u00FCr Zo\u00EB/new.seq"));
    }
    QCOMPARE(ReadBytes(folder + "/new.seq"), latin1 + "\r\n" + utf8 + "\r\n");
    QCOMPARE(ReadBytes(folder + "/Week.seq"), latin1 + "\r\n" + utf8 + "\r\n");
    QVERIFY(!fs::exists(programDir_ + "/Schilder f\xC3\xBCr Zo\xC3\xAB"));
    QCOMPARE(m.tsSEQ->palTitle->text(), QString("Week.seq"));

    (*boxes_)->Clear();
    RunJob([&] { m.tsSEQ->spdRUN->click(); });
    std::vector<std::string> expected = {"WAKEUP"};
    for (const std::string& p : {latin1, utf8}) {
      for (const std::string& t : MessageRecords(p)) expected.push_back(t);
    }
    QVERIFY(sign.WaitForRecords(expected.size() + 2, std::chrono::milliseconds(2000)));
    std::vector<std::string> seen = Texts(sign.Records());
    seen.resize(expected.size());
    QCOMPARE(seen, expected);
    QCOMPARE((*boxes_)->Texts().back(), std::string("Simulated sign: Sended completely !!"));

    // The interrupt names the file by the bytes it has.
    SelectSource(QString::fromUtf16(u"caf\u00E9.MSG"));
    const std::size_t before = sign.Records().size();
    WhenModal<ctlapp::TfrmIntOpt>([](ctlapp::TfrmIntOpt* d) { d->btnOk->click(); });
    RunJob([&] { m.spdInterrupt->click(); });
    QVERIFY(sign.WaitForRecords(before + 1 + MessageRecords(latin1).size() + 2, std::chrono::milliseconds(2000)));
    const auto records = sign.Records();
    QCOMPARE(records[records.size() - 2].text, std::string("{RI,caf\xE9,00}"));
  }

  // Open through the real dialog in a folder named on another system (Latin-1
  // bytes): the dialog cannot enter it and gives back the path it was typed
  // as, decoded; the controller opens the file under its own bytes.
  void openInAFolderNamedOnAnotherSystemReadsTheFileUnderItsBytes() {
    Fresh(false);
    const std::string folder = programDir_ + "/Schilder f\xFCr Zo\xEB";
    fs::create_directories(folder);
    const std::string latin1 = folder + "/caf\xE9.MSG";
    SaveSampleAs("Offer.MSG", latin1);
    std::ofstream(folder + "/plan.seq", std::ios::binary) << latin1 << "\r\n";
    std::ofstream(folder + "/plan.sch", std::ios::binary) << latin1 << ";DLY;08:00\r\n";
    QVERIFY(::chdir(folder.c_str()) == 0);
    TfrmMain& m = Start();
    m.fileDialog = platform::RunFileDialog;
    for (const char* name : {"plan.seq", "plan.sch"}) {
      const bool seq = std::string(name) == "plan.seq";
      WhenModal<QFileDialog>([name](QFileDialog* d) {
        // Typed as the user sees the folder's name; the dialog's own check
        // that the file exists looks for the decoded name, so it is passed by.
        if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit")) {
          edit->setText(QString::fromUtf16(u"Schilder f\u00FCr Zo\u00EB/") + QString::fromLatin1(name));
        }
        QMetaObject::invokeMethod(d, "done", Q_ARG(int, QDialog::Accepted));
      });
      (*boxes_)->Clear();
      (seq ? m.tsSEQ : m.tsSCH)->btnOpen->click();
      QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{});
      if (seq) {
        QCOMPARE(m.Sequence().Entries(), std::vector<std::string>{latin1});
        QCOMPARE(m.Sequence().fileName, folder + "/plan.seq");
        QCOMPARE(m.tsSEQ->palTitle->text(), QString("plan.seq"));
      } else {
        QCOMPARE(m.Schedule().Rows().size(), std::size_t{1});
        QCOMPARE(m.Schedule().Rows()[0].file, latin1);
        QCOMPARE(m.Schedule().fileName, folder + "/plan.sch");
        QCOMPARE(m.tsSCH->palTitle->text(), QString("plan.sch"));
      }
    }
    QVERIFY(!fs::exists(programDir_ + "/Schilder f\xC3\xBCr Zo\xC3\xAB"));
  }
};

QTEST_MAIN(MainSequenceTest)
#include "MainSequenceTest.moc"

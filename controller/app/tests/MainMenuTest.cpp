// The controller's main window, offscreen: start-up, the settings, the menus,
// the working directory and the window as drawn.
#include "MainFixture.h"

class MainMenuTest : public QObject, public MainFixture {
  Q_OBJECT

 private slots:
  void cleanup() { Cleanup(); }

  // Without LEDSIGN_PROGRAM_DIR the settings go to the per-user folder,
  // never beside the executable, and the start has nothing to say of it.
  void theSettingsGoToThePerUserFolderNeverBesideTheExecutable() {
    Fresh(false);
    const std::string home = programDir_ + "/home";
    fs::create_directories(home);
    const testsupport::ScopedEnv program("LEDSIGN_PROGRAM_DIR", std::nullopt);
    const testsupport::ScopedEnv system("LEDSIGN_SYSTEM_DIR", std::nullopt);
    const testsupport::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    const testsupport::ScopedEnv homeEnv("HOME", home);
    const std::string exeFolder = QCoreApplication::applicationDirPath().toStdString();
    const bool besideBefore = fs::exists(exeFolder + "/SML_WIN.INI");
    TfrmMain& m = Start();
    QVERIFY(m.StartedUp());
    QVERIFY((*boxes_)->Texts().empty());
    QVERIFY(fs::exists(home + "/.local/share/ledsigns/SML_WIN.INI"));
    QCOMPARE(fs::exists(exeFolder + "/SML_WIN.INI"), besideBefore);
    main_.reset();
  }

  void freshStartCreatesTheSettingsAndRunsOnce() {
    Fresh(false);
    TfrmMain& m = Start();
    QVERIFY(m.StartedUp());
    const std::string ini = programDir_ + "/SML_WIN.INI";
    QVERIFY(fs::exists(ini));
    QCOMPARE(platform::ReadProfileString(ini, "Communication", "IS TCP").value_or("?"), std::string("1"));
    QCOMPARE(platform::ReadProfileString(ini, "SIGN 50", "Name").value_or("?"), std::string(""));
    QVERIFY(m.Link().IsTcp());
    QCOMPARE(m.cboID->currentText(), QString("00"));
    QCOMPARE(m.cboID->count(), 100);
    QCOMPARE(m.palLocation->text(), QString(" Working Directory: ") + QDir::currentPath());
    QCOMPARE(m.tsSEQ->palTitle->text(), QString("new.seq"));
    QCOMPARE(m.tsSCH->palTitle->text(), QString("new.sch"));
    QCOMPARE(m.PC->currentWidget(), m.tsSEQ);
    QCOMPARE(m.lstSource->count(), 3);  // *.MSG lists .MSG files whatever their case
    QVERIFY(m.spdDial->isEnabled());
    QVERIFY(!m.spdHangUp->isEnabled());
    QVERIFY(!m.tsSEQ->spdRUN->isEnabled());
    QVERIFY(!m.spdInterrupt->isEnabled());
    QVERIFY((*boxes_)->Texts().empty());  // the New commands asked nothing

    // A second activation (after a modal dialog, say) does not start up again.
    m.cboID->setCurrentIndex(7);
    SelectSource("Offer.MSG");
    m.tsSEQ->spdINS->click();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&m, &activate);
    m.StartUp();
    QCOMPARE(m.cboID->currentText(), QString("07"));
    QCOMPARE(m.Sequence().Entries().size(), std::size_t{1});
    QCOMPARE(m.tsSEQ->palTitle->text(), QString("new.seq *"));
  }

  void buttonsFollowTheSelectionAndTheFilter() {
    Fresh(false);
    TfrmMain& m = Start();
    std::ofstream(Messages("readme.txt")) << "not a message";
    std::ofstream(Messages("lower.msg")) << "";
    m.cboFilter->setCurrentIndex(1);  // All files
    QCOMPARE(m.lstSource->count(), 5);
    SelectSource("readme.txt");
    for (QToolButton* b : {m.spdInterrupt, m.tsSEQ->spdINS, m.tsSEQ->spdREP, m.tsSCH->spdINS, m.tsSCH->spdREP}) {
      QVERIFY(!b->isEnabled());
    }
    SelectSource("lower.msg");
    for (QToolButton* b : {m.spdInterrupt, m.tsSEQ->spdINS, m.tsSEQ->spdREP, m.tsSCH->spdINS, m.tsSCH->spdREP}) {
      QVERIFY(b->isEnabled());
    }
    m.tsSCH->spdINS->click();
    QVERIFY(m.tsSCH->spdRUN->isEnabled());
    QVERIFY(m.tsSCH->spdSetup->isEnabled());
    QVERIFY(!m.tsSEQ->spdRUN->isEnabled());
    m.cboFilter->setCurrentIndex(0);
    QCOMPARE(m.lstSource->count(), 4);

    // The directory dialog: the status bar names the new directory.
    const std::string other = programDir_ + "/Other Dir";
    fs::create_directories(other);
    WhenModal<ctlapp::TFRMSelDir>([other](ctlapp::TFRMSelDir* d) {
      d->SetDirectory(other);
      d->btnOk->click();
    });
    m.spdChgDir->click();
    QCOMPARE(m.palLocation->text(), QString::fromStdString("Location: " + other));
    QCOMPARE(m.lstSource->count(), 0);
    QVERIFY(!m.spdInterrupt->isEnabled());
  }

  // A settings file over the size bound: said once at the start, the sign
  // list empty, and the file left as it was when the program ends.
  void aSettingsFileThatCannotBeReadIsSaidAndLeftAlone() {
    Fresh(false);
    const std::string ini = programDir_ + "/SML_WIN.INI";
    const std::string text = "[SIGN 1]\r\nName=Gate\r\n; " + std::string(std::size_t{1} << 20, 'x') + "\r\n";
    std::ofstream(ini, std::ios::binary) << text;
    TfrmMain& m = Start();
    QVERIFY(m.StartedUp());
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{"The settings file " + ini +
                                                           " cannot be read (File too large, more than 1 MiB). The "
                                                           "default settings are used, and the file is not written "
                                                           "until the program is started again."});
    QCOMPARE(m.cboSigns->count(), 0);
    QVERIFY(m.Link().IsTcp());
    (*boxes_)->QueueAnswer(platform::kResultYes);
    m.close();
    QVERIFY(!m.isVisible());
    QVERIFY(platform::ReadWholeFile(ini, std::size_t{2} << 20) == std::vector<std::uint8_t>(text.begin(), text.end()));
  }

  // A folder whose name is not UTF-8 (made on another system) cannot be shown
  // in the tree: the dialog highlights the nearest folder above it, as the
  // file dialogs start there, and gives that one back, not the tree's root.
  void theDirectoryDialogHighlightsTheNearestFolderItCanShow() {
    Fresh(false);
    ctlapp::TFRMSelDir d;
    const std::string raw = programDir_ + "/Zo\xEB";
    fs::create_directories(raw);
    d.SetDirectory(raw);
    QCOMPARE(d.Directory(), programDir_);
    d.SetDirectory(programDir_ + "/messages");
    QCOMPARE(d.Directory(), programDir_ + "/messages");
  }

  // "Directory" makes the chosen directory the working one: the file dialogs
  // start there and a relative list file is saved there.
  void directoryBecomesTheWorkingDirectory() {
    Fresh(false);
    TfrmMain& m = Start();
    const std::string chosen = programDir_ + "/elsewhere";
    fs::create_directories(chosen);
    WhenModal<ctlapp::TFRMSelDir>([&](ctlapp::TFRMSelDir* d) {
      d->SetDirectory(chosen);
      d->btnOk->click();
    });
    m.spdChgDir->click();
    QCOMPARE(m.palLocation->text(), QString::fromStdString("Location: " + chosen));
    QCOMPARE(QDir::currentPath().toStdString(), chosen);
    std::ofstream(chosen + "/Here.MSG", std::ios::binary) << "x";
    m.spdRefresh->click();
    SelectSource("Here.MSG");
    m.tsSEQ->spdINS->click();
    std::string title;
    std::string ext;
    AnswerSaveAs(m, "relative.seq", title, ext);
    m.tsSEQ->btnSaveAs->click();
    QVERIFY(fs::exists(chosen + "/relative.seq"));
    QVERIFY(!fs::exists(Messages("relative.seq")));
  }

  // A sign name typed in the Parameter Setup in any language: in the sign
  // list, the settings file, the report box (read from the box itself) and
  // after a new start.
  void aSignNameTypedInAnyLanguageComesBackAsTyped() {
    Fresh(true);
    signsim::SignSim sign;
    const std::uint16_t port = sign.StartTcp(0);
    TfrmMain& m = Start();
    m.Link().Runner()->SetTcpPortForTests(port);
    const QString name = QString::fromUtf16(u"\u5927\u9580 Zo\u00EB");
    WhenModal<controller::TfrmParam>([&](controller::TfrmParam* d) {
      d->tblIP->item(0, 0)->setText(name);
      d->btnSave->click();
    });
    Menu(m, "ParameterSetup1")->trigger();
    QCOMPARE(m.cboSigns->currentText(), name);
    const std::string ini = programDir_ + "/SML_WIN.INI";
    QCOMPARE(platform::ReadProfileString(ini, "SIGN 1", "Name").value_or("?"),
             std::string("\xE5\xA4\xA7\xE9\x96\x80 Zo\xC3\xAB"));

    platform::QtMessageBoxes qtBoxes;
    platform::MessageBoxes* recording = platform::InstallBoxes(&qtBoxes);
    QString boxText;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      boxText = box->text();
      box->accept();
    });
    controller::JobRunner* runner = m.Link().Runner();
    QSignalSpy finished(runner, &controller::JobRunner::jobFinished);
    m.btnS_Reset->click();
    const bool done = finished.wait(15000);
    platform::InstallBoxes(recording);
    QVERIFY(done);
    QCOMPARE(finished.first().at(1).toString(), name + ": Sended completely !!");
    QCOMPARE(boxText, name + ": Sended completely !!");

    main_.reset();
    TfrmMain& again = Start();
    QCOMPARE(again.cboSigns->itemText(0), name);
    QString shown;
    WhenModal<controller::TfrmParam>([&](controller::TfrmParam* d) {
      shown = d->tblIP->item(0, 0)->text();
      d->btnCancel->click();
    });
    Menu(again, "ParameterSetup1")->trigger();
    QCOMPARE(shown, name);
  }

  // The editor saves while the controller runs: an OK of the Parameter Setup
  // writes only what the dialog changed, so the editor's PORT, CRC Check and
  // Time Format stay, and an OK that changed nothing leaves the file byte for
  // byte as the editor left it.
  void theParameterSetupWritesOnlyWhatItChanged() {
    Fresh(true);
    TfrmMain& m = Start();
    QVERIFY(m.StartedUp());
    const std::string ini = programDir_ + "/SML_WIN.INI";
    QVERIFY(platform::WriteProfileStrings(ini, {{"Communication", "PORT", "1"},
                                                {"Communication", "CRC Check", "1"},
                                                {"Communication", "Time Format", "0"},
                                                {"Communication", "Sign ID", "7"}}));
    const std::string byTheEditor = ReadBytes(ini);
    QVERIFY(byTheEditor.find("PORT=1\r\n") != std::string::npos);

    WhenModal<controller::TfrmParam>([](controller::TfrmParam* d) { d->btnSave->click(); });
    Menu(m, "ParameterSetup1")->trigger();
    QCOMPARE(ReadBytes(ini), byTheEditor);

    WhenModal<controller::TfrmParam>([](controller::TfrmParam* d) {
      d->tblIP->item(1, 0)->setText("Yard");
      d->cboSpeed->setCurrentIndex(7);
      d->btnSave->click();
    });
    Menu(m, "ParameterSetup1")->trigger();
    std::string expected = byTheEditor;
    const std::string sign2 = "[SIGN 2]\r\nName=\r\n", speed = "SPEED=6\r\n";
    QVERIFY(expected.find(sign2) != std::string::npos && expected.find(speed) != std::string::npos);
    expected.replace(expected.find(sign2), sign2.size(), "[SIGN 2]\r\nName=Yard\r\n");
    expected.replace(expected.find(speed), speed.size(), "SPEED=7\r\n");
    QCOMPARE(ReadBytes(ini), expected);
    QVERIFY((*boxes_)->Texts().empty());
  }

  void screenshotOfTheMainWindow() {
    Fresh(true);
    TfrmMain& m = Start();
    SelectSource("Welcome.MSG");
    m.tsSEQ->spdINS->click();
    SelectSource("Offer.MSG");
    m.tsSEQ->spdINS->click();
    m.resize(1100, 680);
    QApplication::processEvents();
    const QString dir = SCREENSHOT_DIR;
    QDir().mkpath(dir);
    const QImage main = m.grab().toImage();
    QCOMPARE(main.size(), m.size() * main.devicePixelRatio());
    // Each entry is drawn in its row of the list; below the last one, nothing.
    QListWidget* list = m.tsSEQ->lstSelected;
    QVERIFY(DarkPixels(main, m, list->viewport(), list->visualItemRect(list->item(1))) > 0);
    const QRect row = list->visualItemRect(list->item(1));
    QCOMPARE(DarkPixels(main, m, list->viewport(), row.translated(0, 3 * row.height())), 0);
    QVERIFY(main.save(dir + "/marvanex-main.png"));
    m.PC->setCurrentWidget(m.tsSCH);
    SelectSource("Closing.MSG");
    m.tsSCH->spdINS->click();
    QApplication::processEvents();
    const QImage schedule = m.grab().toImage();
    // The grid's first row shows the file; the page is another picture.
    const QRect cell = m.tsSCH->strgrdSelected->visualItemRect(m.tsSCH->strgrdSelected->item(0, 0));
    QVERIFY(DarkPixels(schedule, m, m.tsSCH->strgrdSelected->viewport(), cell) > 0);
    QVERIFY(schedule != main);
    QVERIFY(schedule.save(dir + "/marvanex-schedule.png"));
  }
};

QTEST_MAIN(MainMenuTest)
#include "MainMenuTest.moc"

// The controller's main window, offscreen, with the simulated sign behind a
// loopback TCP port or a pseudo-terminal. The links and the jobs: the records
// each command sends, names the sign cannot take, the serial line, the modem,
// Dial and Hang Up.
#include "MainFixture.h"

class MainLinkTest : public QObject, public MainFixture {
  Q_OBJECT

 private slots:
  void cleanup() { Cleanup(); }

  void interruptAndControlCommandsSendTheirRecords() {
    Fresh(true);
    signsim::SignSim sign;
    const std::uint16_t port = sign.StartTcp(0);
    TfrmMain& m = Start();
    m.Link().Runner()->SetTcpPortForTests(port);

    SelectSource("Closing.MSG");
    QString initial;
    WhenModal<ctlapp::TfrmIntOpt>([&](ctlapp::TfrmIntOpt* d) {
      initial = d->cbxN->currentText();
      d->cbxN->setCurrentIndex(3);
      d->btnOk->click();
    });
    RunJob([&] { m.spdInterrupt->click(); });
    QCOMPARE(initial, QString("00"));
    QVERIFY(sign.WaitForRecords(6, std::chrono::milliseconds(2000)));
    std::vector<std::string> expected = {"WAKEUP"};
    for (const std::string& t : MessageRecords(Messages("Closing.MSG"))) expected.push_back(t);
    expected.push_back("{RI,Closing,03}");
    expected.push_back("{E}");
    ASSERT_RECORDS(sign.Records(), expected);
    QCOMPARE(sign.Records()[4].raw, OnTheLink("{RI,Closing,03}"));

    struct Command {
      std::function<void()> request;
      const char* text;
    };
    const Command commands[] = {
        {[&] { m.btnS_Reset->click(); }, "{Z}"},
        {[&] { m.btnS_Clear->click(); }, "{CA}"},
        {[&] { Menu(m, "ManualDimmingNight1")->trigger(); }, "{S,DM=D}"},
    };
    for (const Command& c : commands) {
      sign.Core().ClearLog();
      RunJob(c.request);
      QVERIFY(sign.WaitForRecords(3, std::chrono::milliseconds(2000)));
      ASSERT_RECORDS(sign.Records(), (std::vector<std::string>{"WAKEUP", c.text, "{E}"}));
      QCOMPARE(sign.Records()[1].raw, OnTheLink(c.text));
    }
    QCOMPARE((*boxes_)->Texts().back(), std::string("Simulated sign: Sended completely !!"));
  }

  // File names the sign cannot take, and paths a list file cannot keep, are
  // refused with the reason at Insert, Replace, Interrupt and Run, and not a
  // byte goes to the sign until a sound sequence is run.
  void namesTheSignCannotTakeAreRefusedBeforeAnythingIsSent() {
    Fresh(true);
    signsim::SignSim sign;
    const std::uint16_t port = sign.StartTcp(0);
    for (const char* name : {"A}{CA}.MSG", "two words.MSG", "b.MSG"}) {
      SaveSampleAs("Offer.MSG", Messages(name));
    }
    TfrmMain& m = Start();
    m.Link().Runner()->SetTcpPortForTests(port);
    const std::string braces = "The sign cannot take the name \"A}{CA}\": a name may not hold { } , ; or blanks.";
    const std::string blank = "The sign cannot take the name \"two words\": a name may not hold { } , ; or blanks.";
    // Should the interrupt dialog come up, it is noted and closed.
    bool asked = false;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* d = qobject_cast<ctlapp::TfrmIntOpt*>(QApplication::activeModalWidget())) {
        asked = true;
        d->reject();
      }
    });
    closer.start();
    SelectSource("A}{CA}.MSG");
    // The interrupt carries the whole name, where only braces and commas break it.
    const std::string interruptBraces = "The sign cannot take the name \"A}{CA}\": a name may not hold { } or commas.";
    for (QToolButton* button : {m.tsSEQ->spdINS, m.tsSEQ->spdREP, m.tsSCH->spdINS, m.tsSCH->spdREP, m.spdInterrupt}) {
      (*boxes_)->Clear();
      QVERIFY(button->isEnabled());
      button->click();
      QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{button == m.spdInterrupt ? interruptBraces : braces});
      QCOMPARE((*boxes_)->Shown().at(0).type, platform::BoxType::Warning);
    }
    QVERIFY(!asked);  // refused before the playing times are asked for
    QVERIFY(m.Sequence().Empty());
    QVERIFY(!m.Schedule().HasEntries());
    QCOMPARE(m.tsSEQ->palTitle->text(), QString("new.seq"));
    QCOMPARE(m.tsSCH->palTitle->text(), QString("new.sch"));
    QCOMPARE(m.Link().Runner()->JobType(), 0);

    // Lists opened from files may hold such names: Run refuses them and points at the entry.
    const std::string seq = Messages("broken.seq");
    std::ofstream(seq, std::ios::binary) << Messages("b.MSG") << "\r\n"
                                         << Messages("two words.MSG") << "\r\n"
                                         << Messages("A}{CA}.MSG") << "\r\n";
    const std::string sch = Messages("broken.sch");
    std::ofstream(sch, std::ios::binary) << Messages("b.MSG") << ";DLY;08:00\r\n"
                                         << Messages("two words.MSG") << ";;  :  \r\n";
    for (const std::string& file : {seq, sch}) {
      m.fileDialog = [file](QWidget*, const platform::FileDialogSpec&, const std::string&) { return file; };
      m.tsSEQ->btnOpen->click();
    }
    (*boxes_)->Clear();
    m.tsSEQ->spdRUN->click();
    QCOMPARE(m.tsSEQ->lstSelected->currentRow(), 1);
    m.tsSCH->spdRUN->click();
    QCOMPARE(m.tsSCH->strgrdSelected->currentRow(), 1);
    QCOMPARE(m.PC->currentWidget(), m.tsSCH);
    QCOMPARE((*boxes_)->Texts(), (std::vector<std::string>{blank, blank}));
    QCOMPARE(m.Link().Runner()->JobType(), 0);

    // A folder may hold ";": the sequence keeps such a path, the schedule cannot.
    const std::string folder = programDir_ + "/x;y";
    fs::create_directories(folder);
    SaveSampleAs("Offer.MSG", folder + "/Hello.MSG");
    m.SetSourceDirectory(folder);
    SelectSource("Hello.MSG");
    (*boxes_)->Clear();
    m.tsSCH->spdINS->click();
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{"The schedule file cannot keep the path \"" + folder +
                                                          "/Hello.MSG\": a path in it may not hold a line break or \";\"."});
    QCOMPARE(m.Schedule().Rows()[0].file, Messages("b.MSG"));
    (*boxes_)->QueueAnswer(platform::kResultYes);  // begin a new job
    m.tsSEQ->btnNew->click();
    m.tsSEQ->spdINS->click();
    QCOMPARE(m.Sequence().Entries(), std::vector<std::string>{folder + "/Hello.MSG"});

    // Nothing reached the sign; the sound sequence does.
    QTest::qWait(1200);  // a job would have started on the timer by now
    QVERIFY(sign.Records().empty());
    (*boxes_)->Clear();
    RunJob([&] { m.tsSEQ->spdRUN->click(); });
    std::vector<std::string> expected = {"WAKEUP"};
    for (const std::string& t : MessageRecords(folder + "/Hello.MSG")) expected.push_back(t);
    expected.push_back("{RX,HELLO}");
    expected.push_back("{E}");
    QVERIFY(sign.WaitForRecords(expected.size(), std::chrono::milliseconds(2000)));
    ASSERT_RECORDS(sign.Records(), expected);
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{"Simulated sign: Sended completely !!"});
  }

  // A name is judged by the 8 bytes "{RX,...}" and "{RJ,...}" carry: a blank
  // beyond them is taken at Insert, Replace and Run, and the records are those
  // such names always gave.
  void namesWhoseEightBytesTheSignTakesAreInsertedReplacedAndRun() {
    Fresh(true);
    signsim::SignSim sign;
    const std::uint16_t port = sign.StartTcp(0);
    for (const char* name : {"Openings 2024.MSG", "Specials for June.MSG", "b.MSG"}) {
      SaveSampleAs("Offer.MSG", Messages(name));
    }
    TfrmMain& m = Start();
    m.Link().Runner()->SetTcpPortForTests(port);
    SelectSource("Openings 2024.MSG");
    m.tsSEQ->spdINS->click();
    SelectSource("b.MSG");
    m.tsSEQ->spdINS->click();
    m.tsSEQ->lstSelected->setCurrentRow(0);
    SelectSource("Specials for June.MSG");
    m.tsSEQ->spdREP->click();
    SelectSource("Openings 2024.MSG");
    m.tsSCH->spdINS->click();
    SelectSource("Specials for June.MSG");
    m.tsSCH->spdINS->click();
    m.tsSCH->strgrdSelected->setCurrentCell(0, 0);
    SelectSource("Openings 2024.MSG");
    m.tsSCH->spdREP->click();
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{});
    QCOMPARE(m.Sequence().Entries(), (std::vector<std::string>{Messages("Specials for June.MSG"), Messages("b.MSG")}));
    QCOMPARE(m.Schedule().Rows()[0].file, Messages("Openings 2024.MSG"));
    WhenModal<ctlapp::TfrmSchSetup>([](ctlapp::TfrmSchSetup* d) {
      ChooseDate(*d, 1);
      QTest::keyClicks(d->edtD, "1225");
      d->edtT->selectAll();
      QTest::keyClicks(d->edtT, "1030");
      d->btnOk->click();
    });
    m.tsSCH->spdSetup->click();

    RunJob([&] { m.tsSEQ->spdRUN->click(); });
    std::vector<std::string> expected = {"WAKEUP"};
    for (const char* name : {"Specials for June.MSG", "b.MSG"})
      for (const std::string& t : MessageRecords(Messages(name))) expected.push_back(t);
    expected.push_back("{RX,SPECIALS B}");
    expected.push_back("{E}");
    QVERIFY(sign.WaitForRecords(expected.size(), std::chrono::milliseconds(2000)));
    ASSERT_RECORDS(sign.Records(), expected);
    QCOMPARE(sign.Records()[expected.size() - 2].raw, OnTheLink("{RX,SPECIALS B}"));

    sign.Core().ClearLog();
    RunJob([&] { m.tsSCH->spdRUN->click(); });
    expected = {"WAKEUP"};
    for (const char* name : {"Openings 2024.MSG", "Specials for June.MSG"})
      for (const std::string& t : MessageRecords(Messages(name))) expected.push_back(t);
    expected.push_back("{RJ,12/25 10:30 OPENINGS SPECIALS}");
    expected.push_back("{E}");
    QVERIFY(sign.WaitForRecords(expected.size(), std::chrono::milliseconds(2000)));
    ASSERT_RECORDS(sign.Records(), expected);
    QCOMPARE(sign.Records()[expected.size() - 2].raw, OnTheLink("{RJ,12/25 10:30 OPENINGS SPECIALS}"));
    QCOMPARE((*boxes_)->Texts(), (std::vector<std::string>{"Simulated sign: Sended completely !!",
                                                           "Simulated sign: Sended completely !!"}));
  }

  // A message file whose records do not add up is named in the report, with
  // the record and what is wrong on the next line, and nothing of the run
  // reaches the sign.
  void aDamagedMessageFileSaysSo() {
    Fresh(true);
    signsim::SignSim sign;
    const std::string bad = Messages("Broken.MSG");
    std::ofstream(bad, std::ios::binary) << std::string("\x09\x00{F,A}", 7);  // length 9, 5 bytes follow
    const std::uint16_t port = sign.StartTcp(0);
    TfrmMain& m = Start();
    m.Link().Runner()->SetTcpPortForTests(port);
    SelectSource("Broken.MSG");
    m.tsSEQ->spdINS->click();
    (*boxes_)->Clear();
    RunJob([&] { m.tsSEQ->spdRUN->click(); }, false);
    const std::vector<std::string> texts = (*boxes_)->Texts();
    const std::string refusal =
        Messages("Broken.MSG") +
        " is not a valid message file!\nRecord 1 at offset 0: the file ends after 5 of its 9 bytes. Open the frame file "
        "it was saved from in the editor and save it again to make it sound.";
    QCOMPARE(texts, std::vector<std::string>{"Simulated sign: Sended fail !!\n" + refusal});
    QVERIFY(sign.Records().empty());
  }

  void dialInTcpModeAndQuitAnsweredNo() {
    Fresh(false);
    TfrmMain& m = Start();
    bool dialled = false;
    m.showDialUp = [&](TfrmMain&) { dialled = true; };
    m.spdDial->click();
    // Hang Up stays disabled until a dial connects; its handler's own check is
    // what a line switched to TCP/IP after a dial meets.
    QVERIFY(!m.spdHangUp->isEnabled());
    m.spdHangUpClick();
    QCOMPARE((*boxes_)->Texts(), (std::vector<std::string>{"Please active RS232 mode first.",
                                                            "Please active RS232 mode first."}));
    QVERIFY(!dialled);

    (*boxes_)->QueueAnswer(platform::kResultNo);
    Menu(m, "Exit1")->trigger();
    QVERIFY(m.isVisible());
    QCOMPARE((*boxes_)->Texts().back(), std::string("Are you sure to quit?"));
    (*boxes_)->QueueAnswer(platform::kResultYes);
    m.close();
    QVERIFY(!m.isVisible());
  }

  // The dial-up window dials the telephone number of the sign chosen in the
  // main window, and a connection turns Dial off and Hang Up on.
  void dialUpWindowUsesTheSelectedSignAndReportsTheConnection() {
    Fresh(true);
    const std::string ini = programDir_ + "/SML_WIN.INI";
    QVERIFY(platform::WriteProfileString(ini, "SIGN 1", "TEL", "5551234"));
    QVERIFY(platform::WriteProfileString(ini, "SIGN 2", "Name", "Second sign"));
    QVERIFY(platform::WriteProfileString(ini, "SIGN 2", "TEL", "5559876"));
    TfrmMain& m = Start();
    dialup::TfrmDialUp& dial = m.DialUpWindow();
    QCOMPARE(dial.hooks.selectedTelephone(), std::string("5551234"));
    m.cboSigns->setCurrentIndex(1);
    QCOMPARE(dial.hooks.selectedTelephone(), std::string("5559876"));
    QVERIFY(m.spdDial->isEnabled());
    QVERIFY(!m.spdHangUp->isEnabled());
    dial.hooks.connected();
    QVERIFY(!m.spdDial->isEnabled());
    QVERIFY(m.spdHangUp->isEnabled());
  }

  // RS-232 with COM1 pointing at nothing: the set-up says so, the program
  // goes on, and a job over the closed port tries to open it and fails with
  // the port's own reason, not as if the sign had not answered.
  void rs232WithAMissingPortReportsTheFailure() {
    Fresh(true);
    qputenv("LEDSIGN_COM1", QByteArray::fromStdString(programDir_ + "/no-such-tty"));
    QVERIFY(platform::WriteProfileString(programDir_ + "/SML_WIN.INI", "Communication", "IS TCP", "0"));
    TfrmMain& m = Start();
    QVERIFY(!m.Link().IsTcp());
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{"Serial Port setup error!\n" + programDir_ +
                                                           "/no-such-tty does not exist (is the device plugged in?)"});
    bool dialled = false;
    m.showDialUp = [&](TfrmMain&) { dialled = true; };
    m.spdDial->click();
    QVERIFY(dialled);
    RunJob([&] { m.btnS_Reset->click(); }, false);
    QCOMPARE((*boxes_)->Texts().back(), "Simulated sign: Sended fail !!\nCOM1: " + programDir_ +
                                            "/no-such-tty does not exist (is the device plugged in?)");
    qunsetenv("LEDSIGN_COM1");
  }

  // RS-232 through COM1 to the simulated sign with CRC checking on and ID 07:
  // the answers come back through the port's receive handler, and a refused
  // record is sent again.
  void rs232SequenceThroughComOneReadsTheAnswers() {
    Fresh(true);
    signsim::SignSim sign;
    const std::string slave = sign.StartPty();
    qputenv("LEDSIGN_COM1", QByteArray::fromStdString(slave));
    const std::string ini = programDir_ + "/SML_WIN.INI";
    QVERIFY(platform::WriteProfileString(ini, "Communication", "IS TCP", "0"));
    QVERIFY(platform::WriteProfileString(ini, "Communication", "CRC Check", "1"));
    QVERIFY(platform::WriteProfileString(ini, "Communication", "CRC Wait MSec", "500"));
    sign.SetScript("0,1");  // the wake-up accepted, the first message record refused once
    TfrmMain& m = Start();
    QVERIFY((*boxes_)->Texts().empty());
    m.cboID->setCurrentIndex(7);
    SelectSource("Offer.MSG");
    m.tsSEQ->spdINS->click();
    RunJob([&] { m.tsSEQ->spdRUN->click(); });
    const std::vector<std::string> offer = MessageRecords(Messages("Offer.MSG"));
    QCOMPARE(offer.size(), std::size_t{2});
    QVERIFY(sign.WaitForRecords(6, std::chrono::milliseconds(2000)));
    std::vector<std::string> texts;
    for (const auto& r : sign.Records()) texts.push_back(r.text);
    QCOMPARE(texts.size(), std::size_t{6});
    QVERIFY(texts[0].rfind("{N07,M=AML,D=24 ", 0) == 0);
    QCOMPARE(texts[0].substr(texts[0].size() - 3), std::string(",S}"));
    QCOMPARE(std::vector<std::string>(texts.begin() + 1, texts.end()),
             (std::vector<std::string>{offer[0], offer[0], offer[1], "{RX,OFFER}", "{E}"}));
    QCOMPARE((*boxes_)->Texts().back(), std::string("Simulated sign: Sended completely !!"));
    main_.reset();
    qunsetenv("LEDSIGN_COM1");
  }

  // The sign hangs up (its cable is pulled); once COM1 leads to a sign again
  // (here: a new pseudo-terminal) the next job opens the dead port again, and
  // the window's own link starts the modem component, which the port's close
  // stopped, on it again.
  void aJobAfterADeadLineReopensThePortAndStartsTheModemAgain() {
    Fresh(true);
    auto first = std::make_unique<signsim::SignSim>();
    qputenv("LEDSIGN_COM1", QByteArray::fromStdString(first->StartPty()));
    QVERIFY(platform::WriteProfileString(programDir_ + "/SML_WIN.INI", "Communication", "IS TCP", "0"));
    TfrmMain& m = Start();
    QVERIFY((*boxes_)->Texts().empty());
    comm::TVnkComPort& port = m.Link().VnkComPortS();
    comm::TVnkModem& modem = m.Link().VnkModemS();
    QVERIFY(port.Open());
    QVERIFY(modem.ModemStarted());
    signsim::SignSim second;
    QVERIFY(testsupport::ReplugCom1(*first, port, second));
    RunJob([&] { m.btnS_Reset->click(); });
    QVERIFY(second.WaitForRecords(3, std::chrono::milliseconds(2000)));
    QCOMPARE(second.Records()[1].text, std::string("{Z}"));
    QVERIFY(!port.DeviceFailed());
    QCOMPARE((*boxes_)->Texts().back(), std::string("Simulated sign: Sended completely !!"));
    QVERIFY2(modem.ModemStarted(), "the modem component runs on the reopened port");
    main_.reset();
    qunsetenv("LEDSIGN_COM1");
  }

  // The dial window's Dial on the main window's dial-up window: dials and
  // waits for its end (the window closes itself on CONNECT), or, when
  // `cancel`, dials once and closes the window.
  void DialThroughTheWindow(TfrmMain& m, bool cancel) {
    dialup::TfrmDialUp* window = &m.DialUpWindow();
    testsupport::WhenModal<QDialog>([window, cancel](QDialog* d) {
      if (d != window) return;
      QTimer::singleShot(10000, d, [d] { d->reject(); });  // no hang should CONNECT never come
      window->btnOk->click();
      if (cancel) window->done(QDialog::Rejected);
    });
    m.spdDial->click();
  }

  // A dialled line that the modem loses during a job (NO CARRIER after the
  // wake-up): the job fails with the reason, nothing more goes to the modem,
  // and Dial is offered again.
  void aLineLostDuringAJobFailsItAndOffersDialAgain() {
    FreshOnTheSerialLineWithATelephoneNumber();
    modemsim::ModemOptions options;
    options.guard = std::chrono::milliseconds(300);
    options.dropCarrierAfter = 22 + 31 + 2;  // the wake-up of sign 00 on the line
    options.noCarrierText = "no carrier";
    modemsim::ModemSim modem(options);
    qputenv("LEDSIGN_COM1", QByteArray::fromStdString(modem.Start()));
    TfrmMain& m = Start();
    DialThroughTheWindow(m, false);
    QVERIFY(modem.WaitForMode(modemsim::ModemSim::Mode::Online, std::chrono::milliseconds(3000)));
    QVERIFY(!m.spdDial->isEnabled());
    QVERIFY(m.spdHangUp->isEnabled());
    const std::size_t before = modem.ReceivedBytes().size();
    (*boxes_)->Clear();
    RunJob([&] { m.btnS_Reset->click(); }, false);
    QCOMPARE(modem.ReceivedBytes().size() - before, options.dropCarrierAfter);
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{"Simulated sign: Sended fail !!\nrecord 2 of " +
                                                        m.Link().WindowsDir() +
                                                        "/Marvanex.MSG: the modem lost the line (NO CARRIER)"});
    QVERIFY(m.spdDial->isEnabled());
    QVERIFY(!m.spdHangUp->isEnabled());
    main_.reset();
    qunsetenv("LEDSIGN_COM1");
  }

  // The modem's NO CARRIER while no job runs: Dial is offered again and the
  // line is no longer a dialled one, so the next call starts afresh.
  void aNoCarrierWhileNoJobRunsOffersDialAndLeavesTheLineNotDialled() {
    FreshOnTheSerialLineWithATelephoneNumber();
    modemsim::ModemOptions options;
    options.guard = std::chrono::milliseconds(300);
    modemsim::ModemSim modem(options);
    qputenv("LEDSIGN_COM1", QByteArray::fromStdString(modem.Start()));
    TfrmMain& m = Start();
    DialThroughTheWindow(m, false);
    QVERIFY(modem.WaitForMode(modemsim::ModemSim::Mode::Online, std::chrono::milliseconds(3000)));
    QVERIFY(QTest::qWaitFor([&] { return !m.Link().VnkModemS().IsDialing(); }, 5000));
    sender::SerialLink& link = *m.Link().Serial();
    QVERIFY(link.Dialled());
    QVERIFY(!m.spdDial->isEnabled());
    QVERIFY(m.spdHangUp->isEnabled());
    modem.DropCarrier();
    QVERIFY(QTest::qWaitFor([&] { return m.spdDial->isEnabled(); }, 3000));
    QVERIFY(!m.spdHangUp->isEnabled());
    QVERIFY2(!link.Dialled(), "the lost line is still taken for a dialled one");
    QVERIFY(link.LostReason().empty());
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{});
    main_.reset();
    qunsetenv("LEDSIGN_COM1");
  }

  // The line goes away while Hang Up's escape waits out its guard time: the
  // hang-up command fails on the dead port, and the error says which port
  // and its device.
  void aHangUpOnALineThatGoesAwayNamesThePortAndItsDevice() {
    FreshOnTheSerialLineWithATelephoneNumber();
    modemsim::ModemOptions options;
    options.guard = std::chrono::milliseconds(300);
    modemsim::ModemSim modem(options);
    const std::string slave = modem.Start();
    qputenv("LEDSIGN_COM1", QByteArray::fromStdString(slave));
    TfrmMain& m = Start();
    DialThroughTheWindow(m, false);
    QVERIFY(modem.WaitForMode(modemsim::ModemSim::Mode::Online, std::chrono::milliseconds(3000)));
    // The connection's last step (the wait for the speed's tag) is over.
    QVERIFY(QTest::qWaitFor([&] { return !m.Link().VnkModemS().IsDialing(); }, 5000));
    (*boxes_)->Clear();
    std::thread away([&modem] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      modem.Stop();
    });
    m.spdHangUp->click();
    away.join();
    QVERIFY(QTest::qWaitFor([&] { return !(*boxes_)->Texts().empty(); }, 3000));
    const std::string named = "COM1 (" + slave + "): ";
    const std::string shown = (*boxes_)->Texts().front();
    QVERIFY2(shown.substr(0, named.size()) == named, shown.c_str());
    main_.reset();
    qunsetenv("LEDSIGN_COM1");
  }

  // After the modem's tty went away and came back, Dial and Hang Up open the
  // port again and start the modem component on it, as a job does, and a
  // line that stays away is named in the error.
  void dialAndHangUpReopenADeadLineAndNameThePort() {
    FreshOnTheSerialLineWithATelephoneNumber();
    modemsim::ModemOptions options;
    options.guard = std::chrono::milliseconds(300);
    auto first = std::make_unique<modemsim::ModemSim>(options);
    qputenv("LEDSIGN_COM1", QByteArray::fromStdString(first->Start()));
    TfrmMain& m = Start();
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{});
    comm::TVnkComPort& port = m.Link().VnkComPortS();
    comm::TVnkModem& modem = m.Link().VnkModemS();
    QVERIFY(port.Open());
    QVERIFY(modem.ModemStarted());
    auto goesAway = [&](modemsim::ModemSim& sim) {
      sim.Stop();
      return QTest::qWaitFor([&] { return port.DeviceFailed(); }, 3000);
    };

    // Dial on a line that came back.
    QVERIFY(goesAway(*first));
    modemsim::ModemSim second(options);
    qputenv("LEDSIGN_COM1", QByteArray::fromStdString(second.Start()));
    second.SetDialScript("CONNECT 9600");
    DialThroughTheWindow(m, false);
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{});
    QVERIFY(!port.DeviceFailed());
    QVERIFY2(modem.ModemStarted(), "the modem component runs on the reopened port");
    QVERIFY(second.WaitForMode(modemsim::ModemSim::Mode::Online, std::chrono::milliseconds(3000)));
    QCOMPARE(second.ReceivedBytes().substr(0, 12), std::string("ATDT5551234\r"));
    QVERIFY(!m.spdDial->isEnabled());
    QVERIFY(m.spdHangUp->isEnabled());

    // Hang Up on a line that came back.
    QVERIFY(goesAway(second));
    modemsim::ModemSim third(options);
    qputenv("LEDSIGN_COM1", QByteArray::fromStdString(third.Start()));
    m.spdHangUp->click();
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{});
    QVERIFY(!port.DeviceFailed());
    QVERIFY(modem.ModemStarted());
    QVERIFY(QTest::qWaitFor([&] {
      const std::string sent = third.ReceivedBytes();
      return sent.size() >= 5 && sent.substr(sent.size() - 5) == "ATH0\r";
    }, 4000));
    QVERIFY(m.spdDial->isEnabled());
    QVERIFY(!m.spdHangUp->isEnabled());

    // A line that stays away: both say which port.
    QVERIFY(goesAway(third));
    const std::string missing = programDir_ + "/no-such-tty";
    qputenv("LEDSIGN_COM1", QByteArray::fromStdString(missing));
    const std::string reason = "COM1: " + missing + " does not exist (is the device plugged in?)";
    m.spdHangUp->setEnabled(true);
    m.spdHangUp->click();
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{reason});
    (*boxes_)->Clear();
    DialThroughTheWindow(m, true);
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{reason});
    main_.reset();
    qunsetenv("LEDSIGN_COM1");
  }

  // After Dial and Hang Up on COM2, the Parameter Setup's OK moves the open
  // port onto COM3, whose device does not exist: the box gives the reason.
  // The port stays closed by that failure; a job then tries to open it and
  // fails with the port's own reason, sending nothing.
  void aMoveOntoAComNumberWithoutADeviceGivesItsReason() {
    FreshOnTheSerialLineWithATelephoneNumber();
    QVERIFY(platform::WriteProfileString(programDir_ + "/SML_WIN.INI", "Communication", "PORT", "1"));
    modemsim::ModemOptions options;
    options.guard = std::chrono::milliseconds(300);
    modemsim::ModemSim modem(options);
    qputenv("LEDSIGN_COM2", QByteArray::fromStdString(modem.Start()));
    const std::string missing = programDir_ + "/no-such-tty";
    qputenv("LEDSIGN_COM3", QByteArray::fromStdString(missing));
    TfrmMain& m = Start();
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{});
    comm::TVnkComPort& port = m.Link().VnkComPortS();
    QCOMPARE(port.ComNumber(), std::uint16_t{2});
    DialThroughTheWindow(m, false);
    QVERIFY(modem.WaitForMode(modemsim::ModemSim::Mode::Online, std::chrono::milliseconds(3000)));
    QVERIFY(QTest::qWaitFor([&] { return !m.Link().VnkModemS().IsDialing(); }, 5000));
    m.spdHangUp->click();
    QVERIFY(QTest::qWaitFor([&] {
      const std::string sent = modem.ReceivedBytes();
      return sent.size() >= 5 && sent.substr(sent.size() - 5) == "ATH0\r";
    }, 4000));
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{});

    WhenModal<controller::TfrmParam>([](controller::TfrmParam* d) {
      d->cboPort->setCurrentIndex(2);
      d->btnSave->click();
    });
    Menu(m, "ParameterSetup1")->trigger();
    const std::string reason = missing + " does not exist (is the device plugged in?)";
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{"Serial Port setup error!\n" + reason});
    QVERIFY(!port.Open());

    (*boxes_)->Clear();
    const std::size_t before = modem.ReceivedBytes().size();
    RunJob([&] { m.btnS_Reset->click(); }, false);
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{"Simulated sign: Sended fail !!\nCOM3: " + reason});
    QCOMPARE(modem.ReceivedBytes().size(), before);
    main_.reset();
    qunsetenv("LEDSIGN_COM2");
    qunsetenv("LEDSIGN_COM3");
  }
};

QTEST_MAIN(MainLinkTest)
#include "MainLinkTest.moc"

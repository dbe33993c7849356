// The controller's main window, offscreen, with the simulated sign behind a
// loopback TCP port. The schedule page: its grid, its dialog, its validation
// and its files.
#include "MainFixture.h"

class MainScheduleTest : public QObject, public MainFixture {
  Q_OBJECT

 private slots:
  void cleanup() { Cleanup(); }

  void scheduleIsValidatedThenRunOverTcp() {
    Fresh(true);
    signsim::SignSim sign;
    const std::uint16_t port = sign.StartTcp(0);
    TfrmMain& m = Start();
    m.Link().Runner()->SetTcpPortForTests(port);
    SaveSampleAs("Offer.MSG", Messages("Fourth.MSG"));

    const std::string sch = Messages("plan.sch");
    std::ofstream(sch, std::ios::binary) << Messages("Welcome.MSG") << ";;10:00\r\n"
                                         << Messages("Offer.MSG") << ";;\r\n"
                                         << Messages("Closing.MSG") << ";DLY;  :  \r\n"
                                         << Messages("Fourth.MSG") << ";SUN;9:05:30\r\n";
    // Opened from the sequence page: the schedule is loaded, the page stays.
    m.fileDialog = [&](QWidget*, const platform::FileDialogSpec&, const std::string&) { return sch; };
    m.tsSEQ->btnOpen->click();
    QCOMPARE(m.PC->currentWidget(), m.tsSEQ);
    QCOMPARE(m.Schedule().Rows().size(), std::size_t{4});
    QCOMPARE(m.tsSCH->palTitle->text(), QString("plan.sch"));
    QVERIFY(m.tsSCH->spdRUN->isEnabled());

    auto run = [&] { m.tsSCH->spdRUN->click(); };
    run();
    QCOMPARE((*boxes_)->Texts().back(), std::string("Both date and time are necessary!"));
    QCOMPARE(m.Link().Runner()->JobType(), 0);
    QCOMPARE(m.tsSCH->strgrdSelected->currentRow(), 0);

    // Row 1 gets a typed date and an impossible time through the dialog.
    WhenModal<ctlapp::TfrmSchSetup>([](ctlapp::TfrmSchSetup* d) {
      ChooseDate(*d, 1);
      QTest::keyClicks(d->edtD, "1225");
      d->edtT->selectAll();
      QTest::keyClicks(d->edtT, "2500");
      d->btnOk->click();
    });
    m.tsSCH->spdSetup->click();
    QCOMPARE(m.Schedule().Rows()[0].date, std::string("12/25"));
    QCOMPARE(m.Schedule().Rows()[0].time, std::string("25:00"));
    run();
    QCOMPARE((*boxes_)->Texts().back(), std::string("Time format error!"));

    bool editable = false;
    WhenModal<ctlapp::TfrmSchSetup>([&](ctlapp::TfrmSchSetup* d) {
      editable = d->DateEditable();
      d->edtT->selectAll();
      QTest::keyClicks(d->edtT, "1030");
      d->btnOk->click();
    });
    m.tsSCH->spdSetup->click();
    QVERIFY(editable);
    run();
    QCOMPARE((*boxes_)->Texts().back(), std::string("Time is necessary!"));
    QCOMPARE(m.tsSCH->strgrdSelected->currentRow(), 2);
    QCOMPARE(m.Schedule().Rows()[1].time, std::string("  :  "));

    // The day word stays read-only; only the time is typed.
    QString word;
    WhenModal<ctlapp::TfrmSchSetup>([&](ctlapp::TfrmSchSetup* d) {
      editable = d->DateEditable();
      word = d->edtD->text();
      QTest::keyClicks(d->edtT, "0800");
      d->btnOk->click();
    });
    m.tsSCH->spdSetup->click();
    QVERIFY(!editable);
    QCOMPARE(word, QString("DLY"));

    (*boxes_)->Clear();
    RunJob(run);
    QCOMPARE(m.Schedule().Rows()[3].time, std::string("09:05"));
    const std::string rj = "{RJ,12/25 10:30 WELCOME OFFER; DLY 08:00 CLOSING; SUN 09:05 FOURTH}";
    std::vector<std::string> expected = {"WAKEUP"};
    for (const char* f : {"Welcome.MSG", "Offer.MSG", "Closing.MSG", "Fourth.MSG"}) {
      for (const std::string& t : MessageRecords(Messages(f))) expected.push_back(t);
    }
    expected.push_back(rj);
    expected.push_back("{E}");
    QVERIFY(sign.WaitForRecords(expected.size(), std::chrono::milliseconds(2000)));
    const auto records = sign.Records();
    ASSERT_RECORDS(records, expected);
    const auto& schRecord = records[records.size() - 2];
    QCOMPARE(schRecord.raw, OnTheLink(rj));
    QVERIFY(schRecord.crcOk);
    QCOMPARE((*boxes_)->Texts().back(), std::string("Simulated sign: Sended completely !!"));

    // Saved with the normalised times.
    m.tsSCH->btnSave->click();
    const std::string lines = ReadBytes(sch);
    QVERIFY(lines.find(";SUN;09:05\r\n") != std::string::npos);
    QVERIFY(lines.find(";12/25;10:30\r\n") != std::string::npos);
  }

  // A date cell that is no real date, or that the schedule record cannot
  // carry, from a hand-made file, is refused at Run on its row before a byte
  // is written or sent, as a time of 24:00 is; real dates (02/29 too), a
  // hyphenated one and the day words go to the sign as they stand.
  void aDateCellThatIsNoRealDateIsRefusedAtRun() {
    Fresh(true);
    signsim::SignSim sign;
    const std::uint16_t port = sign.StartTcp(0);
    TfrmMain& m = Start();
    m.Link().Runner()->SetTcpPortForTests(port);
    const std::string sch = Messages("dates.sch");
    const std::string schMsg = programDir_ + "/SCH.MSG";
    std::ofstream(schMsg, std::ios::binary) << "old";
    m.fileDialog = [&](QWidget*, const platform::FileDialogSpec&, const std::string&) { return sch; };
    for (const char* date :
         {"13/45", "02/30", "04/31", "00/10", "12/00", "1/05", "0105", "\xE9t\xE9", "dly", "12/25},{Z", "a b/c\x01"}) {
      std::ofstream(sch, std::ios::binary) << Messages("Welcome.MSG") << ";MON;08:00\r\n"
                                           << Messages("Offer.MSG") << ";;\r\n"
                                           << Messages("Closing.MSG") << ";" << date << ";10:00\r\n";
      m.tsSCH->btnOpen->click();
      (*boxes_)->Clear();
      m.tsSCH->spdRUN->click();
      QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{"Date format error!"});
      QCOMPARE((*boxes_)->Shown().at(0).type, platform::BoxType::Warning);
      QCOMPARE(m.tsSCH->strgrdSelected->currentRow(), 2);
      QCOMPARE(m.Link().Runner()->JobType(), 0);
      QCOMPARE(m.Schedule().Rows()[2].date, std::string(date));
    }
    QTest::qWait(1200);  // a job would have started on the timer by now
    QVERIFY(sign.Records().empty());
    QCOMPARE(ReadBytes(schMsg), std::string("old"));

    std::ofstream(sch, std::ios::binary) << Messages("Welcome.MSG") << ";02/29;08:00\r\n"
                                         << Messages("Offer.MSG") << ";12-31;09:00\r\n"
                                         << Messages("Closing.MSG") << ";WKD;10:00\r\n";
    m.tsSCH->btnOpen->click();
    (*boxes_)->Clear();
    RunJob([&] { m.tsSCH->spdRUN->click(); });
    const std::string rj = "{RJ,02/29 08:00 WELCOME; 12-31 09:00 OFFER; WKD 10:00 CLOSING}";
    std::vector<std::string> expected = {"WAKEUP"};
    for (const char* f : {"Welcome.MSG", "Offer.MSG", "Closing.MSG"}) {
      for (const std::string& t : MessageRecords(Messages(f))) expected.push_back(t);
    }
    expected.push_back(rj);
    expected.push_back("{E}");
    QVERIFY(sign.WaitForRecords(expected.size(), std::chrono::milliseconds(2000)));
    ASSERT_RECORDS(sign.Records(), expected);
    QCOMPARE(MessageRecords(schMsg), std::vector<std::string>{rj});
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{"Simulated sign: Sended completely !!"});
  }

  void scheduleDialogSetsDayWordsAndTypedDates() {
    ctlapp::TfrmSchSetup d;
    d.Prepare("12/25", "10:30");
    QVERIFY(d.DateEditable());
    QCOMPARE(d.edtD->inputMask(), QString("99/99;_"));
    QCOMPARE(d.DateCell(), std::string("12/25"));
    QCOMPARE(d.TimeCell(), std::string("10:30"));
    struct Word {
      int tag;
      const char* word;
    };
    const Word words[] = {{2, "DLY"}, {3, "SUN"}, {4, "MON"},  {5, "TUE"},  {6, "WED"}, {7, "THU"},
                          {8, "FRI"}, {9, "SAT"}, {10, "M-F"}, {11, "WKD"}};
    for (const Word& w : words) {
      ChooseDate(d, w.tag);
      QVERIFY(!d.DateEditable());
      QVERIFY(d.edtD->inputMask().isEmpty());
      QCOMPARE(d.DateCell(), std::string(w.word));
    }
    QCOMPARE(d.pmuDate->actions().size(), 11);
    QCOMPARE(d.pmuDate->actions().at(9)->text(), QString("Mon - Fri"));
    ChooseDate(d, 1);  // a typed date again: editable and empty
    QVERIFY(d.DateEditable());
    QCOMPARE(d.DateCell(), std::string());  // the untouched mask is no date
    d.btnClear->click();
    QVERIFY(!d.DateEditable());
    QCOMPARE(d.DateCell(), std::string());
    QCOMPARE(d.TimeCell(), std::string("  :  "));
    d.Prepare("", "  :  ");  // an undated row opens read-only
    QVERIFY(!d.DateEditable());
    d.Prepare("12-25", "08:00");  // no "/": not a typed date
    QVERIFY(!d.DateEditable());
  }

  // Setup for Schedule through the keyboard: the date menu opened by a press
  // on the date field and gone through with the arrow keys; a time typed at
  // once after a day word, and a date typed at once after "Date", are kept in
  // the row.
  void aTimeOrDateTypedRightAfterTheDateMenuIsKept() {
    Fresh(false);
    TfrmMain& m = Start();
    SelectSource("Welcome.MSG");
    m.tsSCH->spdINS->click();
    struct Case {
      int item;           // the menu's row: 0 "Date", 1 "Daily", 2 "Sunday", ...
      const char* typed;  // typed where the focus is; a tab goes from the date to the time
      const char* date;
      const char* time;
    };
    const Case cases[] = {
        {1, "0800", "DLY", "08:00"},
        {0, "1225\t1030", "12/25", "10:30"},
        {10, "2359", "WKD", "23:59"},  // over a time the row had
        {0, "0229\t0005", "02/29", "00:05"},
    };
    for (const Case& c : cases) {
      WhenModal<ctlapp::TfrmSchSetup>([&c](ctlapp::TfrmSchSetup* d) {
        QTest::mouseClick(d->edtD, Qt::LeftButton);
        if (!QTest::qWaitFor([d] { return d->pmuDate->isVisible(); }, 3000)) return d->reject();
        for (int i = 0; i <= c.item; ++i) QTest::keyClick(d->pmuDate, Qt::Key_Down);
        QTest::keyClick(d->pmuDate, Qt::Key_Return);
        for (const char* key = c.typed; *key; ++key) {
          if (*key == '\t') {
            QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
          } else {
            QTest::keyClick(d->focusWidget(), *key);
          }
        }
        QTest::keyClick(d->focusWidget(), Qt::Key_Return);  // OK, the default button
      });
      m.tsSCH->spdSetup->click();
      QCOMPARE(m.Schedule().Rows()[0].date, std::string(c.date));
      QCOMPARE(m.Schedule().Rows()[0].time, std::string(c.time));
      QCOMPARE(m.tsSCH->strgrdSelected->item(0, 2)->text(), QString(c.time));
    }
  }

  // A date cell of a schedule from another system shows as its Latin-1
  // letters and goes back to the row unchanged when OK is pressed on it.
  void aDateCellFromAnotherSystemGoesBackAsItWas() {
    ctlapp::TfrmSchSetup d;
    d.Prepare("M\xE4r 3", "08:00");
    QVERIFY(!d.DateEditable());
    QCOMPARE(d.edtD->text(), QString::fromUtf16(u"M\u00E4r 3"));
    QCOMPARE(d.DateCell(), std::string("M\xE4r 3"));
    d.Prepare("\xE5\xA4\xA7", "08:00");
    QCOMPARE(d.edtD->text(), QString::fromUtf16(u"\u5927"));
    QCOMPARE(d.DateCell(), std::string("\xE5\xA4\xA7"));
    ChooseDate(d, 2);  // a day word chosen over it
    QCOMPARE(d.DateCell(), std::string("DLY"));
  }

  // Opening a schedule starts on its first row, whichever row was current.
  void openingAScheduleMakesRowOneCurrent() {
    Fresh(false);
    TfrmMain& m = Start();
    SelectSource("Welcome.MSG");
    m.tsSCH->spdINS->click();
    m.tsSCH->spdINS->click();
    m.tsSCH->spdINS->click();
    m.Schedule().SetCurrent(2);
    m.tsSCH->Render();
    const std::string sch = Messages("three.sch");
    std::ofstream(sch, std::ios::binary) << Messages("Offer.MSG") << ";MON;08:00\r\n"
                                         << Messages("Closing.MSG") << ";TUE;09:00\r\n"
                                         << Messages("Welcome.MSG") << ";WED;10:00\r\n";
    m.fileDialog = [&](QWidget*, const platform::FileDialogSpec&, const std::string&) { return sch; };
    (*boxes_)->QueueAnswer(platform::kResultNo);  // the save question for the modified schedule
    m.tsSCH->btnOpen->click();
    QCOMPARE(m.Schedule().Current(), 0);
    QCOMPARE(m.tsSCH->strgrdSelected->currentRow(), 0);
  }

  // Moving or dragging a filled row into row 1 enables the schedule's buttons.
  void scheduleMovesRefreshTheButtons() {
    Fresh(false);
    TfrmMain& m = Start();
    OpenGapSchedule(m);
    QVERIFY(!m.tsSCH->spdRUN->isEnabled());  // row 1 holds no file
    m.Schedule().SetCurrent(1);
    m.tsSCH->Render();
    // The move buttons are disabled while row 1 is empty: the handler alone.
    QVERIFY(!m.tsSCH->spdDec->isEnabled());
    m.tsSCH->MoveUp();
    QCOMPARE(m.Schedule().Rows()[0].file, Messages("Offer.MSG"));
    QVERIFY(m.tsSCH->spdRUN->isEnabled());
    m.tsSCH->spdInc->click();
    QVERIFY(!m.tsSCH->spdRUN->isEnabled());
    // A drag of the header's row 2 onto row 1.
    m.tsSCH->strgrdSelected->verticalHeader()->moveSection(1, 0);
    QCOMPARE(m.Schedule().Rows()[0].file, Messages("Offer.MSG"));
    QVERIFY(m.tsSCH->spdRUN->isEnabled());
    QVERIFY(m.tsSCH->spdSetup->isEnabled());
  }

  // Insert with an empty row 1 current fills row 1 and keeps the filled row below.
  void scheduleInsertKeepsEveryFilledRow() {
    Fresh(false);
    TfrmMain& m = Start();
    OpenGapSchedule(m);
    QCOMPARE(m.Schedule().Current(), 0);
    SelectSource("Welcome.MSG");
    m.tsSCH->spdINS->click();
    QCOMPARE(m.Schedule().Rows().size(), std::size_t{2});
    QCOMPARE(m.Schedule().Rows()[0].file, Messages("Welcome.MSG"));
    QCOMPARE(m.Schedule().Rows()[1].file, Messages("Offer.MSG"));
    QCOMPARE(m.Schedule().Rows()[1].date, std::string("MON"));
    QCOMPARE(m.Schedule().Rows()[1].time, std::string("08:00"));
    QCOMPARE(m.tsSCH->strgrdSelected->item(1, 0)->text().toStdString(), Messages("Offer.MSG"));
    // With a filled row current the entry goes to a new last row.
    m.tsSCH->spdINS->click();
    QCOMPARE(m.Schedule().Rows().size(), std::size_t{3});
    QCOMPARE(m.Schedule().Rows()[0].file, Messages("Welcome.MSG"));
    QCOMPARE(m.Schedule().Rows()[2].file, Messages("Welcome.MSG"));
    QCOMPARE(m.tsSCH->strgrdSelected->rowCount(), 3);
  }

  // A new order made by a drag is an edit: the title shows it and quitting asks.
  void aDraggedScheduleRowMarksTheScheduleModified() {
    Fresh(false);
    TfrmMain& m = Start();
    const std::string sch = Messages("two.sch");
    std::ofstream(sch, std::ios::binary) << Messages("Welcome.MSG") << ";DLY;07:00\r\n"
                                         << Messages("Offer.MSG") << ";MON;08:00\r\n";
    m.fileDialog = [&](QWidget*, const platform::FileDialogSpec&, const std::string&) { return sch; };
    m.tsSCH->btnOpen->click();
    QCOMPARE(m.tsSCH->palTitle->text(), QString("two.sch"));
    m.tsSCH->strgrdSelected->verticalHeader()->moveSection(1, 0);
    QCOMPARE(m.Schedule().Rows()[0].file, Messages("Offer.MSG"));
    QVERIFY(m.Schedule().modified);
    QCOMPARE(m.tsSCH->palTitle->text(), QString("two.sch *"));
    (*boxes_)->Clear();
    (*boxes_)->QueueAnswer(platform::kResultYes);  // quit
    (*boxes_)->QueueAnswer(platform::kResultYes);  // save the schedule
    m.close();
    QCOMPARE((*boxes_)->Texts(), (std::vector<std::string>{"Are you sure to quit?",
                                                            "File has been changed. Do you want to save?"}));
    QCOMPARE(ReadBytes(sch), Messages("Offer.MSG") + ";MON;08:00\r\n" + Messages("Welcome.MSG") + ";DLY;07:00\r\n");
  }

  void quittingWithAnUnsavableScheduleStaysOpen() {
    Fresh(false);
    TfrmMain& m = Start();
    SelectSource("Welcome.MSG");
    m.tsSCH->spdINS->click();  // no date or time: validation refuses the save
    (*boxes_)->Clear();
    (*boxes_)->QueueAnswer(platform::kResultYes);  // quit
    (*boxes_)->QueueAnswer(platform::kResultYes);  // save the schedule
    m.close();
    QVERIFY(m.isVisible());
    QCOMPARE((*boxes_)->Texts().back(), std::string("Both date and time are necessary!"));
    QVERIFY(!fs::exists(Messages("new.sch")));
    (*boxes_)->QueueAnswer(platform::kResultYes);  // quit
    (*boxes_)->QueueAnswer(platform::kResultNo);   // drop it
    m.close();
    QVERIFY(!m.isVisible());
  }

  // Remove takes the sequence's entry at once; on the schedule it asks the
  // question of Empty first, although only one row goes.
  void removeAsksOnTheSchedulePageOnly() {
    Fresh(false);
    TfrmMain& m = Start();
    SelectSource("Welcome.MSG");
    m.tsSEQ->spdINS->click();
    m.tsSCH->spdINS->click();
    SelectSource("Offer.MSG");
    m.tsSCH->spdINS->click();
    (*boxes_)->Clear();
    m.tsSEQ->spdRemove->click();
    QVERIFY(m.Sequence().Empty());
    QCOMPARE((*boxes_)->Texts(), std::vector<std::string>{});

    m.tsSCH->strgrdSelected->setCurrentCell(0, 0);
    (*boxes_)->QueueAnswer(platform::kResultNo);
    m.tsSCH->spdRemove->click();
    QCOMPARE(m.Schedule().Rows().size(), std::size_t{2});
    (*boxes_)->QueueAnswer(platform::kResultYes);
    m.tsSCH->spdRemove->click();
    QCOMPARE(m.Schedule().Rows().size(), std::size_t{1});
    QCOMPARE(m.Schedule().Rows()[0].file, Messages("Offer.MSG"));
    QCOMPARE(m.tsSCH->strgrdSelected->rowCount(), 1);
    QCOMPARE(m.tsSCH->palTitle->text(), QString("new.sch *"));
    const std::string question = "Are you sure to clear all message files?";
    QCOMPARE((*boxes_)->Texts(), (std::vector<std::string>{question, question}));
  }
};

QTEST_MAIN(MainScheduleTest)
#include "MainScheduleTest.moc"

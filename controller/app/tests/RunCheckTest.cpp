// The check of a run's message files as the controller's window shows it,
// with the simulated sign behind a loopback TCP port: a run refused before
// its wake-up says why once, in its report, in words the user can read and
// act on, and the sign gets nothing of it.
#include "MainFixture.h"
#include "platform/QtText.h"

namespace {

// A record laid out by hand: its length word, its text, the CRC of the bytes
// between its first and last, by the sign simulator's own routine.
std::string Record(const std::string& text) {
  const std::uint16_t crc = signsim::CommandCrc(text);
  const std::size_t length = text.size() + 2;
  return std::string{static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)} + text +
         static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF);
}

// 春季大促销活动 and 春季天促销活动: the sign keeps 春季 and the same first two
// bytes of 大 and 天.
const std::string kBigSale = "\xE6\x98\xA5\xE5\xAD\xA3\xE5\xA4\xA7\xE4\xBF\x83\xE9\x94\x80\xE6\xB4\xBB\xE5\x8A\xA8";
const std::string kSkySale = "\xE6\x98\xA5\xE5\xAD\xA3\xE5\xA4\xA9\xE4\xBF\x83\xE9\x94\x80\xE6\xB4\xBB\xE5\x8A\xA8";
const std::string kKept = "\xE6\x98\xA5\xE5\xAD\xA3\xE5\xA4";
const std::string kCutLetter = "\xEF\xBF\xBD";

}  // namespace

class RunCheckTest : public QObject, public MainFixture {
  Q_OBJECT

 private:
  std::unique_ptr<signsim::SignSim> sign_;

  // A fresh program folder whose first sign is the simulated one on a
  // loopback port, and a messages folder, the current one, holding `files`
  // (name, bytes).
  TfrmMain& Start(const std::vector<std::pair<std::string, std::string>>& files) {
    Fresh(true);
    for (const auto& [name, bytes] : files) std::ofstream(Messages(name), std::ios::binary) << bytes;
    sign_ = std::make_unique<signsim::SignSim>();
    const std::uint16_t port = sign_->StartTcp(0);
    TfrmMain& m = MainFixture::Start();
    m.Link().Runner()->SetTcpPortForTests(port);
    return m;
  }

  // The file list's entry `name`, put into the sequence as the user does.
  void Insert(TfrmMain& m, const std::string& name) {
    const auto items = m.lstSource->findItems(platform::ToQt(name), Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), name.c_str());
    m.lstSource->setCurrentItem(items.first());
    m.Page(ListKind::Sequence).spdINS->click();
  }

  // Runs the sequence and waits for the report; the texts of the boxes shown.
  std::vector<std::string> RunSequence(TfrmMain& m, bool expectSuccess) {
    (*boxes_)->Clear();
    controller::JobRunner* runner = m.Link().Runner();
    QSignalSpy finished(runner, &controller::JobRunner::jobFinished);
    m.Page(ListKind::Sequence).spdRUN->click();
    if (!finished.wait(15000)) return {"(no report)"};
    if (finished.first().at(0).toBool() != expectSuccess) return {"(the job ended otherwise)"};
    return (*boxes_)->Texts();
  }

 private slots:
  void cleanup() {
    Cleanup();
    sign_.reset();
  }

  // Two names beyond ASCII that differ in their third letter share the 8
  // bytes the sign keeps. The one box says so in valid UTF-8: the files'
  // names as written, the kept name with its cut letter shown as such, and
  // that the limit is 8 bytes. Each file alone runs.
  void twoNamesBeyondAsciiUnderOneKeptNameAreRefusedOnce() {
    const std::string name = Record("{F," + kKept + "}");
    TfrmMain& m = Start({{kBigSale + ".MSG", name + Record("{T,~f,^FLBIG}")},
                         {kSkySale + ".MSG", name + Record("{T,~f,^FLSKY}")}});
    Insert(m, kBigSale + ".MSG");
    Insert(m, kSkySale + ".MSG");
    const std::vector<std::string> texts = RunSequence(m, false);
    const std::string refusal =
        "Two message files carry the name \xE6\x98\xA5\xE5\xAD\xA3" + kCutLetter + ": " + Messages(kBigSale + ".MSG") +
        " and " + Messages(kSkySale + ".MSG") +
        ". The sign keeps one message under a name and would run it in place of both. It keeps the first 8 bytes of a "
        "name, and a letter beyond plain ASCII takes 2 to 4 of them (" + kCutLetter +
        " is a letter cut there). Open the frame file one of them was saved from in the editor and Save As a name "
        "whose first 8 bytes differ.";
    QCOMPARE(texts, std::vector<std::string>{"Simulated sign: Sended fail !!\n" + refusal});
    QVERIFY(platform::IsValidUtf8(texts[0]));
    // The box shows the names with their own letters.
    QVERIFY(platform::ToQt(texts[0]).contains(QString::fromUtf8(kSkySale + ".MSG")));
    QVERIFY(sign_->Records().empty());

    // The sound input: one of them runs.
    m.Page(ListKind::Sequence).lstSelected->setCurrentRow(1);
    m.Page(ListKind::Sequence).spdRemove->click();
    QCOMPARE(RunSequence(m, true), std::vector<std::string>{"Simulated sign: Sended completely !!"});
    QVERIFY(sign_->WaitForRecords(5, std::chrono::milliseconds(3000)));
    QVERIFY(sign_->Records()[1].text == "{F," + kKept + "}");
  }

  // A frame record that holds its own end, a CRC and "{CA}" would clear the
  // sign: it is refused once, with its record, the offset of the brace that
  // would end it, and what to do. The same frame with its braces written as
  // the editor writes a typed one runs.
  void aCommandBehindAFramesBraceIsRefusedOnceWithWhatToDo() {
    const std::uint16_t crc = signsim::CommandCrc("{T,~f,^FLA}");
    const std::string smuggled =
        std::string("{T,~f,^FLA}") + static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF) + "{CA}";
    TfrmMain& m = Start({{"Sale.MSG", Record("{F,SALE}") + Record(smuggled)},
                         {"Typed.MSG", Record("{F,TYPED}") + Record("{T,~f,^FLA/}/{CA/}}")}});
    Insert(m, "Sale.MSG");
    // "{F,SALE}" takes 12 bytes; the frame's text begins at offset 14.
    const std::string refusal =
        Messages("Sale.MSG") +
        " is not a valid message file!\nRecord 2 at offset 12: its text holds a \"}\" at offset 24 that the editor "
        "writes as \"/}\": the sign would end the record there and take what follows for another. Open the frame file "
        "it was saved from in the editor and save it again to make it sound.";
    QCOMPARE(RunSequence(m, false), std::vector<std::string>{"Simulated sign: Sended fail !!\n" + refusal});
    QVERIFY(sign_->Records().empty());

    m.Page(ListKind::Sequence).lstSelected->setCurrentRow(0);
    m.Page(ListKind::Sequence).spdRemove->click();
    Insert(m, "Typed.MSG");
    QCOMPARE(RunSequence(m, true), std::vector<std::string>{"Simulated sign: Sended completely !!"});
    QVERIFY(sign_->WaitForRecords(5, std::chrono::milliseconds(3000)));
    QVERIFY(sign_->Records()[2].text == "{T,~f,^FLA/}/{CA/}}");
    QVERIFY(sign_->Records()[2].crcOk);
  }
};

QTEST_MAIN(RunCheckTest)
#include "RunCheckTest.moc"

// The link-settings boxes both parameter dialogs show: each index is the
// setting's value.
#include <QComboBox>
#include <QtTest>

#include "common/LinkSettingBoxes.h"
#include "common/LinkSettings.h"

// A QtTest object whose private slots run as test cases.
class LinkSettingBoxesTest : public QObject {
  Q_OBJECT
 private slots:
  // Reads each box's items in order, so an item's index must equal the stored setting value: port
  // index 1 is COM2, and time index 1 is 24H.
  void portsBitRatesAndTimeFormatsByTheSettingsIndex() {
    QComboBox port, speed, time;
    settings::FillLinkSettingBoxes(&port, &speed, &time);
    QStringList ports, speeds, times;
    for (int i = 0; i < port.count(); ++i) ports << port.itemText(i);
    for (int i = 0; i < speed.count(); ++i) speeds << speed.itemText(i);
    for (int i = 0; i < time.count(); ++i) times << time.itemText(i);
    QCOMPARE(ports, (QStringList{"COM1", "COM2", "COM3", "COM4"}));
    QCOMPARE(speeds, (QStringList{"150 bps", "300 bps", "600 bps", "1200 bps", "2400 bps", "4800 bps", "9600 bps",
                                  "19200 bps", "38400 bps", "57600 bps", "115200 bps"}));
    // Binds item 6's text to BaudOf(6), so the box and the bit-rate table cannot drift apart.
    QCOMPARE(speed.itemText(6), QString("%1 bps").arg(settings::BaudOf(6)));
    QCOMPARE(times, (QStringList{"12H", "24H"}));
  }
};

// Supplies main, which runs every private slot of the test object.
QTEST_MAIN(LinkSettingBoxesTest)
#include "LinkSettingBoxesTest.moc"

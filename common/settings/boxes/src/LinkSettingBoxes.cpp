/*
 * Fills the three combo boxes in setting order, so each item's index is the stored setting's
 * value.
 */
#include "common/LinkSettingBoxes.h"

#include <QComboBox>

#include "common/LinkSettings.h"

namespace settings {

void FillLinkSettingBoxes(QComboBox* port, QComboBox* speed, QComboBox* timeFormat) {
  port->addItems({"COM1", "COM2", "COM3", "COM4"});
  for (int baud : BaudTable) speed->addItem(QString("%1 bps").arg(baud));
  timeFormat->addItems({"12H", "24H"});
}

}  // namespace settings

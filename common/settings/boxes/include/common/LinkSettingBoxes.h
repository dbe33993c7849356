#pragma once
// The link-settings boxes of the controller's and the editor's parameter
// dialogs, filled in one place: the serial ports "COM1".."COM4" (setting
// "PORT" 0..3), the bit rates "150 bps".."115200 bps" of BaudTable (setting
// "SPEED" 0..10) and the time formats "12H", "24H" ("Time Format" 0, 1).
class QComboBox;

namespace settings {

void FillLinkSettingBoxes(QComboBox* port, QComboBox* speed, QComboBox* timeFormat);

}  // namespace settings

#include "common/ComPortSetup.h"

#include "comm/CommExcept.h"
#include "comm/PosixLayer.h"

namespace settings {

void ComPortSetup::SetOpen(bool open) {
  try {
    port_.SetOpen(open);
  } catch (const comm::EVnkException& e) {
    if (!open) throw;
    // The device layer's own reason names the device; the component's
    // (a device another program holds ...) is told with the port and its
    // device, as Dial and Hang Up tell theirs.
    if (!comm::LastDeviceErrorText().empty()) throw SetupError(e.what());
    throw SetupError(comm::ComPortErrorText(port_.ComNumber(), e.what()));
  }
}

}  // namespace settings

#include "common/ComPortSetup.h"

#include <exception>

#include "comm/CommExcept.h"
#include "comm/DevLayer.h"
#include "comm/PosixLayer.h"

namespace settings {

void ComPortSetup::Named(const std::function<void()>& step) {
  try {
    step();
  } catch (const SetupError&) {
    throw;
  } catch (const std::exception& e) {
    // The device layer's own reason names the device; the component's
    // (a device another program holds ...) is told with the port and its
    // device, as Dial and Hang Up tell theirs.
    if (!comm::LastDeviceErrorText().empty()) throw SetupError(e.what());
    throw SetupError(comm::ComPortErrorText(port_.ComNumber(), e.what()));
  }
}

void ComPortSetup::SetComNumber(int comNumber) {
  Named([&] { port_.SetComNumber(static_cast<std::uint16_t>(comNumber)); });
}

void ComPortSetup::SetBaud(int baud) {
  Named([&] { port_.SetBaud(baud); });
}

void ComPortSetup::SetOpen(bool open) {
  if (!open) {
    port_.SetOpen(false);
    return;
  }
  Named([&] { port_.SetOpen(true); });
}

void ComPortSetup::SetModemStarted(bool started) {
  if (startModem_) Named([&] { startModem_(started); });
}

}  // namespace settings

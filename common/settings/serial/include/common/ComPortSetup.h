#pragma once
// The serial set-up over the real components: the serial port component's
// ComNumber, Baud and Open, then the modem component started on the port.
#include <functional>

#include "comm/SerialPort.h"
#include "common/LinkSettings.h"

namespace settings {

class ComPortSetup : public SerialSetup {
 public:
  // `startModem` switches the modem component on the port on or off; it may
  // raise the component's exception like the port's setters.
  ComPortSetup(comm::TVnkCustomComPort& port, std::function<void(bool)> startModem)
      : port_(port), startModem_(std::move(startModem)) {}

  // Every refusal is a SetupError that names the port and its device: a
  // change of COM number on an open port reopens it, and the modem's start
  // opens it too.
  void SetComNumber(int comNumber) override;
  void SetBaud(int baud) override;
  void SetOpen(bool open) override;
  void SetModemStarted(bool started) override;

 private:
  // Runs `step`, raising the component's exception as a SetupError.
  void Named(const std::function<void()>& step);

  comm::TVnkCustomComPort& port_;
  std::function<void(bool)> startModem_;
};

}  // namespace settings

#include "sender/SerialLink.h"

#include <exception>
#include <string>

#include "comm/CommExcept.h"
#include "comm/DevLayer.h"
#include "comm/ModemComp.h"
#include "comm/PortDispatch.h"
#include "comm/PosixLayer.h"

namespace sender {

bool SerialLink::Write(std::string_view bytes, StopFlag& stop) {
  outputFailure_.clear();
  heldAtStall_.reset();
  const std::string text(bytes);
  for (;;) {
    if (stop.Requested()) return false;
    // Nothing goes to a modem that has left the call: it would take the
    // records as commands.
    if (DropIfLost()) return false;
    try {
      port_.WriteText(text);
      // Lost while the record went in: it goes no further.
      return !DropIfLost();
    } catch (const comm::EOutputBufferTooSmall&) {
      // The records come faster than a slow line sends them: wait for room
      // as long as the line keeps taking bytes, unless stopped.
      if (text.size() > 0xFFFF) return false;
      const std::uint16_t handle = port_.DispatcherHandle();
      ScopedWaker waker(stop, [handle] { comm::WakeOutputWaiters(handle); });
      const std::int32_t waited = comm::WaitOutputRoom(
          handle, static_cast<std::uint16_t>(text.size()),
          [this, &stop] { return stop.Requested() || !LostReason().empty(); }, idleLimit_);
      if (waited != 0) return Failed(waited, stop);
    } catch (const std::exception&) {
      // The component's exception (a closed port, a dead line): the record fails.
      return false;
    }
  }
}

std::string SerialLink::Revive() {
  // Nothing here closes the port on purpose: a closed port was left so by a
  // failure (the set-up's open, a change of COM number, a reopen), and a
  // job needs it open.
  if (port_.Open() && !port_.DeviceFailed()) return {};
  try {
    port_.SetOpen(true);
  } catch (const std::exception& e) {
    // Still unplugged, or held by another program: the port's own reason.
    return comm::ComPortErrorText(port_.ComNumber(), e.what());
  }
  // The close stopped the modem component on the port; it runs again on
  // the reopened port, as after the serial set-up.
  if (modem_ == nullptr) return {};
  try {
    modem_->SetModemStarted(true);
  } catch (const std::exception&) {
    // The port itself is open again: the job goes on without the modem.
  }
  return {};
}

bool SerialLink::Drain(StopFlag& stop) {
  outputFailure_.clear();
  heldAtStall_.reset();
  const std::uint16_t handle = port_.DispatcherHandle();
  ScopedWaker waker(stop, [handle] { comm::WakeOutputWaiters(handle); });
  const std::int32_t result = comm::WaitOutputSent(
      handle, [this, &stop] { return stop.Requested() || !LostReason().empty(); }, idleLimit_);
  return result == 0 || Failed(result, stop);
}

bool SerialLink::Failed(std::int32_t result, StopFlag& stop) {
  // A lost line names itself (LostReason); a stop is no failure of the line.
  if (DropIfLost() || stop.Requested()) return false;
  if (result == comm::kErrLineStalled) {
    const long long seconds = (idleLimit_.count() + 999) / 1000;
    outputFailure_ = "the line took no byte for " + std::to_string(seconds) + " s";
    heldAtStall_ = static_cast<std::size_t>(comm::OutputHeld(port_.DispatcherHandle()));
  } else if (result == comm::kErrBadHandle) {
    outputFailure_ = "the port closed";
  } else if (result == comm::kErrOutputBufferTooSmall) {
    outputFailure_ = "the record is larger than the port's buffer";
  } else {
    outputFailure_ = "the line failed";
  }
  return false;
}

bool SerialLink::DropIfLost() {
  if (LostReason().empty()) return false;
  // What the port still holds would reach a modem in command mode.
  comm::PurgeOutput(port_.DispatcherHandle());
  return true;
}

void SerialLink::SetDialled(bool dialled) {
  std::lock_guard lock(lineMutex_);
  dialled_ = dialled;
  carrierSeen_ = false;
  lost_.clear();
  noCarrier_.Reset();
}

bool SerialLink::Dialled() const {
  std::lock_guard lock(lineMutex_);
  return dialled_;
}

void SerialLink::MarkLost(const char* reason) {
  {
    std::lock_guard lock(lineMutex_);
    if (!dialled_ || !lost_.empty()) return;
    lost_ = reason;
  }
  // What the port still holds would reach the modem, now in command mode;
  // a drain waiting for the line looks again and ends.
  comm::PurgeOutput(port_.DispatcherHandle());
  comm::WakeOutputWaiters(port_.DispatcherHandle());
}

std::string SerialLink::LostReason() const {
  const std::uint16_t handle = port_.DispatcherHandle();
  // A line that hung up under the port carries nothing more, dialled or not.
  const bool hungUp = handle != 0 && comm::PortDeviceFailed(handle);
  std::lock_guard lock(lineMutex_);
  if (!lost_.empty()) return lost_;
  if (dialled_) {
    const bool carrier = (comm::ModemLines(handle) & comm::kMsRlsdOn) != 0;
    if (carrier) carrierSeen_ = true;
    if (!carrier && carrierSeen_) lost_ = kCarrierDropReason;
    if (!lost_.empty()) return lost_;
  }
  return hungUp ? kHungUpReason : std::string();
}

void SerialLink::TriggerAvail(comm::TVnkCustomComPort& port, std::uint16_t count) {
  // Every offered byte is taken (the port counts them read), even the ones
  // the reply buffer has no room or no use for.
  std::string received(count, '\0');
  std::uint16_t got = 0;
  try {
    got = port.GetBlock(received.data(), count);
  } catch (const std::exception&) {
    // The port closed meanwhile: nothing came.
  }
  received.resize(got);
  bool dialled = false;
  {
    std::lock_guard lock(lineMutex_);
    dialled = dialled_ && lost_.empty();
  }
  // Marked lost before the words reach the reply buffer: a send woken by
  // them finds the line lost and tries no second attempt.
  if (dialled && noCarrier_.Feed(received)) {
    MarkLost(kNoCarrierReason);
    if (lineLost) lineLost(kNoCarrierReason);
  }
  reply_.Append(received);
}

}  // namespace sender

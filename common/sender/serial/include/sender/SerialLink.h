#pragma once
// The serial link: the records go out through the serial port component's
// WriteText, the one operation of the component made for other threads; the
// component's data-available event (on the main thread) reads what came in
// and appends it to the reply buffer.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <functional>

#include "comm/SerialPort.h"

namespace comm {
class TVnkCustomModem;
}
#include "sender/Link.h"
#include "sender/NoCarrierWatch.h"
#include "sender/ReplyBuffer.h"

namespace sender {

class SerialLink : public Link {
 public:
  // Neither is owned; both outlive the link.
  SerialLink(comm::TVnkCustomComPort& port, ReplyBuffer& reply) : port_(port), reply_(reply) {}

  // Queues the bytes on the port; false when the port refuses them (closed,
  // dead) or `stop` is requested. When the output buffer has no room yet it
  // waits for the line to make some, as long as the line keeps taking bytes.
  bool Write(std::string_view bytes, StopFlag& stop) override;

  // Opens a port that a failure left closed (the serial set-up's open, a
  // change of COM number, an earlier reopen) and reopens one whose device
  // hung up or failed; nothing in the programs closes the port on purpose.
  // A failure leaves the port closed and is tried again at the next job.
  std::string Prepare() override { return Revive(); }
  // Prepare for the jobs and the modem's own commands (Dial, Hang Up): the
  // port's own reason when it could not be opened (comm::ComPortErrorText),
  // empty when it was usable or was opened.
  std::string Revive();

  // Waits until everything queued has left the machine: the port's buffer
  // and then the device's own queue are empty, and the last bytes have had
  // their time at the line's rate. False when the device hung up or failed
  // before that, took no byte for the idle limit, or `stop` is requested; a
  // stop ends the wait at once.
  bool Drain(StopFlag& stop) override;
  std::string OutputFailure() const override { return outputFailure_; }
  std::optional<std::size_t> HeldAtStall() const override { return heldAtStall_; }

  // The modem component on the port, started again after a reopen (the
  // close stopped it); null: none. Not owned; it outlives the link.
  void SetModem(comm::TVnkCustomModem* modem) { modem_ = modem; }

  // The main window's data-available handler: reads the `count` bytes in one
  // block and appends them to the reply buffer. Main thread only.
  void TriggerAvail(comm::TVnkCustomComPort& port, std::uint16_t count);

  // The port carries a dialled line: from the modem's CONNECT (true) until
  // it is hung up or lost (false). While it does, the modem's "NO CARRIER"
  // (in any letter case) or, on a device that has one, the carrier-detect
  // line dropping loses the line: nothing more is written, a send under way
  // fails with the reason, and `lineLost` runs. Main thread.
  void SetDialled(bool dialled);
  bool Dialled() const;
  // Runs on the main thread when the modem's words lose the line; a dropped
  // carrier-detect line is seen by the send, which reports it itself.
  std::function<void(const std::string& reason)> lineLost;
  std::string LostReason() const override;

  static constexpr const char* kNoCarrierReason = "the modem lost the line (NO CARRIER)";
  static constexpr const char* kCarrierDropReason = "the modem lost the line (carrier detect dropped)";
  static constexpr const char* kHungUpReason = "the line hung up";

 private:
  // A wait of Write or Drain ended with `result` (not 0): names why, and
  // what the port still held when the line stalled. Always false.
  bool Failed(std::int32_t result, StopFlag& stop);
  void MarkLost(const char* reason);
  // True when the line is lost, having dropped what the port still held.
  // Never inside a wait's `cancelled`.
  bool DropIfLost();

  mutable std::mutex lineMutex_;
  bool dialled_ = false;
  // Carrier detect was seen on since the dial: only then is its drop a loss
  // (a device without modem lines never shows it on).
  mutable bool carrierSeen_ = false;
  mutable std::string lost_;
  NoCarrierWatch noCarrier_;  // what was received while dialled (main thread)

  comm::TVnkCustomComPort& port_;
  ReplyBuffer& reply_;
  comm::TVnkCustomModem* modem_ = nullptr;
  std::string outputFailure_;                // sender thread
  std::optional<std::size_t> heldAtStall_;  // sender thread
};

}  // namespace sender

// Line settings (rate, framing, DTR/RTS, flow control) and line status
// (modem lines, line errors, breaks). What termios cannot hold stays in the
// record's line state and the device layer's shadow.
#include "comm/CommExcept.h"
#include "comm/PortDispatchRecord.h"

namespace comm {
namespace detail {
namespace {

// Before the state goes to the device, the DTR and RTS control fields are cleared for a line
// recorded as off, so the written state does not change a line that SetDTR or SetRTS turned off.
// Any SetState failure becomes kErrNotSupported.
std::int32_t WriteLineState(PortRecord& r) {
  if (!r.dtrState) r.lineState.Flags &= ~kDcbDtrControlMask;
  if (!r.rtsState) r.lineState.Flags &= ~kDcbRtsControlMask;
  return r.layer.SetState(r.device, r.lineState) < 0 ? kErrNotSupported : 0;
}

// The full level may not exceed the input size and may not be below the resume level. With inSize
// 4096, full 3000 and resume 1000 pass, while full 5000 or full 500 with resume 1000 fail.
bool FlowLevelsValid(const PortRecord& r, std::uint16_t full, std::uint16_t resume) {
  return full >= resume && full <= r.inSize;
}

}  // namespace

// The device state is read first so that fields left alone keep their current values. Baud 0,
// parity 5, data bits 9 and stop bits 3 each mean "leave as is".
std::int32_t SetLineParamsLocked(PortRecord& r, std::uint32_t baud, std::uint16_t parity,
                                 std::uint8_t dataBits, std::uint8_t stopBits) {
  r.layer.GetState(r.device, r.lineState);
  // Stop bits are normalized first: 0 becomes 1 and 4 or more becomes 2, so only an explicit 3
  // reaches the "keep" case below.
  if (stopBits == 0) stopBits = 1;
  else if (stopBits >= 4) stopBits = 2;
  if (baud != 0) r.lineState.BaudRate = baud;
  if (parity != 5) r.lineState.Parity = static_cast<std::uint8_t>(parity);
  if (dataBits != 9) r.lineState.ByteSize = dataBits;
  // Any value other than 1 here is 2. It selects one and a half stop bits when the byte size,
  // already updated above, is 5.
  if (stopBits != 3) {
    if (stopBits == 1) r.lineState.StopBits = kOneStopBit;
    else r.lineState.StopBits = r.lineState.ByteSize == 5 ? kOne5StopBits : kTwoStopBits;
  }
  return WriteLineState(r);
}

// The low nibble comes from the stored status and holds change bits, while the high nibble is read
// live from the device. A pending ring flag is consumed once as bit 0x04. The caller gets the full
// status, but only the bits in keepMask stay stored; for example, 0xF0 clears the change bits
// after this read.
std::uint8_t ReadModemStatusLocked(PortRecord& r, std::uint8_t keepMask) {
  std::uint32_t lines = 0;
  DeviceModemStatus(r.device, lines);
  std::uint8_t status = static_cast<std::uint8_t>((r.modemStatus & 0x0F) | (lines & 0xF0));
  if (r.ringFlag) {
    r.ringFlag = false;
    status |= 0x04;
  }
  r.modemStatus = status & keepMask;
  return status;
}

// Each modem line that changed since the last look sets its matching low bit, and the bit stays
// until a read masks it off. For example, a high nibble going from 0x30 to 0x10 gives XOR 0x20,
// shifted down to 0x02.
void UpdateModemChangesLocked(PortRecord& r) {
  const std::uint8_t before = r.modemStatus & 0xF0;
  ReadModemStatusLocked(r, 0xFF);
  const std::uint8_t now = r.modemStatus & 0xF0;
  r.modemStatus |= static_cast<std::uint8_t>((before ^ now) >> 4);
}

// GetError also fills queueStatus, which the input fill and output counts rely on. Positive
// results add their low five bits to lineErrorBits, where they stay until GetLineErrorCode or
// CheckLineBreak clears them. A zero or negative result leaves the bits unchanged.
void RefreshLineErrorsLocked(PortRecord& r) {
  const std::int32_t bits = r.layer.GetError(r.device, r.queueStatus);
  if (bits > 0) r.lineErrorBits |= static_cast<std::uint32_t>(bits) & 0x1F;
}

}  // namespace detail

using detail::AcquirePort;

// A code found in the table maps to its rate. Any other value is returned unchanged, so a plain
// rate such as 9600 passes through.
std::uint32_t RateFromCode(std::uint32_t code) {
  struct Row {
    std::uint32_t code, rate;
  };
  static constexpr Row kRows[] = {
      {0xFEFF, 115200}, {0xFF10, 110},   {0xFF11, 300},    {0xFF12, 600},   {0xFF13, 1200},
      {0xFF14, 2400},   {0xFF15, 4800},  {0xFF16, 9600},   {0xFF17, 14400}, {0xFF18, 19200},
      {0xFF1B, 38400},  {0xFF1F, 56000}, {0xFF23, 128000}, {0xFF27, 256000},
  };
  for (const auto& row : kRows)
    if (row.code == code) return row.rate;
  return code;
}

std::int32_t SetLineParams(std::uint16_t handle, std::uint32_t baud, std::uint16_t parity,
                           std::uint8_t dataBits, std::uint8_t stopBits) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  std::lock_guard lock(rec->portLock);
  return detail::SetLineParamsLocked(*rec, baud, parity, dataBits, stopBits);
}

std::int32_t GetLineParams(std::uint16_t handle, std::uint32_t& baud, std::uint16_t& parity,
                           std::uint8_t& stopBits, std::uint8_t& dataBits) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  std::lock_guard lock(rec->portLock);
  rec->layer.GetState(rec->device, rec->lineState);
  baud = RateFromCode(rec->lineState.BaudRate);
  parity = rec->lineState.Parity;
  dataBits = rec->lineState.ByteSize;
  // Both one and a half and two stop bits are reported as 2.
  stopBits = rec->lineState.StopBits == kOneStopBit ? 1 : 2;
  return 0;
}

std::int32_t SetDTR(std::uint16_t handle, bool on) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  std::lock_guard lock(rec->portLock);
  // The recorded DTR state changes even when Escape fails, and WriteLineState goes by that record.
  const std::int32_t result = rec->layer.Escape(rec->device, on ? kSetDtr : kClrDtr);
  rec->dtrState = on;
  return result < 0 ? FilterPortError(handle, kErrBadArgument) : 0;
}

std::int32_t SetRTS(std::uint16_t handle, bool on) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  std::lock_guard lock(rec->portLock);
  const std::int32_t result = rec->layer.Escape(rec->device, on ? kSetRts : kClrRts);
  rec->rtsState = on;
  return result < 0 ? FilterPortError(handle, kErrBadArgument) : 0;
}

// XoffLim is stored as free space rather than fill level: with inSize 4096 and bufferFull 3000 it
// becomes 1096.
std::int32_t SetHWFlow(std::uint16_t handle, std::uint16_t bufferFull, std::uint16_t bufferResume,
                       std::uint16_t options) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  auto& r = *rec;
  std::lock_guard lock(r.portLock);
  if (!detail::FlowLevelsValid(r, bufferFull, bufferResume))
    return FilterPortError(handle, kErrBadArgument);
  r.layer.GetState(r.device, r.lineState);
  Dcb& d = r.lineState;
  // Naming either line clears both control fields, so a line not named loses any handshake mode it
  // had.
  if (options & (kHwUseDtr | kHwUseRts)) {
    d.Flags &= ~kDcbDtrControlMask;
    if (options & kHwUseDtr) d.Flags |= kDcbDtrControlHandshake;
    d.Flags &= ~kDcbRtsControlMask;
    if (options & kHwUseRts) d.Flags |= kDcbRtsControlHandshake;
    d.XoffLim = static_cast<std::uint16_t>(r.inSize - bufferFull);
    d.XonLim = bufferResume;
  }
  // The output checks change only when at least one of them is named. When one is named, the other
  // is then cleared.
  if (options & (kHwRequireDsr | kHwRequireCts)) {
    if (options & kHwRequireDsr) d.Flags |= kDcbOutxDsrFlow;
    else d.Flags &= ~kDcbOutxDsrFlow;
    if (options & kHwRequireCts) d.Flags |= kDcbOutxCtsFlow;
    else d.Flags &= ~kDcbOutxCtsFlow;
  }
  return detail::WriteLineState(r);
}

// This works on the cached line state without reading it from the device first. Only handshake
// modes are dropped; other DTR or RTS control modes stay.
std::int32_t ClearHWFlow(std::uint16_t handle) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  std::lock_guard lock(rec->portLock);
  Dcb& d = rec->lineState;
  d.Flags &= ~(kDcbOutxCtsFlow | kDcbOutxDsrFlow);
  if ((d.Flags & kDcbDtrControlMask) == kDcbDtrControlHandshake) d.Flags &= ~kDcbDtrControlMask;
  if ((d.Flags & kDcbRtsControlMask) == kDcbRtsControlHandshake) d.Flags &= ~kDcbRtsControlMask;
  return detail::WriteLineState(*rec);
}

std::int32_t SetSWFlow(std::uint16_t handle, std::uint16_t bufferFull, std::uint16_t bufferResume,
                       std::uint16_t options) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  auto& r = *rec;
  std::lock_guard lock(r.portLock);
  if (!detail::FlowLevelsValid(r, bufferFull, bufferResume))
    return FilterPortError(handle, kErrBadArgument);
  Dcb& d = r.lineState;
  // XON and XOFF are reset to DC1 (17) and DC3 (19), replacing any characters set through
  // SetFlowChars. Flags are only set here and never cleared.
  if (options & kSwReceive) {
    d.Flags |= kDcbInX;
    d.XoffLim = static_cast<std::uint16_t>(r.inSize - bufferFull);
    d.XonLim = bufferResume;
    d.XonChar = 17;
    d.XoffChar = 19;
  }
  if (options & kSwTransmit) {
    d.Flags |= kDcbOutX;
    d.XonChar = 17;
    d.XoffChar = 19;
  }
  return detail::WriteLineState(r);
}

std::int32_t ClearSWFlow(std::uint16_t handle) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  std::lock_guard lock(rec->portLock);
  rec->lineState.Flags &= ~(kDcbOutX | kDcbInX);
  return detail::WriteLineState(*rec);
}

std::int32_t SetFlowChars(std::uint16_t handle, char xon, char xoff) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  std::lock_guard lock(rec->portLock);
  rec->lineState.XonChar = xon;
  rec->lineState.XoffChar = xoff;
  return detail::WriteLineState(*rec);
}

std::int32_t ReadModemStatus(std::uint16_t handle, std::uint8_t keepMask) {
  auto rec = AcquirePort(handle);
  if (!rec) return 0;
  std::lock_guard lock(rec->portLock);
  return detail::ReadModemStatusLocked(*rec, keepMask);
}

std::uint32_t ModemLines(std::uint16_t handle) {
  auto rec = AcquirePort(handle);
  if (!rec) return 0;
  std::lock_guard lock(rec->portLock);
  std::uint32_t lines = 0;
  // If the device status cannot be read, the result is 0; otherwise only the live line bits in the
  // high nibble are returned.
  if (!DeviceModemStatus(rec->device, lines)) return 0;
  return lines & 0xF0u;
}

void UpdateModemChanges(std::uint16_t handle) {
  auto rec = AcquirePort(handle);
  if (!rec) return;
  std::lock_guard lock(rec->portLock);
  detail::UpdateModemChangesLocked(*rec);
}

void RefreshLineErrors(std::uint16_t handle) {
  auto rec = AcquirePort(handle);
  if (!rec) return;
  std::lock_guard lock(rec->portLock);
  detail::RefreshLineErrorsLocked(*rec);
}

std::int32_t GetLineErrorCode(std::uint16_t handle) {
  auto rec = AcquirePort(handle);
  if (!rec) return 0;
  std::lock_guard lock(rec->portLock);
  const std::uint32_t bits = rec->lineErrorBits;
  std::int32_t code = 0;
  // Errors are reported one at a time in priority order. With overrun and frame both set, the
  // result is 2.
  if (bits & kCeRxOver) code = 1;
  else if (bits & kCeOverrun) code = 2;
  else if (bits & kCeRxParity) code = 3;
  else if (bits & kCeFrame) code = 4;
  else if (bits & kCeBreak) code = 9;
  // Any reported error clears all four error bits together. The break bit is left for
  // CheckLineBreak, even when the result is 9.
  if (code != 0) rec->lineErrorBits &= ~(kCeRxOver | kCeOverrun | kCeRxParity | kCeFrame);
  return code;
}

bool CheckLineBreak(std::uint16_t handle) {
  auto rec = AcquirePort(handle);
  if (!rec) return false;
  std::lock_guard lock(rec->portLock);
  // Reading a break clears it, so each break seen by RefreshLineErrors is reported once.
  const bool seen = (rec->lineErrorBits & kCeBreak) != 0;
  rec->lineErrorBits &= ~kCeBreak;
  return seen;
}

bool DtrState(std::uint16_t handle) {
  auto rec = AcquirePort(handle);
  if (!rec) return false;
  std::lock_guard lock(rec->portLock);
  return rec->dtrState;
}

bool RtsState(std::uint16_t handle) {
  auto rec = AcquirePort(handle);
  if (!rec) return false;
  std::lock_guard lock(rec->portLock);
  return rec->rtsState;
}

}  // namespace comm

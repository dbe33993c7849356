// The input ring (filled by the dispatch thread, read by callers) and the
// hand-over of written blocks to the output ring.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <optional>

#include "comm/CommExcept.h"
#include "comm/PortDispatchRecord.h"

namespace comm {
namespace detail {

std::uint32_t UnreadCount(const PortRecord& r) {
  return static_cast<std::uint32_t>(r.inTail - r.inHead);
}

namespace {

bool CountedReads(const PortRecord& r) {
  return r.readCounting && (r.options & kOptDirectReads) == 0;
}

// Reads one piece of the ring's free space from the device and logs it.
std::uint32_t ReadPiece(PortRecord& r, std::uint32_t index, std::uint32_t count) {
  std::int32_t got = r.layer.Read(r.device, r.inRing.data() + index, static_cast<std::int32_t>(count));
  if (got < 0) {
    r.layer.GetEventMask(r.device, 0xFFFF);
    got = 0;
  }
  const auto n = static_cast<std::uint16_t>(std::min<std::int32_t>(got, static_cast<std::int32_t>(count)));
  AddLogEntryLocked(r, kLogDispatch, kSubReadCom, n, n ? r.inRing.data() + index : nullptr, n);
  r.inTail += n;
  return n;
}

}  // namespace

std::uint32_t CharsAvailableLocked(const PortRecord& r) {
  const std::uint32_t unread = UnreadCount(r);
  if (!CountedReads(r)) return unread;
  return unread > r.perHandlerCount ? unread - r.perHandlerCount : 0;
}

void InputRoomMade(PortRecord& r) {
  if (UnreadCount(r) >= kInputRingSize) return;
  if (r.inputMasked.exchange(false) && r.comWakeFd >= 0) {
    const std::uint64_t one = 1;
    while (::write(r.comWakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }
}

bool FillInputRingLocked(PortRecord& r) {
  if (UnreadCount(r) >= kInputRingSize) {
    // Full: the bytes wait in the device until there is room again.
    r.inputMasked.store(true);
    return true;
  }
  RefreshLineErrorsLocked(r);
  if (r.queueStatus.cbInQue == 0) return false;
  const std::uint32_t space = kInputRingSize - UnreadCount(r);
  const std::uint32_t wanted = std::min<std::uint32_t>(r.queueStatus.cbInQue, space);
  const auto tailIndex = static_cast<std::uint32_t>(r.inTail % kInputRingSize);
  const std::uint32_t first = std::min<std::uint32_t>(wanted, kInputRingSize - tailIndex);
  const std::uint32_t got = ReadPiece(r, tailIndex, first);
  if (got == first && wanted > first) ReadPiece(r, 0, wanted - first);
  if (UnreadCount(r) >= kInputRingSize) r.inputMasked.store(true);
  return true;
}

void NotifyOutputRoom(PortRecord& r) {
  std::lock_guard lock(r.roomMutex);
  r.roomChanged.notify_all();
}

std::chrono::microseconds ExactLineTimeLocked(const PortRecord& r, std::uint32_t bytes) {
  const Dcb& line = r.lineState;
  const std::uint32_t baud = std::max<std::uint32_t>(RateFromCode(line.BaudRate), 50);
  const std::uint32_t bitsPerByte = 1u + line.ByteSize + (line.Parity != kNoParity ? 1u : 0u) +
                                    (line.StopBits == kOneStopBit ? 1u : 2u);
  return std::chrono::microseconds(static_cast<std::uint64_t>(bytes) * bitsPerByte * 1000000 / baud);
}

std::chrono::milliseconds LineTimeLocked(const PortRecord& r, std::uint32_t bytes) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(ExactLineTimeLocked(r, bytes));
}

std::uint16_t OutBuffUsedLocked(PortRecord& r) {
  RefreshLineErrorsLocked(r);
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(r.queueStatus.cbOutQue, r.outSize));
}

}  // namespace detail

using detail::AcquirePort;

std::int32_t ReadChar(std::uint16_t handle, std::uint8_t& byte) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  auto& r = *rec;
  std::lock_guard lock(r.portLock);
  const bool counted = r.readCounting && (r.options & kOptDirectReads) == 0;
  const std::uint32_t offset = counted ? r.perHandlerCount : 0;
  if (detail::UnreadCount(r) <= offset) return FilterPortError(handle, kErrBufferIsEmpty);
  byte = r.inRing[(r.inHead + offset) % kInputRingSize];
  if (counted) {
    ++r.perHandlerCount;
  } else {
    ++r.inHead;
    detail::InputRoomMade(r);
  }
  if (r.trace.on) detail::AddTraceEntryLocked(r, 'R', byte);
  return 0;
}

std::int32_t ReadBlock(std::uint16_t handle, std::uint8_t* data, std::uint16_t count) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  auto& r = *rec;
  std::lock_guard lock(r.portLock);
  const bool counted = r.readCounting && (r.options & kOptDirectReads) == 0;
  const std::uint32_t offset = counted ? r.perHandlerCount : 0;
  const std::uint32_t unread = detail::UnreadCount(r);
  const std::uint32_t n = unread > offset ? std::min<std::uint32_t>(count, unread - offset) : 0;
  const std::uint64_t from = r.inHead + offset;
  for (std::uint32_t i = 0; i < n;) {
    const auto index = static_cast<std::uint32_t>((from + i) % kInputRingSize);
    const std::uint32_t piece = std::min(n - i, kInputRingSize - index);
    std::memcpy(data + i, r.inRing.data() + index, piece);
    i += piece;
  }
  if (counted) {
    r.perHandlerCount += n;
  } else {
    r.inHead += n;
    if (n != 0) detail::InputRoomMade(r);
  }
  if (r.trace.on)
    for (std::uint32_t i = 0; i < n; ++i) detail::AddTraceEntryLocked(r, 'R', data[i]);
  return static_cast<std::int32_t>(n);
}

std::int32_t PeekChar(std::uint16_t handle, std::uint8_t& byte, std::uint16_t n) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  std::lock_guard lock(rec->portLock);
  if (n < 1 || detail::UnreadCount(*rec) < n) return FilterPortError(handle, kErrBufferIsEmpty);
  byte = rec->inRing[(rec->inHead + n - 1) % kInputRingSize];
  return 0;
}

std::int32_t PeekCharEx(std::uint16_t handle, std::uint8_t& byte, std::uint16_t n) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  auto& r = *rec;
  std::lock_guard lock(r.portLock);
  const bool counted = r.readCounting && (r.options & kOptDirectReads) == 0;
  const std::uint64_t position = static_cast<std::uint64_t>(n) + (counted ? r.perHandlerCount : 0);
  if (n < 1 || detail::UnreadCount(r) < position) return kErrBufferIsEmpty;
  byte = r.inRing[(r.inHead + position - 1) % kInputRingSize];
  return 0;
}

std::int32_t CharsAvailable(std::uint16_t handle) {
  auto rec = AcquirePort(handle);
  if (!rec) return 0;
  std::lock_guard lock(rec->portLock);
  return static_cast<std::int32_t>(detail::CharsAvailableLocked(*rec));
}

std::int32_t WriteChar(std::uint16_t handle, std::uint8_t byte) {
  return WriteBlock(handle, &byte, 1);
}

std::int32_t WriteBlock(std::uint16_t handle, const std::uint8_t* data, std::uint16_t length) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  if (length == 0) return 0;
  auto& r = *rec;
  std::lock_guard lock(r.portLock);
  detail::RefreshLineErrorsLocked(r);
  const std::uint32_t queued = std::min<std::uint32_t>(r.queueStatus.cbOutQue, r.outSize);
  const std::uint32_t room = r.outSize - queued;
  if (length > room) return FilterPortError(handle, kErrOutputBufferTooSmall);
  std::int32_t accepted = 0;
  const bool wasFull = r.outRing.full;
  // A device that hung up or failed a write takes nothing more: the block
  // fails now rather than vanish in the ring after the caller's last write.
  if (r.outputError == 0 && !r.deviceFailed) {
    if (length == room) r.outRing.full = true;
    accepted = r.layer.Write(r.device, data, length);
  }
  r.outSent = true;
  if (accepted > 0) r.queuedStamp = ++r.stampCounter;
  if (accepted <= 0) {
    // Nothing taken (the device is gone, or the layer refused).
    r.outRing.full = wasFull;
    r.lastWriteCount = static_cast<std::uint32_t>(accepted < 0 ? -accepted : 0);
    detail::RefreshLineErrorsLocked(r);
    return FilterPortError(handle, kErrPutBlockFail);
  }
  r.lastWriteCount = static_cast<std::uint32_t>(accepted);
  const auto n = static_cast<std::uint16_t>(accepted);
  detail::AddLogEntryLocked(r, kLogDispatch, kSubWriteCom, n, data, n);
  if (r.trace.on)
    for (std::uint16_t i = 0; i < n; ++i) detail::AddTraceEntryLocked(r, 'T', data[i]);
  return 0;
}

namespace {

// What waits in the ring and in the device's own queue; a device that cannot
// say (a hung-up one) holds nothing that will leave.
std::uint32_t HeldLocked(detail::PortRecord& r) {
  std::uint32_t held = r.outRing.Used();
  if (r.device >= 0 && !r.deviceFailed && r.layer.OutQueue != nullptr)
    held += static_cast<std::uint32_t>(std::max(r.layer.OutQueue(r.device), 0));
  return held;
}

// WaitOutputRoom (`room` given) and WaitOutputSent. The line has taken a
// byte whenever the ring and the device's queue together hold fewer than
// when last looked at: one idle limit for both, whatever the ring's size.
std::int32_t WaitOutput(std::uint16_t handle, std::optional<std::uint16_t> room,
                        const std::function<bool()>& cancelled, std::chrono::milliseconds idleLimit) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  auto& r = *rec;
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> deadline;
  std::uint32_t lastHeld = 0;
  std::unique_lock wait(r.roomMutex);
  for (;;) {
    if (cancelled && cancelled()) return kErrPutBlockFail;
    Clock::time_point until;
    {
      std::lock_guard lock(r.portLock);
      if (r.closing || r.closePending || r.kill.load()) return kErrBadHandle;
      const auto now = Clock::now();
      const std::uint32_t used = detail::OutBuffUsedLocked(r);
      bool onTheLine = false;
      if (room) {
        if (*room > r.outSize) return kErrOutputBufferTooSmall;
        // A dead line takes the block (and fails it) at once.
        if (r.outputError != 0 || r.deviceFailed || r.outSize - used >= *room) return 0;
      } else if (r.sentStamp > r.queuedStamp) {
        // Both queues seen empty after the last block was queued: sent, when
        // no hang-up or device error was seen before that and the last bytes
        // had their time at the port's rate.
        if (r.failedStamp != 0 && r.failedStamp < r.sentStamp) return kErrPutBlockFail;
        if (now >= r.lineFreeAt) return 0;
        onTheLine = true;
        until = r.lineFreeAt;
      } else if (r.failedStamp != 0) {
        return kErrPutBlockFail;
      } else if (used == 0) {
        const std::int32_t queued = detail::LookAtDeviceQueueLocked(r);
        if (queued < 0) return kErrPutBlockFail;
        if (queued == 0) continue;
      }
      if (!onTheLine) {
        // The line is judged by what it takes: a slow device (a modem
        // holding the port back to its own line's rate) empties its queue
        // late, but it keeps emptying it.
        const std::uint32_t held = HeldLocked(r);
        if (!deadline || held < lastHeld) deadline = now + idleLimit;
        lastHeld = held;
        if (now >= *deadline) return kErrLineStalled;
        // The device says nothing as its queue empties: asked again as often
        // as the rest would take to send, at least every 50 ms.
        const auto lineTime = detail::LineTimeLocked(r, held);
        until = std::min(now + std::clamp(lineTime, std::chrono::milliseconds(2), std::chrono::milliseconds(50)),
                         *deadline);
      }
    }
    // Woken early by room in the ring, a stop, a hang-up or a new block.
    r.roomChanged.wait_until(wait, until);
  }
}

}  // namespace

std::int32_t WaitOutputRoom(std::uint16_t handle, std::uint16_t length, const std::function<bool()>& cancelled,
                            std::chrono::milliseconds idleLimit) {
  return WaitOutput(handle, length, cancelled, idleLimit);
}

std::int32_t WaitOutputSent(std::uint16_t handle, const std::function<bool()>& cancelled,
                            std::chrono::milliseconds idleLimit) {
  return WaitOutput(handle, std::nullopt, cancelled, idleLimit);
}

std::int32_t OutputHeld(std::uint16_t handle) {
  auto rec = AcquirePort(handle);
  if (!rec) return 0;
  std::lock_guard lock(rec->portLock);
  return static_cast<std::int32_t>(HeldLocked(*rec));
}

void WakeOutputWaiters(std::uint16_t handle) {
  if (auto rec = AcquirePort(handle)) detail::NotifyOutputRoom(*rec);
}

std::int32_t PurgeOutput(std::uint16_t handle) {
  auto rec = AcquirePort(handle);
  if (!rec) return kErrBadHandle;
  std::int32_t device = -1;
  {
    std::lock_guard lock(rec->portLock);
    device = rec->device;
  }
  // The layer's output flush aborts the output thread's block, empties the
  // ring and then the device's queue, as a close does.
  if (device >= 0) rec->layer.Flush(device, 0);
  {
    // What was dropped has no line time left to wait for.
    std::lock_guard lock(rec->portLock);
    rec->lineFreeAt = std::min(rec->lineFreeAt, std::chrono::steady_clock::now());
  }
  detail::NotifyOutputRoom(*rec);
  return 0;
}

std::int32_t OutBuffUsed(std::uint16_t handle) {
  auto rec = AcquirePort(handle);
  if (!rec) return 0;
  std::lock_guard lock(rec->portLock);
  return detail::OutBuffUsedLocked(*rec);
}

std::int32_t OutBuffFree(std::uint16_t handle) {
  auto rec = AcquirePort(handle);
  if (!rec) return 0;
  std::lock_guard lock(rec->portLock);
  return rec->outSize - detail::OutBuffUsedLocked(*rec);
}

}  // namespace comm

/*
 * Emulates a serial device layer for tests, using Unix socket pairs. FakeLayerOpen makes a pair,
 * hands out one end as the device handle and keeps the other end, the peer, as the far side of the
 * line. Each open device has a Device record in g_devices, guarded by g_mutex, holding the peer
 * and a FakeDeviceState of line signals, break, escapes, counters and injected faults. The entry
 * points in kFakeLayer act on that record and on the socket. The exported helpers let a test read
 * or change the record. InstallFakeLayer registers the table and the modem-status hook.
 */
#include "comm/FakeLayer.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <map>
#include <mutex>

#include "comm/CommExcept.h"

namespace comm::fake {
namespace {

// Per-device record: the socket end the test drives, and the state that tests inspect.
struct Device {
  // Stays -1 until FakeLayerOpen stores the pair's second end.
  int peer = -1;
  FakeDeviceState state;
};

// Guards g_devices and g_last; every lookup in this file takes it.
std::mutex g_mutex;
// Keyed by the device handle, which is the file descriptor of the pair's first end.
std::map<std::int32_t, Device> g_devices;
// Handle of the most recent open, or -1 before any; closing that device leaves it set.
std::int32_t g_last = -1;

// Runs f on the device's record with g_mutex held and reports whether the device exists. f must
// not call anything here that locks g_mutex again, because std::mutex is not recursive.
template <typename F>
bool WithDevice(std::int32_t device, F&& f) {
  std::lock_guard lock(g_mutex);
  const auto it = g_devices.find(device);
  if (it == g_devices.end()) return false;
  f(it->second);
  return true;
}

// Building a line setup from text is not emulated: the call always fails.
std::int32_t BuildDCB(const char*, Dcb&) { return -1; }

std::int32_t SetBreak(std::int32_t device) {
  return WithDevice(device, [](Device& d) { d.state.breakOn = true; }) ? 0 : -1;
}

std::int32_t ClearBreak(std::int32_t device) {
  return WithDevice(device, [](Device& d) { d.state.breakOn = false; }) ? 0 : -1;
}

// The record is removed under the lock, but both descriptors are closed only after the lock is let
// go; the result reflects only the device end's close.
std::int32_t Close(std::int32_t device) {
  int peer = -1;
  {
    std::lock_guard lock(g_mutex);
    const auto it = g_devices.find(device);
    if (it == g_devices.end()) return -1;
    peer = it->second.peer;
    g_devices.erase(it);
  }
  ::close(peer);
  return ::close(device) == 0 ? 0 : -1;
}

// Every function number is recorded in escapes, even one that changes no signal; the call reports
// success even for an unknown device.
std::int32_t Escape(std::int32_t device, std::int32_t function) {
  WithDevice(device, [function](Device& d) {
    d.state.escapes.push_back(function);
    switch (function) {
      case kSetDtr: d.state.dtr = true; break;
      case kClrDtr: d.state.dtr = false; break;
      case kSetRts: d.state.rts = true; break;
      case kClrRts: d.state.rts = false; break;
      case kSetBreak: d.state.breakOn = true; break;
      case kClrBreak: d.state.breakOn = false; break;
      default: break;
    }
  });
  return 0;
}

// A nonzero input only counts the call. An output flush also calls LayerAbortOutput and then
// empties the socket queue. An unknown device or a failed abort returns 6.
std::int32_t Flush(std::int32_t device, std::int32_t input) {
  if (!WithDevice(device, [](Device& d) { ++d.state.flushes; })) return 6;
  if (input == 0 && !LayerAbortOutput(device, FakeLayerOpen)) return 6;
  // The device's own output queue, what the far end has not read, is
  // dropped as a UART's is.
  if (input == 0) {
    WithDevice(device, [](Device& d) {
      char sink[4096];
      // Non-blocking reads on the peer discard what the device wrote and the far end has not read;
      // the loop stops at the first empty or failed read.
      while (::recv(d.peer, sink, sizeof sink, MSG_DONTWAIT) > 0) {
      }
    });
  }
  return 0;
}

// Pending error bits are taken and cleared in one locked step, so each injected bit is reported
// once.
std::int32_t GetError(std::int32_t device, ComStat& status) {
  std::uint32_t bits = 0;
  if (!WithDevice(device, [&bits](Device& d) {
        bits = d.state.pendingErrors;
        d.state.pendingErrors = 0;
      }))
    return kErrDeviceNotOpen;
  status = ComStat{};
  int waiting = 0;
  // The input count is the number of bytes waiting on the device end; a failed ioctl leaves it 0.
  if (::ioctl(device, FIONREAD, &waiting) == 0 && waiting > 0)
    status.cbInQue = static_cast<std::uint32_t>(waiting);
  // The output side of status comes from LayerOutputQueued, whose failure also fails the call.
  if (!LayerOutputQueued(device, FakeLayerOpen, status)) return kErrDeviceNotOpen;
  return static_cast<std::int32_t>(bits);
}

std::uint16_t GetEventMask(std::int32_t, std::uint16_t) { return 0; }

// Gives the setup last stored by SetLineState, or the defaults from the open.
std::int32_t GetLineState(std::int32_t device, Dcb& dcb) {
  return WithDevice(device, [&dcb](Device& d) { dcb = d.state.dcb; }) ? 0 : -1;
}

// Each call counts in setStateCalls, even a refused one. While refuseState is set, the setup is
// not stored and the call fails with device error 87, the same as for an unknown device.
std::int32_t SetLineState(std::int32_t device, const Dcb& dcb) {
  bool ok = false;
  WithDevice(device, [&](Device& d) {
    ++d.state.setStateCalls;
    if (d.state.refuseState) return;
    d.state.dcb = dcb;
    // DTR is on for any nonzero DTR-control bits.
    d.state.dtr = (dcb.Flags & kDcbDtrControlMask) != 0;
    // In handshake mode RTS is left as it was; any other RTS mode sets it from whether its bits
    // are nonzero.
    if ((dcb.Flags & kDcbRtsControlMask) != kDcbRtsControlHandshake)
      d.state.rts = (dcb.Flags & kDcbRtsControlMask) != 0;
    ok = true;
  });
  if (!ok) SetLastDeviceError(87);
  return ok ? 0 : -1;
}

// Bypasses the output ring and writes the byte straight to the socket.
std::int32_t TransmitChar(std::int32_t device, char c) {
  return ::write(device, &c, 1) == 1 ? 0 : -1;
}

std::int32_t UngetChar(std::int32_t, char) { return kErrNotSupported; }

// A read that would block, fails or hits end of file reports 0 bytes, the same as an empty queue.
std::int32_t Read(std::int32_t device, std::uint8_t* buffer, std::int32_t count) {
  if (!WithDevice(device, [](Device&) {})) return kErrDeviceNotOpen;
  if (count <= 0) return 0;
  const ssize_t got = ::read(device, buffer, static_cast<std::size_t>(count));
  return got > 0 ? static_cast<std::int32_t>(got) : 0;
}

std::int32_t SetEventMask(std::int32_t, std::uint16_t) { return 0; }

// Unlike TransmitChar, block writes go through the layer's output ring helper.
std::int32_t Write(std::int32_t device, const std::uint8_t* buffer, std::int32_t count) {
  return LayerWriteToOutputRing(device, FakeLayerOpen, buffer, count);
}

void OptionNotify(std::int32_t, bool) {}
void AdoptHandle(std::int32_t, bool) {}  // fake devices are only opened by name

// Queue sizes are ignored; the call only checks that the device is open.
bool SetupQueues(std::int32_t device, std::uint16_t, std::uint16_t) {
  return WithDevice(device, [](Device&) {});
}

bool ModemStatus(std::int32_t device, std::uint32_t& status) {
  return WithDevice(device, [&status](Device& d) { status = d.state.modemStatus; });
}

// The output queue is the unread byte count on the peer socket: what the device sent that the far
// end has not read yet.
std::int32_t OutQueue(std::int32_t device) {
  std::lock_guard lock(g_mutex);
  const auto it = g_devices.find(device);
  if (it == g_devices.end()) return kErrDeviceNotOpen;
  // As a hung-up tty: the question itself fails.
  if (it->second.state.hungUp) {
    SetLastDeviceError(ErrnoToDeviceError(EIO));
    return -1;
  }
  int unread = 0;
  if (::ioctl(it->second.peer, FIONREAD, &unread) != 0) {
    SetLastDeviceError(ErrnoToDeviceError(errno));
    return -1;
  }
  return unread;
}

// Positional initialisation: the entries must stay in the field order of DeviceLayerTable.
const DeviceLayerTable kFakeLayer = {
    BuildDCB,     ClearBreak, Close,       Escape,       Flush,        GetError,     GetEventMask,
    GetLineState, FakeLayerOpen, Read,     SetBreak,     SetEventMask, SetLineState, TransmitChar,
    UngetChar,    Write,      OptionNotify, AdoptHandle, SetupQueues, OutQueue,
};

}  // namespace

// The name and both queue sizes are ignored, and every open makes a fresh socket pair whose ends
// are non-blocking and closed on exec.
std::int32_t FakeLayerOpen(const char*, std::uint16_t, std::uint16_t) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
    SetLastDeviceError(ErrnoToDeviceError(errno));
    return -1;
  }
  Device device;
  device.peer = ends[1];
  // A new device starts at 9600 baud, binary, with DTR and RTS enabled and raised.
  device.state.dcb.BaudRate = 9600;
  device.state.dcb.Flags = kDcbBinary | kDcbDtrControlEnable | kDcbRtsControlEnable;
  device.state.dtr = device.state.rts = true;
  std::lock_guard lock(g_mutex);
  g_devices[ends[0]] = device;
  // Recorded so a test can find the device a component opened without knowing its handle.
  g_last = ends[0];
  return ends[0];
}

const DeviceLayerTable& FakeDeviceLayer() { return kFakeLayer; }

void InstallFakeLayer() {
  // A write to a socket whose peer hung up raises SIGPIPE, where a tty's
  // write fails with EIO: here it is to fail with EPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  // The modem-status hook reports the value last set by SetModemStatus.
  RegisterModemStatusProc(ModemStatus);
  InstallDeviceLayer(kFakeLayer);
}

std::int32_t LastOpenedDevice() {
  std::lock_guard lock(g_mutex);
  return g_last;
}

// Returns -1 for an unknown device.
int PeerFd(std::int32_t device) {
  int peer = -1;
  WithDevice(device, [&peer](Device& d) { peer = d.peer; });
  return peer;
}

// Copies the whole state out under the lock; on false, state is left untouched.
bool GetState(std::int32_t device, FakeDeviceState& state) {
  return WithDevice(device, [&state](Device& d) { state = d.state; });
}

void SetModemStatus(std::int32_t device, std::uint32_t status) {
  WithDevice(device, [status](Device& d) { d.state.modemStatus = status; });
}

// Sets the send buffer of the device end so that writes fill it sooner; the kernel may adjust the
// size.
void SetQueueCapacity(std::int32_t device, int bytes) {
  WithDevice(device, [device, bytes](Device&) {
    ::setsockopt(device, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
  });
}

// Bits accumulate until GetError takes them.
void InjectLineErrors(std::int32_t device, std::uint32_t bits) {
  WithDevice(device, [bits](Device& d) { d.state.pendingErrors |= bits; });
}

void SetRefuseState(std::int32_t device, bool refuse) {
  WithDevice(device, [refuse](Device& d) { d.state.refuseState = refuse; });
}

void HangUp(std::int32_t device) {
  // Marked first: once the device can see the hang-up, its queue cannot be
  // read as empty any more.
  WithDevice(device, [](Device& d) {
    // Shutting down the peer makes reads on the device end see end of file.
    d.state.hungUp = true;
    ::shutdown(d.peer, SHUT_RDWR);
  });
}

// Sets only the flag: OutQueue fails, but the socket still carries data both ways.
void HangUpUnseen(std::int32_t device) {
  WithDevice(device, [](Device& d) { d.state.hungUp = true; });
}

}  // namespace comm::fake

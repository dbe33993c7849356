/*
 * Simulates a Hayes modem on a pseudo-terminal, with one I/O thread doing all the work. Run polls
 * the pty master and an eventfd, then passes each read to OnBytes under mutex_. OnBytes sends the
 * bytes, by mode, either to command-line assembly and ExecuteCommands, or to the "+++" escape
 * detector that feeds the embedded sign. Replies are queued in out_ with due times by Emit and
 * written by Run once due. Timers ends dials and completes escapes. Every event goes to log_ and
 * notifies the waiters. Public calls take mutex_. Stop joins the thread before it drops the pty.
 */
#include "modemsim/ModemSim.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "platform/AsciiCase.h"

namespace modemsim {
namespace {

// Commands and result words fold by ASCII, as a modem does whatever the
// locale of the process around it.
char Upper(char c) { return platform::AsciiUpper(c); }

std::string UpperText(std::string_view s) { return platform::AsciiUpper(s); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits at s[i..]; none gives `none`.
int Digits(std::string_view s, std::size_t& i, int none) {
  // Advances i past every digit even after the value stops growing at 100000 or more, so "9999999"
  // gives 999999 without int overflow. For "S12=50" read after 'S' it gives 12 and leaves i on
  // '='.
  if (i >= s.size() || !IsDigit(s[i])) return none;
  int v = 0;
  while (i < s.size() && IsDigit(s[i])) {
    if (v < 100000) v = v * 10 + (s[i] - '0');
    ++i;
  }
  return v;
}

// Numeric result codes for ATV0.
std::string NumericCode(const std::string& text) {
  // Any text that starts with CONNECT maps to 1 whatever speed follows; a text not listed goes out
  // unchanged.
  std::string u = UpperText(text);
  if (u == "OK") return "0";
  if (u.rfind("CONNECT", 0) == 0) return "1";
  if (u == "RING") return "2";
  if (u == "NO CARRIER") return "3";
  if (u == "ERROR") return "4";
  if (u == "NO DIALTONE") return "6";
  if (u == "BUSY") return "7";
  if (u == "NO ANSWER") return "8";
  return text;
}

// No deadline gives -1, blocking until a wake or pty byte. Rounding up keeps poll from waking just
// before the deadline and spinning. Past deadlines give 0, and the cap keeps the value in int.
int PollTimeout(std::optional<SteadyClock::time_point> deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::ceil<milliseconds>(*deadline - SteadyClock::now()).count();
  if (left < 0) return 0;
  return static_cast<int>(std::min<long long>(left, 60000));
}

// An empty optional means no deadline, so the other one wins.
std::optional<SteadyClock::time_point> Earlier(std::optional<SteadyClock::time_point> a,
                                               std::optional<SteadyClock::time_point> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

// A silent outcome never connects, whatever its text.
bool DialOutcome::Connects() const { return !silent && UpperText(result).rfind("CONNECT", 0) == 0; }

// The loop runs to i == size so the last item is cut at the end. "BUSY,CONNECT 14400@300,-" gives
// BUSY after 100 ms, CONNECT 14400 after 300 ms, then silence. An empty script gives no outcomes,
// but a trailing comma throws.
std::vector<DialOutcome> ParseDialScript(std::string_view script) {
  std::vector<DialOutcome> out;
  if (script.empty()) return out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= script.size(); ++i) {
    if (i < script.size() && script[i] != ',') continue;
    std::string_view item = script.substr(start, i - start);
    start = i + 1;
    if (item.empty()) throw std::invalid_argument("empty dial outcome");
    if (item == "-") {
      out.push_back(DialOutcome::Silence());
      continue;
    }
    DialOutcome o;
    auto at = item.rfind('@');
    if (at != std::string_view::npos) {
      std::size_t k = at + 1;
      int ms = Digits(item, k, -1);
      // Only digits may follow the last '@', so "@", "@3x" and a bare "@300" (empty text) all
      // throw.
      if (ms < 0 || k != item.size()) throw std::invalid_argument("bad delay in dial outcome " + std::string(item));
      o.delay = milliseconds{ms};
      item = item.substr(0, at);
    }
    if (item.empty()) throw std::invalid_argument("empty dial outcome");
    o.result = std::string(item);
    out.push_back(std::move(o));
  }
  return out;
}

// sign_ is built from options_.sign after options_ is filled, which the member order makes so.
ModemSim::ModemSim(ModemOptions options) : options_(std::move(options)), sign_(options_.sign) {
  settings_.guard = options_.guard;
  // A split size of zero would keep Emit's loop from advancing.
  if (options_.splitSize == 0) options_.splitSize = 1;
  // Non-blocking, so Run's drain read cannot hang; Wake adds to its counter to cut poll short.
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  if (!options_.logFile.empty()) {
    logFile_ = std::fopen(options_.logFile.c_str(), "a");
    if (!logFile_) {
      // A throwing constructor runs no destructor, so the eventfd is closed here.
      close(wakeFd_);
      throw std::runtime_error("cannot open the log file " + options_.logFile);
    }
  }
}

ModemSim::~ModemSim() {
  // Stops first so the thread is gone before the eventfd it polls is closed.
  Stop();
  close(wakeFd_);
  if (logFile_) std::fclose(logFile_);
}

std::string ModemSim::Start(const std::string& linkPath) {
  std::lock_guard lock(mutex_);
  if (started_) throw std::logic_error("the simulated modem is already started");
  pty_ = std::make_unique<signsim::Pty>(linkPath);
  started_ = true;
  thread_ = std::thread([this] { Run(); });
  return pty_->SlavePath();
}

void ModemSim::Stop() {
  // The thread handle is taken out under the lock but joined outside it, since Run takes mutex_
  // and would deadlock. pty_ is dropped only after the join, so Run never uses it freed.
  std::thread t;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    t = std::move(thread_);
  }
  stop_ = true;
  Wake();
  if (t.joinable()) t.join();
  std::lock_guard lock(mutex_);
  pty_.reset();
}

void ModemSim::Wake() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
}

void ModemSim::SetDialScript(std::vector<DialOutcome> outcomes) {
  std::lock_guard lock(mutex_);
  // Replaces whatever is left of the script; a dial already under way keeps its outcome.
  dialScript_.assign(outcomes.begin(), outcomes.end());
}

void ModemSim::SetSplitReplies(bool on) {
  std::lock_guard lock(mutex_);
  options_.splitReplies = on;
}

void ModemSim::SetGuardTime(milliseconds guard) {
  std::lock_guard lock(mutex_);
  // options_.guard is what ATZ restores; settings_.guard is what escape detection uses now.
  options_.guard = guard;
  settings_.guard = guard;
}

// Only on line or in on-line command mode; the wake lets Run write the queued NO CARRIER now
// instead of at its next deadline.
void ModemSim::DropCarrier() {
  {
    std::lock_guard lock(mutex_);
    auto now = SteadyClock::now();
    if (mode_ == Mode::Online || mode_ == Mode::OnlineCommand) {
      HangUp(now, "carrier lost");
      Result("NO CARRIER", now);
    }
  }
  Wake();
}

ModemSim::Mode ModemSim::CurrentMode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

std::vector<ModemLogEntry> ModemSim::Log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<std::string> ModemSim::Commands() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> v;
  for (const auto& e : log_)
    if (e.kind == ModemLogEntry::Kind::Command) v.push_back(e.text);
  return v;
}

std::string ModemSim::ReceivedBytes() const {
  std::lock_guard lock(mutex_);
  std::string bytes;
  for (const auto& e : log_)
    if (e.kind == ModemLogEntry::Kind::Received) bytes += e.text;
  return bytes;
}

std::vector<std::string> ModemSim::Replies() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> v;
  for (const auto& e : log_)
    if (e.kind == ModemLogEntry::Kind::Reply) v.push_back(e.text);
  return v;
}

// The predicate runs under mutex_ and is checked again at each notify from AddLog or Run.
bool ModemSim::WaitFor(const std::function<bool(const std::vector<ModemLogEntry>&)>& ready,
                       milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return ready(log_); });
}

bool ModemSim::WaitForReplies(std::size_t n, milliseconds timeout) const {
  return WaitFor(
      [n](const std::vector<ModemLogEntry>& log) {
        return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [](const ModemLogEntry& e) {
                 return e.kind == ModemLogEntry::Kind::Reply;
               })) >= n;
      },
      timeout);
}

bool ModemSim::WaitForMode(Mode mode, milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return mode_ == mode; });
}

// Each pass finds the next deadline, polls, drains the eventfd, reads the pty, ticks the sign,
// routes its answers, runs Timers, and moves due output into writeBuf before writing.
void ModemSim::Run() {
  char buf[4096];
  std::string writeBuf;  // bytes due but not yet taken by the pty
  const int master = pty_->Master();
  while (!stop_) {
    std::optional<SteadyClock::time_point> deadline;
    {
      std::lock_guard lock(mutex_);
      deadline = NextDeadline();
    }
    // Merged so poll also wakes for the sign's own timers.
    deadline = Earlier(deadline, sign_.NextDeadline());
    // POLLOUT is asked for only while bytes wait; otherwise poll would return at once on every
    // pass.
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {master, static_cast<short>(POLLIN | (writeBuf.empty() ? 0 : POLLOUT)), 0}};
    int n = poll(fds, 2, PollTimeout(deadline));
    if (n < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      std::uint64_t v;
      [[maybe_unused]] auto r = read(wakeFd_, &v, sizeof v);
    }
    if (fds[1].revents & POLLIN) {
      // The lock is taken per chunk, so public calls can get in between reads.
      for (;;) {
        ssize_t r = read(master, buf, sizeof buf);
        if (r <= 0) break;
        std::lock_guard lock(mutex_);
        OnBytes(std::string_view(buf, static_cast<std::size_t>(r)), SteadyClock::now());
      }
    }
    auto now = SteadyClock::now();
    sign_.Tick(now);
    auto answers = sign_.TakeDue(now);
    {
      std::lock_guard lock(mutex_);
      for (auto& a : answers) {
        if (a.bytes.empty()) continue;
        // Sign answers reach the program only while on line; in on-line command mode or after a
        // hang-up they are logged and dropped.
        if (mode_ == Mode::Online) {
          Emit(std::move(a.bytes), now, true);
        } else {
          AddLog(ModemLogEntry::Kind::Event, "sign answer dropped off line: " + signsim::Printable(a.bytes), now);
        }
      }
      Timers(now);
      // Only entries whose time has come move on; later split pieces wait for a later pass.
      while (!out_.empty() && out_.front().due <= now) {
        writeBuf += out_.front().bytes;
        out_.pop_front();
      }
      changed_.notify_all();
    }
    // Partial writes keep the rest for the next pass; a refused write leaves it too.
    while (!writeBuf.empty()) {
      ssize_t w = write(master, writeBuf.data(), writeBuf.size());
      if (w > 0) {
        writeBuf.erase(0, static_cast<std::size_t>(w));
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      break;
    }
    // Nobody reading the pty for a long time: forget the oldest bytes.
    if (writeBuf.size() > 64 * 1024) writeBuf.erase(0, writeBuf.size() - 64 * 1024);
  }
}

// A silent dial adds no deadline, so poll may block until a byte comes. Held pluses with no escape
// pending wake at lastPlus_ + guard so Timers can release them as data.
std::optional<SteadyClock::time_point> ModemSim::NextDeadline() const {
  std::optional<SteadyClock::time_point> next;
  if (!out_.empty()) next = out_.front().due;
  if (mode_ == Mode::Dialing && dialing_ && !dialing_->silent) next = Earlier(next, dialDue_);
  next = Earlier(next, escapeDue_);
  if (pluses_ > 0 && !escapeDue_) next = Earlier(next, lastPlus_ + settings_.guard);
  return next;
}

void ModemSim::OnBytes(std::string_view bytes, SteadyClock::time_point now) {
  // Logged before dispatch, so ReceivedBytes holds command, data and dial-aborting bytes alike.
  AddLog(ModemLogEntry::Kind::Received, std::string(bytes), now);
  for (char c : bytes) {
    switch (mode_) {
      case Mode::Command:
      case Mode::OnlineCommand:
        OnCommandByte(c, now);
        break;
      // After an abort the mode is Command, so the rest of the same read is handled as command
      // bytes.
      case Mode::Dialing:
        // Any character ends a dial; it is not echoed.
        dialing_.reset();
        mode_ = Mode::Command;
        line_.clear();
        AddLog(ModemLogEntry::Kind::Event, "dial aborted by a character", now);
        Result("NO CARRIER", now);
        break;
      case Mode::Online:
        OnDataByte(c, now);
        break;
    }
  }
}

void ModemSim::OnCommandByte(char c, SteadyClock::time_point now) {
  // Echo comes before any handling, the CR included, so the echoed line precedes its result.
  if (settings_.echo) Emit(std::string(1, c), now, false);
  if (c == '\r') {
    // Clearing after the move leaves line_ empty whatever the move left behind.
    std::string line = std::move(line_);
    line_.clear();
    ExecuteLine(line, now);
  } else if (c == '\n') {
    // a line feed after the CR is no part of the next command
  } else if (c == 8 || c == 127) {
    if (!line_.empty()) line_.pop_back();
  } else if (line_.size() < 255) {
    line_ += c;
  }
}

// With a 1000 ms guard, data at t=0 then '+' at 1200, 1300 and 1400 sets escapeDue_ to 2400.
// Silence until then switches to on-line command mode with OK. A byte at 2000 instead sends the
// three pluses to the sign, then that byte.
void ModemSim::OnDataByte(char c, SteadyClock::time_point now) {
  if (escapeDue_) {
    // Data within the guard time after "+++": no escape, the pluses were data.
    escapeDue_.reset();
    FlushHeldPluses(now);
  }
  // Compared as unsigned so an S2 value above 127 still matches.
  const bool isEscape = static_cast<unsigned char>(c) == static_cast<unsigned char>(settings_.escapeChar);
  if (isEscape && pluses_ > 0) {
    // A plus too late after the previous one releases the held ones. Because FlushHeldPluses sets
    // lastData_ to the last plus, this plus then starts a new sequence below.
    if (now - lastPlus_ < settings_.guard) {
      ++pluses_;
      lastPlus_ = now;
      if (pluses_ == 3) escapeDue_ = now + settings_.guard;
      return;
    }
    FlushHeldPluses(now);
  }
  if (isEscape && pluses_ == 0 && now - lastData_ >= settings_.guard) {
    pluses_ = 1;
    lastPlus_ = now;
    return;
  }
  if (pluses_ > 0) FlushHeldPluses(now);
  // Fed one byte at a time, so held pluses always reach the sign ahead of the byte that released
  // them.
  sign_.Feed(kModemSignConnection, std::string_view(&c, 1), now);
  lastData_ = now;
  // Counts only bytes fed here, not released pluses; the count is reset at CONNECT but not by ATO.
  if (options_.dropCarrierAfter != 0 && ++dataBytes_ == options_.dropCarrierAfter) {
    HangUp(now, "carrier lost");
    Result(options_.noCarrierText, now);
  }
}

void ModemSim::FlushHeldPluses(SteadyClock::time_point now) {
  if (pluses_ == 0) return;
  sign_.Feed(kModemSignConnection, std::string(static_cast<std::size_t>(pluses_), settings_.escapeChar), now);
  pluses_ = 0;
  // The quiet time before a later escape counts from the last plus.
  lastData_ = lastPlus_;
}

void ModemSim::ExecuteLine(const std::string& line, SteadyClock::time_point now) {
  // A bare CR gives nothing, not even OK.
  if (line.empty()) return;
  AddLog(ModemLogEntry::Kind::Command, line, now);
  // Bytes in front of "AT" (the pluses of a "+++" sent off line) are passed over.
  std::string upper = UpperText(line);
  // Upper-casing keeps the length, so the offset found in the copy cuts the original line. A line
  // without AT is logged but gets no reply.
  auto at = upper.find("AT");
  if (at == std::string::npos) return;
  std::string extra;
  std::string body = line.substr(at + 2);
  bool reply = ExecuteCommands(body, now, extra);
  // S-register reads and ATI text go out before the OK.
  if (!extra.empty()) Emit(extra, now, true);
  if (reply) Result("OK", now);
}

// Runs the commands of one line; false when it already answered (ERROR, a
// dial, ATO) so no OK follows.
bool ModemSim::ExecuteCommands(std::string_view body, SteadyClock::time_point now, std::string& extra) {
  // Each letter takes its own digits, so "ATE0V1S12=50" turns echo off, verbose on and the guard
  // to 1000 ms.
  std::size_t i = 0;
  while (i < body.size()) {
    char c = Upper(body[i++]);
    switch (c) {
      case ' ':
        break;
      case 'E':
        settings_.echo = Digits(body, i, 0) != 0;
        break;
      case 'V':
        settings_.verbose = Digits(body, i, 0) != 0;
        break;
      case 'Q':
        settings_.quiet = Digits(body, i, 0) != 0;
        break;
      case 'Z': {
        Digits(body, i, 0);
        // ATZ in on-line command mode hangs up, then resets every setting and register, taking the
        // guard from options_.
        if (mode_ == Mode::OnlineCommand) HangUp(now, "hung up by ATZ");
        Settings fresh;
        fresh.guard = options_.guard;
        settings_ = fresh;
        break;
      }
      case 'H': {
        int v = Digits(body, i, 0);
        // Only H0 or a bare H while in on-line command mode hangs up; otherwise H is taken with
        // OK.
        if (v == 0 && mode_ == Mode::OnlineCommand) HangUp(now, "hung up by ATH");
        break;
      }
      case 'O':
        Digits(body, i, 0);
        // ATO answers with the saved connect text, and the rest of the line is not run.
        if (mode_ != Mode::OnlineCommand) {
          Result("ERROR", now);
          return false;
        }
        mode_ = Mode::Online;
        lastData_ = now;
        AddLog(ModemLogEntry::Kind::Event, "back on line", now);
        Result(connectText_, now);
        return false;
      case 'D': {
        if (mode_ == Mode::OnlineCommand) {
          Result("ERROR", now);
          return false;
        }
        std::string number;
        // Everything after D is the number, less spaces and ';', so no command after a dial on the
        // same line runs.
        for (std::size_t k = i; k < body.size(); ++k) {
          char d = body[k];
          if (d == ';' || d == ' ') continue;
          number += d;
        }
        // Tone or pulse dialling is all one here.
        if (!number.empty() && (Upper(number[0]) == 'T' || Upper(number[0]) == 'P')) number.erase(0, 1);
        if (number.empty()) {
          Result("ERROR", now);
          return false;
        }
        Dial(std::move(number), now);
        return false;
      }
      // No call is ever ringing, so answering always fails.
      case 'A':
        Result("NO CARRIER", now);
        return false;
      case 'S': {
        int reg = Digits(body, i, -1);
        if (reg < 0 || i >= body.size()) {
          Result("ERROR", now);
          return false;
        }
        if (body[i] == '?') {
          ++i;
          auto it = settings_.registers.find(reg);
          // Unset registers read as S2 the escape character (43 for '+'), S3 13, S12 the guard in
          // 1/50 s (1000 ms gives 50) and 0 for the rest; "%03d" prints 050.
          int v = it != settings_.registers.end() ? it->second
                  : reg == 2                      ? static_cast<unsigned char>(settings_.escapeChar)
                  : reg == 3                      ? 13
                  : reg == 12                     ? static_cast<int>(settings_.guard.count() / 20)
                                                  : 0;
          char text[16];
          std::snprintf(text, sizeof text, "%03d", v);
          extra += settings_.verbose ? "\r\n" + std::string(text) + "\r\n" : std::string(text) + "\r\n";
        } else if (body[i] == '=') {
          ++i;
          int v = Digits(body, i, -1);
          if (v < 0 || v > 255) {
            Result("ERROR", now);
            return false;
          }
          settings_.registers[reg] = v;
          // S12=50 sets a 1000 ms guard; S12=0 sets a zero guard.
          if (reg == 2) settings_.escapeChar = static_cast<char>(v);
          if (reg == 12) settings_.guard = milliseconds{v * 20};
        } else {
          Result("ERROR", now);
          return false;
        }
        break;
      }
      // Accepted with their digits and no effect.
      case 'X': case 'L': case 'M': case 'B': case 'C': case 'N': case 'W': case 'Y': case 'T': case 'P':
        Digits(body, i, 0);
        break;
      case 'I':
        Digits(body, i, 0);
        extra += settings_.verbose ? "\r\nSIMULATED HAYES MODEM\r\n" : "SIMULATED HAYES MODEM\r\n";
        break;
      // These take one following character and then digits, as "&F", "\N3" or "%C0".
      case '&': case '\\': case '%':
        if (i < body.size()) ++i;
        Digits(body, i, 0);
        break;
      // The rest of the line after '+' or '#' is not looked at, and OK follows.
      case '+': case '#':
        return true;  // extended commands: taken as they are
      default:
        Result("ERROR", now);
        return false;
    }
  }
  return true;
}

void ModemSim::Dial(std::string number, SteadyClock::time_point now) {
  // Once the script is used up, every dial gets the default outcome.
  DialOutcome o = options_.defaultOutcome;
  if (!dialScript_.empty()) {
    o = dialScript_.front();
    dialScript_.pop_front();
  }
  AddLog(ModemLogEntry::Kind::Event,
         "dialing " + number + (o.silent ? " (no answer)" : " -> " + o.result), now);
  mode_ = Mode::Dialing;
  dialing_ = o;
  // A silent outcome's due time is never checked; only a byte from the program ends it.
  dialDue_ = now + o.delay;
}

void ModemSim::Timers(SteadyClock::time_point now) {
  if (mode_ == Mode::Dialing && dialing_ && !dialing_->silent && now >= dialDue_) {
    DialOutcome o = *dialing_;
    dialing_.reset();
    if (o.Connects()) {
      mode_ = Mode::Online;
      dataBytes_ = 0;
      connectText_ = o.result;
      lastData_ = now;
      pluses_ = 0;
      escapeDue_.reset();
      // Each connect opens the sign's connection; HangUp closes it.
      sign_.Open(kModemSignConnection, "modem");
      Result(o.result, now);
      AddLog(ModemLogEntry::Kind::Event, "on line", now);
    } else {
      mode_ = Mode::Command;
      Result(o.result, now);
    }
  }
  // One or two pluses and then quiet: no escape can follow, they were data.
  if (mode_ == Mode::Online && pluses_ > 0 && !escapeDue_ && now - lastPlus_ >= settings_.guard) FlushHeldPluses(now);
  // The escape completes only when a full guard time passed after the third plus with no byte in
  // between.
  if (escapeDue_ && now >= *escapeDue_) {
    escapeDue_.reset();
    pluses_ = 0;
    mode_ = Mode::OnlineCommand;
    AddLog(ModemLogEntry::Kind::Event, "escape to command mode", now);
    Result("OK", now);
  }
}

// Gives no result itself; callers add NO CARRIER, OK or a scripted text.
void ModemSim::HangUp(SteadyClock::time_point now, const char* why) {
  mode_ = Mode::Command;
  connectText_.clear();
  pluses_ = 0;
  escapeDue_.reset();
  sign_.Close(kModemSignConnection, why);
  AddLog(ModemLogEntry::Kind::Event, why, now);
}

// Logged as a reply even in quiet mode, so Replies() can list texts never sent. Verbose sends
// "\r\nOK\r\n", numeric sends "0\r".
void ModemSim::Result(const std::string& text, SteadyClock::time_point now) {
  AddLog(ModemLogEntry::Kind::Reply, text, now);
  if (settings_.quiet) return;
  Emit(settings_.verbose ? "\r\n" + text + "\r\n" : NumericCode(text) + "\r", now, true);
}

void ModemSim::Emit(std::string bytes, SteadyClock::time_point now, bool splittable) {
  if (bytes.empty()) return;
  // Never earlier than the last queued entry, so output keeps its order. With an empty queue, a
  // piece size of 1 and a 5 ms gap, "\r\nOK\r\n" goes out at now, +5 … +25 ms. Behind a queued
  // entry even the first piece gets a gap.
  auto due = out_.empty() ? now : std::max(now, out_.back().due);
  if (!(options_.splitReplies && splittable)) {
    out_.push_back({due, std::move(bytes)});
    return;
  }
  bool first = out_.empty();
  for (std::size_t k = 0; k < bytes.size(); k += options_.splitSize) {
    if (!first) due += options_.splitGap;
    first = false;
    out_.push_back({due, bytes.substr(k, options_.splitSize)});
  }
}

void ModemSim::AddLog(ModemLogEntry::Kind kind, std::string text, SteadyClock::time_point now) {
  // The file gets UTC wall time to the millisecond, while log_ keeps steady-clock times; received
  // bytes stay in memory only.
  if (logFile_ && kind != ModemLogEntry::Kind::Received) {
    auto wall = std::chrono::system_clock::now();
    auto t = std::chrono::system_clock::to_time_t(wall);
    auto ms = std::chrono::duration_cast<milliseconds>(wall.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    const char* mark = kind == ModemLogEntry::Kind::Command ? ">" : kind == ModemLogEntry::Kind::Reply ? "<" : "#";
    std::fprintf(logFile_, "%s.%03dZ %s %s\n", stamp, static_cast<int>(ms), mark, signsim::Printable(text).c_str());
    std::fflush(logFile_);
  }
  log_.push_back({kind, std::move(text), now});
  changed_.notify_all();
}

}  // namespace modemsim

#pragma once
// The link to the sign as the sender sees it: a record's bytes go out through
// Write, called on the sender thread; the answers come back through the
// ReplyBuffer that the link's receive handler (on the GUI thread) fills.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "sender/StopFlag.h"

namespace sender {

class Link {
 public:
  virtual ~Link() = default;
  // Puts `bytes` on the link; false when the link cannot take them (not
  // open, not connected, dropped, or the write was withdrawn by `stop`).
  virtual bool Write(std::string_view bytes, StopFlag& stop) = 0;
  // Called when a job asks for the link and before it sends (GUI thread): a
  // link whose device died under it, or that a failure left closed, tries to
  // open it again. Why it could not, in the port's own words; empty when the
  // link can be used. Nothing to do by default.
  virtual std::string Prepare() { return {}; }
  // How long the link may take no byte before a Write waiting for room or a
  // Drain gives up; the sender sets it before each send. Sender thread.
  void SetIdleLimit(std::chrono::milliseconds limit) { idleLimit_ = limit; }
  // Called on the sender thread after a record: true once all that was
  // written has left the machine, with no hang-up or device error seen
  // before. It waits as long as bytes keep leaving, and gives up once the
  // link has taken none for the idle limit. A link that hands its bytes on
  // at once has nothing to wait for.
  virtual bool Drain(StopFlag&) { return true; }
  // What made the last Write or Drain fail, in the report's words ("the line
  // took no byte for 3 s"); empty when it has none of its own. Sender thread.
  virtual std::string OutputFailure() const { return {}; }
  // When the last Write or Drain failed because the line took no byte: how
  // many of the bytes written before it the link still held then, so that
  // the report can name the record the line had not taken whole. Empty for
  // any other outcome, or when the link cannot tell. Sender thread.
  virtual std::optional<std::size_t> HeldAtStall() const { return std::nullopt; }
  // Why the link can carry nothing more (a dialled line the modem or the
  // carrier-detect line says is lost); empty while it can. Any thread.
  virtual std::string LostReason() const { return {}; }

 protected:
  std::chrono::milliseconds idleLimit_{3000};
};

}  // namespace sender

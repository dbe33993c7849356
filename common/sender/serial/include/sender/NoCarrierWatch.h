#pragma once
// Watches what a modem line receives for the modem's "NO CARRIER", in any
// letter case (folded by ASCII alone), wherever the blocks it arrives in are
// split.
#include <string>
#include <string_view>

namespace sender {

class NoCarrierWatch {
 public:
  // True when the words end in this block (or ended in an earlier one not
  // yet forgotten by Reset).
  bool Feed(std::string_view block);
  // Forgets what came before: a new call.
  void Reset();

  static constexpr std::string_view kWords = "NO CARRIER";

 private:
  // The last bytes received, upper-cased: one byte fewer than the words.
  std::string tail_;
  bool seen_ = false;
};

}  // namespace sender

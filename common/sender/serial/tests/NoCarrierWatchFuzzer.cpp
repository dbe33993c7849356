// The input is what a line receives; its first byte says where the blocks
// split. Fed block by block, the watch sees NO CARRIER exactly when the whole
// input, upper-cased, holds it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sender/NoCarrierWatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 13;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  sender::NoCarrierWatch watch;
  bool seen = false;
  for (std::size_t at = 0; at < input.size(); at += step) seen = watch.Feed(input.substr(at, step));
  std::string upper(input);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (seen != (upper.find(sender::NoCarrierWatch::kWords) != std::string::npos)) std::abort();
  return 0;
}

// Feeds arbitrary bytes to the bitmap pixel-data check and the decoder behind
// it. A file judged whole stays whole with more bytes after it, one judged
// short stays short with fewer, and one refused for its headers stays refused
// with more; a whole file the decoder takes has the size its header gives.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "draw/BitmapFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const draw::PixelDataCheck check = draw::CheckPixelData(bytes);
  const bool refused = check.verdict == draw::PixelData::kShort || check.verdict == draw::PixelData::kRefused;
  if (refused == check.reason.empty()) std::abort();
  if (check.verdict == draw::PixelData::kWhole) {
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    if (draw::CheckPixelData(longer).verdict != draw::PixelData::kWhole) std::abort();
  }
  if (check.verdict == draw::PixelData::kRefused) {
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    if (draw::CheckPixelData(longer).verdict != draw::PixelData::kRefused) std::abort();
  }
  if (check.verdict == draw::PixelData::kShort && size > 0) {
    const std::vector<std::uint8_t> shorter(data, data + size - 1);
    if (draw::CheckPixelData(shorter).verdict == draw::PixelData::kWhole) std::abort();
  }
  // Decoding is bounded: a header may name far more pixels than the file has.
  const std::optional<QSize> named = draw::PictureSize(bytes);
  if (check.verdict == draw::PixelData::kWhole && named) {
    if (std::int64_t{named->width()} * named->height() > (std::int64_t{1} << 20)) return 0;
    std::string why;
    const QImage image = draw::DecodeWholeBitmap(bytes, why);
    if (!why.empty()) std::abort();
    if (!image.isNull() && image.size() != *named) std::abort();
  }
  return 0;
}

#pragma once
// Windows bitmap files laid out by hand for tests, byte by byte: the 14-byte
// file header, the info header (40 bytes unless told otherwise) with its
// bit-field masks, the palette, then the pixel bytes as the test gives them
// (rows, padding and run-length packets written out).
#include <cstdint>
#include <optional>
#include <vector>

namespace drawtest {

struct BitmapLayout {
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: rows top-down
  std::uint16_t bitsPerPixel = 24;
  std::uint32_t compression = 0;  // 0 rows, 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with alpha
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB, written blue, green, red, 0
  std::vector<std::uint8_t> pixels;
  std::optional<std::uint32_t> offset;  // default: right after the palette
};

inline void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The header's size and what it carries beyond the layout: 40 (masks, when
// given, follow it), 52 or 56 (red, green, blue and, in 56, alpha masks in
// the header), 108 or 124 (the same four masks, then zeros), or 12, the oldest
// header: 16-bit width, height, planes and bits, 3-byte palette entries
// (blue, green, red), no compression field.
struct HeaderKind {
  std::uint32_t size = 40;
  std::vector<std::uint32_t> masks;  // red, green, blue[, alpha]
};

inline std::vector<std::uint8_t> BitmapFileBytes(const BitmapLayout& l, const HeaderKind& h) {
  const bool core = h.size == 12;
  const std::uint32_t entry = core ? 3 : 4;
  const std::uint32_t masksAfter = h.size == 40 ? static_cast<std::uint32_t>(4 * h.masks.size()) : 0;
  const auto headers = static_cast<std::uint32_t>(14 + h.size + masksAfter + entry * l.palette.size());
  const std::uint32_t offset = l.offset.value_or(headers);
  std::vector<std::uint8_t> b{'B', 'M'};
  PutLe(b, offset + static_cast<std::uint32_t>(l.pixels.size()), 4);  // file size
  PutLe(b, 0, 4);                                                     // reserved
  PutLe(b, offset, 4);
  PutLe(b, h.size, 4);
  if (core) {
    PutLe(b, static_cast<std::uint32_t>(l.width), 2);
    PutLe(b, static_cast<std::uint32_t>(l.height), 2);
    PutLe(b, 1, 2);  // planes
    PutLe(b, l.bitsPerPixel, 2);
  } else {
    PutLe(b, static_cast<std::uint32_t>(l.width), 4);
    PutLe(b, static_cast<std::uint32_t>(l.height), 4);
    PutLe(b, 1, 2);  // planes
    PutLe(b, l.bitsPerPixel, 2);
    PutLe(b, l.compression, 4);
    PutLe(b, static_cast<std::uint32_t>(l.pixels.size()), 4);  // image size
    PutLe(b, 2835, 4);                                         // 72 dpi across
    PutLe(b, 2835, 4);                                         // and down
    PutLe(b, static_cast<std::uint32_t>(l.palette.size()), 4);  // colours used
    PutLe(b, 0, 4);                                              // colours important
    for (std::uint32_t m : h.masks) PutLe(b, m, 4);  // in the header, or right after a 40-byte one
    while (b.size() < 14 + h.size) b.push_back(0);
  }
  for (std::uint32_t c : l.palette) PutLe(b, c & 0xFFFFFFu, static_cast<int>(entry));
  while (b.size() < offset) b.push_back(0);
  b.insert(b.end(), l.pixels.begin(), l.pixels.end());
  return b;
}

inline std::vector<std::uint8_t> BitmapFileBytes(const BitmapLayout& l) { return BitmapFileBytes(l, HeaderKind{}); }

// `bytes` less its last `n`.
inline std::vector<std::uint8_t> CutBy(std::vector<std::uint8_t> bytes, std::size_t n) {
  bytes.resize(bytes.size() > n ? bytes.size() - n : 0);
  return bytes;
}

}  // namespace drawtest

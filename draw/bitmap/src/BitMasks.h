#pragma once
// Pixels of 16 and 32 bits that name their colours by bit-field masks: the
// masks a file gives (or the ones the format implies) are checked, and the
// rows decoded by them. The platform's decoder scales a field by a whole
// factor of 256 / its range, so a field wider than 8 bits comes out black and
// a narrow one falls short of full brightness; here each field is scaled to
// 0..255 exactly.
#include <QImage>
#include <cstdint>
#include <span>
#include <string>

namespace draw::bitmasks {

struct Masks {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
};

// The masks a pixel of 16 or 32 bits has when the file gives none: 5-5-5 and
// 8-8-8.
Masks Implied(std::uint32_t bitsPerPixel);

// Empty when the masks can be read: each one a single run of bits within the
// pixel (or none: that colour is 0), no two sharing a bit, one at least
// naming a colour. Otherwise the reason, in plain words.
std::string Check(const Masks& masks, std::uint32_t bitsPerPixel);

// The rows at `start`, `stride` bytes apart, bottom row first unless
// `topDown`, as an RGB32 image; the caller has checked the masks and that
// every row is in `file`. Alpha is not read: the sign shows no transparency,
// and the view's black is what a paste treats as clear. A null image when
// the picture cannot be held.
QImage Decode(std::span<const std::uint8_t> file, std::uint64_t start, std::uint64_t stride, int width, int rows,
              bool topDown, std::uint32_t bitsPerPixel, const Masks& masks);

}  // namespace draw::bitmasks

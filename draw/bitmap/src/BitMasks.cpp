/*
 * Checks the bit-field masks of 16- and 32-bit pixels and decodes rows by them. Check returns an
 * empty string or the first reason it finds. Decode builds one Field per colour, then fills each
 * image row from a file row, putting each pixel together from its bytes and scaling each field to
 * 0..255.
 */
#include "BitMasks.h"

#include <bit>
#include <cstdio>

namespace draw::bitmasks {

namespace {

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
  return text;
}

// One field of a pixel: where it lies and how far it reaches.
struct Field {
  // Example: mask 0xF800 gives shift 11 and max 31; a zero mask gives max 0, so that colour reads
  // as 0.
  explicit Field(std::uint32_t mask)
      : mask(mask), shift(mask == 0 ? 0 : std::countr_zero(mask)), max(mask == 0 ? 0 : mask >> shift) {}
  // 0..255, rounded to the nearest step.
  std::uint32_t Level(std::uint32_t pixel) const {
    if (max == 0) return 0;
    const std::uint64_t v = (pixel & mask) >> shift;
    // Rounds to the nearest step, in 64 bits so v * 255 cannot overflow: v 16 of max 31 gives
    // (4080 + 15) / 31 = 132.
    return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
  }
  std::uint32_t mask;
  int shift;
  std::uint32_t max;
};

}  // namespace

Masks Implied(std::uint32_t bitsPerPixel) {
  if (bitsPerPixel == 16) return {0x7C00, 0x03E0, 0x001F};
  return {0x00FF0000, 0x0000FF00, 0x000000FF};
}

std::string Check(const Masks& masks, std::uint32_t bitsPerPixel) {
  const struct {
    const char* name;
    std::uint32_t mask;
  } fields[] = {{"red", masks.red}, {"green", masks.green}, {"blue", masks.blue}};
  // A shift by 32 is undefined for a 32-bit value, hence the separate case; 16 bits give 0xFFFF.
  const std::uint32_t pixel = bitsPerPixel >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bitsPerPixel) - 1;
  for (const auto& f : fields) {
    if ((f.mask & ~pixel) != 0) {
      return "The " + std::string(f.name) + " bit-field mask " + Hex(f.mask) + " lies beyond the " +
             std::to_string(bitsPerPixel) + " bits of a pixel.";
    }
    // Shifted down to bit 0, a single run is all ones, so run & (run + 1) is 0: 0x00FF00FF fails,
    // 0x07E0 passes.
    const std::uint32_t run = f.mask >> (f.mask == 0 ? 0 : std::countr_zero(f.mask));
    if ((run & (run + 1)) != 0) {
      return "The " + std::string(f.name) + " bit-field mask " + Hex(f.mask) + " is not one run of bits.";
    }
  }
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      if ((fields[i].mask & fields[j].mask) != 0) {
        return "The " + std::string(fields[i].name) + " and " + fields[j].name + " bit-field masks share bits.";
      }
  if ((masks.red | masks.green | masks.blue) == 0) return "The bit-field masks name no colour.";
  return {};
}

QImage Decode(std::span<const std::uint8_t> file, std::uint64_t start, std::uint64_t stride, int width, int rows,
              bool topDown, std::uint32_t bitsPerPixel, const Masks& masks) {
  QImage image(width, rows, QImage::Format_RGB32);
  if (image.isNull()) return image;
  const Field red(masks.red), green(masks.green), blue(masks.blue);
  const std::size_t bytes = bitsPerPixel / 8;
  for (int y = 0; y < rows; ++y) {
    // Bottom-up files store the top image row last: with 3 rows, y 0 reads file row 2.
    const std::uint64_t row = topDown ? static_cast<std::uint64_t>(y) : static_cast<std::uint64_t>(rows - 1 - y);
    const std::uint8_t* in = file.data() + start + row * stride;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x, in += bytes) {
      std::uint32_t pixel = 0;
      // Little-endian: byte i fills bits 8i and up.
      for (std::size_t i = 0; i < bytes; ++i) pixel |= static_cast<std::uint32_t>(in[i]) << (8 * i);
      out[x] = qRgb(static_cast<int>(red.Level(pixel)), static_cast<int>(green.Level(pixel)),
                    static_cast<int>(blue.Level(pixel)));
    }
  }
  return image;
}

}  // namespace draw::bitmasks

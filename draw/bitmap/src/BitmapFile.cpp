#include "draw/BitmapFile.h"

#include <algorithm>
#include <optional>

#include "BitMasks.h"

namespace draw {

namespace {

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;  // the oldest header: 16-bit sizes, 3-byte palette entries
constexpr std::uint32_t kInfoHeaderSize = 40;  // every later header begins with this one
constexpr std::uint64_t kMasksAt = kFileHeaderSize + kInfoHeaderSize;  // in the header or right after it

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> b) : b_(b) {}
  std::uint64_t size() const { return b_.size(); }
  std::uint8_t U8(std::uint64_t at) const { return b_[at]; }
  std::uint16_t U16(std::uint64_t at) const { return static_cast<std::uint16_t>(b_[at] | (b_[at + 1] << 8)); }
  std::uint32_t U32(std::uint64_t at) const {
    return static_cast<std::uint32_t>(b_[at]) | (static_cast<std::uint32_t>(b_[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b_[at + 2]) << 16) | (static_cast<std::uint32_t>(b_[at + 3]) << 24);
  }

 private:
  std::span<const std::uint8_t> b_;
};

// What the headers say about the pixels.
struct Layout {
  std::uint64_t width = 0;
  std::uint64_t rows = 0;
  bool topDown = false;
  std::uint32_t bitsPerPixel = 0;
  std::uint32_t compression = kRgb;
  std::uint64_t start = 0;  // where the pixel data begins
  // Pixels of 16 or 32 bits: read by these masks, given or implied.
  bool masked = false;
  bitmasks::Masks masks;
};

PixelDataCheck Refused(std::string reason) { return {PixelData::kRefused, std::move(reason)}; }
PixelDataCheck Short(std::string reason) { return {PixelData::kShort, std::move(reason)}; }

// The headers read; or, in `verdict`, why the file cannot be read right (an
// unknown layout leaves it kUnknown, for the decoder).
struct Headers {
  std::optional<Layout> layout;
  PixelDataCheck verdict;
};

// The bit-field masks of a header of `headerSize` bytes with bit fields (a
// fourth, alpha mask is not read). Bytes they take after the header go to
// `after`.
PixelDataCheck ReadMasks(const Bytes& b, std::uint32_t headerSize, Layout& l, std::uint64_t& after) {
  if (l.bitsPerPixel != 16 && l.bitsPerPixel != 32) {
    return Refused("Bit-field masks are read with 16 or 32 bits a pixel, not " + std::to_string(l.bitsPerPixel) +
                   ".");
  }
  switch (headerSize) {
    case kInfoHeaderSize:  // the masks follow it: red, green, blue and, with alpha bit fields, alpha
      after = l.compression == kAlphaBitFields ? 16 : 12;
      break;
    case 52: case 56: case 108: case 124:  // the masks are its next fields
      break;
    default:
      return Refused("A header of " + std::to_string(headerSize) + " bytes has no place for bit-field masks.");
  }
  if (b.size() < kMasksAt + 12) return Short("The file ends inside its bit-field masks.");
  l.masks = {b.U32(kMasksAt), b.U32(kMasksAt + 4), b.U32(kMasksAt + 8)};
  l.masked = true;
  if (std::string why = bitmasks::Check(l.masks, l.bitsPerPixel); !why.empty()) return Refused(std::move(why));
  return {};
}

Headers ReadLayout(const Bytes& b) {
  Headers h;
  if (b.size() < kFileHeaderSize + 4 || b.U8(0) != 'B' || b.U8(1) != 'M') return h;
  const std::uint32_t offset = b.U32(10);
  const std::uint32_t headerSize = b.U32(14);
  Layout l;
  std::uint64_t paletteEntry = 4;
  std::uint64_t colorsUsed = 0;
  std::uint64_t masks = 0;
  if (headerSize == kCoreHeaderSize) {
    if (b.size() < kFileHeaderSize + kCoreHeaderSize) return h;
    l.width = b.U16(18);
    l.rows = b.U16(20);
    l.bitsPerPixel = b.U16(24);
    paletteEntry = 3;
  } else if (headerSize >= kInfoHeaderSize) {
    if (b.size() < kFileHeaderSize + kInfoHeaderSize) return h;
    const auto width = static_cast<std::int32_t>(b.U32(18));
    const auto height = static_cast<std::int32_t>(b.U32(22));
    if (width <= 0 || height == 0 || height == INT32_MIN) return h;
    l.width = static_cast<std::uint64_t>(width);
    l.topDown = height < 0;
    l.rows = static_cast<std::uint64_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
    l.bitsPerPixel = b.U16(28);
    l.compression = b.U32(30);
    colorsUsed = b.U32(46);
    if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
      h.verdict = ReadMasks(b, headerSize, l, masks);
      if (h.verdict.verdict != PixelData::kUnknown) return h;
    }
  } else {
    return h;
  }
  if (l.width == 0 || l.rows == 0) return h;
  if (!l.masked && l.compression == kRgb && (l.bitsPerPixel == 16 || l.bitsPerPixel == 32)) {
    l.masks = bitmasks::Implied(l.bitsPerPixel);
    l.masked = true;
  }
  // A palette of at most the colours the pixels can name; the pixels never
  // overlap the headers, whatever the offset field says.
  std::uint64_t colors = 0;
  if (l.bitsPerPixel >= 1 && l.bitsPerPixel <= 8) {
    const std::uint64_t most = std::uint64_t{1} << l.bitsPerPixel;
    colors = colorsUsed == 0 ? most : std::min(colorsUsed, most);
  }
  l.start = std::max<std::uint64_t>(offset, kFileHeaderSize + headerSize + masks + colors * paletteEntry);
  h.layout = l;
  return h;
}

std::string CutText(std::uint64_t have, std::uint64_t need) {
  return "The file ends inside its pixel data: " + std::to_string(have) + " of " + std::to_string(need) +
         " bytes are there.";
}

PixelDataCheck CheckRows(const Bytes& b, const Layout& l) {
  switch (l.bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return {};
  }
  // Every row padded to 4 bytes, the last one too: the decoder reads whole rows.
  const std::uint64_t bits = l.width * l.bitsPerPixel;  // below 2^37
  const std::uint64_t stride = (bits + 31) / 32 * 4;
  const std::uint64_t have = b.size() > l.start ? b.size() - l.start : 0;
  if (have / stride >= l.rows) return {PixelData::kWhole, {}};
  if (l.rows > UINT64_MAX / stride) {
    return Short("The file ends inside its pixel data: " + std::to_string(have) + " bytes are there, far fewer than " +
                 std::to_string(l.rows) + " rows of " + std::to_string(stride) + " bytes.");
  }
  return Short(CutText(have, l.rows * stride));
}

PixelDataCheck CheckRunLengths(const Bytes& b, const Layout& l) {
  const bool four = l.compression == kRle4;
  if (l.bitsPerPixel != (four ? 4u : 8u)) return {};
  const PixelDataCheck cut = Short("The file ends inside its run-length data, before the end of the bitmap.");
  // A row ended early, a move (delta) or an end-of-bitmap before the last
  // pixel leaves pixels the stream never gives: the decoder shows whatever its
  // memory held there.
  const PixelDataCheck gap = Short("The run-length data leaves pixels of the bitmap out.");
  std::uint64_t pos = l.start;
  std::uint64_t x = 0;
  std::uint64_t row = 0;
  // Every step takes at least two bytes, so the walk ends within the file.
  for (;;) {
    if (row >= l.rows || (row == l.rows - 1 && x >= l.width)) return {PixelData::kWhole, {}};
    if (b.size() < 2 || pos > b.size() - 2) return cut;
    const std::uint8_t count = b.U8(pos);
    const std::uint8_t code = b.U8(pos + 1);
    pos += 2;
    if (count > 0) {  // one value, or a pair of nibbles, repeated
      x += count;
      continue;
    }
    switch (code) {
      case 0:  // end of line
        if (x < l.width) return gap;
        x = 0;
        ++row;
        break;
      case 1:  // end of bitmap, here before its last pixel
      case 2:  // move right and up
        return gap;
      default: {  // `code` pixels as they are, padded to a 16-bit word
        const std::uint64_t bytes = four ? (code + 1u) / 2u : code;
        if (b.size() - pos < bytes) return cut;
        pos += (bytes + 1) / 2 * 2;
        x += code;
        break;
      }
    }
  }
}

}  // namespace

namespace {

PixelDataCheck Check(const Bytes& b, const Headers& h) {
  if (!h.layout) return h.verdict;
  switch (h.layout->compression) {
    case kRgb:
    case kBitFields:
    case kAlphaBitFields:
      return CheckRows(b, *h.layout);
    case kRle8:
    case kRle4:
      return CheckRunLengths(b, *h.layout);
    default:
      return {};
  }
}

}  // namespace

PixelDataCheck CheckPixelData(std::span<const std::uint8_t> file) {
  const Bytes b(file);
  return Check(b, ReadLayout(b));
}

std::optional<QSize> PictureSize(std::span<const std::uint8_t> file) {
  const Headers h = ReadLayout(Bytes(file));
  if (!h.layout) return std::nullopt;
  return QSize(static_cast<int>(h.layout->width), static_cast<int>(h.layout->rows));
}

QImage DecodeWholeBitmap(std::span<const std::uint8_t> file, std::string& why) {
  why.clear();
  const Bytes b(file);
  const Headers h = ReadLayout(b);
  PixelDataCheck check = Check(b, h);
  if (check.verdict == PixelData::kShort || check.verdict == PixelData::kRefused) {
    why = std::move(check.reason);
    return QImage();
  }
  if (check.verdict == PixelData::kWhole && h.layout->masked) {
    const Layout& l = *h.layout;
    const std::uint64_t stride = (l.width * l.bitsPerPixel + 31) / 32 * 4;
    QImage image = bitmasks::Decode(file, l.start, stride, static_cast<int>(l.width), static_cast<int>(l.rows),
                                    l.topDown, l.bitsPerPixel, l.masks);
    if (image.isNull()) why = "The picture is too large to be held.";
    return image;
  }
  QImage image;
  image.loadFromData(file.data(), static_cast<int>(std::min<std::size_t>(file.size(), INT32_MAX)), "BMP");
  return image;
}

}  // namespace draw

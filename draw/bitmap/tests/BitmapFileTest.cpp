// The pixel data of bitmap files laid out by hand, measured against their
// headers: every sound layout decodes to its pixels, every cut one is refused
// with its reason.
#include "draw/BitmapFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawtest/BitmapBytes.h"

using namespace draw;
using drawtest::BitmapFileBytes;
using drawtest::BitmapLayout;
using drawtest::CutBy;

namespace {

constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;
using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<std::vector<std::uint32_t>>;  // top row first

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One pixel of 24 bits: blue, green, red.
Bytes Bgr(std::uint32_t c) {
  return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)};
}
Bytes Bgr(std::initializer_list<std::uint32_t> cs) {
  Bytes out;
  for (std::uint32_t c : cs) out = Join({out, Bgr(c)});
  return out;
}
Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

// 4 x 3, 24 bits: rows of 12 bytes need no padding; stored bottom row first.
const Rows k4x3 = {{R, G, B, W}, {G, B, W, K}, {B, W, K, R}};
BitmapLayout Rgb4x3() {
  return {4, 3, 24, 0, {}, Join({Bgr({B, W, K, R}), Bgr({G, B, W, K}), Bgr({R, G, B, W})}), {}};
}
// 5 x 2, 24 bits: 15 bytes a row and one of padding.
const Rows k5x2 = {{R, G, B, W, K}, {K, W, B, G, R}};
BitmapLayout Rgb5x2() {
  return {5, 2, 24, 0, {}, Join({Bgr({K, W, B, G, R}), Zeros(1), Bgr({R, G, B, W, K}), Zeros(1)}), {}};
}
// 4 x 3, 8 bits, four palette entries: rows of 4 bytes.
const std::vector<std::uint32_t> kPalette = {R, G, B, W};
BitmapLayout Indexed4x3() { return {4, 3, 8, 0, kPalette, {2, 3, 0, 0, 1, 2, 3, 0, 0, 1, 2, 3}, {}}; }
const Rows k4x3Indexed = {{R, G, B, W}, {G, B, W, R}, {B, W, R, R}};
// 4 x 3 RLE8: a run and a literal run on each row, the end-of-line and
// end-of-bitmap markers.
BitmapLayout Rle4x3() {
  return {4, 3, 8, 1, kPalette,
          {0x02, 2, 0x02, 3, 0x00, 0x00,           // bottom row: B B W W
           0x00, 0x04, 1, 2, 3, 0, 0x00, 0x00,     // literal G B W R
           0x03, 0, 0x01, 1, 0x00, 0x01},          // top row: R R R G, end of bitmap
          {}};
}
const Rows k4x3Rle = {{R, R, R, G}, {G, B, W, R}, {B, B, W, W}};

struct Sound {
  const char* what;
  BitmapLayout layout;
  Rows pixels;
};

std::vector<Sound> SoundFiles() {
  BitmapLayout topDown = Rgb4x3();
  topDown.height = -3;
  topDown.pixels = Join({Bgr({R, G, B, W}), Bgr({G, B, W, K}), Bgr({B, W, K, R})});
  BitmapLayout gap = Rgb4x3();
  gap.offset = 14 + 40 + 10;  // pixels after a gap the offset names
  BitmapLayout rleNoEnd = Rle4x3();
  rleNoEnd.pixels.resize(rleNoEnd.pixels.size() - 2);  // the last pixel placed, no end marker
  return {
      {"24 bits, whole", Rgb4x3(), k4x3},
      {"24 bits, rows padded to 4 bytes", Rgb5x2(), k5x2},
      {"24 bits, top-down", topDown, k4x3},
      {"24 bits, after a gap", gap, k4x3},
      {"32 bits", {2, 2, 32, 0, {}, {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0}, {}},
       {{R, W}, {B, G}}},
      {"8 bits", Indexed4x3(), k4x3Indexed},
      {"4 bits, rows padded", {5, 2, 4, 0, kPalette, {0x01, 0x23, 0x00, 0, 0x32, 0x10, 0x20, 0}, {}},
       {{W, B, G, R, B}, {R, G, B, W, R}}},
      {"1 bit, rows padded", {10, 2, 1, 0, {K, W}, {0xAA, 0x80, 0, 0, 0xFF, 0xC0, 0, 0}, {}},
       {{W, W, W, W, W, W, W, W, W, W}, {W, K, W, K, W, K, W, K, W, K}}},
      {"RLE8", Rle4x3(), k4x3Rle},
      {"RLE8 ending on its last pixel", rleNoEnd, k4x3Rle},
      {"RLE8 with an end of line after its last row",
       {4, 2, 8, 1, kPalette, {0x04, 1, 0x00, 0x00, 0x04, 0, 0x00, 0x00, 0x00, 0x01}, {}},
       {{R, R, R, R}, {G, G, G, G}}},
      {"RLE4", {4, 2, 4, 2, kPalette, {0x04, 0x12, 0x00, 0x00, 0x00, 0x04, 0x30, 0x12, 0x00, 0x01}, {}},
       {{W, R, G, B}, {G, B, G, B}}},
  };
}

QImage Expected(const Rows& rows) {
  QImage image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, 0xFF000000u | rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
  return image;
}

}  // namespace

TEST(BitmapFile, EverySoundLayoutDecodesToItsPixels) {
  for (const Sound& c : SoundFiles()) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = BitmapFileBytes(c.layout);
    EXPECT_EQ(CheckPixelData(bytes).verdict, PixelData::kWhole);
    std::string why = "untouched";
    const QImage image = DecodeWholeBitmap(bytes, why);
    EXPECT_EQ(why, "");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), Expected(c.pixels));
  }
}

TEST(BitmapFile, AFileCutShortIsRefusedWithItsReason) {
  const std::string rle = "The file ends inside its run-length data, before the end of the bitmap.";
  const std::string gap = "The run-length data leaves pixels of the bitmap out.";
  BitmapLayout topDown = Rgb4x3();
  topDown.height = -3;
  BitmapLayout literalCut = Rle4x3();
  literalCut.pixels.resize(9);  // inside the literal run of the middle row
  BitmapLayout beyond = Rgb4x3();
  beyond.height = 0x10000000;  // rows far beyond the file
  const struct {
    const char* what;
    Bytes bytes;
    std::string reason;
  } cases[] = {
      {"24 bits, half the rows", CutBy(BitmapFileBytes(Rgb4x3()), 18),
       "The file ends inside its pixel data: 18 of 36 bytes are there."},
      {"24 bits, one byte short", CutBy(BitmapFileBytes(Rgb4x3()), 1),
       "The file ends inside its pixel data: 35 of 36 bytes are there."},
      {"24 bits, padded rows, the last one's padding missing", CutBy(BitmapFileBytes(Rgb5x2()), 1),
       "The file ends inside its pixel data: 31 of 32 bytes are there."},
      {"24 bits, padded rows, inside the last pixel", CutBy(BitmapFileBytes(Rgb5x2()), 2),
       "The file ends inside its pixel data: 30 of 32 bytes are there."},
      {"24 bits, top-down, the bottom row missing", CutBy(BitmapFileBytes(topDown), 12),
       "The file ends inside its pixel data: 24 of 36 bytes are there."},
      {"24 bits, no pixels at all", CutBy(BitmapFileBytes(Rgb4x3()), 36),
       "The file ends inside its pixel data: 0 of 36 bytes are there."},
      {"24 bits, rows beyond any file", BitmapFileBytes(beyond),
       "The file ends inside its pixel data: 36 of 3221225472 bytes are there."},
      {"8 bits, the top row missing", CutBy(BitmapFileBytes(Indexed4x3()), 4),
       "The file ends inside its pixel data: 8 of 12 bytes are there."},
      {"1 bit, one row of two", {CutBy(BitmapFileBytes({10, 2, 1, 0, {K, W}, {0xAA, 0x80, 0, 0, 0xFF, 0xC0, 0, 0}, {}}), 4)},
       "The file ends inside its pixel data: 4 of 8 bytes are there."},
      {"RLE8, after its first row", CutBy(BitmapFileBytes(Rle4x3()), 14), rle},
      {"RLE8, without its end marker and top row", CutBy(BitmapFileBytes(Rle4x3()), 6), rle},
      {"RLE8, inside a literal run", BitmapFileBytes(literalCut), rle},
      {"RLE8, inside a packet", CutBy(BitmapFileBytes(Rle4x3()), 3), rle},
      {"RLE8, a delta", BitmapFileBytes({4, 2, 8, 1, kPalette, {0x04, 1, 0x00, 0x02, 0, 1, 0x00, 0x01}, {}}), gap},
      {"RLE8, a row ended early",
       BitmapFileBytes({4, 2, 8, 1, kPalette, {0x03, 1, 0x00, 0x00, 0x04, 0, 0x00, 0x01}, {}}), gap},
      {"RLE8, the end of the bitmap before its top row",
       BitmapFileBytes({4, 2, 8, 1, kPalette, {0x04, 1, 0x00, 0x00, 0x00, 0x01}, {}}), gap},
      {"RLE4, after its first row",
       BitmapFileBytes({4, 2, 4, 2, kPalette, {0x04, 0x12, 0x00, 0x00}, {}}), rle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PixelDataCheck check = CheckPixelData(c.bytes);
    EXPECT_EQ(check.verdict, PixelData::kShort);
    EXPECT_EQ(check.reason, c.reason);
    std::string why;
    EXPECT_TRUE(DecodeWholeBitmap(c.bytes, why).isNull());
    EXPECT_EQ(why, c.reason);
  }
}

// What is not a bitmap, or not a layout measured here, goes to the decoder,
// which refuses what it cannot read; no reason is made up for it.
TEST(BitmapFile, OtherFilesAreLeftToTheDecoder) {
  BitmapLayout jpeg = Rgb4x3();
  jpeg.compression = 4;
  const std::string text = "BM is how this text begins, but it is no bitmap\n";
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"text", Bytes(text.begin(), text.end())},
      {"cut inside the headers", CutBy(BitmapFileBytes(Rgb4x3()), 40)},
      {"a compression not measured", BitmapFileBytes(jpeg)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckPixelData(c.bytes).verdict, PixelData::kUnknown);
    std::string why = "untouched";
    EXPECT_TRUE(DecodeWholeBitmap(c.bytes, why).isNull());
    EXPECT_EQ(why, "");
  }
}

namespace {

using drawtest::HeaderKind;

// Pixels of 16 or 32 bits, little-endian, as the rows hold them.
Bytes Le(std::initializer_list<std::uint32_t> pixels, int bytes) {
  Bytes out;
  for (std::uint32_t p : pixels)
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(p >> (8 * i)));
  return out;
}
Bytes Le16(std::initializer_list<std::uint32_t> pixels) { return Le(pixels, 2); }
Bytes Le32(std::initializer_list<std::uint32_t> pixels) { return Le(pixels, 4); }

constexpr std::uint32_t kBitFields = 3, kAlphaBitFields = 6;

struct Masked {
  const char* what;
  BitmapLayout layout;
  HeaderKind header;
  Rows pixels;
};

// Each field scaled to 0..255, to the nearest step: 5 bits of 16 give
// 16 * 255 / 31 = 131.6, so 132; 6 bits of 32 give 129.5, so 130; 4 bits of
// 8 give 136; 10 bits of 512 give 127.6, so 128, and of 256 give 63.8, so 64.
std::vector<Masked> MaskedFiles() {
  return {
      {"16 bits, 5-6-5 after the header",
       {2, 2, 16, kBitFields, {}, Join({Le16({0xF800, 0x8410}), Le16({0xFFFF, 0x07E0})}), {}},
       {40, {0xF800, 0x07E0, 0x001F}},
       {{W, G}, {R, 0xFF848284}}},
      {"16 bits, 5-5-5 after the header, rows padded",
       {3, 1, 16, kBitFields, {}, Join({Le16({0x7C00, 0x03E0, 0x4210}), Zeros(2)}), {}},
       {40, {0x7C00, 0x03E0, 0x001F}},
       {{R, G, 0xFF848484}}},
      // A row of an odd width is padded to 4 bytes: the second row starts
      // 8 bytes after the first, not 6.
      {"16 bits, 5-6-5, odd width, two rows padded",
       {3, 2, 16, kBitFields, {}, Join({Le16({0x001F, 0xFFFF, 0xF800}), Zeros(2), Le16({0xF800, 0x07E0, 0x001F}), Zeros(2)}),
        {}},
       {40, {0xF800, 0x07E0, 0x001F}},
       {{R, G, B}, {B, W, R}}},
      {"16 bits without masks, odd width, three rows padded",
       {1, 3, 16, 0, {}, Join({Le16({0x001F}), Zeros(2), Le16({0x03E0}), Zeros(2), Le16({0x7C00}), Zeros(2)}), {}},
       {},
       {{R}, {G}, {B}}},
      {"16 bits without masks: 5-5-5",
       {2, 1, 16, 0, {}, Le16({0x7FFF, 0x001F}), {}}, {}, {{W, B}}},
      {"16 bits, 4-4-4-4 in a 108-byte header, the alpha not read",
       {2, 1, 16, kBitFields, {}, Le16({0x0F00, 0xF888}), {}},
       {108, {0x0F00, 0x00F0, 0x000F, 0xF000}},
       {{R, 0xFF888888}}},
      {"16 bits, 5-6-5 in a 52-byte header",
       {1, 1, 16, kBitFields, {}, Join({Le16({0x07FF}), Zeros(2)}), {}},
       {52, {0xF800, 0x07E0, 0x001F}},
       {{0xFF00FFFF}}},
      {"16 bits, one bit a colour",
       {2, 1, 16, kBitFields, {}, Le16({0x0005, 0x0002}), {}},
       {40, {0x0001, 0x0002, 0x0004}},
       {{0xFFFF00FF, G}}},
      {"32 bits, 10-10-10 after the header, top-down",
       {2, -2, 32, kBitFields, {}, Le32({0x3FFFFFFF, 0x3FF00000, 0x000FFC00, 0xE0080100}), {}},
       {40, {0x3FF00000, 0x000FFC00, 0x000003FF}},
       {{W, R}, {G, 0xFF808040}}},
      {"32 bits, 8-8-8-8 in a 124-byte header, the alpha not read",
       {2, 1, 32, kBitFields, {}, Le32({0x80FF8040, 0x00123456}), {}},
       {124, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
       {{0xFFFF8040, 0xFF123456}}},
      {"32 bits, red in the low byte, in a 56-byte header",
       {1, 1, 32, kBitFields, {}, Le32({0x00336699}), {}},
       {56, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
       {{0xFF996633}}},
      {"32 bits, alpha bit fields after the header",
       {1, 2, 32, kAlphaBitFields, {}, Le32({0xFF0000FF, 0x00FF0000}), {}},
       {40, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
       {{R}, {B}}},
      {"32 bits, 12-12-8",
       {2, 1, 32, kBitFields, {}, Le32({0xFFFFFFFF, 0xFFF00000}), {}},
       {40, {0xFFF00000, 0x000FFF00, 0x000000FF}},
       {{W, R}}},
      {"32 bits without masks in a 108-byte header: its masks are not read",
       {2, 1, 32, 0, {}, Le32({0x00FF0000, 0x000000FF}), {}},
       {108, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
       {{R, B}}},
  };
}

}  // namespace

TEST(BitmapFile, BitFieldPixelsAreReadByTheirMasks) {
  for (const Masked& c : MaskedFiles()) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = BitmapFileBytes(c.layout, c.header);
    EXPECT_EQ(CheckPixelData(bytes).verdict, PixelData::kWhole);
    std::string why = "untouched";
    const QImage image = DecodeWholeBitmap(bytes, why);
    EXPECT_EQ(why, "");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), Expected(c.pixels));
    // Cut short, they are refused like any rows.
    EXPECT_EQ(CheckPixelData(CutBy(bytes, 1)).verdict, PixelData::kShort);
  }
}

// Masks that cannot give the right colours are refused with the reason; so
// are masks in a header that has no place for them.
TEST(BitmapFile, MasksThatCannotBeReadAreRefusedWithTheReason) {
  const Bytes two32 = Le32({0x00FFFFFF, 0});
  const struct {
    const char* what;
    BitmapLayout layout;
    HeaderKind header;
    std::string reason;
  } cases[] = {
      {"a mask of two runs", {2, 1, 32, kBitFields, {}, two32, {}}, {40, {0x00FF00FF, 0x0000FF00, 0}},
       "The red bit-field mask 0x00FF00FF is not one run of bits."},
      {"a mask beyond 16 bits", {2, 1, 16, kBitFields, {}, Le16({0, 0}), {}}, {40, {0xF800, 0x00010000, 0x001F}},
       "The green bit-field mask 0x00010000 lies beyond the 16 bits of a pixel."},
      {"masks that share bits", {2, 1, 32, kBitFields, {}, two32, {}}, {108, {0x0000FF00, 0x0000FFFF, 0xFF, 0}},
       "The red and green bit-field masks share bits."},
      {"the blue and green masks sharing bits", {2, 1, 16, kBitFields, {}, Le16({0, 0}), {}},
       {40, {0xF800, 0x07E0, 0x0020}}, "The green and blue bit-field masks share bits."},
      {"no colour at all", {2, 1, 32, kBitFields, {}, two32, {}}, {40, {0, 0, 0}},
       "The bit-field masks name no colour."},
      {"bit fields with 24 bits a pixel", {2, 1, 24, kBitFields, {}, Bgr({R, G}), {}},
       {40, {0xFF0000, 0xFF00, 0xFF}}, "Bit-field masks are read with 16 or 32 bits a pixel, not 24."},
      {"bit fields with 8 bits a pixel", {4, 1, 8, kBitFields, kPalette, {0, 1, 2, 3}, {}}, {40, {0xE0, 0x1C, 0x03}},
       "Bit-field masks are read with 16 or 32 bits a pixel, not 8."},
      {"bit fields in a 64-byte header", {2, 1, 32, kBitFields, {}, two32, {}}, {64, {0xFF0000, 0xFF00, 0xFF}},
       "A header of 64 bytes has no place for bit-field masks."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = BitmapFileBytes(c.layout, c.header);
    const PixelDataCheck check = CheckPixelData(bytes);
    EXPECT_EQ(check.verdict, PixelData::kRefused);
    EXPECT_EQ(check.reason, c.reason);
    std::string why;
    EXPECT_TRUE(DecodeWholeBitmap(bytes, why).isNull());
    EXPECT_EQ(why, c.reason);
  }
  // A file that ends inside the masks after its header.
  const Bytes cut = CutBy(BitmapFileBytes({2, 1, 32, kBitFields, {}, two32, {}}, {40, {0xFF0000, 0xFF00, 0xFF}}),
                          8 + 4);
  const PixelDataCheck check = CheckPixelData(Bytes(cut.begin(), cut.end()));
  EXPECT_EQ(check.verdict, PixelData::kShort);
  EXPECT_EQ(check.reason, "The file ends inside its bit-field masks.");
}

// The pixel data begins after the headers, the masks after a 40-byte header
// and the palette, whatever the offset field says: with an offset of 0 the
// rows are measured from there, so one byte less is short by exactly one.
TEST(BitmapFile, MasksAndPaletteAreCountedBeforeThePixels) {
  const struct {
    const char* what;
    BitmapLayout layout;
    HeaderKind header;
    std::string cutReason;
  } cases[] = {
      {"three masks", {2, 1, 16, kBitFields, {}, Le16({0xF800, 0x001F}), 0u}, {40, {0xF800, 0x07E0, 0x001F}},
       "The file ends inside its pixel data: 3 of 4 bytes are there."},
      {"four masks", {1, 2, 32, kAlphaBitFields, {}, Le32({0xFF0000, 0xFF}), 0u},
       {40, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}}, "The file ends inside its pixel data: 7 of 8 bytes are there."},
      {"a palette of the colours used", {4, 2, 8, 0, kPalette, {0, 1, 2, 3, 3, 2, 1, 0}, 0u}, {},
       "The file ends inside its pixel data: 7 of 8 bytes are there."},
      {"the oldest header's palette of 3-byte entries", {8, 1, 1, 0, {K, W}, {0xA5, 0, 0, 0}, 0u}, {12, {}},
       "The file ends inside its pixel data: 3 of 4 bytes are there."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = BitmapFileBytes(c.layout, c.header);
    EXPECT_EQ(CheckPixelData(bytes).verdict, PixelData::kWhole);
    const PixelDataCheck cut = CheckPixelData(CutBy(bytes, 1));
    EXPECT_EQ(cut.verdict, PixelData::kShort);
    EXPECT_EQ(cut.reason, c.cutReason);
  }
  // Read from after the masks, not from the offset's 0.
  std::string why;
  const QImage image = DecodeWholeBitmap(BitmapFileBytes(MaskedFiles()[0].layout, MaskedFiles()[0].header), why);
  BitmapLayout noOffset = MaskedFiles()[0].layout;
  noOffset.offset = 0u;
  EXPECT_EQ(DecodeWholeBitmap(BitmapFileBytes(noOffset, MaskedFiles()[0].header), why), image);
}

// A literal run takes its pixels' bytes (two nibbles a byte in RLE4), padded
// to a 16-bit word; one whose bytes the file does not hold is cut, also when
// it gives the bitmap's last pixels.
TEST(BitmapFile, RunLengthLiteralsAreMeasuredByTheirLengthAndPadding) {
  const std::string cut = "The file ends inside its run-length data, before the end of the bitmap.";
  const struct {
    const char* what;
    BitmapLayout layout;
    std::string reason;  // empty: whole
    Rows pixels;
  } cases[] = {
      {"RLE8, a literal of three, padded",
       {4, 2, 8, 1, kPalette, {0x00, 0x03, 1, 2, 3, 0x00, 0x01, 0, 0x00, 0x00, 0x04, 3, 0x00, 0x01}, {}}, "",
       {{W, W, W, W}, {G, B, W, R}}},
      {"RLE4, a literal of three nibbles in two bytes",
       {4, 2, 4, 2, kPalette, {0x00, 0x03, 0x12, 0x30, 0x01, 0x00, 0x00, 0x00, 0x04, 0x33, 0x00, 0x01}, {}}, "",
       {{W, W, W, W}, {G, B, W, R}}},
      {"RLE4, a literal of five nibbles in three bytes and a pad",
       {5, 1, 4, 2, kPalette, {0x00, 0x05, 0x01, 0x23, 0x10, 0x00, 0x00, 0x01}, {}}, "",
       {{R, G, B, W, G}}},
      {"RLE8, the last literal cut",
       {4, 2, 8, 1, kPalette, {0x04, 1, 0x00, 0x00, 0x00, 0x04, 1, 2, 3}, {}}, cut, {}},
      {"RLE8, the last literal without its pixels",
       {4, 2, 8, 1, kPalette, {0x04, 1, 0x00, 0x00, 0x00, 0x04}, {}}, cut, {}},
      {"RLE4, the last literal one byte short",
       {4, 1, 4, 2, kPalette, {0x00, 0x04, 0x12}, {}}, cut, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = BitmapFileBytes(c.layout);
    const PixelDataCheck check = CheckPixelData(bytes);
    if (c.reason.empty()) {
      EXPECT_EQ(check.verdict, PixelData::kWhole);
      std::string why;
      const QImage image = DecodeWholeBitmap(bytes, why);
      ASSERT_FALSE(image.isNull());
      EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), Expected(c.pixels));
    } else {
      EXPECT_EQ(check.verdict, PixelData::kShort);
      EXPECT_EQ(check.reason, c.reason);
    }
  }
}

// The oldest header is 12 bytes: a file that ends inside it is left to the
// decoder, and nothing is read beyond the file's end (each case is held in
// exactly its own bytes, so a read beyond them is seen).
TEST(BitmapFile, TheOldestHeaderIsReadOnlyWhenItIsThereWhole) {
  const Bytes whole = BitmapFileBytes({2, 2, 24, 0, {}, Join({Bgr({R, G}), Zeros(2), Bgr({B, W}), Zeros(2)}), {}},
                                      {12, {}});
  EXPECT_EQ(CheckPixelData(Bytes(whole.begin(), whole.end())).verdict, PixelData::kWhole);
  std::string why;
  EXPECT_EQ(DecodeWholeBitmap(whole, why).convertToFormat(QImage::Format_RGB32), Expected({{B, W}, {R, G}}));
  for (std::size_t size = 14 + 4; size < 14 + 12; ++size) {
    SCOPED_TRACE(size);
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(CheckPixelData(cut).verdict, PixelData::kUnknown);
    EXPECT_EQ(PictureSize(cut), std::nullopt);
  }
  EXPECT_EQ(PictureSize(whole), QSize(2, 2));
}

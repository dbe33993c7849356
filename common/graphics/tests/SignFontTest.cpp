/*
 * Checks the sign font table and its glyph readers against tagged fonts whose every byte can be
 * predicted. The fixture writes all ten font files into a fresh temporary directory with
 * signfontmaker, and TaggedLit works out, apart from the readers, which pixel each byte should
 * light. SignFontTable::Open must come first: it finds each file by exact name or by ASCII case
 * and stops at the first missing one. RenderGlyph, DrawGlyph, DrawCellGlyph and
 * DrawGlyphDoubleByte then report a GlyphStatus per glyph. No draw here shows a box; FontWarning
 * collects a kBeyondEnd status and shows its one warning afterwards.
 */
#include "common/SignFont.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>

#include "common/DoubleByteClass.h"
#include "platform/InOutError.h"
#include "platform/MessageBoxes.h"
#include "signfontmaker/SignFontMaker.h"
#include "testsupport/HostilePaths.h"
#include "testsupport/TempDir.h"
#include "testsupport/TurkishLocale.h"

namespace {

using signfont::GlyphStatus;

// kBlack is what a clear bit leaves and what a refused cell stays; kRed is the ink passed to every
// draw, so each pixel shows which of the two a bit produced.
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kRed = qRgb(255, 31, 63);

// Row i must match FontInfo(i) for every index below kSignFontCount; the last two fonts have empty
// captions, and indices just outside 0..9 throw std::out_of_range.
TEST(SignFontTable, TableOfTheTenFonts) {
  struct Row {
    const char* file;
    const char* caption;
    int width, height;
  };
  const Row rows[] = {
      {"CUR0507.PTN", "Cur   6x8", 6, 8},     {"CUR0707.PTN", "Cur   8x8", 8, 8},
      {"XMI0816.PTN", "Xmi   8x16", 8, 16},   {"XMB0816.PTN", "Xmb   8x16", 8, 16},
      {"PCB0816.PTN", "Pcb   8x16", 8, 16},   {"TSW1016.PTN", "Tsw  11x16", 11, 16},
      {"CURI1216.PTN", "Curi 11x16", 11, 16}, {"MINGAS15.PTN", "Ming ASCII", 8, 16},
      {"MINGST15.PTN", "", 16, 16},           {"MINGSP15.PTN", "", 16, 16},
  };
  for (int i = 0; i < signfont::kSignFontCount; ++i) {
    SCOPED_TRACE(i);
    const signfont::SignFontInfo& f = signfont::FontInfo(i);
    EXPECT_EQ(f.fileName, rows[i].file);
    EXPECT_EQ(f.caption, rows[i].caption);
    EXPECT_EQ(f.cellWidth, rows[i].width);
    EXPECT_EQ(f.cellHeight, rows[i].height);
  }
  EXPECT_THROW(signfont::FontInfo(10), std::out_of_range);
  EXPECT_THROW(signfont::FontInfo(-1), std::out_of_range);
}

// Captions match only byte for byte, so a single dropped blank or a lower-case letter misses.
TEST(SignFontTable, FindSignFontComparesCaptionsExactly) {
  EXPECT_EQ(signfont::FindSignFont("Cur   6x8"), 0);
  EXPECT_EQ(signfont::FindSignFont("Curi 11x16"), 6);
  EXPECT_FALSE(signfont::FindSignFont("Cur 6x8").has_value());
  EXPECT_FALSE(signfont::FindSignFont("cur   6x8").has_value());
  EXPECT_FALSE(signfont::FindSignFont("Ming ASCII").has_value());  // not among the drawing program's seven
  // With a limit of kEditorFontBoxCount the search reaches index 7; an empty caption is not found
  // even with all ten searched, though fonts 8 and 9 have empty captions.
  EXPECT_EQ(signfont::FindSignFont("Ming ASCII", signfont::kEditorFontBoxCount), 7);
  EXPECT_FALSE(signfont::FindSignFont("", signfont::kSignFontCount).has_value());
  EXPECT_FALSE(signfont::FindSignFont("Arial").has_value());
}

// Single-byte fonts have a 6-byte header and glyphs counted from code 31, so offset = 6 + (code −
// 31) × glyph bytes: font 2, 16 bytes, code 255 gives 6 + 224 × 16 = 3590; codes below 32 have no
// offset.
TEST(SignFontLayout, GlyphOffsets) {
  EXPECT_EQ(signfont::GlyphOffset(2, 32), 22u);
  EXPECT_EQ(signfont::GlyphOffset(2, 255), 3590u);
  EXPECT_EQ(signfont::GlyphOffset(0, 32), 14u);
  EXPECT_EQ(signfont::GlyphOffset(1, 255), 6u + 224u * 8u);
  EXPECT_EQ(signfont::GlyphOffset(5, 32), 38u);
  EXPECT_EQ(signfont::GlyphOffset(6, 0x41), 6u + 34u * 32u);
  // Font 7 has no header and 15 bytes per glyph from code 0: 0x41 × 15 = 975; the double-byte font
  // 8 has no single-code offset.
  EXPECT_EQ(signfont::GlyphOffset(7, 0x41), 975u);
  EXPECT_EQ(signfont::GlyphOffset(7, 0), 0u);
  EXPECT_FALSE(signfont::GlyphOffset(2, 31).has_value());
  EXPECT_FALSE(signfont::GlyphOffset(0, 0).has_value());
  EXPECT_FALSE(signfont::GlyphOffset(8, 0x41).has_value());
  // Each lead of a double-byte file holds 157 trails (0x40..0x7E, then 0xA1..0xFE) of 30 bytes,
  // 4710 bytes: trail 0xA1 is slot 63, 63 × 30 = 1890; lead 0xC9 is 37 leads past 0xA4, 37 × 4710
  // = 174270.
  EXPECT_EQ(signfont::GlyphOffsetST(0xA4, 0x40), 0u);
  EXPECT_EQ(signfont::GlyphOffsetST(0xA4, 0x7E), 62u * 30u);
  EXPECT_EQ(signfont::GlyphOffsetST(0xA4, 0xA1), 1890u);
  EXPECT_EQ(signfont::GlyphOffsetST(0xC9, 0x40), 174270u);
  EXPECT_EQ(signfont::GlyphOffsetST(0xF9, 0xFE), 405060u - 30u);
  EXPECT_EQ(signfont::GlyphOffsetSP(0xA1, 0x40), 0u);
  EXPECT_EQ(signfont::GlyphOffsetSP(0xA3, 0xFE), 14130u - 30u);
  // Trails just outside both ranges have no slot.
  for (int trail : {0x3F, 0x7F, 0xA0, 0xFF}) {
    EXPECT_FALSE(signfont::GlyphOffsetST(0xA4, static_cast<std::uint8_t>(trail)).has_value()) << trail;
  }
  // The complete sizes follow the same layout: 6 + 225 × 8 = 1806, 256 × 15 = 3840, 86 leads
  // (0xA4..0xF9) × 4710 = 405060, 3 leads (0xA1..0xA3) × 4710 = 14130.
  const std::uint32_t sizes[] = {1806, 1806, 3606, 3606, 3606, 7206, 7206, 3840, 405060, 14130};
  for (int i = 0; i < signfont::kSignFontCount; ++i) EXPECT_EQ(signfont::CompleteFileSize(i), sizes[i]) << i;
}

// A pair's class picks its font as class + 7: (0xA1, 0x40) is class 2, font 9; (0x41, 0x41) is
// class 0, font 7. Class 4 pairs have no font at all.
TEST(DoubleByteClass, ClassesAndFonts) {
  struct Case {
    int lead, trail, cls;
  };
  const Case cases[] = {
      {0xC6, 0x7E, 1}, {0xC6, 0xA1, 4}, {0xC7, 0x40, 0}, {0xA3, 0xFE, 2}, {0xF9, 0xFE, 1}, {0xFA, 0x40, 0},
      {0xA4, 0x40, 1}, {0xA4, 0xA1, 1}, {0xC5, 0xFE, 1}, {0xC8, 0xFE, 4}, {0xC7, 0xA1, 4}, {0xC9, 0x40, 1},
      {0xA1, 0x40, 2}, {0xA1, 0x7F, 0}, {0xA4, 0xA0, 0}, {0xA4, 0xFF, 0}, {0xA0, 0x40, 0}, {0x41, 0x41, 0},
      {0xC8, 0x7E, 0}, {0xC6, 0x40, 1},
  };
  for (const Case& c : cases) {
    const auto lead = static_cast<std::uint8_t>(c.lead);
    const auto trail = static_cast<std::uint8_t>(c.trail);
    SCOPED_TRACE(testing::Message() << std::hex << c.lead << " " << c.trail);
    EXPECT_EQ(signfont::DoubleByteClass(lead, trail), c.cls);
    if (c.cls == 4) {
      EXPECT_FALSE(signfont::PairFont(lead, trail).has_value());
    } else {
      EXPECT_EQ(signfont::PairFont(lead, trail), c.cls + 7);
    }
  }
}

TEST(DoubleByteClass, Big5ThroughIconv) {
  EXPECT_EQ(signfont::UnicodeToBig5(U'\u4E00'), std::string("\xA4\x40"));
  EXPECT_EQ(signfont::UnicodeToBig5(U'A'), std::string("A"));
  EXPECT_FALSE(signfont::UnicodeToBig5(U'\u0E01').has_value());  // Thai: not in code page 950
  EXPECT_EQ(signfont::Big5ToUnicode(0xA4, 0x40), U'\u4E00');
  EXPECT_EQ(signfont::Big5ToUnicode(0xA1, 0x40), U'\u3000');
  // Lead bytes run from 0x81 to 0xFE inclusive, as the four edges checked show.
  EXPECT_TRUE(signfont::IsBig5LeadByte(0x81));
  EXPECT_TRUE(signfont::IsBig5LeadByte(0xFE));
  EXPECT_FALSE(signfont::IsBig5LeadByte(0x80));
  EXPECT_FALSE(signfont::IsBig5LeadByte(0xFF));
}

// What the tagged fonts hold, written out from their description (row 0 the
// code, row 1 its complement, later rows their row number; wide fonts
// (code, ~code), (~code, code), then (r, 0xFF); Ming pairs (L, T), (~L, ~T),
// then (r, r)), independently of the readers.
bool TaggedLit(int font, int code, int lead, int trail, int x, int y) {
  // Columns read the byte from its most significant bit: column 0 is bit 7.
  auto bit = [](int byte, int column) { return (byte & (0x80 >> column)) != 0; };
  const int c = code & 0xFF;
  switch (font) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: {
      // For code 0x41, row 0 lights columns 1 and 7, row 1 the other six, and row 3 (0x03) columns
      // 6 and 7.
      const int b = y == 0 ? c : y == 1 ? (c ^ 0xFF) : y;
      return bit(b, x);
    }
    case 5:
    case 6: {
      const int b0 = y == 0 ? c : y == 1 ? (c ^ 0xFF) : y;
      // Columns 8 and up come from the row's second byte.
      const int b1 = y == 0 ? (c ^ 0xFF) : y == 1 ? c : 0xFF;
      return x < 8 ? bit(b0, x) : bit(b1, x - 8);
    }
    case 7: {
      // A Ming ASCII glyph has 15 rows in its file, so the cell's last row is always clear.
      if (y == 15) return false;
      const int b = y == 0 ? c : y == 1 ? (c ^ 0xFF) : y;
      return bit(b, x);
    }
    default: {
      // Pair glyphs sit one row down: file row r is cell row r + 1, so cell row 0 comes from no
      // byte.
      const int r = y - 1;
      const int b0 = r == 0 ? lead : r == 1 ? (lead ^ 0xFF) : r;
      const int b1 = r == 0 ? trail : r == 1 ? (trail ^ 0xFF) : r;
      return x < 8 ? bit(b0, x) : bit(b1, x - 8);
    }
  }
}

// Each test gets its own temporary directory holding all ten tagged fonts, so a test may delete,
// rename or truncate them without touching another.
class TaggedFonts : public testing::Test {
 protected:
  void SetUp() override {
    // The assertion stops the test before any font is written into a directory that was never
    // made.
    ASSERT_TRUE(dir_.isValid());
    signfontmaker::WriteTaggedFonts(Dir());
  }
  std::string Dir() const { return dir_.path().toStdString(); }
  QTemporaryDir dir_;
};

// Checks every pixel against TaggedLit. A lit bit is red and a clear one black, and reverse swaps
// them; the image must be exactly the font's cell size.
void ExpectGlyph(const QImage& glyph, int font, int code, int lead, int trail, bool reverse) {
  const signfont::SignFontInfo& info = signfont::FontInfo(font);
  ASSERT_EQ(glyph.width(), info.cellWidth);
  ASSERT_EQ(glyph.height(), info.cellHeight);
  for (int y = 0; y < info.cellHeight; ++y) {
    for (int x = 0; x < info.cellWidth; ++x) {
      QRgb want = (TaggedLit(font, code, lead, trail, x, y) != reverse) ? kRed : kBlack;
      if (font >= 8 && y == 0) want = kBlack;  // cell row 0 of a pair is never painted
      ASSERT_EQ(glyph.pixel(x, y), want) << "font " << font << " code " << code << " pixel " << x << "," << y
                                         << (reverse ? " reversed" : "");
    }
  }
}

TEST_F(TaggedFonts, EveryFontRendersItsGlyphsNormalAndReversed) {
  // The recording boxes catch any message box, and rendering sound glyphs must show none.
  platform::ScopedRecordingBoxes boxes;
  signfont::SignFontTable table;
  table.Open(Dir());
  for (bool reverse : {false, true}) {
    for (int font = 0; font <= 7; ++font) {
      // The codes cover the first slot, a letter, both sides of 0x80 and the last slot.
      for (int code : {32, 0x41, 0x80, 0xA5, 255}) {
        GlyphStatus status = GlyphStatus::kNoGlyph;
        const QImage glyph = table.RenderGlyph(font, static_cast<std::uint16_t>(code), kRed, reverse, &status);
        EXPECT_EQ(status, GlyphStatus::kDrawn);
        ExpectGlyph(glyph, font, code, 0, 0, reverse);
      }
    }
    struct Pair {
      int font, lead, trail;
    };
    // The pairs sit at the first and last slots of both files and on both sides of the trail gap.
    for (const Pair& p : {Pair{8, 0xA4, 0x40}, Pair{8, 0xA4, 0xA1}, Pair{8, 0xC9, 0x40}, Pair{8, 0xF9, 0xFE},
                          Pair{8, 0xC6, 0x7E}, Pair{9, 0xA1, 0x40}, Pair{9, 0xA3, 0xFE}, Pair{9, 0xA2, 0x7E}}) {
      GlyphStatus status = GlyphStatus::kNoGlyph;
      const QImage glyph =
          table.RenderGlyph(p.font, static_cast<std::uint16_t>(p.lead * 256 + p.trail), kRed, reverse, &status);
      EXPECT_EQ(status, GlyphStatus::kDrawn);
      ExpectGlyph(glyph, p.font, 0, p.lead, p.trail, reverse);
    }
  }
  EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(TaggedFonts, CellGlyphDispatchesByFontDigit) {
  signfont::SignFontTable table;
  table.Open(Dir());
  QImage glyph(16, 16, QImage::Format_RGB32);
  glyph.fill(kBlack);
  // In font 8 the lead fills columns 0..7 and the trail columns 8..15 of cell row 1, the file's
  // first row: 0xA4 is 1010 0100 and 0xA1 is 1010 0001.
  EXPECT_EQ(table.DrawCellGlyph(glyph, 8, 0xA4, 0xA1, kRed, false), GlyphStatus::kDrawn);
  EXPECT_EQ(glyph.pixel(0, 1), kRed);   // 0xA4: bit 7
  EXPECT_EQ(glyph.pixel(1, 1), kBlack);
  EXPECT_EQ(glyph.pixel(8, 1), kRed);   // 0xA1: bit 7
  EXPECT_EQ(glyph.pixel(15, 1), kRed);  // 0xA1: bit 0
  QImage single(8, 16, QImage::Format_RGB32);
  single.fill(kBlack);
  // A single-byte font takes the lead argument as its code: 0x80 lights only column 0 of row 0.
  EXPECT_EQ(table.DrawCellGlyph(single, 2, 0x80, 0, kRed, false), GlyphStatus::kDrawn);
  EXPECT_EQ(single.pixel(0, 0), kRed);
  EXPECT_EQ(single.pixel(1, 0), kBlack);
  // A font digit past 9 draws nothing.
  EXPECT_EQ(table.DrawCellGlyph(single, 10, 0x41, 0, kRed, false), GlyphStatus::kNoGlyph);
  // A double-byte font asked for a single code, and the reverse, draw nothing.
  EXPECT_EQ(table.DrawGlyph(single, 8, 0x41, kRed, false), GlyphStatus::kNoGlyph);
  EXPECT_EQ(table.DrawGlyphDoubleByte(glyph, 2, 0xA4, 0x40, kRed, false), GlyphStatus::kNoGlyph);
}

TEST_F(TaggedFonts, SixColumnFontIgnoresTheTwoLowBits) {
  signfont::SignFontTable table;
  table.Open(Dir());
  // Row 3 of every tagged glyph is 0x03: only bits 1 and 0.
  QImage wide(8, 8, QImage::Format_RGB32);
  wide.fill(kBlack);
  // Font 0's cell is 6 columns wide, so bits 1 and 0 fall outside it and are not painted, even
  // into an 8-wide image; font 1, 8 wide, shows them.
  ASSERT_EQ(table.DrawGlyph(wide, 0, 0x41, kRed, false), GlyphStatus::kDrawn);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(wide.pixel(x, 3), kBlack) << x;  // columns 6, 7 not even touched
  const QImage font1 = table.RenderGlyph(1, 0x41, kRed, false);
  EXPECT_EQ(font1.pixel(6, 3), kRed);
  EXPECT_EQ(font1.pixel(7, 3), kRed);
  EXPECT_EQ(font1.pixel(5, 3), kBlack);
}

TEST_F(TaggedFonts, TwelfthColumnOfCuriNeverShows) {
  signfont::SignFontTable table;
  table.Open(Dir());
  // Rows 2..15 of a tagged wide glyph have 0xFF as their second byte: columns
  // 8..15 are set in the file; the cell ends at column 10.
  constexpr QRgb kMarker = qRgb(1, 2, 3);
  QImage big(16, 16, QImage::Format_RGB32);
  big.fill(kMarker);
  ASSERT_EQ(table.DrawGlyph(big, 6, 0x41, kRed, false), GlyphStatus::kDrawn);
  for (int y = 2; y < 16; ++y) {
    // Column 10, the cell's last, takes bit 5 of the 0xFF second byte.
    EXPECT_EQ(big.pixel(10, y), kRed) << y;
    EXPECT_EQ(big.pixel(11, y), kMarker) << y;
  }
  big.fill(kMarker);
  ASSERT_EQ(table.DrawGlyph(big, 6, 0x41, kRed, true), GlyphStatus::kDrawn);
  // Reversed, a clear bit would paint too: column 11 is not touched at all.
  EXPECT_EQ(big.pixel(11, 0), kMarker);
  EXPECT_EQ(big.pixel(11, 5), kMarker);
}

TEST_F(TaggedFonts, MingRowsAtTheEdgesOfTheCell) {
  signfont::SignFontTable table;
  table.Open(Dir());
  // The glyph is drawn reversed so that rows without bits show red.
  const QImage ascii = table.RenderGlyph(7, 0x41, kRed, true);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(ascii.pixel(x, 15), kRed) << x;  // the zero 16th row, reversed
  const QImage pair = table.RenderGlyph(8, 0xA4A1, kRed, true);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(pair.pixel(x, 0), kBlack) << x;  // row 0 stays black in reverse
}

TEST_F(TaggedFonts, CodeBelow32PaintsNothingWithoutWarning) {
  platform::ScopedRecordingBoxes boxes;
  signfont::SignFontTable table;
  table.Open(Dir());
  for (int font : {0, 2, 5}) {
    GlyphStatus status = GlyphStatus::kDrawn;
    // Even reversed, a refused code leaves the whole cell black rather than painting its clear
    // bits.
    const QImage glyph = table.RenderGlyph(font, 31, kRed, true, &status);
    EXPECT_EQ(status, GlyphStatus::kNoGlyph);
    for (int y = 0; y < glyph.height(); ++y)
      for (int x = 0; x < glyph.width(); ++x) ASSERT_EQ(glyph.pixel(x, y), kBlack);
  }
  EXPECT_TRUE(boxes->Shown().empty());
}

TEST_F(TaggedFonts, TruncatedFileLeavesCellsBlackAndWarnsOnce) {
  // Cut in the middle of the glyph of code 33 (22 + 16 + 8 bytes).
  signfontmaker::WriteTruncatedTaggedFont(Dir(), 2, 46);
  // And the standard Ming font ends after its first lead byte's glyphs.
  signfontmaker::WriteTruncatedTaggedFont(Dir(), 8, 4710);
  platform::ScopedRecordingBoxes boxes;
  signfont::SignFontTable table;
  table.Open(Dir());
  // FontWarning collects the statuses of draws made while painting and shows its box only later,
  // from ShowIfPending.
  signfont::FontWarning warning;
  auto draw = [&](int font, std::uint16_t code) {
    GlyphStatus status = GlyphStatus::kNoGlyph;
    const QImage g = table.RenderGlyph(font, code, kRed, true, &status);
    warning.Note(status);
    return std::make_pair(status, g);
  };
  // Code 32's bytes 22..37 end before the cut at 46, so it still draws whole.
  const auto [s32, g32] = draw(2, 32);
  EXPECT_EQ(s32, GlyphStatus::kDrawn);
  ExpectGlyph(g32, 2, 32, 0, 0, true);
  EXPECT_FALSE(warning.Pending());
  for (std::uint16_t code : {std::uint16_t{33}, std::uint16_t{255}}) {
    const auto [status, g] = draw(2, code);
    EXPECT_EQ(status, GlyphStatus::kBeyondEnd) << code;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(g.pixel(x, y), kBlack);
  }
  // The cut Ming file keeps 4710 bytes, exactly lead 0xA4's slots: its last trail draws, while
  // 0xA540 starts at 4710, past the end.
  EXPECT_EQ(draw(8, 0xA4FE).first, GlyphStatus::kDrawn);
  EXPECT_EQ(draw(8, 0xA540).first, GlyphStatus::kBeyondEnd);
  // Other fonts still draw.
  EXPECT_EQ(draw(3, 0x41).first, GlyphStatus::kDrawn);
  EXPECT_TRUE(boxes->Shown().empty());  // never from inside a paint
  EXPECT_TRUE(warning.Pending());
  // The second call shows nothing, so the box appears once.
  warning.ShowIfPending();
  warning.ShowIfPending();
  EXPECT_EQ(boxes->Texts(), std::vector<std::string>{"Font not found!"});
}

TEST_F(TaggedFonts, PairBeyondTheFontWarns) {
  signfont::SignFontTable table;
  table.Open(Dir());
  QImage glyph(16, 16, QImage::Format_RGB32);
  glyph.fill(kBlack);
  // Lead 0xFA: slot 86 of a file of 86 leads.
  EXPECT_EQ(table.DrawGlyphDoubleByte(glyph, 8, 0xFA, 0x40, kRed, false), GlyphStatus::kBeyondEnd);
  // Font 9 holds leads 0xA1..0xA3, so lead 0xA4 starts at 3 × 4710 = 14130, the file's size.
  EXPECT_EQ(table.DrawGlyphDoubleByte(glyph, 9, 0xA4, 0x40, kRed, false), GlyphStatus::kBeyondEnd);
}

TEST_F(TaggedFonts, OpeningStopsAtTheFirstMissingFont) {
  // PCB0816.PTN is font 4. Opening goes in index order, so fonts 0..3 stay open and the error
  // carries the full path.
  std::filesystem::remove(Dir() + "/PCB0816.PTN");
  signfont::SignFontTable table;
  try {
    table.Open(Dir());
    FAIL() << "opened without PCB0816.PTN";
  } catch (const platform::InOutError& e) {
    EXPECT_EQ(e.path(), Dir() + "/PCB0816.PTN");
  }
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(table.IsOpen(i)) << i;
  for (int i = 4; i < 10; ++i) EXPECT_FALSE(table.IsOpen(i)) << i;
  // The drawing program opens only its seven; a missing Ming font does not matter there.
  signfontmaker::WriteTaggedFonts(Dir());
  std::filesystem::remove(Dir() + "/MINGST15.PTN");
  // The count limits how many fonts are opened, so the missing font 8 is never looked for; opening
  // all ten still throws.
  table.Open(Dir(), signfont::kDrawingFontCount);
  EXPECT_TRUE(table.IsOpen(6));
  EXPECT_FALSE(table.IsOpen(7));
  EXPECT_THROW(table.Open(Dir()), platform::InOutError);
}

TEST_F(TaggedFonts, FileNamesMatchExactlyFirstThenIgnoringCase) {
  std::filesystem::rename(Dir() + "/XMI0816.PTN", Dir() + "/xmi0816.ptn");
  // Two spellings of one name: the exact one wins over the other.
  std::filesystem::copy_file(Dir() + "/XMB0816.PTN", Dir() + "/xmb0816.ptn");
  signfont::SignFontTable table;
  table.Open(Dir());
  EXPECT_EQ(table.PathOf(2), Dir() + "/xmi0816.ptn");
  EXPECT_EQ(table.PathOf(3), Dir() + "/XMB0816.PTN");
  // The name asked for may differ in case from the file, and the result keeps the file's spelling.
  // A shorter name is no match, and a missing directory gives nullopt.
  EXPECT_EQ(signfont::FindFontFile(Dir(), "Cur0507.ptn"), Dir() + "/CUR0507.PTN");
  EXPECT_FALSE(signfont::FindFontFile(Dir(), "CUR0507.PT").has_value());
  EXPECT_FALSE(signfont::FindFontFile(Dir() + "/nowhere", "CUR0507.PTN").has_value());
}

// Under tr_TR.UTF-8, whose C library pairs neither 'i' with 'I' nor 'I' with
// 'i', the names still match by ASCII: "curi1216.ptn" is CURI1216.PTN.
TEST_F(TaggedFonts, FileNamesIgnoreCaseByAsciiUnderATurkishLocale) {
  // Problem() is empty only when the locale could be set; otherwise the test stops.
  testsupport::ScopedTurkishLocale turkish;
  ASSERT_EQ(turkish.Problem(), "");
  std::filesystem::rename(Dir() + "/CURI1216.PTN", Dir() + "/curi1216.ptn");
  std::filesystem::rename(Dir() + "/XMI0816.PTN", Dir() + "/Xmi0816.Ptn");
  signfont::SignFontTable table;
  table.Open(Dir());
  EXPECT_EQ(table.PathOf(6), Dir() + "/curi1216.ptn");
  EXPECT_EQ(table.PathOf(2), Dir() + "/Xmi0816.Ptn");
  EXPECT_EQ(signfont::FindFontFile(Dir(), "MINGST15.PTN"), Dir() + "/MINGST15.PTN");
  EXPECT_EQ(signfont::FindFontFile(Dir(), "mingsp15.ptn"), Dir() + "/MINGSP15.PTN");
}

// A font path that is no regular file is refused at once, never waited on.
TEST(SignFontFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
  // Each hostile kind puts something other than a regular file at the font's path.
  for (testsupport::HostileKind kind : testsupport::AllHostileKinds()) {
    SCOPED_TRACE(testsupport::HostileKindName(kind));
    testsupport::TempDir dir;
    const std::string path = dir.File("CUR0507.PTN");
    const auto fifo = testsupport::MakeHostilePath(kind, path);
    try {
      signfont::SignFontFile file(path);
      ADD_FAILURE() << "opened as a font";
    } catch (const platform::InOutError& e) {
      // The refusal's text is the path followed by ": is not a regular file".
      EXPECT_EQ(std::string(e.what()), path + ": is not a regular file");
    }
    // Released() would be true had the open waited for a writer on the fifo.
    if (fifo) {
      EXPECT_FALSE(fifo->Released()) << "the open waited for a writer";
    }
  }
}

// The byte count is checked against the font before painting: 15 bytes are short of font 2's 16,
// so nothing is painted, yet they are exactly font 7's 15 rows, which leaves row 15 black.
TEST(SignFontPaint, ShortBytesPaintNothing) {
  QImage glyph(8, 16, QImage::Format_RGB32);
  glyph.fill(kBlack);
  const std::vector<std::uint8_t> bytes(15, 0xFF);
  EXPECT_EQ(signfont::PaintGlyphBytes(glyph, 2, bytes, kRed, false), GlyphStatus::kBeyondEnd);
  EXPECT_EQ(glyph.pixel(0, 0), kBlack);
  EXPECT_EQ(signfont::PaintGlyphBytes(glyph, 7, bytes, kRed, false), GlyphStatus::kDrawn);
  EXPECT_EQ(glyph.pixel(0, 0), kRed);
  EXPECT_EQ(glyph.pixel(7, 14), kRed);
  EXPECT_EQ(glyph.pixel(0, 15), kBlack);
  // A bitmap smaller than the cell is painted only where it has pixels.
  QImage small(3, 3, QImage::Format_RGB32);
  small.fill(kBlack);
  // Cell pixels outside the 3×3 image are skipped rather than written.
  EXPECT_EQ(signfont::PaintGlyphBytes(small, 2, std::vector<std::uint8_t>(16, 0xFF), kRed, false), GlyphStatus::kDrawn);
  EXPECT_EQ(small.pixel(2, 2), kRed);
}

}  // namespace

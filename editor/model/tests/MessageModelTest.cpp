/*
 * Tests MessageModel, which keeps a message as frames of two-line cell rows (characters,
 * double-byte pairs, beeps and logos) plus one logo list that logo cells index by number. A
 * fixture starts every test from NewMessage, then drives inserts, deletes, frame insertion and
 * removal, fixed parts and copy/paste. The tests check the cell strings, how logo numbers shift
 * across frames, the limits of 100 cells a line, 52 logos and 150 frames, and the texts and beeps
 * that ScopedRecordingBoxes records in place of real message boxes. Helpers read logo numbers back
 * from cells and tell logos apart by the colour of their first pixel.
 */
#include <cstdio>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/MessageModel.h"
#include "platform/MessageBoxes.h"

using namespace editor;

namespace {

// A logo whose pixels all carry `tag` as their colour, so a test can tell logos apart.
QImage TaggedLogo(std::uint32_t tag, int w = 4, int h = 5) {
  // Format_RGB32 matches the format the model stores logos in, so `==` against a stored logo can
  // succeed.
  QImage image(w, h, QImage::Format_RGB32);
  // The alpha byte is set and the tag sits in the low 24 bits, which LogoTags masks back out: tag
  // 101 is stored as 0xFF000065 and read back as 101.
  image.fill(0xFF000000u | tag);
  return image;
}

// The logo numbers of a line's logo cells, in order.
std::vector<int> LogoNumbers(const TFrame& f, int line) {
  std::vector<int> out;
  // Positions are 1-based and run up to Length inclusive. LogoNumberAt gives no value for a
  // non-logo cell, so characters are skipped.
  for (int pos = 1; pos <= f.Length(line); ++pos)
    if (auto n = f.LogoNumberAt(line, pos)) out.push_back(*n);
  return out;
}

std::vector<std::uint32_t> LogoTags(const MessageModel& m) {
  std::vector<std::uint32_t> out;
  // A null image is reported as all ones, which no masked 24-bit tag can equal.
  for (const QImage& b : m.LogoList()) out.push_back(b.isNull() ? 0xFFFFFFFFu : (b.pixel(0, 0) & 0xFFFFFFu));
  return out;
}

class ModelTest : public ::testing::Test {
 protected:
  // Every fixture test therefore begins with exactly one empty frame and no logos.
  void SetUp() override { model.NewMessage("/docs"); }
  // Appends a logo tagged `tag` at the end of frame `frame`, line 1.
  int AddLogo(int frame, std::uint32_t tag) {
    TFrame& f = model.Frame(frame);
    f.Layout = 1;
    auto n = model.InsertLogo(frame, 1, f.Length(1) + 1, TaggedLogo(tag));
    EXPECT_TRUE(n.has_value());
    // A refusal has already failed the EXPECT above; tests that expect a refusal call InsertLogo
    // directly instead.
    return n.value_or(-1);
  }
  void AddChar(int frame, int line, char c) {
    // ASSERT_TRUE in a void helper returns from the helper only; the calling test carries on and
    // reports the failure.
    ASSERT_TRUE(model.InsertCharacter(frame, line, model.Frame(frame).Length(line) + 1,
                                      static_cast<std::uint8_t>(c), 0, 0, '0'));
  }

  // A 160-pixel-wide sign, so the fixed part may be at most 80 wide (see FixedPartRules), and 16
  // high, so a new frame's Layout is 0.
  MessageModel model{SignGeometry{160, 16}};
  // Captures message texts and beeps; tests call Clear before an action so only that action's
  // records are compared.
  platform::ScopedRecordingBoxes boxes;
};

TEST(ModelNewMessage, NewFrameValuesDependOnSignHeight) {
  struct Case {
    int height;
    int layout;
  } cases[] = {{16, 0}, {8, 1}, {7, 1}};
  for (const Case& c : cases) {
    MessageModel m(SignGeometry{128, c.height});
    // Before NewMessage there is no current frame.
    EXPECT_EQ(m.CurrentFrame, -1);
    m.NewMessage("/work/docs/");
    ASSERT_EQ(m.FrameCount(), 1);
    const TFrame& f = m.Frame(0);
    EXPECT_EQ(f.Layout, c.layout) << "height " << c.height;
    EXPECT_EQ(f.Speed, 0);
    EXPECT_EQ(f.CurLine, 1);
    EXPECT_EQ(f.CaretCell[1], 1);
    EXPECT_EQ(f.CaretCell[2], 1);
    EXPECT_EQ(f.FirstCell[2], 1);
    EXPECT_TRUE(f.LinesEmpty());
    EXPECT_FALSE(f.FixedFrame);
    // The expected picture is 384 wide whatever the sign width (128 here) and three sign heights
    // tall, so 384 x 24 for height 8.
    QImage black(384, 3 * c.height, QImage::Format_RGB32);
    black.fill(qRgb(0, 0, 0));
    EXPECT_TRUE(f.Picture == black);
    EXPECT_EQ(m.CurrentFrame, 0);
    // The trailing slash of the directory is not doubled when NEW.SML is joined on.
    EXPECT_EQ(m.DocFileName, "/work/docs/NEW.SML");
    EXPECT_FALSE(m.Modified);
  }
}

TEST_F(ModelTest, NewMessageFreesFramesAndLogos) {
  AddLogo(0, 1);
  ASSERT_TRUE(model.InsertFrame(1));
  model.Modified = true;
  model.CurrentFrame = 1;
  model.NewMessage("/other");
  EXPECT_EQ(model.FrameCount(), 1);
  EXPECT_EQ(model.LogoCount(), 0);
  EXPECT_TRUE(model.Frame(0).LinesEmpty());
  EXPECT_EQ(model.CurrentFrame, 0);
  EXPECT_FALSE(model.Modified);
}

TEST_F(ModelTest, LogoCellHoldsItsNumberOverThreeColumns) {
  for (int i = 0; i < 7; ++i) AddLogo(0, static_cast<std::uint32_t>(i));
  // Logo numbers start at 0, so the eighth logo is number 7.
  const int n = AddLogo(0, 7);
  ASSERT_EQ(n, 7);
  const Cell c = model.Frame(0).CellAt(1, 8);
  // The number spreads over the three middle columns as hundreds, tens and units: 7 becomes
  // '0','0','7' and 59 becomes '0','5','9'.
  EXPECT_EQ(c, (Cell{'@', '0', '0', '7', '0'}));
  EXPECT_EQ(model.LogoCount(), 8);
  EXPECT_TRUE(model.LogoList()[7] == TaggedLogo(7));
}

TEST_F(ModelTest, DeletingLogoTwoOfFiveRenumbersAcrossFrames) {
  ASSERT_TRUE(model.InsertFrame(1));
  // Frame 0 holds logos 0, 2 and 4 with a character between; frame 1 holds 1 and 3.
  AddLogo(0, 100);
  AddLogo(1, 101);
  AddLogo(0, 102);
  AddChar(0, 1, 'A');
  AddLogo(1, 103);
  AddLogo(0, 104);
  // Numbers follow the order logos entered the message-wide list, whichever frame they went into.
  ASSERT_EQ(LogoNumbers(model.Frame(0), 1), (std::vector<int>{0, 2, 4}));
  ASSERT_EQ(LogoNumbers(model.Frame(1), 1), (std::vector<int>{1, 3}));

  ASSERT_TRUE(model.DeleteCell(0, 1, 2));  // the cell of logo 2

  EXPECT_EQ(LogoNumbers(model.Frame(0), 1), (std::vector<int>{0, 3}));
  // Every number above the deleted one drops by one in every frame: 4 becomes 3 in frame 0 and 3
  // becomes 2 in frame 1.
  EXPECT_EQ(LogoNumbers(model.Frame(1), 1), (std::vector<int>{1, 2}));
  EXPECT_EQ(model.LogoCount(), 4);
  // Only the image tagged 102 leaves the list; the rest keep their order.
  EXPECT_EQ(LogoTags(model), (std::vector<std::uint32_t>{100, 101, 103, 104}));
  // The line is now logo 0, 'A', logo 3. Logo 3's units digit sits in the colour column, hence
  // "003".
  EXPECT_EQ(model.Frame(0).Codes[1], "0A0");
  EXPECT_EQ(model.Frame(0).Colors[1], "003");
  EXPECT_EQ(model.Frame(0).Kinds[1], "@N@");

  // Deleting a character renumbers nothing.
  ASSERT_TRUE(model.DeleteCell(0, 1, 2));
  EXPECT_EQ(LogoNumbers(model.Frame(0), 1), (std::vector<int>{0, 3}));
  EXPECT_EQ(model.LogoCount(), 4);
}

TEST_F(ModelTest, TheFiftyThirdLogoIsRefusedWithAWarning) {
  ASSERT_TRUE(model.InsertFrame(1));
  // Spreading the logos over two frames shows that the 52 limit counts the whole message.
  for (int i = 0; i < kMaxLogos; ++i) AddLogo(i % 2, static_cast<std::uint32_t>(i));
  ASSERT_EQ(model.LogoCount(), 52);
  // A copy is taken so the test can show that the refused insert left the frame untouched.
  const TFrame before = model.Frame(1);
  boxes->Clear();

  EXPECT_FALSE(model.InsertLogo(1, 1, 1, TaggedLogo(999)).has_value());

  EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{"The maximum of logos is 52!"}));
  EXPECT_EQ(model.LogoCount(), 52);
  EXPECT_EQ(model.Frame(1).Kinds[1], before.Kinds[1]);
  EXPECT_EQ(model.Frame(1).Codes[1], before.Codes[1]);
}

TEST_F(ModelTest, LogosAreKeptAt24BitsAPixel) {
  // Despite the name, this is a half-transparent ARGB32 image; both the insert path and the append
  // path must store it as RGB32 at its own size.
  QImage indexed(3, 2, QImage::Format_ARGB32);
  indexed.fill(qRgba(224, 0, 0, 128));
  model.Frame(0).Layout = 1;
  ASSERT_EQ(model.InsertLogo(0, 1, 1, indexed), 0);
  // AppendLogo adds to the list without placing a cell.
  ASSERT_TRUE(model.AppendLogo(indexed));
  for (const QImage& logo : model.LogoList()) {
    EXPECT_EQ(logo.format(), QImage::Format_RGB32);
    EXPECT_EQ(logo.size(), QSize(3, 2));
  }
}

TEST_F(ModelTest, AppendLogoStopsAt255Silently) {
  // AppendLogo obeys kMaxMessageLogos (255), a separate cap from the 52 that InsertLogo enforces.
  for (int i = 0; i < kMaxMessageLogos; ++i) ASSERT_TRUE(model.AppendLogo(TaggedLogo(static_cast<std::uint32_t>(i))));
  // Past 255 it refuses with no message box, and the list keeps the first 255.
  EXPECT_FALSE(model.AppendLogo(TaggedLogo(999)));
  EXPECT_EQ(model.LogoCount(), 255);
  EXPECT_TRUE(model.LogoList().back() == TaggedLogo(254));
  EXPECT_TRUE(boxes->Texts().empty());
}

TEST_F(ModelTest, PairsTakeTheirClassFontAndClassFourIsRefused) {
  struct Case {
    int lead, trail;
    char leadFont;  // 0 when refused
  } cases[] = {
      {0xA4, 0x40, '8'}, {0xC6, 0x7E, '8'}, {0xC5, 0xFE, '8'}, {0xF9, 0xA1, '8'},
      {0xA1, 0x40, '9'}, {0xA3, 0xFE, '9'},
      {0x81, 0x40, '7'}, {0xC7, 0x40, '7'}, {0xA4, 0x7F, '7'},
      {0xC6, 0xA1, 0},   {0xC7, 0xA1, 0},   {0xC8, 0xFE, 0},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty message and an empty record.
    model.NewMessage("/d");
    boxes->Clear();
    // The colour 3 and AttrDigit(true, false) come back as the '3' and '1' in the last two columns
    // of both cells.
    const bool ok = model.InsertPair(0, 1, 1, static_cast<std::uint8_t>(c.lead), static_cast<std::uint8_t>(c.trail), 3,
                                     AttrDigit(true, false));
    const TFrame& f = model.Frame(0);
    if (c.leadFont == 0) {
      EXPECT_FALSE(ok) << std::hex << c.lead << " " << c.trail;
      EXPECT_TRUE(f.LinesEmpty());
      char why[64];
      // The refusal names lead and trail as two-digit uppercase hex, e.g. "C6 A1".
      std::snprintf(why, sizeof why, "No sign font holds the double-byte character %02X %02X.", c.lead, c.trail);
      EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{std::string("Font is unacceptable.\n") + why}));
      continue;
    }
    ASSERT_TRUE(ok) << std::hex << c.lead << " " << c.trail;
    ASSERT_EQ(f.Length(1), 2);
    // The lead cell carries the class font digit; the trail cell always has font 'X'.
    EXPECT_EQ(f.CellAt(1, 1), (Cell{'N', static_cast<char>(c.lead), c.leadFont, '3', '1'}));
    EXPECT_EQ(f.CellAt(1, 2), (Cell{'N', static_cast<char>(c.trail), 'X', '3', '1'}));
    // Length counts both cells of the pair, but CellCount counts the pair once.
    EXPECT_EQ(f.CellCount(1), 1);
    EXPECT_TRUE(boxes->Texts().empty());
  }
}

TEST_F(ModelTest, ALineTakesOneHundredCellsAPairCountingOnce) {
  model.Frame(0).Layout = 1;
  // 98 characters, then one pair (one counted cell, two positions), then a beep make 100 counted
  // cells in 101 positions.
  for (int i = 0; i < 98; ++i) AddChar(0, 1, 'a');
  ASSERT_TRUE(model.InsertPair(0, 1, 1, 0xA4, 0x40, 0, '0'));
  ASSERT_TRUE(model.InsertBeep(0, 1, 1, 2, 5));
  EXPECT_EQ(model.Frame(0).CellCount(1), 100);
  EXPECT_EQ(model.Frame(0).Length(1), 101);
  // The beep went in at position 1; its two numeric arguments appear in the third and fourth
  // columns.
  EXPECT_EQ(model.Frame(0).CellAt(1, 1), (Cell{'B', 'x', '2', '5', '0'}));

  const std::string codes = model.Frame(0).Codes[1];
  boxes->Clear();
  // On a full line, each of the four kinds of insert is refused with a beep and no text, and the
  // line is unchanged.
  EXPECT_FALSE(model.InsertCharacter(0, 1, 1, 'z', 0, 0, '0'));
  EXPECT_FALSE(model.InsertBeep(0, 1, 1, 0, 0));
  EXPECT_FALSE(model.InsertPair(0, 1, 1, 0xA4, 0x41, 0, '0'));
  // The refused logo is not added to the list either.
  EXPECT_FALSE(model.InsertLogo(0, 1, 1, TaggedLogo(1)).has_value());
  EXPECT_EQ(boxes->Beeps(), 4);
  EXPECT_TRUE(boxes->Texts().empty());
  EXPECT_EQ(model.Frame(0).Codes[1], codes);
  EXPECT_EQ(model.LogoCount(), 0);
  // The other line has its own hundred.
  EXPECT_TRUE(model.InsertCharacter(0, 2, 1, 'z', 0, 0, '0'));
}

TEST_F(ModelTest, NothingGoesBetweenALeadAndItsTrail) {
  model.Frame(0).Layout = 2;
  ASSERT_TRUE(model.InsertPair(0, 1, 1, 0xA4, 0x40, 0, '0'));
  EXPECT_THROW(model.InsertCharacter(0, 1, 2, 'a', 0, 0, '0'), std::invalid_argument);
  EXPECT_THROW(model.InsertPair(0, 1, 2, 0xA4, 0x40, 0, '0'), std::invalid_argument);
  // None of the throwing calls changed the line.
  EXPECT_EQ(model.Frame(0).Length(1), 2);
  EXPECT_THROW(model.InsertCharacter(0, 3, 1, 'a', 0, 0, '0'), std::out_of_range);
  EXPECT_THROW(model.InsertCharacter(0, 1, 4, 'a', 0, 0, '0'), std::out_of_range);
  // A 10 in the fifth argument, or '4' as the attribute digit, is invalid_argument.
  EXPECT_THROW(model.InsertCharacter(0, 1, 1, 'a', 10, 0, '0'), std::invalid_argument);
  EXPECT_THROW(model.InsertCharacter(0, 1, 1, 'a', 0, 0, '4'), std::invalid_argument);
}

TEST_F(ModelTest, DeletingALeadTakesItsTrailWhateverTheClass) {
  struct Case {
    int lead, trail;
  } cases[] = {{0xA4, 0x40}, {0xA1, 0xA1}, {0x81, 0x40}};
  for (const Case& c : cases) {
    model.NewMessage("/d");
    AddChar(0, 2, 'a');
    // The pair goes between 'a' and 'b', so deleting position 2 must take positions 2 and 3
    // together.
    ASSERT_TRUE(model.InsertPair(0, 2, 2, static_cast<std::uint8_t>(c.lead), static_cast<std::uint8_t>(c.trail), 0, '0'));
    AddChar(0, 2, 'b');
    ASSERT_TRUE(model.DeleteCell(0, 2, 2));
    EXPECT_EQ(model.Frame(0).Codes[2], "ab") << std::hex << c.lead;
    // No font digit from the pair is left behind.
    EXPECT_EQ(model.Frame(0).Fonts[2], "00");
  }
}

TEST_F(ModelTest, DeleteAfterTheLastCellBeepsAndEmptyingResetsTheLayout) {
  model.Frame(0).Layout = 2;
  AddChar(0, 2, 'a');
  AddChar(0, 1, 'b');
  EXPECT_FALSE(model.DeleteCell(0, 1, 2));
  EXPECT_EQ(boxes->Beeps(), 1);
  ASSERT_TRUE(model.DeleteCell(0, 1, 1));
  EXPECT_EQ(model.Frame(0).Layout, 2);  // line 2 still holds a cell
  ASSERT_TRUE(model.DeleteCell(0, 2, 1));
  // Layout is reset only once both lines are empty. It returns to a new frame's value: 0 on a
  // 16-high sign, 1 on an 8-high one.
  EXPECT_EQ(model.Frame(0).Layout, 0);

  MessageModel eight(SignGeometry{160, 8});
  eight.NewMessage("/d");
  ASSERT_TRUE(eight.InsertCharacter(0, 1, 1, 'a', 0, 0, '0'));
  ASSERT_TRUE(eight.DeleteCell(0, 1, 1));
  EXPECT_EQ(eight.Frame(0).Layout, 1);
}

TEST_F(ModelTest, FramesStopAtOneHundredFiftyAndInheritTheFixedPart) {
  // Frames inserted after a fixed frame take HasFixedPart and FixedWidth from it, but not
  // FixedFrame.
  ASSERT_TRUE(model.MakeFixed(0, 40));
  ASSERT_TRUE(model.InsertFrame(1));
  EXPECT_TRUE(model.Frame(1).HasFixedPart);
  EXPECT_EQ(model.Frame(1).FixedWidth, 40);
  EXPECT_FALSE(model.Frame(1).FixedFrame);
  ASSERT_TRUE(model.InsertFrame(0));  // before the fixed frame: none in force
  EXPECT_FALSE(model.Frame(0).HasFixedPart);
  EXPECT_EQ(model.Frame(0).FixedWidth, 0);

  while (model.FrameCount() < kMaxFrames) ASSERT_TRUE(model.InsertFrame(model.FrameCount()));
  boxes->Clear();
  // At 150 frames any insert is refused with a message, whatever its position.
  EXPECT_FALSE(model.InsertFrame(3));
  EXPECT_EQ(model.FrameCount(), 150);
  EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{"The maximum of frames is 150!"}));
}

TEST_F(ModelTest, FixedPartRules) {
  for (int i = 1; i < 6; ++i) ASSERT_TRUE(model.InsertFrame(i));
  // Half of a 160-pixel sign is 80.
  EXPECT_FALSE(model.MakeFixed(1, 81));
  EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{"Half length of message can be fixed frame!"}));
  EXPECT_FALSE(model.Frame(1).FixedFrame);

  ASSERT_TRUE(model.MakeFixed(1, 80));
  ASSERT_TRUE(model.MakeFixed(3, 30));
  auto widths = [&] {
    std::vector<int> w;
    for (int i = 0; i < model.FrameCount(); ++i) w.push_back(model.Frame(i).HasFixedPart ? model.Frame(i).FixedWidth : -1);
    return w;
  };
  // Each fixed frame's width holds from that frame until the next fixed frame; -1 marks no fixed
  // part.
  EXPECT_EQ(widths(), (std::vector<int>{-1, 80, 80, 30, 30, 30}));

  // Removing the second fixed frame gives the frames after it the first one's width again.
  ASSERT_TRUE(model.RemoveFrame(3));
  EXPECT_EQ(widths(), (std::vector<int>{-1, 80, 80, 80, 80}));
  // Releasing the only fixed frame clears the fixed part after it.
  model.ReleaseFixed(1);
  EXPECT_EQ(widths(), (std::vector<int>{-1, -1, -1, -1, -1}));
  EXPECT_FALSE(model.Frame(1).FixedFrame);
}

TEST_F(ModelTest, ReleasingAFollowerEndsTheFixedPartThere) {
  for (int i = 1; i < 5; ++i) ASSERT_TRUE(model.InsertFrame(i));
  ASSERT_TRUE(model.MakeFixed(0, 40));
  auto widths = [&] {
    std::vector<int> w;
    for (int i = 0; i < model.FrameCount(); ++i) w.push_back(model.Frame(i).HasFixedPart ? model.Frame(i).FixedWidth : -1);
    return w;
  };
  ASSERT_EQ(widths(), (std::vector<int>{40, 40, 40, 40, 40}));
  // The third frame only follows the fixed first one: from it on, no fixed part.
  model.ReleaseFixed(2);
  EXPECT_EQ(widths(), (std::vector<int>{40, 40, -1, -1, -1}));
  EXPECT_TRUE(model.Frame(0).FixedFrame);
  EXPECT_FALSE(model.Frame(2).FixedFrame);
  // A fixed frame released after another fixed part takes that part back.
  ASSERT_TRUE(model.MakeFixed(3, 20));
  // Releasing frame 3 restores what was in force before it, which is nothing, since frame 2 no
  // longer follows.
  model.ReleaseFixed(3);
  EXPECT_EQ(widths(), (std::vector<int>{40, 40, -1, -1, -1}));
  ASSERT_TRUE(model.MakeFixed(2, 30));
  ASSERT_TRUE(model.MakeFixed(4, 10));
  // Frames 4 and on take back frame 2's width of 30.
  model.ReleaseFixed(4);
  EXPECT_EQ(widths(), (std::vector<int>{40, 40, 30, 30, 30}));
}

TEST_F(ModelTest, RemovingAFrameFreesItsLogosAndTheLastFrameStays) {
  ASSERT_TRUE(model.InsertFrame(1));
  AddLogo(1, 10);
  AddLogo(0, 11);
  AddLogo(1, 12);
  // Tags 10 and 12 are freed, and tag 11 moves from number 1 to number 0.
  ASSERT_TRUE(model.RemoveFrame(1));
  EXPECT_EQ(LogoTags(model), (std::vector<std::uint32_t>{11}));
  EXPECT_EQ(LogoNumbers(model.Frame(0), 1), (std::vector<int>{0}));
  // The last remaining frame cannot be removed; the call returns false.
  EXPECT_FALSE(model.RemoveFrame(0));
  EXPECT_EQ(model.FrameCount(), 1);
}

TEST_F(ModelTest, ClearFrameFreesItsLogosAndKeepsTheFixedFields) {
  ASSERT_TRUE(model.InsertFrame(1));
  AddLogo(0, 20);
  AddLogo(1, 21);
  AddLogo(1, 22);
  AddLogo(0, 23);
  ASSERT_TRUE(model.MakeFixed(1, 16));
  TFrame& f = model.Frame(1);
  f.Speed = 2;
  f.Modes = "AB";
  f.CaretCell[1] = 3;
  // Lines, Speed, Modes, Layout and carets are reset, but FixedFrame and FixedWidth stay. Tags 21
  // and 22 are freed, and tag 23 drops from 3 to 1.
  model.ClearFrame(1);
  EXPECT_TRUE(f.LinesEmpty());
  EXPECT_EQ(f.Speed, 0);
  EXPECT_EQ(f.Modes, "");
  EXPECT_EQ(f.Layout, 0);
  EXPECT_EQ(f.CaretCell[1], 1);
  EXPECT_TRUE(f.FixedFrame);
  EXPECT_EQ(f.FixedWidth, 16);
  EXPECT_EQ(LogoTags(model), (std::vector<std::uint32_t>{20, 23}));
  EXPECT_EQ(LogoNumbers(model.Frame(0), 1), (std::vector<int>{0, 1}));
}

TEST_F(ModelTest, PasteGivesEveryLogoCellANewCopy) {
  ASSERT_TRUE(model.InsertFrame(1));
  AddLogo(0, 30);
  AddChar(0, 1, 'Q');
  AddLogo(0, 31);
  model.Frame(0).Speed = 1;
  model.Frame(0).Modes = "ZU";
  // The copy holds its own images of the frame's logos.
  model.CopyFrame(0);
  ASSERT_TRUE(model.PasteFrame(1));
  EXPECT_EQ(model.LogoCount(), 4);
  // The paste appends a copy of each logo, numbered after the existing ones (2 and 3), even though
  // the originals are still in use.
  EXPECT_EQ(LogoNumbers(model.Frame(1), 1), (std::vector<int>{2, 3}));
  EXPECT_EQ(LogoTags(model), (std::vector<std::uint32_t>{30, 31, 30, 31}));
  EXPECT_EQ(model.Frame(1).Kinds[1], "@N@");
  EXPECT_EQ(model.Frame(1).Modes, "ZU");
  EXPECT_EQ(model.Frame(1).Speed, 1);

  // The clipboard keeps its own pictures: deleting the originals, or a new
  // message, does not change what the next paste brings.
  ASSERT_TRUE(model.DeleteCell(0, 1, 1));
  // NewMessage empties the logos but not the clipboard.
  model.NewMessage("/d");
  // In the fresh message the pasted copies become logos 0 and 1.
  ASSERT_TRUE(model.PasteFrame(0));
  EXPECT_EQ(LogoTags(model), (std::vector<std::uint32_t>{30, 31}));
  EXPECT_EQ(LogoNumbers(model.Frame(0), 1), (std::vector<int>{0, 1}));
}

TEST_F(ModelTest, PasteFreesTheLogosItReplacesAndRefusesBeyondFiftyTwo) {
  ASSERT_TRUE(model.InsertFrame(1));
  AddLogo(1, 40);  // will be replaced
  AddLogo(0, 41);
  AddLogo(0, 42);
  model.CopyFrame(0);
  ASSERT_TRUE(model.PasteFrame(1));
  // Frame 1's logo (tag 40) is freed before the copies are appended: 3 - 1 + 2 = 4.
  EXPECT_EQ(LogoTags(model), (std::vector<std::uint32_t>{41, 42, 41, 42}));
  EXPECT_EQ(LogoNumbers(model.Frame(0), 1), (std::vector<int>{0, 1}));
  EXPECT_EQ(LogoNumbers(model.Frame(1), 1), (std::vector<int>{2, 3}));

  // Fill up to 51 logos; pasting two more into an empty frame would make 53.
  ASSERT_TRUE(model.InsertFrame(2));
  ASSERT_TRUE(model.InsertFrame(3));
  while (model.LogoCount() < 51) AddLogo(2, 50);
  const int before = model.LogoCount();
  boxes->Clear();
  // Pasting would give 51 + 2 = 53, so it is refused and frame 3 stays empty.
  EXPECT_FALSE(model.PasteFrame(3));
  EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{"The maximum of logos is 52!"}));
  EXPECT_EQ(model.LogoCount(), before);
  EXPECT_TRUE(model.Frame(3).LinesEmpty());
  // Into frame 1, whose two logos go, it fits.
  EXPECT_TRUE(model.PasteFrame(1));
  // Frame 1's two logos go and two copies come in: 51 - 2 + 2 = 51.
  EXPECT_EQ(model.LogoCount(), 51);
}

// A frame whose logo is beyond the logo record's digits (three for the width,
// two for the height), as a frame file can bring it in, is refused at paste
// with the reason; a logo at the limits, 999 x 99, is pasted.
TEST_F(ModelTest, PasteRefusesALogoBeyondTheRecordsDigits) {
  struct Case {
    const char* what;
    int width;
    int height;
    const char* refusal;  // nullptr: pasted
  };
  const Case cases[] = {
      {"999 x 99", 999, 99, nullptr},
      {"1000 x 16", 1000, 16,
       "Logo is unacceptable.\nThe logo is 1000 pixels wide and 16 high; a logo record holds at most 999 columns "
       "and 99 rows."},
      {"12 x 100", 12, 100,
       "Logo is unacceptable.\nThe logo is 12 pixels wide and 100 high; a logo record holds at most 999 columns "
       "and 99 rows."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model.NewMessage("/docs");
    ASSERT_TRUE(model.InsertFrame(1));
    model.Frame(0).Layout = 1;
    // Only the image size matters here, not its pixels.
    ASSERT_TRUE(model.InsertLogo(0, 1, 1, QImage(c.width, c.height, QImage::Format_RGB32)).has_value());
    model.Frame(1).Layout = 1;
    // Frame 1 holds 'Q' so a refused paste can be shown to leave it as it was.
    AddChar(1, 1, 'Q');
    model.CopyFrame(0);
    boxes->Clear();
    if (c.refusal == nullptr) {
      EXPECT_TRUE(model.PasteFrame(1));
      EXPECT_TRUE(boxes->Texts().empty());
      // The pasted copy of the logo makes two.
      EXPECT_EQ(model.LogoCount(), 2);
      EXPECT_EQ(model.Frame(1).Kinds[1], "@");
    } else {
      EXPECT_FALSE(model.PasteFrame(1));
      EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{c.refusal}));
      EXPECT_EQ(model.LogoCount(), 1);
      EXPECT_EQ(model.Frame(1).Codes[1], "Q");  // the frame as it was
    }
  }
}

// A message of more logos than the sign names (opened from a file) takes no
// new logo, but a paste that adds none still goes in.
TEST_F(ModelTest, BeyondFiftyTwoLogosOnlyEditsThatAddNoneGoIn) {
  ASSERT_TRUE(model.InsertFrame(1));
  AddChar(1, 1, 'a');
  // AppendLogo ignores the 52 limit, so this builds 60 logos that no cell names.
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(model.AppendLogo(TaggedLogo(static_cast<std::uint32_t>(i))));
  boxes->Clear();
  EXPECT_FALSE(model.InsertLogo(0, 1, 1, TaggedLogo(999)).has_value());
  EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{"The maximum of logos is 52!"}));
  EXPECT_EQ(model.LogoCount(), 60);

  // Frame 1 (no logo) pasted over frame 0.
  model.CopyFrame(1);
  boxes->Clear();
  // A paste that adds no logo is accepted even though the count is over 52.
  ASSERT_TRUE(model.PasteFrame(0));
  EXPECT_TRUE(boxes->Texts().empty());
  EXPECT_EQ(model.Frame(0).Codes[1], "a");
  EXPECT_EQ(model.LogoCount(), 60);

  // A frame naming logo 59, pasted over a frame without logos, would add one.
  model.Frame(1).InsertCellAt(1, 2, Cell{'@', '0', '5', '9', '0'});
  model.CopyFrame(1);
  boxes->Clear();
  // Frame 0 holds no logo, so this paste would raise the count to 61 and is refused.
  EXPECT_FALSE(model.PasteFrame(0));
  EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{"The maximum of logos is 52!"}));
  EXPECT_EQ(model.LogoCount(), 60);
  // Over itself it replaces its own logo: the count stays.
  boxes->Clear();
  // Over frame 1, its own logo cell is replaced by the pasted one, so the net change in the count
  // is zero.
  EXPECT_TRUE(model.PasteFrame(1));
  EXPECT_TRUE(boxes->Texts().empty());
  EXPECT_EQ(model.LogoCount(), 60);
}

TEST_F(ModelTest, PasteBeforeAnyCopyDoesNothing) {
  AddChar(0, 1, 'a');
  // ClipFilled stays false until CopyFrame; pasting then returns false and leaves the frame alone.
  EXPECT_FALSE(model.ClipFilled());
  EXPECT_FALSE(model.PasteFrame(0));
  EXPECT_EQ(model.Frame(0).Codes[1], "a");
}

}  // namespace

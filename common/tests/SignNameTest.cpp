/*
 * Checks the signname functions that turn a file path into the name a sign stores: FileStem takes
 * the file name without its last extension, UpperName folds only a..z, and ShortName keeps the
 * first 8 bytes of that. Each refusal function returns an empty string for a name it accepts, or a
 * sentence quoting the name with the reason, and each Check function throws NameRefused carrying
 * that same sentence. The cases show three judges: NameRefusal looks at the kept bytes only,
 * FullNameRefusal at the whole stem, and InterruptNameRefusal at the whole stem but only for
 * braces, commas, control bytes and emptiness. ShownName turns kept bytes into text a box can
 * show.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/SignName.h"

using namespace signname;

namespace {

// FileStem drops only the last extension, so "x.y.msg" gives "x.y"; it ignores dots in
// directories, so "/d.x/promo" gives "promo"; and it keeps a name without an extension whole.
// ShortName cuts "LONGER_NAME-2" at byte 8 to "LONGER_N".
TEST(SignName, FormedFromTheFileNameAsBefore) {
  struct Case {
    const char* path;
    const char* stem;
    const char* upper;
    const char* shortName;
  } cases[] = {
      {"/a/b.c/weeklySpecials.sml", "weeklySpecials", "WEEKLYSPECIALS", "WEEKLYSP"},
      {"noext", "noext", "NOEXT", "NOEXT"},
      {"/w/hello.msg", "hello", "HELLO", "HELLO"},
      {"c/x.y.msg", "x.y", "X.Y", "X.Y"},
      {"/d/Longer_Name-2.MSG", "Longer_Name-2", "LONGER_NAME-2", "LONGER_N"},
      {"/d.x/promo", "promo", "PROMO", "PROMO"},
      {"/d/_LOCAL.MSG", "_LOCAL", "_LOCAL", "_LOCAL"},
      {"/d/12345678.MSG", "12345678", "12345678", "12345678"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileStem(c.path), c.stem) << c.path;
    EXPECT_EQ(UpperName(c.path), c.upper) << c.path;
    EXPECT_EQ(ShortName(c.path), c.shortName) << c.path;
    EXPECT_EQ(NameRefusal(c.path), "") << c.path;
    EXPECT_NO_THROW(CheckName(c.path)) << c.path;
  }
  // Only a..z change: other bytes stay as they are.
  EXPECT_EQ(UpperName("/x/Caf\xE9.SML"), "CAF\xE9");
}

// Every printable ASCII byte but the separators is taken.
TEST(SignName, EveryPrintableAsciiSignButTheSeparatorsIsTaken) {
  // 0x21 to 0x7E is the printable range without the blank (0x20) and DEL (0x7F), both of which are
  // refused in the next test.
  for (int b = 0x21; b < 0x7F; ++b) {
    // '/' is skipped because in a path it ends the directory rather than joining the name; the
    // other four are refused as separators.
    if (b == '{' || b == '}' || b == ',' || b == ';' || b == '/') continue;
    // The byte sits between two letters, so it is neither first nor last, and the three-byte stem
    // stays within the 8 kept bytes.
    const std::string path = std::string("/d/A") + static_cast<char>(b) + "B.MSG";
    EXPECT_EQ(NameRefusal(path), "") << b;
  }
}

TEST(SignName, NamesTheSignCannotTakeAreRefusedWithTheReason) {
  // Separators and blanks share one reason, and control bytes, DEL included, share another; a
  // non-ASCII byte beside a blank or tab does not change which reason is given.
  const std::string separators = "a name may not hold { } , ; or blanks.";
  const std::string control = "a name may not hold control characters such as tabs or line breaks.";
  struct Case {
    std::string path;
    std::string refusal;
  } cases[] = {
      {"/w/A}{CA}.MSG", "The sign cannot take the name \"A}{CA}\": " + separators},
      {"/w/two words.MSG", "The sign cannot take the name \"two words\": " + separators},
      {"/w/a{b.msg", "The sign cannot take the name \"a{b\": " + separators},
      {"/w/a,b.msg", "The sign cannot take the name \"a,b\": " + separators},
      {"/w/a;b.msg", "The sign cannot take the name \"a;b\": " + separators},
      // The blank is the eighth byte, the last the sign keeps.
      {"/w/longern x.msg", "The sign cannot take the name \"longern x\": " + separators},
      {"/w/ lead.msg", "The sign cannot take the name \" lead\": " + separators},
      {"/w/tab\there.msg", "The sign cannot take the name \"tab\there\": " + control},
      {"/w/line\nbreak.msg", "The sign cannot take the name \"line\nbreak\": " + control},
      {"/w/cr\r.msg", "The sign cannot take the name \"cr\r\": " + control},
      {"/w/del\x7F.msg", "The sign cannot take the name \"del\x7F\": " + control},
      {"/w/esc\x1B.msg", "The sign cannot take the name \"esc\x1B\": " + control},
      {"/w/\xE9 x.msg", "The sign cannot take the name \"\xE9 x\": " + separators},
      {"/w/\xE5\xA4\xA7\xE9\x96\x80\t.SML", "The sign cannot take the name \"\xE5\xA4\xA7\xE9\x96\x80\t\": " + control},
      {"/w/.MSG", "The sign cannot take the name of \".MSG\": a name may not be empty."},
      {"/w/", "The sign cannot take the name of \"\": a name may not be empty."},
  };
  // The text from NameRefusal and the what() of the exception from CheckName must match word for
  // word; ADD_FAILURE marks a name that CheckName let through. An empty stem, as in ".MSG" or a
  // path ending in '/', is refused with other wording that quotes the whole file name.
  for (const Case& c : cases) {
    EXPECT_EQ(NameRefusal(c.path), c.refusal) << c.path;
    try {
      CheckName(c.path);
      ADD_FAILURE() << "taken: " << c.path;
    } catch (const NameRefused& e) {
      EXPECT_EQ(e.what(), c.refusal);
    }
  }
}

// "{F,...}", "{RX,...}" and "{RJ,...}" carry the first 8 bytes: what lies
// beyond them breaks nothing, while the whole name counts where a record
// carries it whole.
TEST(SignName, ANameIsJudgedByWhatItsRecordCarries) {
  const std::string separators = "a name may not hold { } , ; or blanks.";
  const std::string control = "a name may not hold control characters such as tabs or line breaks.";
  const std::string command = "a name may not hold { } or commas.";
  auto refused = [](const std::string& stem, const std::string& reason) {
    return "The sign cannot take the name \"" + stem + "\": " + reason;
  };
  // Worked case: "Specials for June" keeps "SPECIALS", which holds no blank, so NameRefusal
  // accepts it; FullNameRefusal refuses the blanks in the whole stem, and InterruptNameRefusal
  // accepts them. A stem of two blanks is refused for blanks by the first two, but
  // InterruptNameRefusal counts it as empty.
  struct Case {
    std::string path;
    std::string shortName;  // what the list records carry
    std::string listRefusal;       // NameRefusal
    std::string fullRefusal;       // FullNameRefusal
    std::string interruptRefusal;  // InterruptNameRefusal
  } cases[] = {
      {"/w/Specials for June.SML", "SPECIALS", "", refused("Specials for June", separators), ""},
      {"/w/Openings 2024.MSG", "OPENINGS", "", refused("Openings 2024", separators), ""},
      {"/w/longername x.msg", "LONGERNA", "", refused("longername x", separators), ""},
      {"/w/Openings;2024.MSG", "OPENINGS", "", refused("Openings;2024", separators), ""},
      {"/w/Openings\t2024.MSG", "OPENINGS", "", refused("Openings\t2024", control),
       refused("Openings\t2024", control)},
      {"/w/longername,x.msg", "LONGERNA", "", refused("longername,x", separators), refused("longername,x", command)},
      {"/w/Longer_Name}{Z}.msg", "LONGER_N", "", refused("Longer_Name}{Z}", separators),
       refused("Longer_Name}{Z}", command)},
      {"/w/two words.MSG", "TWO WORD", refused("two words", separators), refused("two words", separators), ""},
      {"/w/a;b.MSG", "A;B", refused("a;b", separators), refused("a;b", separators), ""},
      {"/w/a,b.MSG", "A,B", refused("a,b", separators), refused("a,b", separators), refused("a,b", command)},
      {"/w/A}{CA}.MSG", "A}{CA}", refused("A}{CA}", separators), refused("A}{CA}", separators),
       refused("A}{CA}", command)},
      {"/w/tab\there.msg", "TAB\tHERE", refused("tab\there", control), refused("tab\there", control),
       refused("tab\there", control)},
      {"/w/  .MSG", "  ", refused("  ", separators), refused("  ", separators),
       "The sign cannot take the name of \"  .MSG\": a name may not be empty."},
      {"/w/.MSG", "", "The sign cannot take the name of \".MSG\": a name may not be empty.",
       "The sign cannot take the name of \".MSG\": a name may not be empty.",
       "The sign cannot take the name of \".MSG\": a name may not be empty."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortName(c.path), c.shortName) << c.path;
    EXPECT_EQ(NameRefusal(c.path), c.listRefusal) << c.path;
    EXPECT_EQ(FullNameRefusal(c.path), c.fullRefusal) << c.path;
    EXPECT_EQ(InterruptNameRefusal(c.path), c.interruptRefusal) << c.path;
    // Each Check function throws NameRefused exactly when its refusal function returns a sentence.
    if (c.listRefusal.empty()) EXPECT_NO_THROW(CheckName(c.path)) << c.path;
    else EXPECT_THROW(CheckName(c.path), NameRefused) << c.path;
    if (c.fullRefusal.empty()) EXPECT_NO_THROW(CheckFullName(c.path)) << c.path;
    else EXPECT_THROW(CheckFullName(c.path), NameRefused) << c.path;
    if (c.interruptRefusal.empty()) EXPECT_NO_THROW(CheckInterruptName(c.path)) << c.path;
    else EXPECT_THROW(CheckInterruptName(c.path), NameRefused) << c.path;
  }
}

// Names beyond ASCII, in UTF-8 or from another system, go byte for byte: only
// a..z change, and the sign keeps the first 8 bytes.
TEST(SignName, BytesBeyondAsciiGoAsTheFileHasThem) {
  // Bytes count, not letters: the third stem starts with six non-ASCII bytes, so its 8 kept bytes
  // end after "ZO" and the two bytes that follow are dropped.
  struct Case {
    const char* path;
    const char* upper;
    const char* shortName;
  } cases[] = {
      {"/w/Caf\xC3\xA9.msg", "CAF\xC3\xA9", "CAF\xC3\xA9"},
      {"/w/caf\xE9.msg", "CAF\xE9", "CAF\xE9"},
      {"/w/\xE5\xA4\xA7\xE9\x96\x80Zo\xC3\xAB.SML", "\xE5\xA4\xA7\xE9\x96\x80ZO\xC3\xAB",
       "\xE5\xA4\xA7\xE9\x96\x80ZO"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameRefusal(c.path), "") << c.path;
    EXPECT_NO_THROW(CheckName(c.path)) << c.path;
    EXPECT_EQ(UpperName(c.path), c.upper) << c.path;
    EXPECT_EQ(ShortName(c.path), c.shortName) << c.path;
  }
}

// The directory is no part of the name.
// The 8 bytes the sign keeps, as a box shows them: valid UTF-8, a letter cut
// at their end shown as U+FFFD; a name from another system (Latin-1) as it is.
TEST(SignName, TheKeptBytesAreShownAsValidUtf8) {
  // Only a sequence left incomplete by the cut at the end becomes this one replacement. A lone
  // non-UTF-8 byte inside the name, as in "CAF\xC9 ABC", stays as it is, and two bytes that start
  // no whole letter become nothing but the replacement.
  const std::string cut = "\xEF\xBF\xBD";
  const struct {
    std::string kept;
    std::string shown;
  } cases[] = {
      {"SPRINGSA", "SPRINGSA"},
      {"CAF\xC3\xA9_SP", "CAF\xC3\xA9_SP"},
      // 春季 and the first two of the three bytes of 大.
      {"\xE6\x98\xA5\xE5\xAD\xA3\xE5\xA4", "\xE6\x98\xA5\xE5\xAD\xA3" + cut},
      // ABCDEFG and the first byte of é.
      {"ABCDEFG\xC3", "ABCDEFG" + cut},
      // ABCDE and three of the four bytes of an emoji.
      {"ABCDE\xF0\x9F\x98", "ABCDE" + cut},
      {"CAF\xC9 ABC", "CAF\xC9 ABC"},
      {"\xE5\xA4\xA7\xE5", "\xE5\xA4\xA7" + cut},
      {"\xE5\xA4", cut},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE prints the kept bytes beside any failure inside the loop.
    SCOPED_TRACE(c.kept);
    EXPECT_EQ(signname::ShownName(c.kept), c.shown);
  }
}

TEST(SignName, TheDirectoryMayHoldAnything) {
  // Only the file name is judged: blanks, ';' and braces in the directories are accepted, and
  // ShortName drops the directory entirely.
  EXPECT_EQ(NameRefusal("/home/Zo\xC3\xAB/two words;{x}/HELLO.MSG"), "");
  EXPECT_EQ(ShortName("/home/Zo\xC3\xAB/two words;{x}/hello.msg"), "HELLO");
}

}  // namespace

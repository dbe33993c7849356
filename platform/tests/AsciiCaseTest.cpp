// The ASCII case helpers: only a..z and A..Z change, under any locale, and
// every other byte (a UTF-8 sequence too) stays as it is.
#include "platform/AsciiCase.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>

#include "testsupport/TurkishLocale.h"

namespace {

TEST(AsciiCase, LettersFoldByAsciiAloneUnderAnyLocale) {
  for (const bool turkish : {false, true}) {
    const testsupport::LocaleUnderTest locale(turkish);
    SCOPED_TRACE(locale.Name());
    ASSERT_EQ(locale.Problem(), "");
    if (turkish) {
      // What the helpers stand in for: the C library's own pairs differ here.
      EXPECT_NE(std::toupper('i'), 'I');
    }
    EXPECT_EQ(platform::AsciiUpper("finish it, Sign ID 7"), "FINISH IT, SIGN ID 7");
    EXPECT_EQ(platform::AsciiLower("NO CARRIER, Sign ID"), "no carrier, sign id");
    // "\xC4\xB0" is a dotted capital I, "\xC4\xB1" a dotless i, "\xE9" a Latin-1 e acute.
    EXPECT_EQ(platform::AsciiUpper("\xC4\xB0i\xC4\xB1\xE9z"), "\xC4\xB0I\xC4\xB1\xE9Z");
    EXPECT_EQ(platform::AsciiLower("\xC4\xB0I\xC4\xB1\xC9Z"), "\xC4\xB0i\xC4\xB1\xC9z");
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b);
      const bool lower = b >= 'a' && b <= 'z', upper = b >= 'A' && b <= 'Z';
      EXPECT_EQ(platform::AsciiUpper(c), lower ? static_cast<char>(b - 32) : c) << b;
      EXPECT_EQ(platform::AsciiLower(c), upper ? static_cast<char>(b + 32) : c) << b;
      const int hex = b >= '0' && b <= '9' ? b - '0' : b >= 'a' && b <= 'f' ? b - 'a' + 10
                    : b >= 'A' && b <= 'F' ? b - 'A' + 10 : -1;
      EXPECT_EQ(platform::AsciiHexDigitValue(c), hex) << b;
    }
    EXPECT_TRUE(platform::AsciiEqualsNoCase("[Sign 1]", "[SIGN 1]"));
    EXPECT_TRUE(platform::AsciiEqualsNoCase("Sign ID", "sIGN iD"));
    EXPECT_FALSE(platform::AsciiEqualsNoCase("S\xC4\xB0GN", "SIGN"));
    EXPECT_FALSE(platform::AsciiEqualsNoCase("SIGN", "SIGN "));
    EXPECT_TRUE(platform::AsciiEndsWithNoCase("/In/invite.mSg", ".MSG"));
    EXPECT_FALSE(platform::AsciiEndsWithNoCase("MSG", ".MSG"));
    EXPECT_FALSE(platform::AsciiEndsWithNoCase("a.M\xC4\xB0G", ".MIG"));
  }
}

}  // namespace

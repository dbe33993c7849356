#pragma once
// Letter case of the system's own names, folded by ASCII alone: settings
// sections and keys, file extensions, message names, modem words and
// commands, COM names, hexadecimal digits. The C library's toupper, tolower
// and strcasecmp follow the locale the programs take from the environment,
// and under tr_TR.UTF-8 'i' and 'I' are no pair there, so "Sign ID" would not
// be "SIGN ID" and "no carrier" not "NO CARRIER". Only a..z and A..Z change;
// every other byte (a UTF-8 sequence of a name with accents, too) stays as it is.
//
// Header only, without Qt: the simulated peers in tools/ take it as well.
#include <string>
#include <string_view>

namespace platform {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

constexpr bool AsciiEqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Whether `text` ends in `ending` (an extension such as ".MSG"), whatever the case.
constexpr bool AsciiEndsWithNoCase(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && AsciiEqualsNoCase(text.substr(text.size() - ending.size()), ending);
}

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit (0-9, a-f, A-F); -1 for any other byte.
constexpr int AsciiHexDigitValue(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  const char lower = AsciiLower(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

}  // namespace platform

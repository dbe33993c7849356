#include "common/SignName.h"

#include <string_view>

#include "common/PathNames.h"
#include "common/Util.h"
#include "platform/AsciiCase.h"
#include "platform/QtText.h"

namespace signname {
namespace {

using pathnames::FileNameOf;

// What splits a list of names or a command: "{RX,...}" and "{RJ,...}" list
// names between blanks and ';', and every record ends at a brace.
constexpr std::string_view kListSeparators = "{},; ";
// What splits "{RI,<name>,<times>}": the braces and its parameters' comma.
constexpr std::string_view kCommandSeparators = "{},";

std::string Refused(const std::string& name, const char* reason) {
  return "The sign cannot take the name \"" + name + "\": " + reason;
}

std::string EmptyRefusal(const std::string& path) {
  return "The sign cannot take the name of \"" + FileNameOf(path) + "\": a name may not be empty.";
}

// Why `carried` (the bytes a record holds of the file's name) would break
// its record; the reason names the file's whole stem, as the user knows it.
std::string Refusal(const std::string& stem, std::string_view carried, std::string_view separators,
                    const char* separatorReason) {
  // The first byte that is refused gives the reason.
  for (const char c : carried) {
    const auto b = static_cast<unsigned char>(c);
    if (separators.find(c) != std::string_view::npos) return Refused(stem, separatorReason);
    if (b < 0x20 || b == 0x7F) {
      return Refused(stem, "a name may not hold control characters such as tabs or line breaks.");
    }
  }
  return {};
}

}  // namespace

std::string FileStem(const std::string& path) {
  std::string name = FileNameOf(path);
  if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

std::string NameRefusal(const std::string& path) {
  const std::string stem = FileStem(path);
  if (stem.empty()) return EmptyRefusal(path);
  return Refusal(stem, std::string_view(stem).substr(0, kSignNameLength), kListSeparators,
                 "a name may not hold { } , ; or blanks.");
}

void CheckName(const std::string& path) {
  if (std::string refusal = NameRefusal(path); !refusal.empty()) throw NameRefused(refusal);
}

std::string FullNameRefusal(const std::string& path) {
  const std::string stem = FileStem(path);
  if (stem.empty()) return EmptyRefusal(path);
  return Refusal(stem, stem, kListSeparators, "a name may not hold { } , ; or blanks.");
}

void CheckFullName(const std::string& path) {
  if (std::string refusal = FullNameRefusal(path); !refusal.empty()) throw NameRefused(refusal);
}

std::string InterruptNameRefusal(const std::string& path) {
  const std::string stem = FileStem(path);
  // The record carries the stem trimmed of blanks at both ends.
  if (util::TrimBlanks(stem).empty()) return EmptyRefusal(path);
  return Refusal(stem, stem, kCommandSeparators, "a name may not hold { } or commas.");
}

void CheckInterruptName(const std::string& path) {
  if (std::string refusal = InterruptNameRefusal(path); !refusal.empty()) throw NameRefused(refusal);
}

bool BreaksAListEntry(std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (kListSeparators.find(c) != std::string_view::npos || b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

std::string UpperName(const std::string& path) {
  return platform::AsciiUpper(FileStem(path));
}

std::string ShortName(const std::string& path) { return UpperName(path).substr(0, kSignNameLength); }

std::string ShownName(std::string_view kept) {
  if (platform::IsValidUtf8(kept)) return std::string(kept);
  // The first bytes of one letter, after whole letters.
  for (std::size_t cut = 1; cut <= 3 && cut <= kept.size(); ++cut) {
    const std::string_view tail = kept.substr(kept.size() - cut);
    const auto lead = static_cast<unsigned char>(tail[0]);
    // The bytes of the letter its lead byte begins.
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 0;
    bool follows = cut < length;
    for (const char c : tail.substr(1)) follows = follows && (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    const std::string_view whole = kept.substr(0, kept.size() - cut);
    if (follows && platform::IsValidUtf8(whole)) return std::string(whole) + std::string(kCutLetter);
  }
  return std::string(kept);
}

bool IsPlainAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

}  // namespace signname

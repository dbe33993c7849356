/*
 * Strips a leading byte order mark and splits text into lines, each kept with its own ending as
 * views into the caller's text, which must outlive them.
 */
#include "platform/TextLines.h"

namespace platform {

bool SkipByteOrderMark(std::string_view& text) {
  if (!text.starts_with(kByteOrderMark)) return false;
  text.remove_prefix(kByteOrderMark.size());
  return true;
}

std::vector<TextLine> SplitLines(std::string_view text) {
  std::vector<TextLine> lines;
  std::size_t start = 0;
  // Empty text yields no lines, and text ending in a line break adds no empty line after it.
  while (start < text.size()) {
    const std::size_t at = text.find_first_of("\r\n", start);
    if (at == std::string_view::npos) {
      lines.push_back({text.substr(start), {}});
      break;
    }
    // "\r\n" is one two-byte ending, while a lone "\r" or "\n" is one byte: for "a\r\nb", at is 1
    // and the next line starts at 3.
    const std::size_t endLength = text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
    lines.push_back({text.substr(start, at - start), text.substr(at, endLength)});
    start = at + endLength;
  }
  return lines;
}

}  // namespace platform

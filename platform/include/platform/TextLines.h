#pragma once
// Text files as the editors of other systems save them: a UTF-8 byte-order
// mark may open the file, and a line may end in CR LF, LF or a lone CR. The
// settings file and the list files split their lines here, so they read a
// file alike whichever system wrote it.
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Removes a UTF-8 byte-order mark from the start of `text`; true when it had one.
bool SkipByteOrderMark(std::string_view& text);

struct TextLine {
  std::string_view text;  // without its end
  std::string_view end;   // "\r\n", "\n", "\r", or "" for a last line without one
};

// The lines of `text`, views into it. Each CR LF, LF and lone CR ends a line;
// a last line without an end counts, and a final line end adds no empty line.
std::vector<TextLine> SplitLines(std::string_view text);

}  // namespace platform

#include "common/MessageFileCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "common/SignName.h"
#include "platform/AsciiCase.h"
#include "platform/BinaryFile.h"
#include "platform/InOutError.h"

namespace cmdfile {
namespace {

constexpr std::string_view kNamePrefix = "{F,";
constexpr std::string_view kFramePrefix = "{T,";
constexpr std::string_view kLogoPrefix = "{L";

std::string Hex(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

std::string Quoted(char c) { return "\"" + std::string(1, c) + "\""; }

// Why a record's text is no command the sign frames; empty when it is one.
std::string BracesProblem(std::string_view text) {
  if (text.empty()) return "its text is empty.";
  if (text.front() != '{') return "its text begins with " + Quoted(text.front()) + ", not \"{\".";
  if (text.size() < 2 || text.back() != '}') return "its text does not end with \"}\".";
  return {};
}

// Why the sign would not frame `command` (from its "{" to its last byte) as
// one record: a brace inside it that no '/' escapes, or a last "}" that one
// does; empty when it frames it so. `base`: the file offset of its "{".
std::string FramingProblem(std::string_view command, std::size_t base) {
  const std::size_t last = command.size() - 1;
  for (std::size_t i = 1; i < last; ++i) {
    const char c = command[i];
    if (c == kEscapeByte) {
      if (++i == last) {
        return "its closing \"}\" follows a \"/\" at offset " + std::to_string(base + i - 1) +
               ", which makes the sign take it as text and read the next record into this one.";
      }
    } else if (c == '}') {
      return "its text holds a \"}\" at offset " + std::to_string(base + i) +
             " that the editor writes as \"/}\": the sign would end the record there and take what follows for another.";
    } else if (c == '{') {
      return "its text holds a \"{\" at offset " + std::to_string(base + i) + " that the editor writes as \"/{\".";
    }
  }
  return {};
}

// The number of at-signs `text` begins with.
std::size_t LeadingAtSigns(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] == '@') ++n;
  return n;
}

// A command as a refusal shows it: whole when it is short plain text, else
// its word ("{RX,...}"); empty when not even that is plain text.
std::string ShownCommand(std::string_view text) {
  auto plain = [](std::string_view t) {
    for (const char c : t) {
      if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
  };
  constexpr std::size_t kWhole = 32;
  if (text.size() <= kWhole && plain(text)) return std::string(text);
  const std::size_t end = text.find_first_of(",}", 1);
  const std::string_view word = text.substr(0, std::min(end, kWhole));
  if (end == std::string_view::npos || end > 12 || !plain(word)) return {};
  return std::string(word) + (text[end] == ',' ? ",...}" : "}");
}

// Where a logo's header ends: "{L", its letter (none past the 52 letters),
// ",", the height in 2 digits, ",", the width in 3, ",C,#"; npos when
// `text` has no such header.
std::size_t LogoHeaderEnd(std::string_view text) {
  std::size_t i = 0;
  const auto take = [&](std::string_view what) {
    if (text.substr(i, what.size()) != what) return false;
    i += what.size();
    return true;
  };
  const auto digits = [&](int n) {
    for (int k = 0; k < n; ++k, ++i) {
      if (i >= text.size() || !platform::IsAsciiDigit(text[i])) return false;
    }
    return true;
  };
  if (!take(kLogoPrefix)) return std::string_view::npos;
  if (i < text.size() && platform::AsciiUpper(text[i]) != platform::AsciiLower(text[i])) ++i;
  if (take(",") && digits(2) && take(",") && digits(3) && take(",C,#")) return i;
  return std::string_view::npos;
}

// Why a logo's data (from `from` to its end) is not as the editor escapes
// it, up to the "#}" that ends it; empty when it is. `base`: the file offset
// of the record's text.
std::string LogoDataProblem(std::string_view text, std::size_t from, std::size_t base) {
  // Up to the record's closing brace.
  for (std::size_t i = from; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c == kEscapeByte) {
      ++i;
    } else if (c == '#' && i == text.size() - 2) {
      return {};
    } else if (kEscapedBytes.find(c) != std::string_view::npos) {
      return "its logo data holds a " + Quoted(c) + " at offset " + std::to_string(base + i) +
             " that the editor writes as \"/" + std::string(1, c) + "\".";
    }
  }
  return "its logo data does not end with \"#}\".";
}

// Why a record is none an editor-saved message file holds, judged by its
// whole layout: its name (NameProblem judges what it holds), a frame (the
// frame command's word and comma, then text whose braces FramingProblem
// judged), or a logo; empty when it is one.
std::string KindProblem(std::string_view text, std::size_t base) {
  if (text.substr(0, kNamePrefix.size()) == kNamePrefix) return {};
  if (text.substr(0, kFramePrefix.size()) == kFramePrefix) return {};
  if (const std::size_t data = LogoHeaderEnd(text); data != std::string_view::npos) {
    return LogoDataProblem(text, data, base);
  }
  const std::string shown = ShownCommand(text);
  if (shown.empty()) return "it is a command the editor never saves in a message file.";
  return "it is the command " + shown + ", which no message file holds.";
}

constexpr std::string_view kSaveAgainAdvice =
    " Open the frame file it was saved from in the editor and save it again to make it sound.";

// Why a record is not as its writer makes it; empty when it is. `base`: the
// file offset of its text.
std::string RecordProblem(const CommandRecord& r, bool first, const MessageFileRules& rules, std::size_t base) {
  // The port takes a record into its buffer whole.
  if (const std::size_t size = r.text.size() + 2; size > kPortBufferBytes) {
    return "it puts " + std::to_string(size) + " bytes on the line, more than the " +
           std::to_string(kPortBufferBytes) + " the serial port's buffer takes.";
  }
  const std::size_t ats = LeadingAtSigns(r.text);
  if (ats > 0 && rules.onlyMessageRecords) return "it is a wake-up, which no message file holds.";
  std::string_view command = r.text;
  if (ats > 0 && first && rules.wakeUpAtSigns > 0) {
    // The wake-up: the writer's run of at-signs, then a command whose CRC
    // the record carries.
    if (ats != static_cast<std::size_t>(rules.wakeUpAtSigns)) {
      return "its wake-up begins with " + std::to_string(ats) + " at-signs, not " +
             std::to_string(rules.wakeUpAtSigns) + ".";
    }
    command.remove_prefix(ats);
    base += ats;
  }
  if (std::string braces = BracesProblem(command); !braces.empty()) return braces;
  if (std::string framing = FramingProblem(command, base); !framing.empty()) return framing;
  const std::uint16_t crc = CalcCRC(command);
  if (crc != r.crc) return "its CRC is " + Hex(r.crc) + " where its text gives " + Hex(crc) + ".";
  if (rules.onlyMessageRecords) return KindProblem(command, base);
  return {};
}

// Save As under the file's own name: the 8 upper-cased bytes would make
// another file and leave this one as it was.
std::string SaveAsAdvice(const MessageFileRules& rules) {
  const std::string& name = rules.fileStem.empty() ? *rules.messageName : rules.fileStem;
  return " Open the frame file it was saved from in the editor and Save As " + name + " to make it sound.";
}

// Why a "{F,...}" record does not name the rules' message; empty when it does.
std::string NameProblem(std::string_view text, const MessageFileRules& rules) {
  const std::string& expected = *rules.messageName;
  const std::string_view held = text.substr(kNamePrefix.size(), text.size() - kNamePrefix.size() - 1);
  // The editor writes the 8 bytes the sign keeps; the whole upper-cased
  // name is kept as the same 8. A name that only begins with them is
  // another message's: PROMO2 is no name of PROMO.MSG.
  if (held == expected) return {};
  if (!rules.fileStem.empty() && held == platform::AsciiUpper(rules.fileStem)) return {};
  return "it holds the message " + signname::ShownName(held) + ", but its file name makes the run call it " +
         signname::ShownName(expected) + "." + SaveAsAdvice(rules);
}

std::string WithPath(std::string text, const std::string& path) {
  if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
  return text;
}

// The first fault of `bytes` under `rules`, walking them with the one reader
// of command files; the records read go to `records` when it is given.
std::optional<MessageFileFault> CheckRecords(std::vector<std::uint8_t> bytes, const MessageFileRules& rules,
                                             std::vector<CommandRecord>* records) {
  const bool any = !bytes.empty();
  // An operator's file the editor did not write as it stands is mended by
  // saving it again; the controller's and the editor's own files by no one.
  const std::string advice(rules.onlyMessageRecords ? kSaveAgainAdvice : std::string_view());
  CommandFileReader reader(std::move(bytes));
  std::size_t number = 0;
  bool named = false;
  while (true) {
    const std::size_t pos = reader.Offset();
    std::optional<CommandRecord> r;
    try {
      r = reader.Next();
    } catch (const BadCommandFile& bad) {
      return MessageFileFault{number + 1, bad.offset(), bad.problem() + advice};
    }
    if (!r) break;
    ++number;
    // The record's text follows its length word.
    if (std::string problem = RecordProblem(*r, number == 1, rules, pos + 2); !problem.empty()) {
      return MessageFileFault{number, pos, problem + advice};
    }
    if (rules.messageName && r->text.compare(0, kNamePrefix.size(), kNamePrefix) == 0) {
      if (std::string problem = NameProblem(r->text, rules); !problem.empty()) {
        return MessageFileFault{number, pos, problem};
      }
      named = true;
    }
    if (records != nullptr) records->push_back(std::move(*r));
  }
  if (rules.messageName && !named && any) {
    return MessageFileFault{0, 0,
                            "it holds no \"{F,...}\" record naming the message " +
                                signname::ShownName(*rules.messageName) + "." + SaveAsAdvice(rules)};
  }
  return std::nullopt;
}

// The same file, however its paths are written; two paths the system cannot
// compare are two files unless they are one text.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code error;
  const bool same = std::filesystem::equivalent(a, b, error);
  return !error && same;
}

}  // namespace

std::optional<MessageFileFault> FindMessageFileFault(const std::vector<std::uint8_t>& bytes,
                                                     const MessageFileRules& rules) {
  return CheckRecords(bytes, rules, nullptr);
}

FileCheck ReadCheckedFile(const std::string& path, const MessageFileRules& rules, const MessageFileTexts& texts) {
  FileCheck check;
  const std::string invalid = WithPath(texts.invalid, path);
  std::vector<std::uint8_t> bytes;
  try {
    // A FIFO or a device is refused at the open, never waited on or read.
    bytes = platform::ReadWholeFile(path, kMaxCommandFileBytes);
  } catch (const platform::InOutError& e) {
    if (e.error() == ENOENT || e.error() == ENOTDIR) {
      check.refusal = WithPath(texts.missing, path);
    } else {
      check.refusal = invalid + "\n" + e.what();
    }
    return check;
  }
  if (bytes.empty()) {
    check.refusal = texts.empty;
    return check;
  }
  std::vector<CommandRecord> records;
  const std::optional<MessageFileFault> fault = CheckRecords(std::move(bytes), rules, &records);
  if (!fault) {
    check.file = CheckedFile{path, std::move(records)};
    return check;
  }
  std::string reason = fault->problem;
  if (fault->record > 0) {
    reason = "Record " + std::to_string(fault->record) + " at offset " + std::to_string(fault->offset) + ": " + reason;
  } else if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z') {
    reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
  }
  check.refusal = invalid + "\n" + reason;
  return check;
}

std::string SharedNameRefusal(const std::vector<std::string>& paths) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string name = signname::ShortName(paths[i]);
    for (std::size_t j = 0; j < i; ++j) {
      if (signname::ShortName(paths[j]) != name || SameFile(paths[j], paths[i])) continue;
      const std::string length = std::to_string(signname::kSignNameLength);
      std::string text = "Two message files carry the name " + signname::ShownName(name) + ": " + paths[j] + " and " +
                         paths[i] + ". The sign keeps one message under a name and would run it in place of both.";
      if (signname::IsPlainAscii(name)) {
        return text + " Open the frame file one of them was saved from in the editor and Save As a name that differs "
                      "in its first " + length + " letters.";
      }
      // A letter beyond plain ASCII takes more than one of the bytes kept.
      text += " It keeps the first " + length + " bytes of a name, and a letter beyond plain ASCII takes 2 to 4 of them";
      if (signname::ShownName(name) != name) text += " (" + std::string(signname::kCutLetter) + " is a letter cut there)";
      return text + ". Open the frame file one of them was saved from in the editor and Save As a name whose first " +
             length + " bytes differ.";
    }
  }
  return {};
}

MessageFileRules OperatorFileRules(const std::string& path) {
  MessageFileRules rules;
  rules.messageName = signname::ShortName(path);
  rules.fileStem = signname::FileStem(path);
  rules.onlyMessageRecords = true;
  return rules;
}

}  // namespace cmdfile

#include "common/MessageFileCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "common/CommandRecord.h"
#include "common/SignName.h"
#include "platform/BinaryFile.h"
#include "platform/InOutError.h"

namespace cmdfile {
namespace {

constexpr std::string_view kNamePrefix = "{F,";

std::string Hex(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// Why a record's text is no command the sign frames; empty when it is one.
std::string BracesProblem(std::string_view text) {
  if (text.empty()) return "its text is empty.";
  if (text.front() != '{') return "its text begins with \"" + std::string(1, text.front()) + "\", not \"{\".";
  if (text.size() < 2 || text.back() != '}') return "its text does not end with \"}\".";
  return {};
}

// The number of at-signs `text` begins with.
std::size_t LeadingAtSigns(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] == '@') ++n;
  return n;
}

// Why a record is not as its writer makes it; empty when it is.
std::string RecordProblem(const CommandRecord& r, bool first, const MessageFileRules& rules) {
  std::string_view command = r.text;
  const std::size_t ats = LeadingAtSigns(command);
  if (ats > 0 && first && rules.wakeUpAtSigns > 0) {
    // The wake-up: the writer's run of at-signs, then a command whose CRC
    // the record carries.
    if (ats != static_cast<std::size_t>(rules.wakeUpAtSigns)) {
      return "its wake-up begins with " + std::to_string(ats) + " at-signs, not " +
             std::to_string(rules.wakeUpAtSigns) + ".";
    }
    command.remove_prefix(ats);
  }
  if (std::string braces = BracesProblem(command); !braces.empty()) return braces;
  const std::uint16_t crc = CalcCRC(command);
  if (crc != r.crc) return "its CRC is " + Hex(r.crc) + " where its text gives " + Hex(crc) + ".";
  return {};
}

// Save As under the file's own name: the 8 upper-cased bytes would make
// another file and leave this one as it was.
std::string SaveAsAdvice(const MessageFileRules& rules) {
  const std::string& name = rules.fileStem.empty() ? *rules.messageName : rules.fileStem;
  return " Open its frame file in the editor and Save As " + name + " to make it sound.";
}

// Why a "{F,...}" record does not name the rules' message; empty when it does.
std::string NameProblem(std::string_view text, const MessageFileRules& rules) {
  const std::string& expected = *rules.messageName;
  std::string_view held = text.substr(kNamePrefix.size(), text.size() - kNamePrefix.size() - 1);
  // The sign keeps the first 8 bytes of the name it is given.
  held = held.substr(0, std::min(held.size(), signname::kSignNameLength));
  if (held == expected) return {};
  return "it holds the message " + std::string(held) + ", but its file name makes the run call it " + expected +
         "." + SaveAsAdvice(rules);
}

std::string WithPath(std::string text, const std::string& path) {
  if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
  return text;
}

}  // namespace

std::optional<MessageFileFault> FindMessageFileFault(const std::vector<std::uint8_t>& bytes,
                                                     const MessageFileRules& rules) {
  std::size_t pos = 0;
  std::size_t number = 0;
  bool named = false;
  while (pos < bytes.size()) {
    ++number;
    const std::size_t left = bytes.size() - pos;
    if (left < 2) return MessageFileFault{number, pos, "the file ends inside its length word."};
    const std::size_t length = bytes[pos] | (static_cast<std::size_t>(bytes[pos + 1]) << 8);
    if (length < 2) {
      return MessageFileFault{number, pos,
                              "its length word is " + std::to_string(length) + ", less than its 2 CRC bytes."};
    }
    if (left - 2 < length) {
      return MessageFileFault{number, pos,
                              "the file ends after " + std::to_string(left - 2) + " of its " + std::to_string(length) +
                                  " bytes."};
    }
    const auto* p = bytes.data() + pos + 2;
    CommandRecord r;
    r.text.assign(reinterpret_cast<const char*>(p), length - 2);
    r.crc = static_cast<std::uint16_t>((p[length - 2] << 8) | p[length - 1]);
    if (std::string problem = RecordProblem(r, number == 1, rules); !problem.empty()) {
      return MessageFileFault{number, pos, problem};
    }
    if (rules.messageName && r.text.compare(0, kNamePrefix.size(), kNamePrefix) == 0) {
      if (std::string problem = NameProblem(r.text, rules); !problem.empty()) {
        return MessageFileFault{number, pos, problem};
      }
      named = true;
    }
    pos += 2 + length;
  }
  if (rules.messageName && !named && !bytes.empty()) {
    return MessageFileFault{0, 0,
                            "it holds no \"{F,...}\" record naming the message " + *rules.messageName + "." +
                                SaveAsAdvice(rules)};
  }
  return std::nullopt;
}

std::string MessageFileRefusal(const std::string& path, const MessageFileRules& rules, const MessageFileTexts& texts) {
  const std::string invalid = WithPath(texts.invalid, path);
  std::vector<std::uint8_t> bytes;
  try {
    // A FIFO or a device is refused at the open, never waited on or read.
    bytes = platform::ReadWholeFile(path, kMaxCommandFileBytes);
  } catch (const platform::InOutError& e) {
    if (e.error() == ENOENT || e.error() == ENOTDIR) return WithPath(texts.missing, path);
    return invalid + "\n" + e.what();
  }
  if (bytes.empty()) return texts.empty;
  const std::optional<MessageFileFault> fault = FindMessageFileFault(bytes, rules);
  if (!fault) return {};
  std::string reason = fault->problem;
  if (fault->record > 0) {
    reason = "Record " + std::to_string(fault->record) + " at offset " + std::to_string(fault->offset) + ": " + reason;
  } else if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z') {
    reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
  }
  return invalid + "\n" + reason;
}

MessageFileRules OperatorFileRules(const std::string& path) {
  MessageFileRules rules;
  rules.messageName = signname::ShortName(path);
  rules.fileStem = signname::FileStem(path);
  return rules;
}

}  // namespace cmdfile

// Feeds arbitrary bytes to the whole-file check of message files, under the
// rules of an operator's file, of a controller command file and of the
// editor's send. A file it passes must read whole as records, each a text in
// braces (after the writer's wake-up at-signs) that the sign frames as that
// one record, with its CRC, no larger than the port's buffer, its name record
// holding the file's name, and in an operator's file only name, frame and
// logo records; a fault must name a record the walk reaches, at the offset
// where that record starts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/CommandRecord.h"
#include "common/MessageFileCheck.h"
#include "platform/AsciiCase.h"

namespace {

// Whether the sign, reading `text` from its "{", ends the record at its last
// byte alone: a '/' takes the byte after it as it is, and a brace nowhere else.
bool SignFramesWhole(const std::string& text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '/') {
      ++i;
    } else if (text[i] == '{') {
      return false;
    } else if (text[i] == '}') {
      return i == text.size() - 1;
    }
  }
  return false;
}

void CheckUnder(const std::vector<std::uint8_t>& bytes, const cmdfile::MessageFileRules& rules) {
  const auto fault = cmdfile::FindMessageFileFault(bytes, rules);
  // The offsets where the records start, as far as they can be walked.
  std::vector<std::size_t> starts;
  std::vector<cmdfile::CommandRecord> records;
  bool framed = true;
  cmdfile::CommandFileReader reader(bytes);
  try {
    while (true) {
      const std::size_t at = reader.Offset();
      auto r = reader.Next();
      if (!r) break;
      starts.push_back(at);
      records.push_back(std::move(*r));
    }
  } catch (const cmdfile::BadCommandFile& e) {
    framed = false;
    starts.push_back(e.offset());
  }
  if (!fault) {
    if (!framed) std::abort();
    bool named = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::string text = records[i].text;
      if (i == 0 && rules.wakeUpAtSigns > 0 && text.rfind(std::string(rules.wakeUpAtSigns, '@'), 0) == 0) {
        text.erase(0, rules.wakeUpAtSigns);
      }
      if (text.size() < 2 || text.front() != '{' || text.back() != '}') std::abort();
      if (!SignFramesWhole(text)) std::abort();
      if (records[i].Payload().size() > cmdfile::kPortBufferBytes) std::abort();
      if (cmdfile::CalcCRC(text) != records[i].crc) std::abort();
      const std::string& whole = records[i].text;
      if (rules.onlyMessageRecords && whole.rfind("{F,", 0) != 0 && whole.rfind("{T,", 0) != 0 &&
          whole.rfind("{L", 0) != 0) {
        std::abort();
      }
      // A logo's escaped data ends at its "#}".
      if (rules.onlyMessageRecords && whole.rfind("{L", 0) == 0 && whole.substr(whole.size() - 2) != "#}") std::abort();
      if (rules.messageName && whole.rfind("{F,", 0) == 0) {
        const std::string held = whole.substr(3, whole.size() - 4);
        if (held != *rules.messageName && (rules.fileStem.empty() || held != platform::AsciiUpper(rules.fileStem))) {
          std::abort();
        }
        named = true;
      }
    }
    if (rules.messageName && !records.empty() && !named) std::abort();
    return;
  }
  if (fault->problem.empty()) std::abort();
  if (fault->record == 0) {
    // Only a missing name record is the file's as a whole.
    if (!rules.messageName || !framed) std::abort();
    return;
  }
  if (fault->record > starts.size()) std::abort();
  if (starts[fault->record - 1] != fault->offset) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  CheckUnder(bytes, cmdfile::MessageFileRules{});
  CheckUnder(bytes, cmdfile::MessageFileRules{22, std::nullopt, {}, false});
  CheckUnder(bytes, cmdfile::MessageFileRules{23, std::string("_LOCAL"), {}, false});
  CheckUnder(bytes, cmdfile::MessageFileRules{0, std::string("OFFER"), std::string("Offer"), false});
  CheckUnder(bytes, cmdfile::OperatorFileRules("/messages/Longer_Name.MSG"));
  return 0;
}

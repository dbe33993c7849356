// Feeds arbitrary bytes to the whole-file check of message files, under the
// rules of an operator's file, of a controller command file and of the
// editor's send. A file it passes must read whole as records, each a text in
// braces (after the writer's wake-up at-signs) with its CRC; a fault must
// name a record the walk reaches, at the offset where that record starts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/CommandRecord.h"
#include "common/MessageFileCheck.h"

namespace {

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
      if (cmdfile::CalcCRC(text) != records[i].crc) std::abort();
      const std::string& whole = records[i].text;
      if (rules.messageName && whole.rfind("{F,", 0) == 0) {
        if (whole.substr(3, whole.size() - 4).substr(0, 8) != *rules.messageName) std::abort();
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
  CheckUnder(bytes, cmdfile::MessageFileRules{22, std::nullopt, {}});
  CheckUnder(bytes, cmdfile::MessageFileRules{23, std::string("_LOCAL"), {}});
  CheckUnder(bytes, cmdfile::MessageFileRules{0, std::string("OFFER"), std::string("Offer")});
  return 0;
}

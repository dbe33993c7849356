/*
 * Keeps the shared settings file: SettingsReader loads it once and answers every key from that one
 * reading, SettingsWriter gathers keys and writes them together at Finish, and the Save and Take
 * functions write only keys that changed or are missing. A process-wide map, guarded by keptMutex,
 * holds each path that could not be read at start together with its reason. Finish refuses any
 * path in that map, so a file that was read as defaults is never overwritten with them.
 */
#include "common/SettingsFile.h"

#include <cerrno>
#include <map>
#include <mutex>

#include "common/LinkSettings.h"
#include "common/Util.h"
#include "platform/BinaryFile.h"
#include "platform/InOutError.h"

namespace settings {

namespace {

// The files this run could not read at its start, with the reason their
// saves are refused.
std::mutex keptMutex;
// A function-local static, so the map is built on first use; each access takes keptMutex.
std::map<std::string, std::string>& KeptFiles() {
  static std::map<std::string, std::string> files;
  return files;
}

void KeepFromSaves(const std::string& path, const std::string& reason) {
  std::lock_guard lock(keptMutex);
  // emplace never replaces an existing entry, so the first reason recorded for a path is the one a
  // refused save shows.
  KeptFiles().emplace(path, reason);
}

std::string ReasonOf(const platform::InOutError& e) {
  // EFBIG is the load's size refusal, so its reason gets the 1 MiB limit added.
  if (e.error() == EFBIG) return e.reason() + ", more than 1 MiB";
  return e.reason();
}

}  // namespace

SettingsReader::SettingsReader(std::string path) : path_(std::move(path)) {
  try {
    file_ = platform::LoadProfile(path_);
    exists_ = platform::FileExists(path_);
  } catch (const platform::InOutError& e) {
    // A file that is present but unreadable counts as existing, so TakeReadKeys does not write
    // defaults into it; KeepFromSaves makes every later Finish on this path refuse.
    exists_ = true;
    problem_ = ReasonOf(e);
    KeepFromSaves(path_, "it could not be read when the program started");
  }
}

SettingsReader::SettingsReader(const platform::Folder& programDir) : path_(SettingsPath(programDir.path)) {
  if (programDir.problem.empty()) {
    *this = SettingsReader(path_);
    return;
  }
  // The refused folder is never read, and problem_ stays empty. Its reason appears only when a
  // save to the path is refused.
  exists_ = true;
  KeepFromSaves(path_, programDir.problem);
}

std::string SettingsReader::Read(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  return util::ReadIniString(section, key, defaultValue, file_);
}

int SettingsReader::ReadNumber(const std::string& section, const std::string& key, int defaultValue, int min,
                               int max) const {
  int value = defaultValue;
  // A missing key reads as the default's own text. Malformed or out-of-range text falls back to
  // the default: with min 0 and max 10, "11" gives defaultValue.
  if (!ParseSetting(Read(section, key, std::to_string(defaultValue)), min, max, value)) value = defaultValue;
  return value;
}

bool SettingsReader::ReportProblem() const {
  if (problem_.empty()) return true;
  util::ShowWarning(UnreadableText(path_, problem_));
  return false;
}

std::string UnreadableText(const std::string& path, const std::string& reason) {
  return "The settings file " + path + " cannot be read (" + reason +
         "). The default settings are used, and the file is not written until the program is started again.";
}

bool KeptFromSaves(const std::string& path) {
  std::lock_guard lock(keptMutex);
  return KeptFiles().count(path) != 0;
}

void SettingsWriter::Write(const std::string& section, const std::string& key, const std::string& value) {
  entries_.push_back({section, key, value});
}

bool SettingsWriter::Finish() {
  // Only the first call writes or warns; later calls repeat its result, so a key changed on disk
  // afterwards is not overwritten.
  if (finished_) return saved_;
  finished_ = true;
  std::string reason;
  {
    std::lock_guard lock(keptMutex);
    if (const auto kept = KeptFiles().find(path_); kept != KeptFiles().end()) reason = kept->second;
  }
  // An empty reason means the path is not kept, and WriteIniStrings fills the reason if its write
  // fails.
  if (reason.empty()) {
    saved_ = util::WriteIniStrings(entries_, path_, &reason);
  }
  if (!saved_) util::ShowWarning(SaveFailureText(path_, reason));
  return saved_;
}

bool SaveChangedKeys(const std::string& path, platform::ProfileKeysRead& read,
                     const std::vector<platform::ProfileEntry>& now) {
  const std::vector<platform::ProfileEntry> changed = read.Changed(now);
  // With no change, no writer is made, so the file is not rewritten and no lock file appears.
  if (changed.empty()) return true;
  SettingsWriter out(path);
  for (const platform::ProfileEntry& e : changed) out.Write(e);
  if (!out.Finish()) return false;
  // Keys count as saved only after a successful write; after a failure they stay changed and are
  // tried again by the next save.
  read.Take(changed);
  return true;
}

bool SaveMissingKeys(const std::string& path, platform::ProfileKeysRead& read,
                     const std::vector<platform::ProfileEntry>& keys) {
  SettingsWriter out(path);
  for (platform::ProfileEntry e : keys) {
    // Each key is written only where the file lacks it, so keys another program wrote since the
    // read stay.
    e.onlyWhereMissing = true;
    out.Write(e);
  }
  read.Take(keys);
  return out.Finish();
}

void TakeReadKeys(const SettingsReader& file, platform::ProfileKeysRead* read,
                  const std::vector<platform::ProfileEntry>& keys) {
  platform::ProfileKeysRead ownRecord;
  // Without a caller's record, a local one absorbs the taken keys and is dropped on return.
  platform::ProfileKeysRead& record = read ? *read : ownRecord;
  if (file.Exists()) {
    record.Take(keys);
  } else {
    SaveMissingKeys(file.path(), record, keys);
  }
}

std::string SaveFailureText(const std::string& path, const std::string& reason) {
  return "The settings could not be saved to " + path + " (" + reason + ")!";
}

}  // namespace settings

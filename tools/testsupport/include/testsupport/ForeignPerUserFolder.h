#pragma once
// For window tests: the programs run by a user whose per-user folder, in the
// scratch home `home`, belongs to another user, so the programs must refuse
// it and say so at start.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

#include "testsupport/ScopedEnv.h"

namespace testsupport {

class ForeignPerUserFolder {
 public:
  explicit ForeignPerUserFolder(const std::string& home)
      : path_(home + "/.local/share/ledsigns"), home_("HOME", home) {
    std::filesystem::create_directories(path_);
    (void)::chown(path_.c_str(), 65534, 65534);
  }
  ForeignPerUserFolder(const ForeignPerUserFolder&) = delete;
  ForeignPerUserFolder& operator=(const ForeignPerUserFolder&) = delete;
  // The folder the refusal names.
  const std::string& path() const { return path_; }
  // The names in it, sorted: what a program left there shows.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
  ScopedEnv program_{"LEDSIGN_PROGRAM_DIR", std::nullopt};
  ScopedEnv data_{"XDG_DATA_HOME", std::nullopt};
  ScopedEnv home_;
};

}  // namespace testsupport

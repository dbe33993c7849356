#pragma once
// For tests: the process under tr_TR.UTF-8, as a user's desktop would start
// the programs there (setlocale(LC_ALL, "") from the environment, as
// QApplication does), then back to the locale it had. Under it the C
// library's toupper('i') is not 'I' and tolower('I') is not 'i'.
//
// The locale is made for the tests from Debian's sources (the `locales`
// package) with localedef, by the first test that needs it, into a folder of
// the tests' own in the build folder that LOCPATH names, one per C library;
// nothing is installed on the machine. A test that needs it asserts
// Problem() is empty: where the locale cannot be made the test fails, it
// never skips.
#include <fcntl.h>
#include <gnu/libc-version.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "testsupport/ScopedEnv.h"

extern char** environ;

namespace testsupport {

inline constexpr char kTurkishLocale[] = "tr_TR.UTF-8";

// The folder LOCPATH names for the tests: "test-locales" in the build folder
// (the nearest above the test's executable that holds CMakeCache.txt), one
// per C library, as its locale files are that library's own.
inline std::string TestLocaleFolder() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  fs::path build = exe.parent_path();
  for (fs::path p = build; !p.empty(); p = p.parent_path()) {
    if (fs::exists(p / "CMakeCache.txt", ec)) {
      build = p;
      break;
    }
    if (p == p.root_path()) break;
  }
  return (build / "test-locales" / (std::string("glibc-") + ::gnu_get_libc_version())).string();
}

// Makes <TestLocaleFolder()>/tr_TR.UTF-8 unless it is there. Built beside
// it and renamed into place, so a test run in parallel sees it whole or not
// at all. Empty when it is there; otherwise why not.
inline std::string MakeTurkishLocale() {
  namespace fs = std::filesystem;
  const fs::path folder = TestLocaleFolder();
  const fs::path target = folder / kTurkishLocale;
  std::error_code ec;
  if (fs::exists(target / "LC_CTYPE", ec)) return {};
  fs::create_directories(folder, ec);
  if (ec) return "cannot make " + folder.string() + ": " + ec.message();
  std::string building = (folder / "building.XXXXXX").string();
  if (::mkdtemp(building.data()) == nullptr) return "cannot make a folder in " + folder.string();
  const std::string output = building + "/" + kTurkishLocale;
  const std::string log = building + "/localedef.log";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // -c: the sources' own warnings do not keep the files from being written.
  std::vector<std::string> args = {"localedef", "-c", "-i", "tr_TR", "-f", "UTF-8", output};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, "localedef", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned == 0) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  std::ifstream in(log);
  const std::string said{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string problem;
  if (spawned != 0) {
    problem = "localedef cannot be started: " + std::error_code(spawned, std::generic_category()).message();
  } else if (!fs::exists(fs::path(output) / "LC_CTYPE", ec)) {
    problem = "localedef made no " + std::string(kTurkishLocale) + " (install Debian's locales package): " +
              (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : std::string("killed")) +
              "; " + said;
  } else {
    fs::rename(output, target, ec);
    // Another test made it meanwhile: theirs serves as well.
    if (ec && !fs::exists(target / "LC_CTYPE")) problem = "cannot move the locale into " + target.string();
  }
  fs::remove_all(building, ec);
  return problem;
}

// The process under tr_TR.UTF-8 for the object's life. Make it before
// anything that starts threads, and let it go after they ended.
class ScopedTurkishLocale {
 public:
  ScopedTurkishLocale() {
    if (const char* current = std::setlocale(LC_ALL, nullptr)) old_ = current;
    problem_ = MakeTurkishLocale();
    if (!problem_.empty()) return;
    locpath_.emplace("LOCPATH", TestLocaleFolder());
    lcAll_.emplace("LC_ALL", kTurkishLocale);
    if (std::setlocale(LC_ALL, "") == nullptr) {
      problem_ = std::string("setlocale cannot take ") + kTurkishLocale + " from " + TestLocaleFolder();
    } else if (std::towupper(L'i') != 0x130) {
      problem_ = std::string("the locale in force folds i as no Turkish locale does");
    }
  }
  ~ScopedTurkishLocale() {
    // The environment first: LOCPATH would hide the system's locales.
    lcAll_.reset();
    locpath_.reset();
    if (!old_.empty()) std::setlocale(LC_ALL, old_.c_str());
  }
  ScopedTurkishLocale(const ScopedTurkishLocale&) = delete;
  ScopedTurkishLocale& operator=(const ScopedTurkishLocale&) = delete;

  // Empty when tr_TR.UTF-8 is in force; otherwise why it is not.
  const std::string& Problem() const { return problem_; }

 private:
  std::string old_;
  std::string problem_;
  std::optional<ScopedEnv> locpath_, lcAll_;
};

// For a test of letter case run once under each locale: the one the process
// starts with when `turkish` is false, tr_TR.UTF-8 for as long as it lives
// when true. A test asserts Problem() is empty and names Name() in its trace.
class LocaleUnderTest {
 public:
  explicit LocaleUnderTest(bool turkish) {
    if (turkish) turkish_.emplace();
  }
  const char* Name() const { return turkish_ ? kTurkishLocale : "the starting locale"; }
  std::string Problem() const { return turkish_ ? turkish_->Problem() : std::string(); }

 private:
  std::optional<ScopedTurkishLocale> turkish_;
};

}  // namespace testsupport

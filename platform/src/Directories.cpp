#include "platform/Directories.h"

#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/QtText.h"

namespace platform {
namespace {

std::string FromEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}

// Only an absolute path is taken from the environment: a relative one would
// name a folder that moves with the current directory.
std::string AbsoluteFromEnv(const char* name) {
  std::string v = FromEnv(name);
  return !v.empty() && v[0] == '/' ? v : std::string();
}

// HOME, else the home the password database gives this user; "" with none.
std::string HomeFolder() {
  if (std::string home = AbsoluteFromEnv("HOME"); !home.empty()) return home;
  std::vector<char> buffer(std::size_t{1} << 16);
  passwd entry {};
  passwd* found = nullptr;
  const int rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
  return rc == 0 && found != nullptr && entry.pw_dir != nullptr && entry.pw_dir[0] == '/' ? entry.pw_dir : "";
}

// The XDG data home. Qt's lookup gives it where HOME is absolute and
// XDG_DATA_HOME is absolute or unset; Qt would take a relative one as it is,
// and "/" for a missing HOME.
std::string DataHome(const std::string& home) {
  const std::string xdg = FromEnv("XDG_DATA_HOME");
  const bool xdgAbsolute = !xdg.empty() && xdg[0] == '/';
  if ((xdg.empty() || xdgAbsolute) && !AbsoluteFromEnv("HOME").empty()) {
    return FromQt(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  }
  if (xdgAbsolute) return xdg;
  return home.empty() ? std::string() : (home == "/" ? std::string() : home) + "/.local/share";
}

// "" once the missing folder is made, or why it is not.
std::string MakeFolder(const std::string& path, const std::string& home) {
  // Root running a user's build with the user's HOME would leave folders of
  // root's there that the user cannot change. A home of "/" is no one's.
  struct stat owner {};
  if (home != "/" && path.rfind(home + "/", 0) == 0 && ::stat(home.c_str(), &owner) == 0 && owner.st_uid != ::geteuid()) {
    return home + " is the home of another user, in which nothing is made";
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (ec) return path + " cannot be made (" + ec.message() + ")";
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return path + " cannot be made (" + std::strerror(errno) + ")";
  return {};
}

// A folder in which nothing can be read or made, by any user: the program
// directory when the per-user one may not be used.
constexpr char kNowhere[] = "/dev/null/ledsigns";

PerUserFolder FindProgramDirectory() {
  if (std::string d = FromEnv("LEDSIGN_PROGRAM_DIR"); !d.empty()) return {d, {}};
  const PerUserFolder perUser = FindPerUserDirectory();
  if (perUser.problem.empty()) return perUser;
  return {kNowhere, "The program's files cannot be kept: " + perUser.problem + "."};
}

}  // namespace

PerUserFolder FindPerUserDirectory() {
  const std::string home = HomeFolder();
  const std::string data = DataHome(home);
  if (data.empty()) {
    return {"", "HOME is not set and the password database has no home folder for user " +
                    std::to_string(::geteuid())};
  }
  PerUserFolder folder{data + "/ledsigns", {}};
  const std::string& path = folder.path;
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 && errno == ENOENT) {
    folder.problem = MakeFolder(path, home);
    if (!folder.problem.empty()) return folder;
  }
  // Another user's folder, or link, could hold their links where the
  // programs write, and have them write through to this user's files.
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && link.st_uid != ::geteuid()) {
    folder.problem = path + " belongs to another user";
    return folder;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    folder.problem = errno == ENOTDIR ? path + " is not a folder" : path + " cannot be used (" + std::strerror(errno) + ")";
  } else if (st.st_uid != ::geteuid()) {
    folder.problem = path + " belongs to another user";
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    (void)::fchmod(fd, 0700);  // made under a umask that let others in
  }
  if (fd >= 0) ::close(fd);
  return folder;
}

std::string ProgramDirectory() { return FindProgramDirectory().path; }

std::string ProgramDirectoryWarning() { return FindProgramDirectory().problem; }

std::string SystemDirectory() {
  if (std::string d = FromEnv("LEDSIGN_SYSTEM_DIR"); !d.empty()) return d;
  return ProgramDirectory();
}

std::string CurrentDirectory() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string(".") : p.string();
}

bool SetCurrentDirectory(const std::string& path) { return !path.empty() && ::chdir(path.c_str()) == 0; }

}  // namespace platform

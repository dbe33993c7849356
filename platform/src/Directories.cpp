#include "platform/Directories.h"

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

// An absolute path as a user writes it: no doubled '/', no "." step, no '/'
// at the end. A ".." stays: it may step back over a link.
std::string Tidy(const std::string& path) {
  std::string tidy;
  for (std::size_t at = 0; at < path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string step = path.substr(at, end - at);
    if (!step.empty() && step != ".") tidy += "/" + step;
    at = end + 1;
  }
  return tidy.empty() ? "/" : tidy;
}

std::string Parent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// "" once the missing folder `path` (tidy) is made, or why it is not. The
// nearest folder that is there is judged by its owner, whatever text named
// it: root given a user's HOME would leave folders of root's there that the
// user could not change.
std::string MakeFolder(const std::string& path) {
  std::vector<std::string> missing{path};
  struct stat above {};
  while (::stat(Parent(missing.back()).c_str(), &above) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return Parent(missing.back()) + " cannot be used (" + std::strerror(errno) + ")";
    missing.push_back(Parent(missing.back()));
  }
  const std::string nearest = Parent(missing.back());
  if (!S_ISDIR(above.st_mode)) return nearest + " is not a folder";
  if (above.st_uid != ::geteuid()) return nearest + " belongs to another user, and nothing is made in it";
  for (auto step = missing.rbegin(); step != missing.rend(); ++step) {
    if (::mkdir(step->c_str(), *step == path ? 0700 : 0777) != 0 && errno != EEXIST) {
      return *step + " cannot be made (" + std::strerror(errno) + ")";
    }
  }
  return {};
}

}  // namespace

std::string Folder::Refusal() const {
  return problem.empty() ? std::string() : "The program's files cannot be kept: " + problem + ".";
}

Folder FindPerUserDirectory() {
  std::string data = AbsoluteFromEnv("XDG_DATA_HOME");
  if (data.empty()) {
    const std::string home = HomeFolder();
    if (home.empty()) {
      return {"", "HOME is not set and the password database has no home folder for user " +
                      std::to_string(::geteuid())};
    }
    data = home + "/.local/share";
  }
  Folder folder{Tidy(data + "/ledsigns"), {}};
  const std::string& path = folder.path;
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    folder.problem = MakeFolder(path);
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

ProgramFolders FindProgramFolders() {
  ProgramFolders found;
  if (std::string d = FromEnv("LEDSIGN_PROGRAM_DIR"); !d.empty()) {
    found.program.path = d;
  } else {
    found.program = FindPerUserDirectory();
  }
  found.system = found.program;
  if (std::string d = FromEnv("LEDSIGN_SYSTEM_DIR"); !d.empty()) found.system = {d, {}};
  return found;
}

std::string CurrentDirectory() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string(".") : p.string();
}

bool SetCurrentDirectory(const std::string& path) { return !path.empty() && ::chdir(path.c_str()) == 0; }

}  // namespace platform

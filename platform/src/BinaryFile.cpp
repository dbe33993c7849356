#include "platform/BinaryFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <deque>
#include <fstream>
#include <exception>
#include <filesystem>
#include <fcntl.h>
#include <system_error>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileCalls.h"
#include "platform/InOutError.h"
#include "platform/Directories.h"

namespace platform {

namespace {

// The names of `text` put before the steps still to walk, in their order.
void PutFirst(std::deque<std::string>& steps, const std::string& text) {
  std::vector<std::string> names;
  for (const auto& part : std::filesystem::path(text)) {
    if (!part.empty() && part != "/") names.push_back(part.string());
  }
  steps.insert(steps.begin(), names.begin(), names.end());
}

// As many links as the system follows in one path.
constexpr int kMostLinks = 40;

// The file a path finally names: symbolic links are followed step by step
// (relative ones from their own directory), so a linked file is replaced
// where it lives and the link stays. A missing end is itself. A loop of
// links, or a chain longer than the system follows, is refused as the system
// refuses it, never replaced by a file; so is a link the system would not
// follow either, another user's in a sticky folder that all users may write
// (a working directory of /tmp), which could point at any file of this
// user's: the system applies that rule only to the links it follows itself.
std::string ResolveLinks(const std::string& path) {
  std::deque<std::string> steps;
  PutFirst(steps, path);
  if (path.empty() || path[0] != '/') {
    const std::string cwd = CurrentDirectory();
    if (cwd.empty() || cwd[0] != '/') return path;  // no folder to walk it from: as it is
    PutFirst(steps, cwd);
  }
  std::string at = "/";
  struct stat folder {};
  (void)::lstat("/", &folder);
  const auto join = [](const std::string& a, const std::string& name) { return a == "/" ? "/" + name : a + "/" + name; };
  int links = 0;
  while (!steps.empty()) {
    const std::string name = steps.front();
    steps.pop_front();
    if (name == ".") continue;
    if (name == "..") {  // `at` holds no link, so its parent is the one the system goes to
      const std::size_t slash = at.rfind('/');
      at = slash == 0 ? std::string("/") : at.substr(0, slash);
      (void)::lstat(at.c_str(), &folder);
      continue;
    }
    const std::string next = join(at, name);
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0 || (!S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode))) {
      // What is missing or no folder: the calls made on the path say so.
      std::string rest = next;
      for (const std::string& later : steps) rest = join(rest, later);
      return rest;
    }
    if (!S_ISLNK(st.st_mode)) {
      at = next;
      folder = st;
      continue;
    }
    if ((folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0 && st.st_uid != ::geteuid() &&
        st.st_uid != folder.st_uid) {
      // The link met on the way is named where it is not the path's own.
      std::error_code ec;
      const bool own = std::filesystem::absolute(path, ec).lexically_normal() == std::filesystem::path(next);
      throw InOutError(path, std::string(kForeignLinkInSharedFolder) + (own ? "" : " (" + next + ")"));
    }
    if (++links > kMostLinks) throw InOutError(path, ELOOP);
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
    if (n < 0 || n == PATH_MAX) throw InOutError(path, n < 0 ? errno : ENAMETOOLONG);
    target.resize(static_cast<std::size_t>(n));
    PutFirst(steps, target);
    if (target[0] == '/') {
      at = "/";
      (void)::lstat("/", &folder);
    }
  }
  return at;
}

// Writes all `size` bytes: 0, or the errno of the write that failed.
int WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// The folder part of a path, with its slash ("" for a bare name), and the name.
std::pair<std::string, std::string> SplitFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// A pattern for mkostemp beside `target`: its name and six letters more. A
// name near the folder's limit is cut (at a whole character) so that the
// temporary name fits too, or a name the system takes could not be saved.
std::string TemporaryPattern(const std::string& target) {
  const auto [folder, name] = SplitFolder(target);
  const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  const std::size_t most = static_cast<std::size_t>(limit > 0 ? limit : NAME_MAX);
  constexpr std::size_t kSuffix = 7;  // ".XXXXXX"
  std::size_t keep = name.size();
  if (keep + kSuffix > most) {
    keep = most > kSuffix ? most - kSuffix : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  }
  return folder + name.substr(0, keep) + ".XXXXXX";
}

// A rename needs only the right to write the folder; a file its owner made
// read-only is kept all the same, with the system's reason.
void CheckMayReplace(const std::string& target, const std::string& path) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return;  // nothing there to keep
  // A folder of the file's name is never replaced: said before anything is
  // written, so a save of several files can stop before the first rename.
  if (S_ISDIR(st.st_mode)) throw InOutError(path, EISDIR);
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) throw InOutError(path, errno);
}

}  // namespace

mode_t NewFileMode() {
  // Setting the umask to learn it would leave files that other threads make
  // meanwhile without one: it is read instead. Where it cannot be read, a
  // new file is this user's alone.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 0600;
}

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {
  const std::string target = ResolveLinks(path_);
  CheckMayReplace(target, path_);
  tempPath_ = TemporaryPattern(target);
  fd_ = ::mkostemp(tempPath_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    throw InOutError(path_, errno);
  }
  targetPath_ = target;
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // The new file takes the old one's mode and, where we may, its owner.
    if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      (void)::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
    }
    ::fchmod(fd_, old.st_mode & 07777);
  } else {
    // mkostemp makes the file 0600; give it the usual mode of a new file.
    ::fchmod(fd_, NewFileMode());
  }
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(tempPath_.c_str());
  } else if (finished_) {
    finished_ = false;
    ::unlink(tempPath_.c_str());
  }
}

void AtomicFileWriter::Write(const void* data, std::size_t size) {
  if (fd_ < 0) {
    throw InOutError(path_, EBADF);
  }
  if (const int e = WriteAll(fd_, data, size); e != 0) {
    Discard();
    throw InOutError(path_, e);
  }
}

void AtomicFileWriter::WriteU16LE(std::uint16_t v) {
  std::uint8_t b[2] = {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
  Write(b, 2);
}

void AtomicFileWriter::WriteU32LE(std::uint32_t v) {
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  Write(b, 4);
}

void AtomicFileWriter::Finish() {
  if (finished_) return;
  if (fd_ < 0) {
    throw InOutError(path_, EBADF);
  }
  if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
    int e = errno;
    fd_ = -1;
    ::unlink(tempPath_.c_str());
    throw InOutError(path_, e);
  }
  fd_ = -1;
  finished_ = true;
}

void AtomicFileWriter::Commit() {
  Finish();
  finished_ = false;
  try {
    CheckMayReplace(targetPath_, path_);
  } catch (const InOutError&) {
    ::unlink(tempPath_.c_str());
    throw;
  }
  if (RenameFile(tempPath_.c_str(), targetPath_.c_str()) != 0) {
    int e = errno;
    ::unlink(tempPath_.c_str());
    throw InOutError(path_, e);
  }
}

KeptFile::KeptFile(const std::string& path) : path_(path), targetPath_(ResolveLinks(path)) {
  struct stat st {};
  if (::lstat(targetPath_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;  // nothing to keep
  // A second name for the old file: it outlives the rename over the first.
  for (int attempt = 0; attempt < 100 && keptPath_.empty(); ++attempt) {
    std::string name = TemporaryPattern(targetPath_);
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw InOutError(path_, errno);
    ::close(fd);
    ::unlink(name.c_str());
    if (LinkFile(targetPath_.c_str(), name.c_str()) == 0) {
      keptPath_ = std::move(name);
    } else if (errno != EEXIST) {
      // A file system without hard links: the bytes are kept instead.
      keptBytes_ = ReadWholeFile(targetPath_);
      hadFile_ = true;
      return;
    }
  }
  if (keptPath_.empty()) throw InOutError(path_, EEXIST);
  hadFile_ = true;
}

KeptFile::~KeptFile() {
  if (!keptPath_.empty() && !stays_) ::unlink(keptPath_.c_str());
}

bool KeptFile::PutBack() noexcept {
  if (!hadFile_) {
    ::unlink(targetPath_.c_str());  // there was none: the new one goes
    return true;
  }
  if (!keptPath_.empty()) {
    if (RenameFile(keptPath_.c_str(), targetPath_.c_str()) == 0) {
      keptPath_.clear();
      return true;
    }
    stays_ = true;  // the only copy of the old file: never deleted
    return false;
  }
  try {
    AtomicFileWriter file(targetPath_);
    file.Write(keptBytes_.data(), keptBytes_.size());
    file.Commit();
    return true;
  } catch (const std::exception&) {
    // Not back in its place: the old bytes are kept beside it instead.
  }
  try {
    std::string name = TemporaryPattern(targetPath_);
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool whole = WriteAll(fd, keptBytes_.data(), keptBytes_.size()) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0) whole = false;
    if (!whole) {
      ::unlink(name.c_str());
      return false;
    }
    keptPath_ = std::move(name);
    stays_ = true;
  } catch (const std::exception&) {
  }
  return false;
}

std::string FileWrittenAt(const std::string& path) { return ResolveLinks(path); }

bool AreOneFile(const std::string& first, const std::string& second) {
  const std::string a = ResolveLinks(first);
  const std::string b = ResolveLinks(second);
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  // One of them not made yet: one file when both names are one name in one folder.
  const auto [folderA, nameA] = SplitFolder(a);
  const auto [folderB, nameB] = SplitFolder(b);
  if (nameA != nameB) return false;
  struct stat fa {}, fb {};
  return ::stat(folderA.empty() ? "." : folderA.c_str(), &fa) == 0 &&
         ::stat(folderB.empty() ? "." : folderB.c_str(), &fb) == 0 && fa.st_dev == fb.st_dev &&
         fa.st_ino == fb.st_ino;
}

int OpenRegularFile(const std::string& path, std::uintmax_t* size) {
  // Refused by its kind before any open: opening a serial device raises its
  // lines, which can reset what hangs on them.
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) throw InOutError(path, errno);
  if (!S_ISREG(before.st_mode)) throw InOutError(path, kNotARegularFile);
  // What the path names may change before the open: the descriptor is asked again.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw InOutError(path, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    throw InOutError(path, e);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw InOutError(path, kNotARegularFile);
  }
  // A regular file never blocks; its reads are the usual ones again.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (size != nullptr) *size = static_cast<std::uintmax_t>(st.st_size);
  return fd;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  std::uintmax_t size = 0;
  const int fd = OpenRegularFile(path, &size);
  if (size > maxBytes) {
    ::close(fd);
    throw InOutError(path, EFBIG);
  }
  // Read to the bound and one byte on: a file that grew, or one whose size
  // says nothing, is refused all the same.
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  std::uint8_t buf[65536];
  for (;;) {
    const std::size_t want = std::min(sizeof buf, maxBytes + 1 - bytes.size());
    const ssize_t n = ::read(fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      throw InOutError(path, e);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
    if (bytes.size() > maxBytes) {
      ::close(fd);
      throw InOutError(path, EFBIG);
    }
  }
  ::close(fd);
  return bytes;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace platform

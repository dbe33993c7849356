#include "platform/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/BinaryFile.h"
#include "platform/InOutError.h"

namespace platform {

namespace {

// Who may open a lock file.
struct LockAccess {
  mode_t mode = 0;                       // permission bits
  gid_t group = static_cast<gid_t>(-1);  // -1: the group a new file gets
  bool ofFile = false;                   // taken from the guarded file, which is there
};

// The guarded file's own access, or where it is missing that of the new file
// the writer would make (0666 less the umask).
LockAccess LockAccessOf(const std::string& guarded) {
  struct stat st {};
  if (::stat(guarded.c_str(), &st) == 0) return {static_cast<mode_t>(st.st_mode & 0777), st.st_gid, true};
  return {NewFileMode(), static_cast<gid_t>(-1), false};
}

// Whether this user may write `guarded`, or make it where it is missing.
bool MayWrite(const std::string& guarded) {
  if (::faccessat(AT_FDCWD, guarded.c_str(), W_OK, AT_EACCESS) == 0) return true;
  if (errno != ENOENT) return false;
  const std::size_t slash = guarded.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : guarded.substr(0, slash);
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

[[noreturn]] void CannotOpen(const std::string& lockPath, const std::string& guarded, int error) {
  std::string reason = "its lock file " + lockPath + " cannot be opened: " + InOutError(lockPath, error).reason();
  // A lock file made by another user under a narrower umask (or by an older
  // release) keeps out everyone it does not let in, for good: say how to mend it.
  if ((error == EACCES || error == EPERM) && MayWrite(guarded)) {
    reason += "; the file itself may be written, so its owner or root should give the lock file the file's "
              "permissions (chmod --reference='" + guarded + "' '" + lockPath + "')";
  }
  throw InOutError(lockPath, reason);
}

// Open for writing where we may: a lock over a network file system needs it.
// O_NOFOLLOW: a link planted in its place is refused, never made or opened
// through; O_NONBLOCK: a FIFO there does not hold the open up.
int OpenLockFile(const std::string& lockPath, const std::string& guarded) {
  constexpr int kFlags = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  const LockAccess access = LockAccessOf(guarded);
  bool made = true;
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, access.mode);
  if (fd < 0 && errno == EEXIST) {
    made = false;
    fd = ::open(lockPath.c_str(), O_RDWR | kFlags);
    if (fd < 0 && errno == EACCES) fd = ::open(lockPath.c_str(), O_RDONLY | kFlags);
  }
  if (fd < 0) CannotOpen(lockPath, guarded, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw InOutError(lockPath, "its lock file " + lockPath + " " + kNotARegularFile);
  }
  // The umask took bits off a new one; one of ours made otherwise (by an
  // older release, or before the file's mode or group changed) is mended.
  // The group too: bits that let the file's group in would not let in the
  // group of the lock's maker's own.
  const bool otherGroup = access.group != static_cast<gid_t>(-1) && st.st_gid != access.group;
  if (made || (access.ofFile && st.st_uid == ::geteuid() && ((st.st_mode & 07777) != access.mode || otherGroup))) {
    if (otherGroup) (void)::fchown(fd, static_cast<uid_t>(-1), access.group);
    (void)::fchmod(fd, access.mode);
  }
  return fd;
}

}  // namespace

FileLock::FileLock(const std::string& lockPath, int waitMs, const std::string& guarded)
    : fd_(OpenLockFile(lockPath, guarded)) {
  // flock has no time limit of its own: it is tried again after a pause that
  // grows to 50 ms, until the wait is over. Saves hold it for milliseconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    const int e = errno;
    if (e == EINTR) continue;
    if (e != EWOULDBLOCK) {
      ::close(fd_);
      throw InOutError(lockPath, "its lock file " + lockPath + " cannot be locked: " + InOutError(lockPath, e).reason());
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  ::close(fd_);
  throw InOutError(lockPath, "another program has held " + lockPath + " for more than " +
                                 std::to_string(waitMs / 1000) + " seconds");
}

FileLock::~FileLock() {
  // Closing the only descriptor of its open file lets the lock go.
  ::close(fd_);
}

}  // namespace platform

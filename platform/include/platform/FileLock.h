#pragma once
// An advisory lock, exclusive among the processes that take it, on a file of
// its own beside the file it guards. That file is made when missing and never
// written, replaced or removed: a lock on a file that a rename replaces, or
// that is removed while another waits for it, would let two holders in at once.
#include <string>
#include <sys/types.h>

namespace platform {

// Who may open a lock file: those who may write the file it guards. A lock
// file is made with the guarded file's permission bits and, where this user
// may give it, its group; one of this user's whose bits differ is given them.
struct LockAccess {
  mode_t mode = 0;                       // permission bits
  gid_t group = static_cast<gid_t>(-1);  // -1: the group a new file gets
  bool ofFile = false;                   // taken from the guarded file, which is there
};

// The access a lock beside `guarded` takes: the file's own, or where it is
// missing that of a new file the writer would make (0666 less the umask).
LockAccess LockAccessOf(const std::string& guarded);

class FileLock {
 public:
  // Takes the lock on `lockPath`, waiting up to `waitMs` for the holder to
  // let it go. Raises InOutError when the file cannot be opened (a link in
  // its place is never followed), is no regular file, or stays locked. Where
  // it cannot be opened although this user may write `guarded`, the reason
  // says how its owner can mend it.
  FileLock(const std::string& lockPath, int waitMs, const std::string& guarded);
  ~FileLock();  // lets the lock go
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace platform

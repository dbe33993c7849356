#pragma once
// An advisory lock, exclusive among the processes that take it, on a file of
// its own beside the file it guards. That file is made when missing and never
// written, replaced or removed: a lock on a file that a rename replaces, or
// that is removed while another waits for it, would let two holders in at once.
#include <string>

namespace platform {

class FileLock {
 public:
  // Takes the lock on `lockPath`, waiting up to `waitMs` for the holder to
  // let it go. Raises InOutError when the file cannot be opened (a link in
  // its place is never followed), is no regular file, or stays locked. Where
  // it cannot be opened although this user may write `guarded`, the reason
  // says how its owner can mend it. Who may open a lock file is who may
  // write the file it guards: it is made with `guarded`'s permission bits
  // (and, where this user may give it, its group), or with those of a new
  // file where `guarded` is missing, and one of this user's whose bits or
  // group differ from the file's is given them (the group where it may).
  FileLock(const std::string& lockPath, int waitMs, const std::string& guarded);
  ~FileLock();  // lets the lock go
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace platform

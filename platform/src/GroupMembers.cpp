#include "platform/GroupMembers.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// A buffer for the reentrant database calls, grown while they ask for more.
constexpr std::size_t kMostBuffer = std::size_t{1} << 22;

std::size_t FirstBuffer(int name) {
  const long hint = ::sysconf(name);
  return static_cast<std::size_t>(hint > 0 ? hint : 16384);
}

enum class Answer { kNo, kYes, kUnknown };

// A member of the group's own list who is not this user. A name with no
// password entry could be anyone: it counts as another user.
Answer ListedMemberOtherThanMe(gid_t group) {
  std::vector<char> buffer(FirstBuffer(_SC_GETGR_R_SIZE_MAX));
  ::group entry {};
  ::group* found = nullptr;
  for (;;) {
    const int rc = ::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < kMostBuffer) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc == ENOENT) return Answer::kNo;  // as some systems say "no such group"
    if (rc != 0) return Answer::kUnknown;
    break;
  }
  if (found == nullptr || entry.gr_mem == nullptr) return Answer::kNo;  // no such group: no listed member
  std::vector<char> userBuffer(FirstBuffer(_SC_GETPW_R_SIZE_MAX));
  for (char** name = entry.gr_mem; *name != nullptr; ++name) {
    for (;;) {
      ::passwd user {};
      ::passwd* known = nullptr;
      const int urc = ::getpwnam_r(*name, &user, userBuffer.data(), userBuffer.size(), &known);
      if (urc == ERANGE && userBuffer.size() < kMostBuffer) {
        userBuffer.resize(userBuffer.size() * 2);
        continue;
      }
      if (urc != 0) return Answer::kUnknown;
      if (known == nullptr || user.pw_uid != ::geteuid()) return Answer::kYes;
      break;
    }
  }
  return Answer::kNo;
}

// A user of the password database, other than this one, whose primary group
// `group` is.
Answer PrimaryMemberOtherThanMe(gid_t group) {
  std::vector<char> buffer(FirstBuffer(_SC_GETPW_R_SIZE_MAX));
  Answer answer = Answer::kNo;
  ::setpwent();
  for (;;) {
    ::passwd user {};
    ::passwd* next = nullptr;
    const int rc = ::getpwent_r(&user, buffer.data(), buffer.size(), &next);
    if (rc == ERANGE && buffer.size() < kMostBuffer) {
      buffer.resize(buffer.size() * 2);  // the same entry is read again
      continue;
    }
    if (rc == ENOENT || (rc == 0 && next == nullptr)) break;  // the end of the database
    if (rc != 0) {
      answer = Answer::kUnknown;
      break;
    }
    if (user.pw_gid == group && user.pw_uid != ::geteuid()) {
      answer = Answer::kYes;
      break;
    }
  }
  ::endpwent();
  return answer;
}

}  // namespace

bool GroupHasAnotherMember(gid_t group) {
  const Answer listed = ListedMemberOtherThanMe(group);
  if (listed != Answer::kNo) return true;
  return PrimaryMemberOtherThanMe(group) != Answer::kNo;
}

namespace {

constexpr char kAccessListName[] = "system.posix_acl_access";

// The answer of a size query for the access list: there, or missing (no
// list, or none the file system keeps); any other failure cannot tell.
bool AccessListAnswer(ssize_t size) {
  if (size >= 0) return true;
  return errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP;
}

}  // namespace

bool HasAccessList(const std::string& path) {
  return AccessListAnswer(::lgetxattr(path.c_str(), kAccessListName, nullptr, 0));
}

bool HasAccessList(int fd) { return AccessListAnswer(::fgetxattr(fd, kAccessListName, nullptr, 0)); }

bool GroupWriteLetsAnotherUserIn(const struct stat& st, bool hasAccessList) {
  return (st.st_mode & S_IWGRP) != 0 && (hasAccessList || GroupHasAnotherMember(st.st_gid));
}

bool AnotherUserMayWrite(const struct stat& st, const std::string& path) {
  if ((st.st_mode & S_IWOTH) != 0) return true;
  return (st.st_mode & S_IWGRP) != 0 && GroupWriteLetsAnotherUserIn(st, HasAccessList(path));
}

}  // namespace platform

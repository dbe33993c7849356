#pragma once
// Who else a group's write bit lets in. On desktops that give each user a
// group of their own (and often a umask of 002), a folder of the user's is
// writable by a group whose only member is the user: that is nobody else's
// right, and a folder like that is as safe as one of mode 0755.
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// Whether a user other than this one (the effective user) belongs to
// `group`: one named as a member in the group database, or one whose
// primary group it is in the password database. True where the databases
// cannot be read, since no member can then be ruled out.
bool GroupHasAnotherMember(gid_t group);

// Whether the group write bit of what `st` describes lets a user other than
// this one in: where the group has another member, or where an access
// control list stands behind the mode (`hasAccessList`): the group bits are
// then the list's mask, and users and groups the list names may hold that
// right whoever the group's members are.
bool GroupWriteLetsAnotherUserIn(const struct stat& st, bool hasAccessList);

// Whether `path` (a link itself, not followed) or the open `fd` carries an
// access control list beyond its mode; true where that cannot be told.
bool HasAccessList(const std::string& path);
bool HasAccessList(int fd);

// Whether a user other than this one may write what `st` describes, found at
// `path` (a link itself, not followed): the others' write bit, or the
// group's where it lets another user in.
bool AnotherUserMayWrite(const struct stat& st, const std::string& path);

}  // namespace platform

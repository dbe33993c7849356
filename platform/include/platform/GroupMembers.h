#pragma once
// Who else a group's write bit lets in. On desktops that give each user a
// group of their own (and often a umask of 002), a folder of the user's is
// writable by a group whose only member is the user: that is nobody else's
// right, and a folder like that is as safe as one of mode 0755.
#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// Whether a user other than this one (the effective user) belongs to
// `group`: one named as a member in the group database, or one whose
// primary group it is in the password database. True where the databases
// cannot be read, since no member can then be ruled out.
bool GroupHasAnotherMember(gid_t group);

// Whether a user other than this one may write what `st` describes, by its
// mode: the others' write bit, or the group's where the group has another
// member.
bool AnotherUserMayWrite(const struct stat& st);

}  // namespace platform

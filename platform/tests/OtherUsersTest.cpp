// Two users of one machine: the folders the programs keep their files in and
// the links they follow themselves must give another user no way to make
// them write this user's files. Root plays both users: it lays out the other
// user's folders and links, then a child gives its rights up and runs the
// real code as the first user.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pwd.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/BinaryFile.h"
#include "platform/Directories.h"
#include "platform/InOutError.h"
#include "platform/PathWalk.h"
#include "testsupport/AsPlainUser.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/ScopedGroup.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kUser = 60001;   // who runs the programs
constexpr unsigned kOther = 65534;  // another user of the machine
constexpr char kOtherName[] = "nobody";

// A group whose only member is this user, as desktops give each user: no
// other user's primary group, no member in the group database.
std::unique_ptr<testsupport::ScopedGroup> PrivateGroup() { return std::make_unique<testsupport::ScopedGroup>(""); }
// A group another user is a member of in the group database.
std::unique_ptr<testsupport::ScopedGroup> SharedGroup() {
  return std::make_unique<testsupport::ScopedGroup>(kOtherName);
}
// A group that is another user's primary one: the other user's own.
unsigned OthersPrimaryGroup() {
  const passwd* other = ::getpwuid(kOther);
  return other != nullptr ? other->pw_gid : ~0u;
}

using testsupport::ScopedEnv;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every "@" of `text` replaced by `root`.
std::string At(const std::string& root, std::string text) {
  for (std::size_t at = 0; (at = text.find('@', at)) != std::string::npos; at += root.size()) {
    text.replace(at, 1, root);
  }
  return text;
}

// One entry of a layout, under the case's own folder ("@").
struct Entry {
  const char* name;
  unsigned owner;
  mode_t mode;                  // a folder's, or a file's
  const char* link = nullptr;   // a link's target instead ("@" for the case's folder)
  unsigned group = ~0u;         // the owner's own group unless given
};

class TwoUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "two users are played by root, which gives its rights up in a child";
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);  // the first user may reach what lies below
  }

  // A fresh folder of root's for one case, with `entries` made in their order.
  std::string Lay(const std::vector<Entry>& entries) {
    const std::string root = dir_.File("case" + std::to_string(++cases_));
    EXPECT_EQ(::mkdir(root.c_str(), 0755), 0);
    for (const Entry& e : entries) {
      const std::string path = root + "/" + e.name;
      const unsigned group = e.group == ~0u ? e.owner : e.group;
      if (e.link != nullptr) {
        EXPECT_EQ(::symlink(At(root, e.link).c_str(), path.c_str()), 0) << path;
        EXPECT_EQ(::lchown(path.c_str(), e.owner, group), 0) << path;
      } else if ((e.mode & S_IFMT) == S_IFREG) {
        std::ofstream(path) << "this user's own";
        EXPECT_EQ(::chown(path.c_str(), e.owner, group), 0) << path;
        EXPECT_EQ(::chmod(path.c_str(), e.mode & 07777), 0) << path;
      } else {
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
        EXPECT_EQ(::chown(path.c_str(), e.owner, group), 0) << path;
        EXPECT_EQ(::chmod(path.c_str(), e.mode), 0) << path;
      }
    }
    return root;
  }

  testsupport::TempDir dir_;
  int cases_ = 0;
  ScopedEnv override_{"LEDSIGN_PROGRAM_DIR", std::nullopt};
  ScopedEnv system_{"LEDSIGN_SYSTEM_DIR", std::nullopt};
  ScopedEnv xdg_{"XDG_DATA_HOME", std::nullopt};
};

constexpr mode_t kFile = S_IFREG | 0644;

// The rule itself: every step this user's or root's, no folder another user
// may write, a sticky one only above a step of this user's or root's.
TEST_F(TwoUsers, AWayIsTakenOnlyWhenNoOtherUserCanChangeIt) {
  const auto own = PrivateGroup();
  const auto shared = SharedGroup();
  ASSERT_NE(OthersPrimaryGroup(), ~0u);
  struct Case {
    const char* what;
    std::vector<Entry> layout;
    const char* walked;
    const char* problem;  // "" when the way is taken
  } cases[] = {
      {"this user's folder", {{"own", kUser, 0755}}, "@/own", ""},
      {"root's folder", {{"roots", 0, 0755}}, "@/roots", ""},
      {"another user's folder", {{"theirs", kOther, 0755}}, "@/theirs", "@/theirs belongs to another user"},
      {"below a folder all may write",
       {{"open", 0, 0777}, {"open/own", kUser, 0755}},
       "@/open/own",
       "@/open may be written by other users"},
      {"below a folder its group may write",
       {{"group", 0, 0775}, {"group/own", kUser, 0755}},
       "@/group/own",
       "@/group may be written by other users"},
      {"this user's own folder that its private group may write",
       {{"own", kUser, 0775, nullptr, own->gid()}},
       "@/own",
       ""},
      {"below root's folder that its private group may write",
       {{"group", 0, 0775, nullptr, own->gid()}, {"group/own", kUser, 0755}},
       "@/group/own",
       ""},
      {"this user's own folder that a group with another member may write",
       {{"own", kUser, 0770, nullptr, shared->gid()}},
       "@/own",
       "@/own may be written by other users"},
      {"this user's own folder that another user's primary group may write",
       {{"own", kUser, 0770, nullptr, OthersPrimaryGroup()}},
       "@/own",
       "@/own may be written by other users"},
      {"a loop of links on the way",
       {{"a", kUser, 0, "@/b"}, {"b", kUser, 0, "@/a"}},
       "@/a/ledsigns",
       "@/a cannot be used (Too many levels of symbolic links)"},
      {"this user's folder below a sticky one", {{"tmp", 0, 01777}, {"tmp/own", kUser, 0700}}, "@/tmp/own", ""},
      {"another user's folder below a sticky one",
       {{"tmp", 0, 01777}, {"tmp/theirs", kOther, 0755}},
       "@/tmp/theirs",
       "@/tmp/theirs belongs to another user"},
      {"a sticky folder as the last step", {{"tmp", 0, 01777}}, "@/tmp", "@/tmp may be written by other users"},
      {"this user's link to this user's folder",
       {{"tmp", 0, 01777}, {"own", kUser, 0700}, {"tmp/ledsigns", kUser, 0, "@/own"}},
       "@/tmp/ledsigns",
       ""},
      {"another user's link to this user's folder",
       {{"tmp", 0, 01777}, {"own", kUser, 0700}, {"tmp/ledsigns", kOther, 0, "@/own"}},
       "@/tmp/ledsigns",
       "@/tmp/ledsigns belongs to another user"},
      {"this user's link into a folder all may write",
       {{"open", 0, 0777}, {"open/own", kUser, 0700}, {"ledsigns", kUser, 0, "open/own"}},
       "@/ledsigns",
       "@/open may be written by other users"},
      {"a step back up through a link",
       {{"own", kUser, 0755}, {"own/sub", kUser, 0755}, {"up", kUser, 0, "own/sub/.."}},
       "@/up/sub",
       ""},
      {"a step that is not there", {}, "@/none", "@/none cannot be used (No such file or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = Lay(c.layout);
    const std::string path = At(root, c.walked);
    EXPECT_EQ(testsupport::AskAsUser(
                  kUser, [&] { return platform::WalkPath(path, platform::StepRule::kOwnStepsOnly).Problem(); },
                  own->gid()),
              At(root, c.problem));
  }
}

// Gives `user` read, write and search rights on `folder` by an access
// control list, as `setfacl -m u:<user>:rwx` does: the list in the system's
// own layout (version 2; entries of tag, rights and id, in tag order), its
// mask rwx. The mode's group bits then show the mask.
int GiveByAccessList(const std::string& folder, unsigned user) {
  struct __attribute__((packed)) AclEntry {
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
  };
  constexpr std::uint32_t kNoId = 0xFFFFFFFFu;
  struct __attribute__((packed)) {
    std::uint32_t version = 2;
    AclEntry entries[5];
  } acl;
  acl.entries[0] = {0x01, 7, kNoId};  // the owner
  acl.entries[1] = {0x02, 7, user};   // the named user
  acl.entries[2] = {0x04, 5, kNoId};  // the owning group
  acl.entries[3] = {0x10, 7, kNoId};  // the mask
  acl.entries[4] = {0x20, 5, kNoId};  // others
  return ::setxattr(folder.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0);
}

// A folder whose mode lets only its group write, that group one of this
// user's own, while an access control list lets another user write it: the
// group bits are the list's mask then, and the way is refused.
TEST_F(TwoUsers, AFolderAnAccessListLetsAnotherUserWriteIsRefused) {
  const auto own = PrivateGroup();
  const std::string root = Lay({{"own", kUser, 0755, nullptr, own->gid()}});
  const std::string folder = root + "/own";
  ASSERT_EQ(GiveByAccessList(folder, kOther), 0) << std::strerror(errno);
  ASSERT_EQ(ModeOf(folder), 0775u);
  // The list does let the other user in.
  ASSERT_EQ(testsupport::AskAsUser(kOther, [&] {
              return std::string(::access(folder.c_str(), W_OK) == 0 ? "may write" : "may not write");
            }),
            "may write");
  EXPECT_EQ(testsupport::AskAsUser(
                kUser, [&] { return platform::WalkPath(folder, platform::StepRule::kOwnStepsOnly).Problem(); },
                own->gid()),
            folder + " may be written by other users");
  // Without the list the same mode is this user's alone.
  ASSERT_EQ(::removexattr(folder.c_str(), "system.posix_acl_access"), 0) << std::strerror(errno);
  ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
  EXPECT_EQ(testsupport::AskAsUser(
                kUser, [&] { return platform::WalkPath(folder, platform::StepRule::kOwnStepsOnly).Problem(); },
                own->gid()),
            "");
}

// The executable's folder holds the files only where no other user can
// change it; otherwise the per-user folder does, and the start says why when
// the executable's folder could have been written.
TEST_F(TwoUsers, TheExecutablesFolderIsUsedOnlyWhenNoOtherUserCanChangeIt) {
  const auto own = PrivateGroup();
  const auto shared = SharedGroup();
  struct Case {
    const char* what;
    std::vector<Entry> layout;
    const char* install;
    bool used;
    const char* warning;
  } cases[] = {
      {"this user's own", {{"install", kUser, 0755}}, "@/install", true, ""},
      {"this user's own, below a sticky folder", {{"tmp", 0, 01777}, {"tmp/install", kUser, 0755}}, "@/tmp/install", true, ""},
      {"root's, closed to this user", {{"install", 0, 0755}}, "@/install", false, ""},
      {"open to all",
       {{"install", kUser, 0777}},
       "@/install",
       false,
       "The program's folder @/install is not used: @/install may be written by other users."},
      {"below a folder open to all",
       {{"open", 0, 0777}, {"open/install", kUser, 0755}},
       "@/open/install",
       false,
       "The program's folder @/open/install is not used: @/open may be written by other users."},
      {"a sticky folder itself",
       {{"tmp", 0, 01777}},
       "@/tmp",
       false,
       "The program's folder @/tmp is not used: @/tmp may be written by other users."},
      {"this user's own, built under a umask of 002 with a private group",
       {{"install", kUser, 0775, nullptr, own->gid()}},
       "@/install",
       true,
       ""},
      {"this user's own, that a group with another member may write",
       {{"install", kUser, 0775, nullptr, shared->gid()}},
       "@/install",
       false,
       "The program's folder @/install is not used: @/install may be written by other users."},
      {"another user's that this user's group may write",
       {{"install", kOther, 0775, nullptr, own->gid()}},
       "@/install",
       false,
       "The program's folder @/install is not used: @/install belongs to another user."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = Lay(c.layout);
    const std::string home = Lay({{"home", kUser, 0755}}) + "/home";
    const std::string install = At(root, c.install);
    const ScopedEnv homeEnv("HOME", home);
    const std::string answer = testsupport::AskAsUser(
        kUser,
        [&] {
          platform::ScopedExecutableDirectory exe(install, ::access(install.c_str(), W_OK) == 0);
          return platform::ProgramDirectory() + "|" + platform::ProgramDirectoryWarning();
        },
        own->gid());
    EXPECT_EQ(answer, (c.used ? install : home + "/.local/share/ledsigns") + "|" + At(root, c.warning));
  }
}

// The attack: in an executable's folder open to all, another user linked the
// controller's command file to this user's ~/.bashrc and left a dangling
// settings file link to a file of their choice. Neither is written through.
TEST_F(TwoUsers, AnotherUsersLinksInAnOpenExecutablesFolderAreNeverWrittenThrough) {
  const std::string root = Lay({
      {"home", kUser, 0755},
      {"home/.bashrc", kUser, kFile},
      {"theirs", kOther, 0777},
      {"install", kUser, 0777},
      {"install/Marvanex.MSG", kOther, 0, "@/home/.bashrc"},
      {"install/SML_WIN.INI", kOther, 0, "@/theirs/chosen"},
  });
  const ScopedEnv homeEnv("HOME", root + "/home");
  const std::string answer = testsupport::AskAsUser(kUser, [&] {
    platform::ScopedExecutableDirectory exe(root + "/install", true);
    for (const char* name : {"/Marvanex.MSG", "/SML_WIN.INI"}) {
      platform::AtomicFileWriter file(platform::SystemDirectory() + name);
      file.Write("{CA}");
      file.Commit();
    }
    return platform::ProgramDirectory();
  });
  EXPECT_EQ(answer, root + "/home/.local/share/ledsigns");
  EXPECT_EQ(Slurp(root + "/home/.bashrc"), "this user's own");
  EXPECT_FALSE(fs::exists(root + "/theirs/chosen"));
  EXPECT_EQ(Slurp(root + "/home/.local/share/ledsigns/Marvanex.MSG"), "{CA}");
}

// Where neither folder may be used, the programs keep nothing anywhere, and
// the start gives both reasons.
TEST_F(TwoUsers, WhereNeitherFolderIsSoundNothingIsKept) {
  const std::string root = Lay({{"home", kUser, 0777}, {"install", kUser, 0777}});
  const ScopedEnv homeEnv("HOME", root + "/home");
  const std::string answer = testsupport::AskAsUser(kUser, [&]() -> std::string {
    platform::ScopedExecutableDirectory exe(root + "/install", true);
    try {
      platform::AtomicFileWriter file(platform::ProgramDirectory() + "/SML_WIN.INI");
      file.Commit();
      return "written";
    } catch (const platform::InOutError& e) {
      if (e.error() != ENOTDIR) return e.what();
    }
    return platform::ProgramDirectory() + "|" + platform::ProgramDirectoryWarning();
  });
  EXPECT_EQ(answer, At(root,
                       "/dev/null/ledsigns|The program's folder @/install is not used: @/install may be written by other "
                       "users. The program's files cannot be kept: @/home may be written by other users."));
  EXPECT_FALSE(fs::exists(root + "/install/SML_WIN.INI"));
}

// The per-user folder is judged as a link and along its way, by the same rule.
TEST_F(TwoUsers, ThePerUserFolderIsRefusedWhereAnotherUserCanChangeIt) {
  struct Case {
    const char* what;
    std::vector<Entry> layout;
    const char* dataHome;
    const char* problem;
  } cases[] = {
      {"another user's link in a sticky folder",
       {{"shared", 0, 01777}, {"mine", kUser, 0700}, {"shared/ledsigns", kOther, 0, "@/mine"}},
       "@/shared",
       "@/shared/ledsigns belongs to another user"},
      {"this user's link in a sticky folder",
       {{"shared", 0, 01777}, {"mine", kUser, 0700}, {"shared/ledsigns", kUser, 0, "@/mine"}},
       "@/shared",
       ""},
      {"this user's folder in a sticky folder", {{"shared", 0, 01777}, {"shared/ledsigns", kUser, 0700}}, "@/shared", ""},
      {"made in a parent open to all", {{"open", 0, 0777}}, "@/open", "@/open may be written by other users"},
      {"made in another user's folder", {{"theirs", kOther, 0777}}, "@/theirs", "@/theirs belongs to another user"},
      {"a link to a folder in a parent open to all",
       {{"open", 0, 0777}, {"open/mine", kUser, 0700}, {"data", kUser, 0755}, {"data/ledsigns", kUser, 0, "@/open/mine"}},
       "@/data",
       "@/open may be written by other users"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = Lay(c.layout);
    const ScopedEnv data("XDG_DATA_HOME", At(root, c.dataHome));
    const std::string answer = testsupport::AskAsUser(kUser, [] {
      const platform::PerUserFolder found = platform::FindPerUserDirectory();
      return found.path + "|" + found.problem;
    });
    EXPECT_EQ(answer, At(root, c.dataHome) + "/ledsigns|" + At(root, c.problem));
  }
}

// The previous release made this user's folders under a umask of 002: they
// are made closed to others and used. Another user's folder is refused and
// left as it is, as is a folder of this user's in which another user already
// left a link.
TEST_F(TwoUsers, ThisUsersOwnFolderOthersMayWriteIsClosedAndUsed) {
  const auto own = PrivateGroup();
  const auto shared = SharedGroup();
  const unsigned o = own->gid(), g = shared->gid();
  struct Case {
    const char* what;
    std::vector<Entry> layout;
    const char* problem;
    mode_t ledsigns, share, local;  // the modes after
  } cases[] = {
      {"this user's, made under umask 002 with a group another user is in",
       {{"home", kUser, 0755},
        {"home/.local", kUser, 0775, nullptr, g},
        {"home/.local/share", kUser, 0775, nullptr, g},
        {"home/.local/share/ledsigns", kUser, 0775, nullptr, g}},
       "",
       0700,
       0755,
       0755},
      {"this user's, made under umask 002 with a private group: no bit is taken",
       {{"home", kUser, 0755, nullptr, o},
        {"home/.local", kUser, 0775, nullptr, o},
        {"home/.local/share", kUser, 0775, nullptr, o},
        {"home/.local/share/ledsigns", kUser, 0775, nullptr, o}},
       "",
       0775,
       0775,
       0775},
      {"this user's home open to a private group, the folders missing",
       {{"home", kUser, 0775, nullptr, o}},
       "",
       0700,
       0700,
       0700},
      {"this user's, open to all",
       {{"home", kUser, 0755},
        {"home/.local", kUser, 0700},
        {"home/.local/share", kUser, 0700},
        {"home/.local/share/ledsigns", kUser, 0777}},
       "",
       0700,
       0700,
       0700},
      {"another user's",
       {{"home", kUser, 0755},
        {"home/.local", kUser, 0700},
        {"home/.local/share", kUser, 0700},
        {"home/.local/share/ledsigns", kOther, 0775}},
       "@/home/.local/share/ledsigns belongs to another user",
       0775,
       0700,
       0700},
      {"this user's, holding another user's link",
       {{"home", kUser, 0755},
        {"home/.profile", kUser, kFile},
        {"home/.local", kUser, 0700},
        {"home/.local/share", kUser, 0700},
        {"home/.local/share/ledsigns", kUser, 0777},
        {"home/.local/share/ledsigns/WAKEUP.MSG", kOther, 0, "@/home/.profile"}},
       "@/home/.local/share/ledsigns may be written by other users",
       0777,
       0700,
       0700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = Lay(c.layout);
    const ScopedEnv home("HOME", root + "/home");
    const mode_t homeMode = ModeOf(root + "/home");
    const std::string answer = testsupport::AskAsUser(
        kUser, [] { return platform::FindPerUserDirectory().problem; }, o);
    EXPECT_EQ(answer, At(root, c.problem));
    EXPECT_EQ(ModeOf(root + "/home/.local/share/ledsigns"), c.ledsigns);
    EXPECT_EQ(ModeOf(root + "/home/.local/share"), c.share);
    EXPECT_EQ(ModeOf(root + "/home/.local"), c.local);
    EXPECT_EQ(ModeOf(root + "/home"), homeMode) << "the home is left as it is";
  }
}

// This user's folder on the way whose group is private, while an access
// control list lets another user write it, loses the group write bit (the
// list's mask) as one of a group others share would; the folders the list
// does not reach keep theirs.
TEST_F(TwoUsers, ThisUsersFolderAnAccessListOpensIsClosedAndUsed) {
  const auto own = PrivateGroup();
  const unsigned o = own->gid();
  const std::string root = Lay({{"home", kUser, 0755, nullptr, o},
                                {"home/.local", kUser, 0775, nullptr, o},
                                {"home/.local/share", kUser, 0755, nullptr, o},
                                {"home/.local/share/ledsigns", kUser, 0775, nullptr, o}});
  ASSERT_EQ(GiveByAccessList(root + "/home/.local/share", kOther), 0) << std::strerror(errno);
  ASSERT_EQ(ModeOf(root + "/home/.local/share"), 0775u);
  const ScopedEnv home("HOME", root + "/home");
  EXPECT_EQ(testsupport::AskAsUser(kUser, [] { return platform::FindPerUserDirectory().problem; }, o), "");
  EXPECT_EQ(ModeOf(root + "/home/.local/share"), 0755u);
  EXPECT_EQ(testsupport::AskAsUser(kOther, [&] {
              return std::string(::access((root + "/home/.local/share").c_str(), W_OK) == 0 ? "may write"
                                                                                              : "may not write");
            }),
            "may not write");
  EXPECT_EQ(ModeOf(root + "/home/.local/share/ledsigns"), 0775u);
  EXPECT_EQ(ModeOf(root + "/home/.local"), 0775u);
}

// The way is walked before anything is made on it: where it is refused,
// no folder is made there, and where it lies in a home of another user's,
// nothing is made in that home, and the start says so.
TEST_F(TwoUsers, NothingIsMadeWhereTheWayIsRefusedOrInAnotherUsersHome) {
  const auto own = PrivateGroup();
  struct Case {
    const char* what;
    std::vector<Entry> layout;
    const char* dataHome;  // "" for HOME's own
    const char* problem;
  } cases[] = {
      {"in another user's folder this user's group may write",
       {{"theirs", kOther, 0775, nullptr, own->gid()}},
       "@/theirs",
       "@/theirs belongs to another user"},
      {"in another user's folder open to all", {{"theirs", kOther, 0777}}, "@/theirs", "@/theirs belongs to another user"},
      {"in a home of root's this user's group may write",
       {{"home", 0, 0775, nullptr, own->gid()}},
       "",
       "@/home is the home of another user, in which nothing is made"},
      {"below a home of root's", {{"home", 0, 0775, nullptr, own->gid()}}, "@/home/.local/share", "@/home is the home of another user, in which nothing is made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = Lay(c.layout);
    const ScopedEnv home("HOME", root + "/home");
    const ScopedEnv data("XDG_DATA_HOME", *c.dataHome ? std::optional<std::string>(At(root, c.dataHome)) : std::nullopt);
    const std::string answer = testsupport::AskAsUser(
        kUser, [] { return platform::FindPerUserDirectory().problem; }, own->gid());
    EXPECT_EQ(answer, At(root, c.problem));
    for (const char* made : {"/theirs/ledsigns", "/home/.local"}) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(root + made))) << made;
    }
  }
}

// Root running a user's build with the user's HOME, as sudo -E does, makes
// nothing in that home (the user could not change root's folders there) and
// says so at start, whether the home's folders are there or not.
TEST_F(TwoUsers, RootMakesNothingInTheHomeOfTheUserWhoseHomeItWasGiven) {
  struct Case {
    const char* what;
    std::vector<Entry> layout;
  } cases[] = {
      {"a home without its folders", {{"home", kUser, 0755}}},
      {"a home with its folders up to the per-user one",
       {{"home", kUser, 0755}, {"home/.local", kUser, 0700}, {"home/.local/share", kUser, 0700}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Entry> layout = c.layout;
    layout.push_back({"install", 0, 0755});
    const std::string root = Lay(layout);
    const ScopedEnv home("HOME", root + "/home");
    const std::string answer = testsupport::AskAsUser(0, [&] {
      platform::ScopedExecutableDirectory exe(root + "/install", false);
      return platform::ProgramDirectory() + "|" + platform::ProgramDirectoryWarning();
    });
    EXPECT_EQ(answer, At(root, "@/install|The program's files cannot be kept: @/home belongs to another user."));
    EXPECT_FALSE(fs::exists(root + "/home/.local/share/ledsigns"));
    EXPECT_EQ(fs::exists(root + "/home/.local"), c.layout.size() > 1);
  }
}

// The closing of this user's folders that others may write follows no link:
// a link of this user's in place of a folder on the way leaves its target's
// mode as it is, for the walk to judge.
TEST_F(TwoUsers, ClosingThisUsersOpenFoldersFollowsNoLink) {
  struct Case {
    const char* what;
    const char* link;    // the step that is a link of this user's
    const char* target;
    const char* dataHome;  // XDG_DATA_HOME, "" for none
  } cases[] = {
      {"the share folder a link", "home/.local/share", "@/team/share", ""},
      {"the per-user folder a link", "home/.local/share/ledsigns", "@/team/share/ledsigns", ""},
      {"a link on the way outside the home", "data", "@/team/share", "@/data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Entry> layout = {{"home", kUser, 0755},
                                 {"home/.local", kUser, 0700},
                                 {"team", kUser, 0755},
                                 {"team/share", kUser, 0777},
                                 {"team/share/ledsigns", kUser, 0777}};
    if (std::string(c.link) == "home/.local/share/ledsigns") layout.push_back({"home/.local/share", kUser, 0700});
    layout.push_back({c.link, kUser, 0, c.target});
    const std::string root = Lay(layout);
    const ScopedEnv home("HOME", root + "/home");
    const ScopedEnv data("XDG_DATA_HOME", *c.dataHome ? std::optional<std::string>(At(root, c.dataHome)) : std::nullopt);
    const std::string answer = testsupport::AskAsUser(kUser, [] { return platform::FindPerUserDirectory().problem; });
    EXPECT_EQ(answer, At(root, "@/team/share may be written by other users"));
    EXPECT_EQ(ModeOf(root + "/team/share/ledsigns"), 0777u);
    EXPECT_EQ(ModeOf(root + "/team/share"), 0777u);
  }
}

// A file written in a sticky folder that others may write (a working
// directory of /tmp) is not written through another user's link there, as
// the system would not open it; links the system follows still are.
TEST_F(TwoUsers, ALinkOfAnotherUserInASharedStickyFolderIsNotWrittenThrough) {
  struct Case {
    const char* what;
    std::vector<Entry> layout;
    const char* error;  // "" when written through
  } cases[] = {
      {"another user's link",
       {{"tmp", 0, 01777}, {"tmp/WAKEUP.MSG", kOther, 0, "@/mine/.profile"}},
       "WAKEUP.MSG: is a link of another user in a folder all users may write"},
      {"this user's link", {{"tmp", 0, 01777}, {"tmp/WAKEUP.MSG", kUser, 0, "@/mine/.profile"}}, ""},
      {"the folder's owner's link", {{"tmp", 0, 01777}, {"tmp/WAKEUP.MSG", 0, 0, "@/mine/.profile"}}, ""},
      {"the link of the user who owns the folder",
       {{"tmp", kOther, 01777}, {"tmp/WAKEUP.MSG", kOther, 0, "@/mine/.profile"}},
       ""},
      {"another user's link to a link of this user's",
       {{"tmp", 0, 01777}, {"tmp/A.MSG", kUser, 0, "@/mine/.profile"}, {"tmp/WAKEUP.MSG", kOther, 0, "A.MSG"}},
       "WAKEUP.MSG: is a link of another user in a folder all users may write"},
      {"this user's link to another user's link",
       {{"tmp", 0, 01777}, {"tmp/B.MSG", kOther, 0, "@/mine/.profile"}, {"tmp/WAKEUP.MSG", kUser, 0, "B.MSG"}},
       "WAKEUP.MSG: is a link of another user in a folder all users may write (@/tmp/B.MSG)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Entry> layout = {{"mine", kUser, 0755}, {"mine/.profile", kUser, kFile}};
    layout.insert(layout.end(), c.layout.begin(), c.layout.end());
    const std::string root = Lay(layout);
    const std::string answer = testsupport::AskAsUser(kUser, [&]() -> std::string {
      if (::chdir((root + "/tmp").c_str()) != 0) return "(no working directory)";
      try {
        platform::AtomicFileWriter file("WAKEUP.MSG");
        file.Write("{CA}");
        file.Commit();
      } catch (const platform::InOutError& e) {
        return e.what();
      }
      return "";
    });
    EXPECT_EQ(answer, At(root, c.error));
    EXPECT_EQ(Slurp(root + "/mine/.profile"), *c.error ? "this user's own" : "{CA}");
  }
}

}  // namespace

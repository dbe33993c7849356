// The one per-user folder the three programs keep their files in: where it
// is, how it is made, and the few things that keep it this user's.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Directories.h"
#include "testsupport/AsPlainUser.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kNobody = 65534;
constexpr unsigned kUserWithoutEntry = 43210;  // in no password database

using testsupport::ScopedEnv;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class PerUserDirectory : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::mkdir(home_.c_str(), 0755), 0); }

  testsupport::TempDir dir_;
  const std::string home_ = dir_.File("home");
  const std::string perUser_ = home_ + "/.local/share/ledsigns";
  ScopedEnv xdg_{"XDG_DATA_HOME", std::nullopt};
  ScopedEnv homeEnv_{"HOME", home_};
  ScopedEnv override_{"LEDSIGN_PROGRAM_DIR", std::nullopt};
  ScopedEnv system_{"LEDSIGN_SYSTEM_DIR", std::nullopt};
};

// Made for its owner alone, its missing parents as `mkdir -p` makes them;
// found again as it is the next time.
TEST_F(PerUserDirectory, IsMadeForItsOwnerOnlyWithItsMissingParents) {
  for (int time = 0; time < 2; ++time) {
    const platform::Folder found = platform::FindPerUserDirectory();
    EXPECT_EQ(found.path, perUser_);
    EXPECT_EQ(found.problem, "");
  }
  EXPECT_EQ(ModeOf(perUser_), 0700u);
  const mode_t mask = ::umask(022);  // no other thread runs here: the test may set it
  ::umask(mask);
  EXPECT_EQ(ModeOf(home_ + "/.local/share"), 0777u & ~mask);
  EXPECT_EQ(ModeOf(home_), 0755u) << "a folder that was there is left as it was";
}

// What stands at the folder's place: a folder or a link of another user's is
// refused with the reason; this user's own folder that others may write is
// closed to them and used; a link of this user's to this user's folder is
// taken. Another user is played by ownership alone: root is this user.
TEST_F(PerUserDirectory, RefusesWhatIsAnotherUsersAndClosesItsOwn) {
  const std::string target = dir_.File("elsewhere");
  struct Case {
    const char* what;
    bool link;           // a link to `target` stands at the folder's place
    unsigned linkOwner;  // when it does
    mode_t mode;         // of the folder (the link's target)
    unsigned owner;
    const char* problem;
    mode_t after;
  } cases[] = {
      {"another user's", false, 0, 0700, kNobody, " belongs to another user", 0700},
      {"another user's, open to all", false, 0, 0777, kNobody, " belongs to another user", 0777},
      {"this user's own, writable by everyone", false, 0, 0777, 0, "", 0700},
      {"this user's own, writable by its group", false, 0, 0770, 0, "", 0700},
      {"this user's own, closed to others' writes", false, 0, 0755, 0, "", 0755},
      {"this user's link to this user's folder", true, 0, 0700, 0, "", 0700},
      {"this user's link to this user's open folder", true, 0, 0777, 0, "", 0700},
      {"another user's link to this user's folder", true, kNobody, 0700, 0, " belongs to another user", 0700},
      {"this user's link to another user's folder", true, 0, 0777, kNobody, " belongs to another user", 0777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(perUser_);
    fs::remove_all(target);
    fs::create_directories(home_ + "/.local/share");
    const std::string folder = c.link ? target : perUser_;
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    if (c.link) {
      ASSERT_EQ(::symlink(target.c_str(), perUser_.c_str()), 0);
      ASSERT_EQ(::lchown(perUser_.c_str(), c.linkOwner, c.linkOwner), 0);
    }
    const platform::Folder found = platform::FindPerUserDirectory();
    EXPECT_EQ(found.path, perUser_);
    EXPECT_EQ(found.problem, *c.problem ? perUser_ + c.problem : "");
    EXPECT_EQ(ModeOf(folder), c.after);
  }
  // A file in the way: the refusal names the step it stands at.
  fs::remove_all(perUser_);
  dir_.Write("home/.local/share/ledsigns", {1});
  EXPECT_EQ(platform::FindPerUserDirectory().problem, perUser_ + " is not a folder");
  fs::remove_all(home_ + "/.local/share");
  dir_.Write("home/.local/share", {1});
  EXPECT_EQ(platform::FindPerUserDirectory().problem, home_ + "/.local/share is not a folder");
  fs::remove_all(home_ + "/.local");
  dir_.Write("home/.local", {1});
  EXPECT_EQ(platform::FindPerUserDirectory().problem, home_ + "/.local is not a folder");
}

// The path is the environment's bytes, a name that is not UTF-8 included,
// shown as a user writes it; the folder made is the one it names.
TEST_F(PerUserDirectory, ThePathIsTheEnvironmentsBytesWrittenAsAUserWritesIt) {
  struct Case {
    const char* what;
    const char* variable;
    std::string value;
    std::string made;  // the folder that is there before
    std::string folder;
  } cases[] = {
      {"a Latin-1 data home", "XDG_DATA_HOME", dir_.File("d\xe9x"), dir_.File("d\xe9x"), dir_.File("d\xe9x/ledsigns")},
      {"a Latin-1 home", "HOME", dir_.File("h\xe9me"), dir_.File("h\xe9me"), dir_.File("h\xe9me/.local/share/ledsigns")},
      {"doubled and trailing slashes", "XDG_DATA_HOME", dir_.File("xd") + "//", dir_.File("xd"),
       dir_.File("xd/ledsigns")},
      {"a step of '.'", "HOME", dir_.File("./me/."), dir_.File("me"), dir_.File("me/.local/share/ledsigns")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(c.made);
    ScopedEnv variable(c.variable, c.value);
    const platform::Folder found = platform::FindPerUserDirectory();
    EXPECT_EQ(found.path, c.folder);
    EXPECT_EQ(found.problem, "");
    EXPECT_EQ(ModeOf(c.folder), 0700u);
  }
  // Nothing was made under a name with the byte turned into U+FFFD.
  EXPECT_FALSE(fs::exists(dir_.File("d\xef\xbf\xbdx")));
  EXPECT_FALSE(fs::exists(dir_.File("h\xef\xbf\xbdme")));
}


// XDG_DATA_HOME holds the folder when it is an absolute path, and is ignored
// when it is not, as the XDG rule says.
TEST_F(PerUserDirectory, TakesOnlyAbsolutePathsFromTheEnvironment) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", dir_.File("data"));
    EXPECT_EQ(platform::FindPerUserDirectory().path, dir_.File("data") + "/ledsigns");
    EXPECT_EQ(ModeOf(dir_.File("data/ledsigns")), 0700u);
  }
  for (const char* relative : {"data", "./data", "data/"}) {
    SCOPED_TRACE(relative);
    ScopedEnv xdg("XDG_DATA_HOME", relative);
    EXPECT_EQ(platform::FindPerUserDirectory().path, perUser_);
  }
}

// A relative HOME is ignored as a relative XDG_DATA_HOME is: the home comes
// from the password database, not from a folder that moves with the current
// directory. Run as a user whose home cannot be made, in a folder where the
// relative one could.
TEST_F(PerUserDirectory, ARelativeHomeIsIgnored) {
  if (::geteuid() != 0) GTEST_SKIP() << "the user is played by root, which gives its rights up in a child";
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  const passwd* entry = ::getpwuid(kNobody);
  ASSERT_NE(entry, nullptr);
  const std::string expected = std::string(entry->pw_dir) + "/.local/share/ledsigns";
  const std::string work = dir_.File("work");
  ASSERT_EQ(::mkdir(work.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(work.c_str(), 0777), 0);
  for (const char* relative : {"home", "./home", "home/"}) {
    SCOPED_TRACE(relative);
    ScopedEnv home("HOME", relative);
    const std::string found = testsupport::AskAsUser(kNobody, [&] {
      if (::chdir(work.c_str()) != 0) return std::string("(no working directory)");
      return platform::FindPerUserDirectory().path;
    });
    EXPECT_EQ(found, expected);
    EXPECT_FALSE(fs::exists(work + "/home")) << "made below the working directory";
    fs::remove_all(work + "/home");
  }
}

// Without HOME the home comes from the password database, never from a
// folder any user may make first; with no home at all the reason is given.
TEST_F(PerUserDirectory, WithoutHomeTakesTheHomeOfThePasswordDatabase) {
  ScopedEnv noHome("HOME", std::nullopt);
  // This user's own entry: root's home, where nothing is made by the test.
  {
    ScopedEnv xdg("XDG_DATA_HOME", dir_.File("data"));  // the folder is made here, not in the real home
    EXPECT_EQ(platform::FindPerUserDirectory().path, dir_.File("data") + "/ledsigns");
  }
  if (::geteuid() != 0) GTEST_SKIP() << "other users are played by root, which gives its rights up in a child";
  const bool tmpHadOne = fs::exists("/tmp/.local");
  const passwd* entry = ::getpwuid(kNobody);
  ASSERT_NE(entry, nullptr);
  const std::string expected = std::string(entry->pw_dir) + "/.local/share/ledsigns";
  const int nobody = testsupport::RunAsUser(kNobody, dir_.path(), [&] {
    const platform::Folder found = platform::FindPerUserDirectory();
    if (found.path != expected) return 1;
    // Its home is not there: the nearest folder that is, is root's.
    if (found.problem != "/ belongs to another user, and nothing is made in it") return 2;
    return 0;
  });
  EXPECT_EQ(nobody, 0) << "1: another folder, 2: another reason";
  const int stranger = testsupport::RunAsUser(kUserWithoutEntry, dir_.path(), [] {
    const platform::Folder found = platform::FindPerUserDirectory();
    if (!found.path.empty()) return 1;
    if (found.problem != "HOME is not set and the password database has no home folder for user 43210") return 2;
    return 0;
  });
  EXPECT_EQ(stranger, 0) << "1: a folder all the same, 2: another reason";
  if (!tmpHadOne) {
    EXPECT_FALSE(fs::exists("/tmp/.local")) << "made in the shared temporary folder";
    std::error_code ignored;
    fs::remove_all("/tmp/.local", ignored);
  }
}

// Root given a user's HOME, as sudo -E does, makes nothing in that home (the
// user could not change root's folders there), however the path is spelled,
// whether the home's folders are there or not: the nearest folder that is
// there is judged by its owner. A per-user folder of the user's there is the
// user's. Root's own home, spelled the same way, is taken.
TEST_F(PerUserDirectory, RootMakesNothingInTheHomeOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "root is needed to give a home to another user";
  ASSERT_EQ(::chown(home_.c_str(), kNobody, kNobody), 0);
  const std::string rootsHome = dir_.File("root");
  ASSERT_EQ(::mkdir(rootsHome.c_str(), 0700), 0);
  struct Spelling {
    const char* what;
    std::string home;
    std::optional<std::string> data;
  } spellings[] = {
      {"as it is", home_, std::nullopt},
      {"a trailing slash", home_ + "/", std::nullopt},
      {"a trailing '/.'", home_ + "/.", std::nullopt},
      {"a leading '//'", "/" + home_, std::nullopt},
      {"the data home in the user's", rootsHome, home_ + "/.local/share"},
  };
  for (const bool shareThere : {false, true}) {
    if (shareThere) {
      fs::create_directories(home_ + "/.local/share");
      for (const char* step : {"/.local", "/.local/share"}) {
        ASSERT_EQ(::chown((home_ + step).c_str(), kNobody, kNobody), 0);
      }
    }
    const std::string nearest = shareThere ? home_ + "/.local/share" : home_;
    for (const Spelling& s : spellings) {
      SCOPED_TRACE(std::string(s.what) + (shareThere ? ", .local/share there" : ""));
      {
        ScopedEnv home("HOME", s.home);
        ScopedEnv data("XDG_DATA_HOME", s.data);
        const platform::Folder found = platform::FindPerUserDirectory();
        EXPECT_EQ(found.path, perUser_);
        EXPECT_EQ(found.problem, nearest + " belongs to another user, and nothing is made in it");
        EXPECT_EQ(fs::exists(home_ + "/.local"), shareThere);
        EXPECT_FALSE(fs::exists(perUser_));
      }
      // Root's own home, spelled the same way, is taken.
      std::string own = s.data ? *s.data : s.home;
      own.replace(own.find(home_), home_.size(), rootsHome);
      ScopedEnv home("HOME", s.data ? rootsHome : own);
      ScopedEnv data("XDG_DATA_HOME", s.data ? std::optional<std::string>(own) : std::nullopt);
      EXPECT_EQ(platform::FindPerUserDirectory().problem, "");
      EXPECT_EQ(ModeOf(rootsHome + "/.local/share/ledsigns"), 0700u);
      fs::remove_all(rootsHome + "/.local");
    }
  }
  fs::create_directories(perUser_);
  ASSERT_EQ(::chown(perUser_.c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(platform::FindPerUserDirectory().problem, perUser_ + " belongs to another user");
  // Its own home, sound: taken.
  for (const char* step : {"", "/.local", "/.local/share", "/.local/share/ledsigns"}) {
    ASSERT_EQ(::chown((home_ + step).c_str(), 0, 0), 0);
  }
  EXPECT_EQ(platform::FindPerUserDirectory().problem, "");
}

// Nothing is made in a folder of another user's by anyone: the root folder,
// named by a data home of "/", is root's. The path shown is as a user writes
// it.
TEST_F(PerUserDirectory, AUserMakesNothingInTheRootFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "other users are played by root, which gives its rights up in a child";
  ScopedEnv data("XDG_DATA_HOME", "/");
  const std::string answer = testsupport::AskAsUser(kNobody, [] {
    const platform::Folder found = platform::FindPerUserDirectory();
    return found.path + "|" + found.Refusal();
  });
  EXPECT_EQ(answer,
            "/ledsigns|The program's files cannot be kept: / belongs to another user, and nothing is made in it.");
}

// The program directory is the per-user folder, never the executable's own,
// and the system directory is the program directory; where the per-user
// folder is refused, both carry the reason. The environment overrides them.
TEST_F(PerUserDirectory, TheProgramFoldersAreThePerUserOneOrItsRefusal) {
  char exe[PATH_MAX] = {};
  ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  platform::ProgramFolders found = platform::FindProgramFolders();
  EXPECT_EQ(found.program.path, perUser_);
  EXPECT_NE(found.program.path, fs::path(exe).parent_path().string());
  EXPECT_EQ(found.system.path, perUser_);
  EXPECT_EQ(found.program.Refusal() + found.system.Refusal(), "");

  ASSERT_EQ(::chown(perUser_.c_str(), kNobody, kNobody), 0);
  found = platform::FindProgramFolders();
  const std::string refusal = "The program's files cannot be kept: " + perUser_ + " belongs to another user.";
  EXPECT_EQ(found.program.path, perUser_);
  EXPECT_EQ(found.program.Refusal(), refusal);
  EXPECT_EQ(found.system.path, perUser_);
  EXPECT_EQ(found.system.Refusal(), refusal);

  // LEDSIGN_PROGRAM_DIR and LEDSIGN_SYSTEM_DIR are the user's own choice: taken as they are.
  {
    ScopedEnv chosen("LEDSIGN_PROGRAM_DIR", dir_.File("program"));
    found = platform::FindProgramFolders();
    EXPECT_EQ(found.program.path, dir_.File("program"));
    EXPECT_EQ(found.system.path, dir_.File("program"));
    EXPECT_EQ(found.program.Refusal() + found.system.Refusal(), "");
  }
  ScopedEnv system("LEDSIGN_SYSTEM_DIR", dir_.File("system"));
  found = platform::FindProgramFolders();
  EXPECT_EQ(found.program.Refusal(), refusal);
  EXPECT_EQ(found.system.path, dir_.File("system"));
  EXPECT_EQ(found.system.Refusal(), "");
}

}  // namespace

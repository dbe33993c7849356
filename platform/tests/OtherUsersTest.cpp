// Two users of one machine: the per-user folder the programs keep their
// files in and the links they follow themselves must give another user no
// way to make them write this user's files. Root plays both users: it lays out the other
// user's folders and links, then a child gives its rights up and runs the
// real code as the first user.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/BinaryFile.h"
#include "platform/Directories.h"
#include "platform/InOutError.h"
#include "testsupport/AsPlainUser.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kUser = 60001;   // who runs the programs
constexpr unsigned kOther = 65534;  // another user of the machine
constexpr char kOtherName[] = "nobody";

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

// The per-user folder is taken only where it, and the link that stands for
// it, are this user's; above a folder that is there nothing is judged, but
// nothing is made in a folder of another user's.
TEST_F(TwoUsers, ThePerUserFolderIsRefusedWhereAnotherUserOwnsIt) {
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
      {"another user's link in this user's folder",
       {{"data", kUser, 0755}, {"theirs", kOther, 0777}, {"data/ledsigns", kOther, 0, "@/theirs"}},
       "@/data",
       "@/data/ledsigns belongs to another user"},
      {"this user's link to another user's folder",
       {{"data", kUser, 0755}, {"theirs", kOther, 0777}, {"data/ledsigns", kUser, 0, "@/theirs"}},
       "@/data",
       "@/data/ledsigns belongs to another user"},
      {"another user's folder", {{"data", kUser, 0755}, {"data/ledsigns", kOther, 0777}}, "@/data",
       "@/data/ledsigns belongs to another user"},
      {"this user's link in a sticky folder",
       {{"shared", 0, 01777}, {"mine", kUser, 0700}, {"shared/ledsigns", kUser, 0, "@/mine"}},
       "@/shared",
       ""},
      {"this user's folder in a sticky folder", {{"shared", 0, 01777}, {"shared/ledsigns", kUser, 0700}}, "@/shared", ""},
      {"made in a folder that is not this user's, open to all", {{"open", 0, 0777}}, "@/open",
       "@/open belongs to another user, and nothing is made in it"},
      {"made in this user's folder in a folder that is not this user's",
       {{"open", 0, 0777}, {"open/mine", kUser, 0755}}, "@/open/mine", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = Lay(c.layout);
    const ScopedEnv data("XDG_DATA_HOME", At(root, c.dataHome));
    const std::string answer = testsupport::AskAsUser(kUser, [] {
      const platform::Folder found = platform::FindPerUserDirectory();
      return found.path + "|" + found.problem;
    });
    EXPECT_EQ(answer, At(root, c.dataHome) + "/ledsigns|" + At(root, c.problem));
  }
}

// The attack: another user put a link to a folder of theirs in place of this
// user's per-user folder, where they left links to this user's ~/.profile.
// The folder is refused with the reason the start gives; what needs it then
// fails with it (the settings' own tests show nothing is written through).
TEST_F(TwoUsers, AnotherUsersLinkInPlaceOfThePerUserFolderIsRefused) {
  const std::string root = Lay({
      {"home", kUser, 0755},
      {"home/.profile", kUser, kFile},
      {"home/.local", kUser, 0755},
      {"home/.local/share", kUser, 0777},
      {"theirs", kOther, 0777},
      {"theirs/SML_WIN.INI", kOther, 0, "@/home/.profile"},
      {"home/.local/share/ledsigns", kOther, 0, "@/theirs"},
  });
  const ScopedEnv homeEnv("HOME", root + "/home");
  const std::string answer = testsupport::AskAsUser(kUser, [&]() -> std::string {
    const platform::Folder program = platform::FindProgramFolders().program;
    return program.path + "|" + program.Refusal();
  });
  EXPECT_EQ(answer, At(root,
                       "@/home/.local/share/ledsigns|The program's files cannot be kept: "
                       "@/home/.local/share/ledsigns belongs to another user."));
}

// This user's own folder that others may write, as an earlier release made
// it under a umask of 002, is closed to them and used; nothing above it is
// changed.
TEST_F(TwoUsers, ThisUsersOwnFolderOthersMayWriteIsClosedAndUsed) {
  const std::string root = Lay({{"home", kUser, 0755},
                                {"home/.local", kUser, 0775},
                                {"home/.local/share", kUser, 0775},
                                {"home/.local/share/ledsigns", kUser, 0775}});
  const ScopedEnv home("HOME", root + "/home");
  EXPECT_EQ(testsupport::AskAsUser(kUser, [] { return platform::FindPerUserDirectory().problem; }), "");
  EXPECT_EQ(ModeOf(root + "/home/.local/share/ledsigns"), 0700u);
  EXPECT_EQ(ModeOf(root + "/home/.local/share"), 0775u);
  EXPECT_EQ(ModeOf(root + "/home/.local"), 0775u);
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
      // The system follows any link in a folder that is not sticky.
      {"another user's link in a folder all users may write, not sticky",
       {{"tmp", 0, 0777}, {"tmp/WAKEUP.MSG", kOther, 0, "@/mine/.profile"}},
       ""},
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

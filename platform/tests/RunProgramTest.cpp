// The program block: the folders are found once, before the main window,
// what stops the program directory is said there once, and the window is
// made with what was found.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTimer>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/MessageBoxes.h"
#include "platform/RunProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"

namespace {

using testsupport::ScopedEnv;

class FoldersAtStart : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
  ScopedEnv home_{"HOME", dir_.path()};
  ScopedEnv xdg_{"XDG_DATA_HOME", std::nullopt};
  ScopedEnv program_{"LEDSIGN_PROGRAM_DIR", std::nullopt};
  ScopedEnv system_{"LEDSIGN_SYSTEM_DIR", std::nullopt};
  platform::RecordingBoxes boxes_;
  platform::MessageBoxes* before_ = platform::InstallBoxes(&boxes_);
  void TearDown() override { platform::InstallBoxes(before_); }
};

// A per-user folder of another user's: one warning, naming it and why, and
// the folders carry the refusal for what needs them later.
TEST_F(FoldersAtStart, AFolderThatCannotBeUsedIsSaidOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's folder is made by root";
  const std::string perUser = dir_.path() + "/.local/share/ledsigns";
  ASSERT_EQ(platform::FindProgramFolders().program.problem, "");
  ASSERT_EQ(::chown(perUser.c_str(), 65534, 65534), 0);
  const platform::ProgramFolders found = platform::FindFoldersAtStart();
  const std::string refusal = "The program's files cannot be kept: " + perUser + " belongs to another user.";
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].type, platform::BoxType::Warning);
  EXPECT_EQ(boxes_.Shown()[0].caption, "Warning");
  EXPECT_EQ(boxes_.Shown()[0].text, refusal);
  EXPECT_EQ(found.program.path, perUser);
  EXPECT_EQ(found.system.Refusal(), refusal);
}

// A folder that may be used, the per-user one or one the user chose: nothing said.
TEST_F(FoldersAtStart, AFolderThatMayBeUsedIsNotSaid) {
  EXPECT_EQ(platform::FindFoldersAtStart().program.path, dir_.path() + "/.local/share/ledsigns");
  ScopedEnv chosen("LEDSIGN_PROGRAM_DIR", dir_.File("chosen"));
  EXPECT_EQ(platform::FindFoldersAtStart().program.path, dir_.File("chosen"));
  EXPECT_TRUE(boxes_.Texts().empty());
}

// The main window of the block is made with the folders found at start, and
// closes the program.
struct Probe : QMainWindow {
  static inline std::optional<platform::ProgramFolders> given;
  explicit Probe(platform::ProgramFolders folders) {
    given = std::move(folders);
    QTimer::singleShot(0, this, [this] { close(); });
  }
};

TEST_F(FoldersAtStart, TheMainWindowIsMadeWithTheFoldersFound) {
  ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
  ScopedEnv chosen("LEDSIGN_PROGRAM_DIR", dir_.File("chosen"));
  ScopedEnv system("LEDSIGN_SYSTEM_DIR", dir_.File("system"));
  char name[] = "probe";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(platform::RunProgram<Probe>(1, argv), 0);
  ASSERT_TRUE(Probe::given.has_value());
  EXPECT_EQ(Probe::given->program.path, dir_.File("chosen"));
  EXPECT_EQ(Probe::given->system.path, dir_.File("system"));
}

}  // namespace

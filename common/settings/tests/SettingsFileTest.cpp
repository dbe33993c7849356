// The shared settings file as both programs save it: each save writes only
// what that program changed since it read or last saved, so another
// program's changes made meanwhile stay.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/SettingsFile.h"
#include "platform/BinaryFile.h"
#include "platform/MessageBoxes.h"
#include "platform/ProfileFile.h"
#include "testsupport/TempDir.h"

namespace {

using platform::ProfileEntry;

class SettingsFileTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
  const std::string path_ = dir_.File("SML_WIN.INI");
  platform::ScopedRecordingBoxes boxes_;

  void WriteText(const std::string& text) { dir_.Write("SML_WIN.INI", std::vector<std::uint8_t>(text.begin(), text.end())); }
};

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A save's keys count as the file's once saved: a later save does not write
// them again, and so does not undo another program's change made since.
TEST_F(SettingsFileTest, ASavesKeysAreTakenAsSaved) {
  WriteText("[Communication]\nPORT=0\nSPEED=6\n");
  platform::ProfileKeysRead read;
  settings::TakeReadKeys(settings::SettingsReader(path_), &read,
                         {{"Communication", "PORT", "0"}, {"Communication", "SPEED", "6"}});
  ASSERT_TRUE(settings::SaveChangedKeys(path_, read, {{"Communication", "PORT", "2"}, {"Communication", "SPEED", "6"}}));
  EXPECT_EQ(dir_.Read("SML_WIN.INI"), "[Communication]\nPORT=2\nSPEED=6\n");
  // The other program sets the port; this one then changes the speed alone.
  ASSERT_TRUE(platform::WriteProfileStrings(path_, {{"Communication", "PORT", "3"}}));
  ASSERT_TRUE(settings::SaveChangedKeys(path_, read, {{"Communication", "PORT", "2"}, {"Communication", "SPEED", "7"}}));
  EXPECT_EQ(dir_.Read("SML_WIN.INI"), "[Communication]\nPORT=3\nSPEED=7\n");
  EXPECT_TRUE(boxes_->Texts().empty());
}

// A file missing when the program read it gets the program's defaults only
// where the file, made meanwhile by another program, holds no such key.
TEST_F(SettingsFileTest, TheDefaultsOfAFileFoundMissingLeaveKeysMadeMeanwhile) {
  const settings::SettingsReader missing(path_);
  ASSERT_FALSE(missing.Exists());
  ASSERT_TRUE(platform::WriteProfileStrings(path_, {{"Communication", "PORT", "3"}}));
  platform::ProfileKeysRead read;
  settings::TakeReadKeys(missing, &read, {{"Communication", "PORT", "0"}, {"Communication", "SPEED", "6"}});
  EXPECT_EQ(dir_.Read("SML_WIN.INI"), "[Communication]\r\nPORT=3\r\nSPEED=6\r\n");
  EXPECT_TRUE(boxes_->Texts().empty());
}

// A save that changed nothing leaves the file as it is: not rewritten, the
// same file byte for byte, and no lock file made for it.
TEST_F(SettingsFileTest, ASaveWithNoChangeLeavesTheFileAsItIs) {
  const std::string start = "[Communication]\r\nPORT=0\r\nSPEED=6\r\n";
  WriteText(start);
  const std::vector<ProfileEntry> keys = {{"Communication", "PORT", "0"}, {"Communication", "SPEED", "6"}};
  platform::ProfileKeysRead read;
  settings::TakeReadKeys(settings::SettingsReader(path_), &read, keys);
  const ino_t before = InodeOf(path_);
  ASSERT_TRUE(settings::SaveChangedKeys(path_, read, keys));
  EXPECT_EQ(InodeOf(path_), before) << "the file was replaced";
  EXPECT_EQ(dir_.Read("SML_WIN.INI"), start);
  EXPECT_EQ(InodeOf(platform::ProfileLockPath(path_)), ino_t{0}) << "a save was started";
  // A change is written, in its place.
  ASSERT_TRUE(settings::SaveChangedKeys(path_, read, {{"Communication", "PORT", "1"}, {"Communication", "SPEED", "6"}}));
  EXPECT_EQ(dir_.Read("SML_WIN.INI"), "[Communication]\r\nPORT=1\r\nSPEED=6\r\n");
}

}  // namespace

// The attack: another user put a folder of theirs in place of this user's
// per-user folder, with a settings file that is a link to a file of this
// user's. The refused folder is neither read nor written through: a save
// fails with the folder's reason and the user's file stays as it was. A
// folder that may be used is read and saved. Another user is played by
// ownership alone: root is this user.
TEST_F(SettingsFileTest, AFolderThatMayNotBeUsedIsNeitherReadNorWrittenThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's folder is made by root";
  const std::string mine = dir_.File("profile");
  const std::string folder = dir_.File("theirs");
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(::symlink(mine.c_str(), (folder + "/SML_WIN.INI").c_str()), 0);
  ASSERT_EQ(::lchown((folder + "/SML_WIN.INI").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  dir_.Write("profile", {'[', 'S', ']', '\n', 'K', '=', '1', '\n'});
  const platform::Folder refused{folder, folder + " belongs to another user"};
  const std::vector<ProfileEntry> keys{{"S", "K", "0"}};

  platform::ProfileKeysRead read;
  const settings::SettingsReader file(refused);
  EXPECT_EQ(file.Read("S", "K", "0"), "0");
  settings::TakeReadKeys(file, &read, keys);
  EXPECT_FALSE(settings::SaveChangedKeys(folder + "/SML_WIN.INI", read, {{"S", "K", "2"}}));
  EXPECT_EQ(boxes_->Texts(), std::vector<std::string>{"The settings could not be saved to " + folder +
                                                     "/SML_WIN.INI (" + refused.problem + ")!"});
  EXPECT_EQ(platform::ReadWholeFile(mine), (std::vector<std::uint8_t>{'[', 'S', ']', '\n', 'K', '=', '1', '\n'}));

  // This user's own folder: read, and saved.
  const platform::Folder own{dir_.path(), ""};
  WriteText("[S]\nK=1\n");
  platform::ProfileKeysRead ownRead;
  const settings::SettingsReader ownFile(own);
  EXPECT_EQ(ownFile.Read("S", "K", "0"), "1");
  settings::TakeReadKeys(ownFile, &ownRead, {{"S", "K", "1"}});
  EXPECT_TRUE(settings::SaveChangedKeys(path_, ownRead, {{"S", "K", "2"}}));
  EXPECT_EQ(platform::ReadProfileString(path_, "S", "K").value_or("(none)"), "2");
}

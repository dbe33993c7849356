// The file name, extension and absolute path that the three programs take
// from one place.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "common/PathNames.h"

namespace {

// One case: a path, the extension asked for, and whether HasExtension should report a match.
struct ExtensionCase {
  const char* path;
  const char* extension;
  bool has;
};

TEST(PathNames, ExtensionsCompareByAsciiCaseInTheFileNameOnly) {
  // Only the end of the last path component counts: "/dir.msg/readme" fails because the dot is in
  // a directory, "a.msgx" because bytes follow, and "MSG" because it has no dot, while ".MSG" and
  // "x.b.MSG" match; non-ASCII bytes never fold to an ASCII letter.
  const ExtensionCase cases[] = {
      {"/Msgs/Hello.MsG", ".msg", true}, {"a.seq", ".SEQ", true},       {"x.b.MSG", ".msg", true},
      {".MSG", ".MSG", true},            {"/dir.msg/readme", ".msg", false}, {"a.msgx", ".msg", false},
      {"MSG", ".MSG", false},            {"a.sch", ".SEQ", false},      {"a.M\xC4\xB0G", ".MIG", false},
  };
  for (const ExtensionCase& c : cases) EXPECT_EQ(pathnames::HasExtension(c.path, c.extension), c.has) << c.path;
}

TEST(PathNames, ExtensionsIgnoreTheLocalesCaseRules) {
  // Under a Turkish locale 'i' and 'I' are no pair; the system's names fold by ASCII.
  const char* before = std::setlocale(LC_ALL, nullptr);
  // The name is copied at once, since a later setlocale call may overwrite the buffer it points
  // to.
  const std::string saved = before ? before : "C";
  std::setlocale(LC_ALL, "tr_TR.UTF-8");
  EXPECT_TRUE(pathnames::HasExtension("list.seq", ".SEQ"));
  EXPECT_TRUE(pathnames::HasExtension("PLAN.SCH", ".sch"));
  EXPECT_TRUE(pathnames::HasExtension("invite.msg", ".MSG"));
  EXPECT_TRUE(pathnames::HasExtension("Logo.LOG", ".log"));
  // Restoring it leaves later tests in the same process under the locale they started with.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(PathNames, FileNameIsWhatFollowsTheLastSlash) {
  EXPECT_EQ(pathnames::FileNameOf("/a/b/Week.seq"), "Week.seq");
  EXPECT_EQ(pathnames::FileNameOf("new.sch"), "new.sch");
  // A path ending in a slash has an empty file name.
  EXPECT_EQ(pathnames::FileNameOf("/a/b/"), "");
}

TEST(PathNames, AbsolutePathKeepsAnAbsoluteNameAndJoinsARelativeOne) {
  // One slash joins the parts whether or not the directory ends with one; a name starting with '/'
  // is returned as it is.
  EXPECT_EQ(pathnames::AbsolutePath("/w", "new.seq"), "/w/new.seq");
  EXPECT_EQ(pathnames::AbsolutePath("/w", "/x/Y.seq"), "/x/Y.seq");
  EXPECT_EQ(pathnames::AbsolutePath("/w/", "sub/a.sch"), "/w/sub/a.sch");
}

}  // namespace

// The modem's NO CARRIER seen in what a line receives: any letter case,
// split across blocks anywhere, and nothing else taken for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sender/NoCarrierWatch.h"

namespace {

struct Case {
  // The blocks are fed in order to one watch, as one stream.
  std::vector<std::string> blocks;
  bool seen;
};

TEST(NoCarrierWatch, SeenInAnyLetterCaseWhereverTheBlocksSplit) {
  const Case cases[] = {
      {{"\r\nNO CARRIER\r\n"}, true},
      {{"\r\nno carrier\r\n"}, true},
      {{"0", "\r\nNo CaRrIeR"}, true},
      {{"\r\nNO CAR", "RIER\r\n"}, true},
      {{"N", "O", " ", "C", "A", "R", "R", "I", "E", "R"}, true},
      {{"0\r\n", "0\r\n", "0"}, false},
      {{"NO  CARRIER"}, false},
      {{"NO CARRIE", "\r\n", "R"}, false},
      {{"CONNECT 9600\r\n"}, false},
      {{"NO CARRIE"}, false},
  };
  for (const Case& c : cases) {
    std::string all;
    // Each block is followed by "|", so a failing case's trace shows where the blocks split.
    for (const auto& b : c.blocks) all += b + "|";
    SCOPED_TRACE(all);
    sender::NoCarrierWatch watch;
    bool seen = false;
    // Only the last Feed's result is kept, which is enough because, as the next test shows, a
    // sighting stays reported on later Feeds until Reset.
    for (const auto& b : c.blocks) seen = watch.Feed(b);
    EXPECT_EQ(seen, c.seen);
  }
}

TEST(NoCarrierWatch, ANewCallForgetsTheLastOne) {
  sender::NoCarrierWatch watch;
  EXPECT_FALSE(watch.Feed("NO CAR"));
  // Reset drops the partial "NO CAR", so the following "RIER" cannot complete it.
  watch.Reset();
  EXPECT_FALSE(watch.Feed("RIER"));
  EXPECT_TRUE(watch.Feed("\r\nNO CARRIER"));
  // After a sighting, Feed keeps returning true even for bytes unrelated to the words.
  EXPECT_TRUE(watch.Feed("0")) << "seen stays seen until a new call";
  watch.Reset();
  EXPECT_FALSE(watch.Feed("0"));
}

}  // namespace

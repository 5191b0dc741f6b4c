/*
 * Checks that text sent to standard error is kept back during a hold, then either written out or
 * handed to the caller. The fixture points the process-wide descriptor at a temporary file, whose
 * whole content the tests compare. The real descriptor is saved first and put back afterwards.
 */
#include "platform/lifetime/StandardErrorHold.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/TestEngine.h"

namespace {

// Standard error goes to a file of the test's for the test's time.
class StandardErrorHoldTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::fflush(stderr);
    real = dup(STDERR_FILENO);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  void TearDown() override {
    std::fflush(stderr);
    dup2(real, STDERR_FILENO);
    close(real);
  }
  std::string written() const { return readWholeFile(path); }

  TempFolder folder;
  // Built from `folder`, so it must stay declared after it.
  std::string path = folder.path() + "/stderr.txt";
  int real = -1;
};

void say(const char* text) {
  // One write through stdio, one straight to the descriptor ("|"): a hold must catch both.
  std::fputs(text, stderr);
  ASSERT_GT(write(STDERR_FILENO, "|", 1), 0);
}

}  // namespace

TEST_F(StandardErrorHoldTest, ReleasedLinesAreWrittenAndTakenOnesAreNot) {
  StandardErrorHold hold;
  say("before ");
  ASSERT_TRUE(hold.hold());
  say("held ");
  EXPECT_EQ(written(), "before |") << "nothing passes while held";
  hold.release();
  say("after ");
  EXPECT_EQ(written(), "before |held |after |");

  ASSERT_TRUE(hold.hold());
  say("libGL error: taken\n");
  // Taking also ends the hold, so "end" below reaches the file but this text never does.
  EXPECT_EQ(hold.take(), "libGL error: taken\n|");
  EXPECT_FALSE(hold.held());
  say("end");
  EXPECT_EQ(written(), "before |held |after |end|");
  EXPECT_EQ(hold.take(), "") << "nothing held any more";
}

TEST_F(StandardErrorHoldTest, HoldEndsWithItsOwner) {
  {
    StandardErrorHold hold;
    ASSERT_TRUE(hold.hold());
    say("held");
  }
  say(" then");
  EXPECT_EQ(written(), "held| then|");
}

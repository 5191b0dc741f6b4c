// The lobby's bounded log: a share of lines of each kind in each window, and one line per kind
// that says how many were left out, when the next window opens or a timer rolls it.
#include <gtest/gtest.h>

#include <thread>

#include "LobbyLog.h"
#include "LobbyLogLines.h"

namespace {

// A line left out is never built: a flood costs a count, not a line's text.
TEST(LobbyLogTest, EachKindHasItsShareAndTheRestIsCounted) {
  LobbyLogLines lines;
  int built = 0;
  for (int i = 0; i < 10; ++i)
    lines.log.write("registered", 1.0 + i, [&] { return "registered " + std::to_string(built++); });
  EXPECT_EQ(built, 3);
  lines.log.write("matched", "matched 0", 20.0);
  EXPECT_EQ(lines.lines(), (std::vector<std::string>{"registered 0", "registered 1", "registered 2", "matched 0"}));
  lines.log.roll(60.9);
  EXPECT_EQ(lines.lines().size(), 4u) << "the window is not over";
  lines.log.roll(61.0);
  ASSERT_EQ(lines.lines().size(), 5u);
  EXPECT_EQ(lines.lines()[4], "log: 7 more \"registered\" lines were left out in the last 60 s");
  lines.log.write("registered", "registered 10", 62.0);
  EXPECT_EQ(lines.lines().back(), "registered 10") << "a new window has its own share";
  lines.log.roll(200.0);
  EXPECT_EQ(lines.lines().size(), 6u) << "nothing was left out: no line";
}

// Writes from several threads (the web server's) keep to the share and lose no count.
TEST(LobbyLogTest, ThreadsShareOneBound) {
  LobbyLogLines lines;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&lines] {
      for (int i = 0; i < 1000; ++i) lines.log.write("request", "request", 1.0);
    });
  for (std::thread& t : threads) t.join();
  lines.log.roll(61.0);
  ASSERT_EQ(lines.lines().size(), 4u);
  EXPECT_EQ(lines.lines()[3], "log: 3997 more \"request\" lines were left out in the last 60 s");
}

}  // namespace

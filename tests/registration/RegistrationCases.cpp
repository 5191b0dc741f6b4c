// Tests of every kind of outcome, for test_build's check of how ctest runs and judges the test
// programs. The failures, the crash and the exits are meant: this program is never part of the
// build folder's own test list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

TEST(Passing, Passes) { EXPECT_EQ(2 + 2, 4); }

TEST(OneFailing, Fails) { EXPECT_EQ(2 + 2, 5); }

TEST(FailingAndPassing, Fails) { ADD_FAILURE() << "meant"; }
TEST(FailingAndPassing, Passes) { SUCCEED(); }

TEST(AllFailing, Fails) { ADD_FAILURE() << "meant"; }
TEST(AllFailing, AlsoFails) { FAIL() << "meant"; }

TEST(SkippedAndFailing, Skipped) { GTEST_SKIP() << "meant"; }
TEST(SkippedAndFailing, Fails) { ADD_FAILURE() << "meant"; }
TEST(SkippedAndFailing, AlsoSkipped) { GTEST_SKIP() << "meant"; }

TEST(SkippedAndPassing, Skipped) { GTEST_SKIP() << "meant"; }
TEST(SkippedAndPassing, Passes) { SUCCEED(); }

TEST(AllSkipped, Skipped) { GTEST_SKIP() << "meant"; }
TEST(AllSkipped, AlsoSkipped) { GTEST_SKIP() << "meant"; }

class Even : public ::testing::TestWithParam<int> {};
TEST_P(Even, IsEven) { EXPECT_EQ(GetParam() % 2, 0); }
INSTANTIATE_TEST_SUITE_P(Numbers, Even, ::testing::Values(2, 3));

TEST(Crash, Aborts) { std::abort(); }

TEST(ExitInTheMiddle, Passes) { SUCCEED(); }
TEST(ExitInTheMiddle, Exits) { std::exit(0); }
TEST(ExitInTheMiddle, NeverRuns) { SUCCEED(); }

TEST(QuickExitInTheMiddle, Exits) { _exit(0); }
TEST(QuickExitInTheMiddle, NeverRuns) { SUCCEED(); }

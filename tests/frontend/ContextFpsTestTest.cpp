/*
 * Runs the frame rate test screen with a forced rate instead of the machine's real one and checks
 * its progress bar, its verdict and where its Next button leads. The screen measures for three
 * seconds, then moves to its finished state, writes the result lines into its message viewer and
 * enables Next if the average was high enough. The helper carries a run through to that state, so
 * the verdict tests look at a completed measurement.
 */
#include "frontend/ContextFpsTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frontend/ContextNetConfig.h"
#include "frontend/MenuItemButton.h"
#include "frontend/MessageViewer.h"
#include "frontend/ProgressBar.h"
#include "support/OptionPageFixture.h"

namespace {

class ContextFpsTestTest : public OptionPageFixture {
protected:
  // Runs the test with the engine reporting this frame rate every frame, in steps of 0.1 s.
  ContextFpsTest* runWithFrameRate(double rate) {
    // Set before the page opens as well as ahead of the steps below, so the forced rate is in
    // place from the start.
    qov->forcedFps = rate;
    auto* test = open(new ContextFpsTest);
    // 40 steps of 0.1 s make 4 s, one more than the measurement takes. The bound keeps a page that
    // never finishes from looping forever.
    for (int i = 0; i < 40 && test->state == ContextFpsTest::STATE_MEASURING; ++i) {
      qov->forcedFps = rate;
      frame(0.1);
    }
    return test;
  }
  static bool hasLine(const MessageViewer* viewer, const std::string& line) {
    return std::find(viewer->lines.begin(), viewer->lines.end(), line) != viewer->lines.end();
  }
};

TEST_F(ContextFpsTestTest, MeasuresForThreeSecondsWithTheBarEmptying) {
  auto* test = open(new ContextFpsTest);
  EXPECT_EQ(test->state, ContextFpsTest::STATE_MEASURING);
  EXPECT_TRUE(test->nextButton->bDisabled);
  EXPECT_TRUE(hasLine(test->messageViewer, "Please wait..."));
  // About 1.4 s into the three, so the bar should stand near 1 - 1.4 / 3 = 0.53, inside the 0.4 to
  // 0.6 window below.
  frames(14, 0.1);
  EXPECT_EQ(test->state, ContextFpsTest::STATE_MEASURING);
  EXPECT_NEAR(test->progressBar->value, 1.0 - test->timeInState / 3.0, 1e-5);
  EXPECT_LT(test->progressBar->value, 0.6f);
  EXPECT_GT(test->progressBar->value, 0.4f);
  // 34 steps in total, 3.4 s, which is past the end of the measurement.
  frames(20, 0.1);
  EXPECT_EQ(test->state, ContextFpsTest::STATE_FINISHED);
  EXPECT_TRUE(test->progressBar->bHidden);
}

// 20 frames per second pass, 19.95 fail; the result shows one decimal, the requirement none.
TEST_F(ContextFpsTestTest, VerdictFollowsTheAverageFrameRate) {
  const struct {
    double rate;
    const char* resultLine;
    bool pass;
  } cases[] = {{20.0, "Average frames per second: 20.0", true},
               {19.95, nullptr, false},  // the line rounds to 20.0 or 19.9: only the verdict counts
               {19.5, "Average frames per second: 19.5", false},
               {60.0, "Average frames per second: 60.0", true},
               {0.0, "Average frames per second: 0.0", false}};
  for (const auto& c : cases) {
    ContextFpsTest* test = runWithFrameRate(c.rate);
    ASSERT_EQ(test->state, ContextFpsTest::STATE_FINISHED) << c.rate;
    if (c.resultLine) {
      EXPECT_TRUE(hasLine(test->messageViewer, c.resultLine)) << c.rate;
    }
    EXPECT_EQ(!test->nextButton->bDisabled, c.pass) << c.rate;
    EXPECT_EQ(hasLine(test->messageViewer, "Success."), c.pass) << c.rate;
    EXPECT_EQ(hasLine(test->messageViewer, "You need at least 20 frames per second."), !c.pass) << c.rate;
    EXPECT_EQ(hasLine(test->messageViewer, "Failed."), !c.pass) << c.rate;
    // Closes this run's page, so that the next rate is measured by a new one.
    test->bDone = 1;
    frame();
  }
}

TEST_F(ContextFpsTestTest, NextLeadsToTheNetworkConfigurationOnlyAfterSuccess) {
  ContextFpsTest* failed = runWithFrameRate(10.0);
  clickAt(300.0f, -250.0f);
  EXPECT_EQ(top(), failed) << "Next stays disabled after a failure";
  clickAt(-300.0f, -250.0f);
  EXPECT_EQ(top(), screen) << "Cancel ends the wizard";
  EXPECT_EQ(settings().bNetWizardDone, 0);
  ContextFpsTest* passed = runWithFrameRate(30.0);
  // Press and release are kept apart: the press already marks the page as done, and the network
  // page is looked for after the release.
  pressAt(300.0f, -250.0f);
  EXPECT_TRUE(passed->bDone);
  mouseButton(false);
  EXPECT_NE(topAs<ContextNetConfig>(), nullptr);
}

}  // namespace

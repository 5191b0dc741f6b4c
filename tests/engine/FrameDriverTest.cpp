// The frame driver and the engine modes on the full engine: focus and device loss, the
// notifications of every mode step, the frame statistics and the overlay lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/Context.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "engine/TimeKeeper.h"
#include "graphics/MemoryImageFile.h"
#include "graphics/QovGraphics.h"
#include "input/QovInput.h"
#include "support/FullEngine.h"
#include "support/ProbeObject.h"

namespace {

// Notes every mode step it is told of as "mode <old>><new> <name>".
class ModeProbe : public ProbeObject {
public:
  using ProbeObject::ProbeObject;
  void onQOVmodeChange(int oldMode, int newMode) override {
    if (log) log->push_back(stringFormat("mode %d>%d ", oldMode, newMode) + name);
  }
};

// A root context that notes its frame calls and counts its drawing like the scene code does.
class RootProbe : public Context {
public:
  explicit RootProbe(std::vector<std::string>* log) : log(log) {}
  void frameTick(double, double) override { log->push_back("frameTick"); }
  void frameRender() override {
    log->push_back("frameRender");
    qov->frameStats[Qov::STAT_VERTICES] += 6;
  }
  std::vector<std::string>* log;
};

const char* const kDeviceLost = "D3DERR_DEVICELOST (0x88760868)";

class FrameDriverTest : public ::testing::Test {
protected:
  // The probes are on the engine's object list, so they go before the engine does; the folder, the
  // member declared first, outlives both.
  ~FrameDriverTest() override {
    probes.clear();
    full.reset();
  }

  // The configuration has to be on disk before FullEngine is built. qovKeys goes straight in front
  // of the next text, so each of its lines must end in CR LF. engine and timeKeeper are borrowed
  // from full and must not be used once it is reset.
  void start(const std::string& qovKeys = "") {
    folder.writeUserConfig("[Qov]\r\n" + qovKeys + kWindowedGraphicsText);
    full = std::make_unique<FullEngine>(folder);
    engine = full->engine;
    timeKeeper = engine->timeKeeper;
  }

  // Two live probes and a dead one, which must never be told.
  void addProbes() {
    // The order a, dead, b is the order the notes are expected in, and puts the dead one at index
    // 1, between two that must still be told.
    for (const char* name : {"a", "dead", "b"}) probes.push_back(std::make_unique<ModeProbe>(&events, name));
    probes[1]->bDead = 1;
  }

  // Log messages written from now on.
  void mark() {
    logMark = folder.logMessages().size();
    events.clear();
  }
  // Reads the whole log again and keeps, in log order, the messages after the mark that begin with
  // one of the prefixes. The prefixes must not overlap, or a message would be listed twice.
  std::vector<std::string> newMessages(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> all = folder.logMessages(), result;
    for (size_t i = logMark; i < all.size(); ++i)
      for (const std::string& prefix : prefixes)
        if (all[i].rfind(prefix, 0) == 0) result.push_back(all[i]);
    return result;
  }
  std::vector<std::string> modeMessages() const {
    return newMessages({"Qov::changeQOVmode(): ", "Qov::frame(): ", "TimeKeeper::onQOVmodeChange(): "});
  }
  int objectCount() const { return int(engine->objectList.countChildren()); }

  FullEngineFolder folder;
  std::unique_ptr<FullEngine> full;
  Qov* engine = nullptr;
  TimeKeeper* timeKeeper = nullptr;
  std::vector<std::string> events;
  std::vector<std::unique_ptr<ModeProbe>> probes;
  size_t logMark = 0;
};

// Matches "Qov::changeQOVmode(): Change request from <from> to <to> (t=<time with three decimals>)."
::testing::AssertionResult isChangeRequest(const std::string& line, int from, int to) {
  // The raw string keeps \d and \( for the regex; stringFormat() only replaces the two %d with the
  // mode numbers before the pattern is compiled.
  std::regex pattern(stringFormat(R"(Qov::changeQOVmode\(\): Change request from %d to %d \(t=\d+\.\d{3}\)\.)", from, to));
  if (std::regex_match(line, pattern)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "'" << line << "' is not a change request from " << from << " to " << to;
}

// NaN on a missing prefix makes an EXPECT_NEAR on the result fail, where 0 could pass by chance.
double numberAfter(const std::string& line, const std::string& prefix) {
  return line.rfind(prefix, 0) == 0 ? std::atof(line.c_str() + prefix.size()) : NAN;
}

}  // namespace

TEST_F(FrameDriverTest, FocusLossPausesDrawsWithoutTickingAndDiscardsThePause) {
  start();
  addProbes();
  RootProbe root(&events);
  EXPECT_FALSE(timeKeeper->bWatchingStalls);
  engine->frame(&root);
  ASSERT_EQ(engine->frameNumber, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"frameTick", "frameRender"}));
  EXPECT_TRUE(timeKeeper->bWatchingStalls) << "a ticked frame starts the watch for stalls";

  mark();
  int count = objectCount();
  // Physical readings enclose the engine readings.
  double physicalBefore = timeKeeper->getPhysicalTime(), engineBefore = timeKeeper->getTime();
  engine->bFocus = false;
  engine->frame(&root);
  EXPECT_EQ(engine->qovMode, Qov::MODE_PAUSED);
  std::vector<std::string> lines = modeMessages();
  ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  // In the log 3 is OK, 2 paused and 1 frozen. A change logs the request, then its step with the
  // notification, then the end, with the time keeper's own line coming in while the objects are
  // told.
  EXPECT_TRUE(isChangeRequest(lines[0], 3, 2));
  EXPECT_EQ(lines[1], "Qov::changeQOVmode(): Changing mode from 3 to 2.");
  EXPECT_EQ(lines[2], stringFormat("Qov::changeQOVmode(): Notifying %d objects.", count));
  double discardStart = numberAfter(lines[3], "TimeKeeper::onQOVmodeChange(): Starting to discard time at ");
  EXPECT_NEAR(discardStart, timeKeeper->discardStart, 0.0005) << lines[3];
  EXPECT_EQ(lines[4], "Qov::changeQOVmode(): Mode change complete.");
  // The frame that changes the mode draws nothing.
  EXPECT_EQ(events, (std::vector<std::string>{"mode 3>2 a", "mode 3>2 b"}));

  // Paused frames are drawn, not ticked.
  mark();
  engine->frame(&root);
  EXPECT_EQ(engine->qovMode, Qov::MODE_PAUSED);
  EXPECT_EQ(engine->frameNumber, 1);
  EXPECT_EQ(events, (std::vector<std::string>{"frameRender"}));
  EXPECT_TRUE(modeMessages().empty());

  mark();
  engine->bFocus = true;
  engine->frame(&root);
  EXPECT_EQ(engine->qovMode, Qov::MODE_OK);
  lines = modeMessages();
  ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(isChangeRequest(lines[0], 2, 3));
  EXPECT_EQ(lines[1], "Qov::changeQOVmode(): Changing mode from 2 to 3.");
  EXPECT_EQ(lines[3], stringFormat("TimeKeeper::onQOVmodeChange(): Discarded time is now %.3lf.",
                                   timeKeeper->discardedTime));
  EXPECT_EQ(events, (std::vector<std::string>{"mode 2>3 a", "mode 2>3 b"}));
  // The paused frame slept half a second; the whole pause is gone from the engine clock.
  EXPECT_GE(timeKeeper->discardedTime, 0.5);
  double engineAdvance = timeKeeper->getTime() - engineBefore;
  double physicalAdvance = timeKeeper->getPhysicalTime() - physicalBefore;
  // The engine clock was read between the two physical readings, so it can have advanced by no
  // more than the physical span less the discarded time: with 0.6 s passed and 0.5 s discarded, by
  // at most 0.1 s. The 1e-9 allows for rounding.
  EXPECT_LE(engineAdvance, physicalAdvance - timeKeeper->discardedTime + 1e-9);
  EXPECT_GE(engineAdvance, 0.0);

  events.clear();
  engine->frame(&root);
  EXPECT_EQ(engine->frameNumber, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"frameTick", "frameRender"}));
}

TEST_F(FrameDriverTest, DeviceLossFreezesUntilTheDeviceCanBeReset) {
  start();
  addProbes();
  engine->frame(nullptr);
  int count = objectCount();

  mark();
  // A static switch, not tied to one device object, so it stays on until the test turns it off
  // again.
  IDirect3DDevice8::forceDeviceLost(true);
  engine->frame(nullptr);
  EXPECT_EQ(engine->qovMode, Qov::MODE_FROZEN);
  std::vector<std::string> lines = modeMessages();
  ASSERT_EQ(lines.size(), 8u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], stringFormat("Qov::frame(): OK dxDevice->TestCooperativeLevel() returned %s.", kDeviceLost));
  EXPECT_TRUE(isChangeRequest(lines[1], 3, 1));
  // A change from 3 to 1 goes through 2, one step at a time, and each step tells the objects. Time
  // is discarded from the first step on: 3 to 2 starts it, and 2 to 1 does not start it again.
  EXPECT_EQ(lines[2], "Qov::changeQOVmode(): Changing mode from 3 to 2.");
  EXPECT_EQ(lines[3], stringFormat("Qov::changeQOVmode(): Notifying %d objects.", count));
  EXPECT_EQ(lines[4].rfind("TimeKeeper::onQOVmodeChange(): Starting to discard time at ", 0), 0u);
  EXPECT_EQ(lines[5], "Qov::changeQOVmode(): Changing mode from 2 to 1.");
  EXPECT_EQ(lines[6], stringFormat("Qov::changeQOVmode(): Notifying %d objects.", count));
  EXPECT_EQ(lines[7], "Qov::changeQOVmode(): Mode change complete.");
  EXPECT_EQ(events, (std::vector<std::string>{"mode 3>2 a", "mode 3>2 b", "mode 2>1 a", "mode 2>1 b"}));

  // Still lost: logged, nothing else.
  mark();
  engine->frame(nullptr);
  EXPECT_EQ(engine->qovMode, Qov::MODE_FROZEN);
  EXPECT_EQ(modeMessages(), (std::vector<std::string>{stringFormat(
                                "Qov::frame(): FROZEN dxDevice->TestCooperativeLevel() returned %s.", kDeviceLost)}));

  // Without the focus the device is not even asked, and not restored once it could be.
  mark();
  engine->bFocus = false;
  engine->frame(nullptr);
  IDirect3DDevice8::forceDeviceLost(false);
  engine->frame(nullptr);
  EXPECT_EQ(engine->qovMode, Qov::MODE_FROZEN);
  EXPECT_TRUE(modeMessages().empty()) << ::testing::PrintToString(modeMessages());
  EXPECT_TRUE(events.empty());

  // The device reports "not reset": the presentation is restored, then the mode climbs back.
  ASSERT_EQ(engine->pQovGraphics->dxDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  engine->bFocus = true;
  // This frame resets the device and climbs one step only; the next one, with focus and a working
  // device, takes the second step. Neither ticks, so frameNumber stays at 1.
  engine->frame(nullptr);
  EXPECT_EQ(engine->qovMode, Qov::MODE_PAUSED);
  EXPECT_EQ(engine->pQovGraphics->dxDevice->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(events, (std::vector<std::string>{"mode 1>2 a", "mode 1>2 b"}));
  EXPECT_EQ(engine->frameNumber, 1);
  engine->frame(nullptr);
  EXPECT_EQ(engine->qovMode, Qov::MODE_OK);
  EXPECT_EQ(events, (std::vector<std::string>{"mode 1>2 a", "mode 1>2 b", "mode 2>3 a", "mode 2>3 b"}));
  // Two frozen frames slept at least 1.1 s between the start and the end of the discarding.
  EXPECT_GE(timeKeeper->discardedTime, 1.1);
  engine->frame(nullptr);
  EXPECT_EQ(engine->frameNumber, 2);
}

TEST_F(FrameDriverTest, TickWhilePausedKeepsRunningUntilTheDeviceIsLost) {
  start("bTickWhilePaused=Yes\r\n");
  ASSERT_TRUE(engine->bTickWhilePaused);
  std::vector<std::string> calls;
  RootProbe root(&calls);

  mark();
  engine->bFocus = false;
  // The first of these frames only changes the mode; the second runs in the paused mode and is the
  // one that ticks, which makes frameNumber 1.
  engine->frame(&root);
  engine->frame(&root);
  EXPECT_EQ(engine->qovMode, Qov::MODE_PAUSED);
  EXPECT_EQ(engine->frameNumber, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"frameTick", "frameRender"}));
  // Paused frames still run: no time is discarded.
  EXPECT_TRUE(newMessages({"TimeKeeper::"}).empty());

  mark();
  IDirect3DDevice8::forceDeviceLost(true);
  engine->frame(&root);
  EXPECT_EQ(engine->qovMode, Qov::MODE_FROZEN);
  std::vector<std::string> lines = modeMessages();
  ASSERT_GE(lines.size(), 5u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0],
            stringFormat("Qov::frame(): PAUSED dxDevice->TestCooperativeLevel() returned %s.", kDeviceLost));
  EXPECT_TRUE(isChangeRequest(lines[1], 2, 1));
  EXPECT_EQ(lines[2], "Qov::changeQOVmode(): Changing mode from 2 to 1.");
  // Here the discarding starts at the step from 2 to 1, since paused frames still ran; without
  // bTickWhilePaused it starts at 3 to 2, as in the device loss test above.
  EXPECT_EQ(lines[4].rfind("TimeKeeper::onQOVmodeChange(): Starting to discard time at ", 0), 0u);

  // Back from the frozen mode the paused frames run again: the discarding stops there.
  IDirect3DDevice8::forceDeviceLost(false);
  engine->bFocus = true;
  mark();
  engine->frame(&root);
  EXPECT_EQ(engine->qovMode, Qov::MODE_PAUSED);
  EXPECT_GT(timeKeeper->discardedTime, 0.0);
  EXPECT_EQ(newMessages({"TimeKeeper::"}),
            (std::vector<std::string>{stringFormat("TimeKeeper::onQOVmodeChange(): Discarded time is now %.3lf.",
                                                   timeKeeper->discardedTime)}));
}

TEST_F(FrameDriverTest, ModeRequestsThatChangeNothing) {
  start();
  addProbes();

  mark();
  // Asking for the current mode logs the request and its end but takes no step, so nobody is told.
  engine->changeQOVmode(Qov::MODE_OK);
  std::vector<std::string> lines = modeMessages();
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(isChangeRequest(lines[0], 3, 3));
  EXPECT_EQ(lines[1], "Qov::changeQOVmode(): Mode change complete.");
  EXPECT_TRUE(events.empty());

  mark();
  // A request during shutdown is dropped before any step is taken. The flag goes back at once, so
  // the rest of the test and the teardown see a running engine.
  engine->bShutdown = true;
  engine->changeQOVmode(Qov::MODE_FROZEN);
  engine->bShutdown = false;
  EXPECT_EQ(engine->qovMode, Qov::MODE_OK);
  lines = modeMessages();
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(isChangeRequest(lines[0], 3, 1));
  EXPECT_EQ(lines[1], "Qov::changeQOVmode(): Shutdown in progress -- ignoring.");
  EXPECT_TRUE(events.empty());
}

TEST_F(FrameDriverTest, PresentationChangeFreezesAfterTheFrameAndIsFatalWhenNotRunning) {
  start();
  engine->bPresentationChanged = true;
  engine->frame(nullptr);
  EXPECT_EQ(engine->frameNumber, 1);  // the frame itself ran
  EXPECT_EQ(engine->qovMode, Qov::MODE_FROZEN);
  EXPECT_FALSE(engine->bPresentationChanged);
  // The change was handled after the frame had ticked, by dropping to frozen; these two frames
  // climb back through paused to OK, as after a device loss.
  engine->frame(nullptr);
  engine->frame(nullptr);
  EXPECT_EQ(engine->qovMode, Qov::MODE_OK);

  engine->bFocus = false;
  engine->frame(nullptr);
  ASSERT_EQ(engine->qovMode, Qov::MODE_PAUSED);
  // A presentation change is only allowed while the engine runs; in the paused mode the check
  // qovMode==MODE_OK fails.
  engine->bPresentationChanged = true;
  try {
    engine->frame(nullptr);
    ADD_FAILURE() << "no fatal error";
  } catch (const FatalError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("Error: Assertion failed.\n Statement: qovMode==MODE_OK\n Function: "
                                              "Qov::frame()\n File: QovFrame.cpp\n Line: ",
                                              0),
              0u)
        << error.what();
  }
  engine->bPresentationChanged = false;
}

TEST_F(FrameDriverTest, FrameStatisticsFollowTickedFramesOnly) {
  start();
  std::vector<std::string> calls;
  RootProbe root(&calls);
  // If the counters were not cleared, the 6 vertices of the drawing would come on top of 5 and
  // give 11.
  for (int& counter : engine->frameStats) counter = 5;

  engine->frame(&root);
  // Counters start each frame at zero; the drawing fills them.
  EXPECT_EQ(engine->frameStats[Qov::STAT_VERTICES], 6);
  EXPECT_EQ(engine->frameStats[Qov::STAT_COLLISION_TESTS], 0);
  // The first frame's period is its busy time.
  double busy = engine->busyTimeTotal;
  EXPECT_GT(busy, 0.0);
  // With no earlier frame end to measure from, fps and forcedFps both come from the busy time. The
  // floor of 0.00001 s caps them at 100000 and rules out a division by zero.
  EXPECT_DOUBLE_EQ(engine->fps, 1.0 / std::max(busy, 0.00001));
  EXPECT_DOUBLE_EQ(engine->forcedFps, engine->fps);
  EXPECT_GT(engine->lastFrameEnd, 0.0);
  double firstLast = engine->timer.last;
  EXPECT_GE(firstLast, engine->lastFrameEnd);
  EXPECT_DOUBLE_EQ(engine->getFrameDelta(), engine->timer.last - engine->timer.prev);

  double firstEnd = engine->lastFrameEnd;
  engine->frame(&root);
  EXPECT_EQ(engine->frameNumber, 2);
  EXPECT_EQ(engine->frameStats[Qov::STAT_VERTICES], 6);
  EXPECT_DOUBLE_EQ(engine->timer.prev, firstLast);
  EXPECT_GT(engine->lastFrameEnd, firstEnd);
  // The second period also covers presenting and the frame wait.
  EXPECT_LE(engine->forcedFps, engine->fps);
  EXPECT_DOUBLE_EQ(engine->forcedFps, 1.0 / std::max(engine->lastFrameEnd - firstEnd, 0.00001));
  EXPECT_GT(engine->busyTimeTotal, busy);

  // A paused frame changes none of it.
  engine->bFocus = false;
  // This frame only changes the mode; the readings are taken after it, so the next frame, which
  // draws while paused, is the one compared.
  engine->frame(&root);
  double total = engine->busyTimeTotal, end = engine->lastFrameEnd, last = engine->timer.last;
  calls.clear();
  engine->frame(&root);
  EXPECT_EQ(calls, (std::vector<std::string>{"frameRender"}));
  EXPECT_EQ(engine->frameNumber, 2);
  EXPECT_DOUBLE_EQ(engine->busyTimeTotal, total);
  EXPECT_DOUBLE_EQ(engine->lastFrameEnd, end);
  EXPECT_DOUBLE_EQ(engine->timer.last, last);
}

TEST_F(FrameDriverTest, OverlayLinesShowWhatTheDebugLevelAsksFor) {
  start("debugLevel=3\r\ndebugCode=31847\r\n");
  ASSERT_FALSE(engine->bDebugLocked);
  engine->frame(nullptr);

  // The values are chosen so that the text can be worked out: 0.5 s of busy time over 100 frames
  // gives avg=5.0ms, an accuracy of 0.0012 s gives 1.2ms, and 12.3456 - 12.3 = 0.0456 is shown as
  // 0.046.
  engine->fps = 60.0;
  engine->forcedFps = 50.0;
  engine->busyTimeTotal = 0.5;
  engine->frameNumber = 100;
  engine->timer.accuracy = 0.0012;
  engine->timer.prev = 12.3;
  engine->timer.last = 12.3456;
  // The nine values all differ, so a counter printed in the wrong place shows. The array order is
  // not the order of the text: the leading 7 and 3 come out as '3/7 renderables', and 5000 pixels
  // become 4K because 5000 / 1024 is cut to 4.
  const int stats[Qov::STAT_COUNT] = {7, 3, 12, 2, 5000, 8, 4, 5, 6};
  std::copy(std::begin(stats), std::end(stats), engine->frameStats);
  engine->input->pointer = Vec3(400.0f, 300.5f, 0.0f);

  std::vector<Qov::OverlayLine> lines = engine->statisticsOverlay();
  ASSERT_EQ(lines.size(), 6u);
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].y, int(10 * i)) << i;
  // The audio load and the timings further down are measured, so only their form is matched.
  EXPECT_TRUE(std::regex_match(
      lines[0].text,
      std::regex(R"(frame: fps=60\.0\(forced=50\.0\), avg=5\.0ms, accuracy=1\.2ms, audio=\d+\.\d\d%)")))
      << lines[0].text;
  EXPECT_EQ(lines[1].text, "global clock: 12.346 , delta 0.046");
  EXPECT_TRUE(std::regex_match(lines[2].text,
                               std::regex(R"(tick\( ?-?\d+ms\), console\( ?-?\d+ms\), render\( ?-?\d+ms\), )"
                                          R"(hud\( ?-?\d+ms\), present\( ?-?\d+ms\), timerwait\( ?-?\d+ms\), )"
                                          R"(misc\( ?-?\d+ms\))")))
      << lines[2].text;
  EXPECT_EQ(lines[3].text, "3/7 renderables, 12 vertices, 4 vbuffer writes, 5 update visuals, 6 invXforms, 8 collisions");
  EXPECT_EQ(lines[4].text, "2 textures used (4Kpixels) ");
  EXPECT_EQ(lines[5].text, "mouse: 400.000000,300.500000,0.000000");

  // Level 2 drops the top line, but the others keep their places, so the first one left is at y =
  // 10. Level 1 leaves a single line and level 0 none.
  engine->debugLevel = 2;
  lines = engine->statisticsOverlay();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].y, 10);
  engine->debugLevel = 1;
  EXPECT_EQ(engine->statisticsOverlay().size(), 1u);
  engine->debugLevel = 0;
  EXPECT_TRUE(engine->statisticsOverlay().empty());
}

TEST_F(FrameDriverTest, BackBufferIsClearedRedOnlyWithoutTheDebugLock) {
  for (bool bLocked : {false, true}) {
    SCOPED_TRACE(bLocked ? "locked" : "unlocked");
    // The old engine has to be gone first: start() builds the new one before the assignment
    // releases what full held, so two engines would exist for a while. In the first round there is
    // nothing to release.
    full.reset();
    start(bLocked ? "" : "debugCode=31847\r\n");
    ASSERT_EQ(engine->bDebugLocked, bLocked);
    QovGraphics* graphics = engine->pQovGraphics;
    // Green is put there beforehand so that both outcomes are visible: a frame that clears leaves
    // red, one that does not leaves the green.
    graphics->dxDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    engine->frame(nullptr);
    std::unique_ptr<MemoryImageFile> image(graphics->grabBackBuffer(nullptr));
    uint32_t pixel = image->pixel(image->width / 2, image->height / 2);
    EXPECT_EQ(pixel & 0xFFFFFF, bLocked ? 0x00FF00u : 0xFF0000u) << std::hex << pixel;
  }
}

/*
 * Drives the cut-scene base by hand through its clock, narrator lines, speech bubbles and camera.
 * Each step advances the engine clock and ticks the scene once, and script events are found by
 * comparing the time before and after that tick. Narrator text goes into three fixed lines under
 * pTextContext, while figures and bubbles are children of pStage. Lines and bubbles are inspected
 * right after the call that fills or creates them, without waiting for a tick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/ContextCutscene.h"
#include "effects/CutsceneFixture.h"
#include "effects/SpeechBubble.h"
#include "game/TextLayer.h"
#include "graphics/CameraMover.h"

namespace {

// A scene whose script logs its one-off events at 1, 2 and 3 s and the ticks of its span [1.5, 2.5).
class ScriptedScene : public ContextCutscene {
public:
  void tickContents(double t, double dt) override {
    for (double T : {1.0, 2.0, 3.0})
      if (isEventAt(T, t, dt)) log.push_back("event " + std::to_string(int(T)));
    // A span is tested at the current time alone, so a tick that jumps over it logs nothing,
    // unlike an event.
    if (isInSpan(1.5, 2.5, t)) log.push_back("span");
    ContextCutscene::tickContents(t, dt);
  }
  std::vector<std::string> log;
};

// A line holds one child for each letter, including those not typed out yet, so the count is the
// full length of the text as soon as it is set.
int letters(TextLayer* line) { return int(line->countChildren()); }

}  // namespace

class ContextCutsceneTest : public CutsceneFixture {};

TEST_F(ContextCutsceneTest, OneOffEventsFireOnTheTickThatReachesThem) {
  struct Case {
    double T, t, dt;
    bool fires;
  };
  // An event fires when t - dt < T <= t. The strict lower bound keeps two neighbouring ticks from
  // both firing it; it also means an event at 0 needs a step greater than zero.
  const Case cases[] = {
      {1.0, 1.0, 0.1, true},   // T == t: fires
      {1.0, 1.1, 0.1, false},  // t - dt == T: fired on the previous tick
      {1.0, 0.99, 0.1, false}, // not reached yet
      {13.0, 13.2, 0.3, true}, // a long step over T
      {0.0, 0.0, 0.0, false},  // a zero step never fires
  };
  for (const Case& c : cases)
    EXPECT_EQ(ContextCutscene::isEventAt(c.T, c.t, c.dt), c.fires) << c.T << " at " << c.t << " step " << c.dt;
  EXPECT_TRUE(ContextCutscene::isInSpan(1.0, 5.0, 1.0));
  EXPECT_FALSE(ContextCutscene::isInSpan(1.0, 5.0, 5.0));
}

TEST_F(ContextCutsceneTest, SceneClockFiresEachEventOnceAndSeveralInOrderOnALongTick) {
  ScriptedScene scene;
  step(scene, 0.5);
  step(scene, 0.6);  // t = 1.1: event 1
  step(scene, 0.5);  // t = 1.6: span
  step(scene, 1.5);  // t = 3.1: events 2 and 3 in order, outside the span
  step(scene, 0.5);
  // One "span" entry only: of the five ticks, just t = 1.6 falls in [1.5, 2.5). The tick to 3.1
  // started before the span's end but is judged by where it lands.
  EXPECT_EQ(scene.log, (std::vector<std::string>{"event 1", "span", "event 2", "event 3"}));
  EXPECT_NEAR(scene.time, 3.6, 1e-9);
}

TEST_F(ContextCutsceneTest, ADurationEndsTheSceneOnTheFirstTickPastIt) {
  ScriptedScene scene;
  scene.duration = 2.0;
  step(scene, 1.0);
  step(scene, 1.0);
  // The clock stands at exactly 2.0 here; the scene ends only once the time exceeds the duration.
  EXPECT_FALSE(scene.bDone);
  step(scene, 0.1);
  EXPECT_TRUE(scene.bDone);
}

TEST_F(ContextCutsceneTest, NarratorFillsLinesFromTheTopPieceDownward) {
  struct Case {
    const char* text;
    int firstMessenger;
    int line1, line2, line3;  // letters shown on each line (-1: left as it was)
  };
  const Case cases[] = {
      {"aa|bbb|c", 0, 1, 3, 2},
      {"abcd", 0, 4, -1, -1},
      {"xy|z", 3, -1, 1, 2},
      {"", 0, 0, -1, -1},
      {"a||b", 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    ContextCutscene scene;
    // Six letters in each line beforehand, so that a line left alone (6) can be told from one that
    // was blanked (0).
    for (TextLayer* line : {scene.pMessenger1, scene.pMessenger2, scene.pMessenger3}) line->setText("before", 5.0);
    scene.narrator(c.text, 3.0, c.firstMessenger);
    const int expected[] = {c.line1, c.line2, c.line3};
    TextLayer* lines[] = {scene.pMessenger1, scene.pMessenger2, scene.pMessenger3};
    for (int k = 0; k < 3; k++)
      EXPECT_EQ(letters(lines[k]), expected[k] < 0 ? 6 : expected[k]) << c.text << " line " << k + 1;
  }
}

TEST_F(ContextCutsceneTest, NarratorLinesSitAboveTheBottomEdgeOneLineApart) {
  ContextCutscene scene;
  const float line = float(static_cast<FontQuad*>(qov->resourceManager->find("fontLarge"))->maxHeight + 2);
  EXPECT_FLOAT_EQ(scene.pMessenger1->position.y, 30.0f - 300.0f);
  EXPECT_FLOAT_EQ(scene.pMessenger2->position.y - scene.pMessenger1->position.y, line);
  EXPECT_FLOAT_EQ(scene.pMessenger3->position.y - scene.pMessenger2->position.y, line);
  EXPECT_FALSE(scene.pMessenger1->bAutoRelease);
  // A line that shows nothing stays in the tree.
  scene.narrator("", 1.0, 0);
  // The tick gives an auto-releasing line the chance to remove itself; these lines must outlive an
  // empty text because later narration reuses them.
  step(scene, 0.1);
  EXPECT_EQ(scene.pMessenger1->parent, scene.pTextContext);
}

TEST_F(ContextCutsceneTest, ANewNarratorLineReplacesOneStillTyping) {
  ContextCutscene scene;
  scene.narrator("a long line still typing", 4.0, 1);
  step(scene, 0.2);
  scene.narrator("new", 4.0, 1);
  EXPECT_EQ(letters(scene.pMessenger1), 3);
}

TEST_F(ContextCutsceneTest, TooManyNarratorPiecesAreFatal) {
  ContextCutscene scene;
  for (auto call : {+[](ContextCutscene& s) { s.narrator("1|2|3|4", 1.0, 0); },
                    +[](ContextCutscene& s) { s.narrator("1", 1.0, 4); },
                    +[](ContextCutscene& s) { s.narratorHelper("1", 1.0, 0); }}) {
    const std::string message = fatalText([&] { call(scene); });
    EXPECT_NE(message.find("Error: Unknown messenger."), std::string::npos) << message;
  }
}

TEST_F(ContextCutsceneTest, SayPlacesABubbleBesideTheSpeakerAndBeeps) {
  ContextCutscene scene;
  // Without a speaker there is no place for a bubble, so neither bubble nor beep may appear.
  scene.say("nobody", 1.0, false);
  EXPECT_EQ(scene.pStage->countChildren(), 0u);
  EXPECT_EQ(beep->lastPlayTime, kNotPlayed);

  Renderable speaker;
  speaker.setPosition(100.0f, -50.0f, 0.0f);
  scene.pSpeaker = &speaker;
  struct Case {
    bool bFlip;
    float x, scaleX;
  };
  for (const Case& c : {Case{false, 120.0f, 1.0f}, Case{true, 80.0f, -1.0f}}) {
    beep->lastPlayTime = kNotPlayed;
    scene.say("Hello there", 0.0, c.bFlip);
    auto* bubble = static_cast<SpeechBubble*>(QovBase::fromLink(scene.pStage->lastChild));
    ASSERT_NE(bubble, nullptr);
    EXPECT_FLOAT_EQ(bubble->position.x, c.x);
    EXPECT_FLOAT_EQ(bubble->position.y, -30.0f);
    EXPECT_FLOAT_EQ(bubble->scale.x, c.scaleX);
    // A duration of 0 was passed, so the bubble picks its own time, 2.5 s for this text.
    EXPECT_DOUBLE_EQ(bubble->timeLeft, 2.5);
    EXPECT_NE(beep->lastPlayTime, kNotPlayed);
  }
  // Bubbles stay where they were placed.
  speaker.setPosition(0.0f, 0.0f, 0.0f);
  step(scene, 0.1);
  // The last bubble was the flipped one at 100 - 20 = 80; following the speaker to 0 would have
  // moved it.
  EXPECT_FLOAT_EQ(static_cast<Renderable*>(QovBase::fromLink(scene.pStage->lastChild))->position.x, 80.0f);
  // speaker is declared after scene and is destroyed before it, so the scene must let go of the
  // pointer first.
  scene.pSpeaker = nullptr;
}

TEST_F(ContextCutsceneTest, CameraGlidesChainAndAJumpDropsThem) {
  ContextCutscene scene;
  CameraMover* mover = scene.getCameraMover();
  const float z = mover->eye.z;
  scene.moveCameraTo(200.0f, 100.0f, 999.0f, 2.0, 1);
  step(scene, 1.0);
  EXPECT_NEAR(mover->eye.x, 100.0f, 0.5f);  // linear curve, halfway
  // The 999 passed as z has no effect: glides move the eye in x and y only.
  EXPECT_FLOAT_EQ(mover->eye.z, z);
  // Asked for while the first glide still has a second to run; 1.5 s later the camera must stand
  // at this second target.
  scene.moveCameraTo(-200.0f, 100.0f, 0.0f, 1.0, 1);
  step(scene, 1.0);
  step(scene, 0.5);
  EXPECT_NEAR(mover->eye.x, -200.0f, 0.5f);
  EXPECT_NEAR(mover->eye.y, 100.0f, 0.5f);
  scene.jumpCameraTo(5.0f, 6.0f);
  // Pending glides are children of the mover. One left behind would pull the eye away from (5, 6)
  // on the next tick.
  EXPECT_EQ(mover->countChildren(), 0u);
  step(scene, 0.1);
  EXPECT_FLOAT_EQ(mover->eye.x, 5.0f);
  EXPECT_FLOAT_EQ(mover->eye.y, 6.0f);
}

TEST_F(ContextCutsceneTest, SceneWithFiguresAndTextDraws) {
  ContextCutscene scene;
  Renderable* figure = new Renderable;
  figure->setSkin(static_cast<Skin*>(qov->resourceManager->find("comet:0")));
  scene.pStage->appendChild(figure);
  scene.pSpeaker = figure;
  scene.say("Hi", 1.0, false);
  scene.narrator("one|two", 1.0, 0);
  step(scene, 0.5);
  IDirect3DDevice8* device = qov->pQovGraphics->dxDevice;
  device->BeginScene();
  scene.frameRender();
  device->EndScene();
  scene.pSpeaker = nullptr;
  // The figure and its bubble; the narrator's lines hang under pTextContext and do not count here.
  EXPECT_EQ(scene.pStage->countChildren(), 2u);
}

// What every story scene of this set shares: it ends by its own done flag at its length after
// fading the screen to black, leaves or fades the music as its script says, fires every event a
// long tick crosses, and draws without GL errors.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "effects/CutsceneArrivingAtSol.h"
#include "effects/CutsceneBillboard.h"
#include "effects/CutsceneComets.h"
#include "effects/CutsceneEnterprise.h"
#include "effects/CutsceneFoodDetour.h"
#include "effects/CutsceneIntro1.h"
#include "effects/CutsceneIntro2.h"
#include "effects/CutsceneIntro3.h"
#include "effects/CutsceneMapMarker.h"
#include "effects/OverlayStack.h"
#include "effects/StoryScenesFixture.h"
#include "engine/RuntimeClass.h"

namespace {

enum class CutsceneStoryScenesTestMusic { None, Theme, Zidi };

struct CutsceneStoryScenesTestSceneCase {
  const char* name;
  std::function<ContextCutscene*(SoundStream* theme)> make;
  double length;
  double fadeAt;     // the screen goes black from here
  CutsceneStoryScenesTestMusic entered;     // music the scene starts when entered (None: the previous one plays on)
  CutsceneStoryScenesTestMusic atEnd;       // current music once it is done, entered with "musicZidi" playing before
  bool bClockOnly;   // scripted by its clock alone (the map-marker scene counts state delays)
};

const CutsceneStoryScenesTestSceneCase CUTSCENE_STORY_SCENES_TEST_SCENES[] = {
    {"ArrivingAtSol", [](SoundStream*) { return new CutsceneArrivingAtSol; }, 29.0, 27.0, CutsceneStoryScenesTestMusic::Theme, CutsceneStoryScenesTestMusic::None, true},
    {"Billboard", [](SoundStream*) { return new CutsceneBillboard; }, 40.0, 38.0, CutsceneStoryScenesTestMusic::None, CutsceneStoryScenesTestMusic::None, true},
    {"Comets", [](SoundStream*) { return new CutsceneComets; }, 87.001, 85.001, CutsceneStoryScenesTestMusic::None, CutsceneStoryScenesTestMusic::None, true},
    {"Enterprise", [](SoundStream*) { return new CutsceneEnterprise; }, 39.001, 37.001, CutsceneStoryScenesTestMusic::None, CutsceneStoryScenesTestMusic::None, true},
    {"FoodDetour", [](SoundStream*) { return new CutsceneFoodDetour; }, 60.0, 58.0, CutsceneStoryScenesTestMusic::None, CutsceneStoryScenesTestMusic::None, true},
    {"Intro1", [](SoundStream*) { return new CutsceneIntro1; }, 18.5, 16.5, CutsceneStoryScenesTestMusic::Theme, CutsceneStoryScenesTestMusic::Theme, true},
    {"Intro2", [](SoundStream*) { return new CutsceneIntro2; }, 98.0, 96.0, CutsceneStoryScenesTestMusic::None, CutsceneStoryScenesTestMusic::Zidi, true},
    {"Intro3", [](SoundStream*) { return new CutsceneIntro3; }, 45.25, 43.25, CutsceneStoryScenesTestMusic::None, CutsceneStoryScenesTestMusic::Zidi, true},
    {"MapMarker", [](SoundStream* theme) { return new CutsceneMapMarker(4, theme); }, 16.0, 14.0, CutsceneStoryScenesTestMusic::Theme,
     CutsceneStoryScenesTestMusic::Theme, false},
};

}  // namespace

class CutsceneStoryScenesTest : public StoryScenesFixture {
protected:
  SoundStream* streamOf(CutsceneStoryScenesTestMusic m) { return m == CutsceneStoryScenesTestMusic::Theme ? theme : m == CutsceneStoryScenesTestMusic::Zidi ? zidi : nullptr; }
  // The scene entered the way the overlay stack does it, with "musicZidi" playing before.
  ContextCutscene* enter(const CutsceneStoryScenesTestSceneCase& c) {
    qov->audio->playMusic(zidi);
    ContextCutscene* scene = c.make(theme);
    scene->onEnter(true);
    return scene;
  }
};

TEST_F(CutsceneStoryScenesTest, EachSceneFadesToBlackAndEndsAtItsLength) {
  const double frame = 1.0 / 30.0;
  for (const CutsceneStoryScenesTestSceneCase& c : CUTSCENE_STORY_SCENES_TEST_SCENES) {
    SCOPED_TRACE(c.name);
    fade().target = 0.0f;
    std::unique_ptr<ContextCutscene> scene(enter(c));
    EXPECT_EQ(music(), c.entered == CutsceneStoryScenesTestMusic::None ? zidi : streamOf(c.entered));
    runUntil(*scene, c.fadeAt - 0.1, frame);
    EXPECT_FLOAT_EQ(fade().target, 0.0f);
    EXPECT_FALSE(scene->bDone);
    // The state-timed map-marker scene may run a frame per state change behind the clock.
    const double slack = c.bClockOnly ? frame : 3 * frame;
    runUntil(*scene, c.fadeAt + slack, frame);
    EXPECT_FLOAT_EQ(fade().target, 1.0f);
    runUntil(*scene, c.length - 0.05, frame);
    EXPECT_FALSE(scene->bDone);
    const double end = runToEnd(*scene, frame, c.length + 1.0);
    EXPECT_TRUE(scene->bDone);
    EXPECT_GE(end, c.length - 1e-6);
    EXPECT_LE(end, c.length + slack + 1e-6);
    EXPECT_EQ(music(), streamOf(c.atEnd));
  }
}

TEST_F(CutsceneStoryScenesTest, LongTicksFireEveryEventTheyCrossAndEndOnTheTickPastTheLength) {
  for (const CutsceneStoryScenesTestSceneCase& c : CUTSCENE_STORY_SCENES_TEST_SCENES) {
    if (!c.bClockOnly) continue;
    SCOPED_TRACE(c.name);
    fade().target = 0.0f;
    std::unique_ptr<ContextCutscene> scene(enter(c));
    const double end = runToEnd(*scene, qov->maxFrameDuration, c.length + 20.0);
    EXPECT_TRUE(scene->bDone);
    EXPECT_GE(end, c.length);
    EXPECT_LT(end - qov->maxFrameDuration, c.length);
    EXPECT_FLOAT_EQ(fade().target, 1.0f);
    EXPECT_EQ(music(), streamOf(c.atEnd));
  }
}

TEST_F(CutsceneStoryScenesTest, EachSceneDrawsWithoutGLErrors) {
  for (const CutsceneStoryScenesTestSceneCase& c : CUTSCENE_STORY_SCENES_TEST_SCENES) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ContextCutscene> scene(enter(c));
    for (double at : {0.5, c.length / 2, c.length - 0.5}) {
      runUntil(*scene, at, 0.1);
      EXPECT_TRUE(drawsCleanly(*scene)) << "at " << at;
    }
  }
}

TEST_F(CutsceneStoryScenesTest, ScenesAreFoundByTheirHashedClassNames) {
  for (const char* name : {"CutsceneArrivingAtSol", "CutsceneBillboard", "CutsceneComets", "CutsceneEnterprise",
                           "CutsceneFoodDetour", "CutsceneIntro1", "CutsceneIntro2", "CutsceneIntro3"}) {
    std::unique_ptr<ContextCutscene> scene(OverlayStack::createScene({name, 0, nullptr}));
    ASSERT_NE(scene, nullptr) << name;
    EXPECT_EQ(scene->getClass()->hash, hashString(name)) << name;
  }
}

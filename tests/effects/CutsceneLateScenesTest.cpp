// What every late story scene shares: it ends by its own done flag at its length (after fading
// the screen to black where its script does), starts, keeps or fades the music as its script
// says, fires every event a long tick crosses, is found by its class name and draws cleanly.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "effects/CutsceneIntro4.h"
#include "effects/CutsceneIntro5.h"
#include "effects/CutsceneIntro6.h"
#include "effects/CutsceneLost.h"
#include "effects/CutsceneMeanwhile1.h"
#include "effects/CutsceneMeanwhile2.h"
#include "effects/CutsceneMeanwhile3.h"
#include "effects/CutsceneMeanwhile4.h"
#include "effects/CutsceneMeteors.h"
#include "effects/CutsceneNap.h"
#include "effects/CutsceneTheEnd.h"
#include "effects/CutsceneWin.h"
#include "effects/LateScenesFixture.h"
#include "effects/OverlayStack.h"
#include "engine/RuntimeClass.h"

namespace {

enum class Music { None, Theme, Zidi, Win };

struct SceneCase {
  const char* className;
  std::function<ContextCutscene*()> make;
  double length;
  double fadeAt;  // the screen goes black from here; 0: the scene never fades
  Music entered;  // music once entered with "musicZidi" playing (None: the zidi music went on)
  Music atEnd;    // the current music once the scene is done
};

const SceneCase SCENES[] = {
    {"CutsceneIntro4", [] { return new CutsceneIntro4; }, 43.3, 41.3, Music::Zidi, Music::None},
    {"CutsceneIntro5", [] { return new CutsceneIntro5; }, 26.5, 24.5, Music::Theme, Music::Theme},
    {"CutsceneIntro6", [] { return new CutsceneIntro6; }, 56.0, 54.0, Music::None, Music::None},
    {"CutsceneLost", [] { return new CutsceneLost; }, 60.0, 58.0, Music::None, Music::None},
    {"CutsceneMeanwhile1", [] { return new CutsceneMeanwhile1; }, 57.8, 55.8, Music::None, Music::None},
    {"CutsceneMeanwhile2", [] { return new CutsceneMeanwhile2; }, 41.0, 39.0, Music::None, Music::None},
    {"CutsceneMeanwhile3", [] { return new CutsceneMeanwhile3; }, 45.0, 43.0, Music::None, Music::None},
    {"CutsceneMeanwhile4", [] { return new CutsceneMeanwhile4; }, 47.0, 45.0, Music::Zidi, Music::None},
    {"CutsceneMeteors", [] { return new CutsceneMeteors; }, 39.001, 37.001, Music::None, Music::None},
    {"CutsceneNap", [] { return new CutsceneNap; }, 25.5, 23.5, Music::None, Music::None},
    {"CutsceneWin", [] { return new CutsceneWin; }, 123.5, 0.0, Music::None, Music::Win},
    {"CutsceneTheEnd", [] { return new CutsceneTheEnd; }, 189.0, 187.0, Music::Theme, Music::None},
};

}  // namespace

class CutsceneLateScenesTest : public LateScenesFixture {
protected:
  SoundStream* streamOf(Music m) {
    switch (m) {
      case Music::Theme: return theme;
      case Music::Zidi: return zidi;
      case Music::Win: return win;
      default: return nullptr;
    }
  }
  // The scene entered the way the overlay stack does it, with "musicZidi" playing before.
  ContextCutscene* enter(const SceneCase& c) {
    qov->audio->playMusic(zidi);
    fade().target = 0.0f;
    ContextCutscene* scene = c.make();
    scene->onEnter(true);
    return scene;
  }
};

TEST_F(CutsceneLateScenesTest, EachSceneFadesWhereItsScriptSaysAndEndsAtItsLength) {
  const double frame = 1.0 / 20.0;
  for (const SceneCase& c : SCENES) {
    SCOPED_TRACE(c.className);
    std::unique_ptr<ContextCutscene> scene(enter(c));
    EXPECT_EQ(music(), c.entered == Music::None ? zidi : streamOf(c.entered));
    if (c.fadeAt > 0.0) {
      runUntil(*scene, c.fadeAt - 0.1, frame);
      EXPECT_FLOAT_EQ(fade().target, 0.0f);
      runUntil(*scene, c.fadeAt + frame, frame);
      EXPECT_FLOAT_EQ(fade().target, 1.0f);
    }
    runUntil(*scene, c.length - 0.02, frame);
    EXPECT_FALSE(scene->bDone);
    const double end = runToEnd(*scene, frame, c.length + 1.0);
    EXPECT_TRUE(scene->bDone);
    EXPECT_GE(end, c.length - 1e-9);
    EXPECT_LE(end, c.length + frame + 1e-9);
    EXPECT_EQ(music(), streamOf(c.atEnd));
    EXPECT_FLOAT_EQ(fade().target, c.fadeAt > 0.0 ? 1.0f : 0.0f);
  }
}

TEST_F(CutsceneLateScenesTest, LongTicksFireEveryEventTheyCrossAndEndOnTheTickPastTheLength) {
  for (double step : {3.0, qov->maxFrameDuration}) {
    for (const SceneCase& c : SCENES) {
      SCOPED_TRACE(std::string(c.className) + " in steps of " + std::to_string(step));
      std::unique_ptr<ContextCutscene> scene(enter(c));
      const double end = runToEnd(*scene, step, c.length + 20.0);
      EXPECT_TRUE(scene->bDone);
      EXPECT_GE(end, c.length);
      EXPECT_LT(end - step, c.length);
      EXPECT_EQ(music(), streamOf(c.atEnd));
    }
  }
}

TEST_F(CutsceneLateScenesTest, EachSceneDrawsWithoutGLErrorsThroughItsScript) {
  for (const SceneCase& c : SCENES) {
    SCOPED_TRACE(c.className);
    std::unique_ptr<ContextCutscene> scene(enter(c));
    for (double at : {0.5, c.length * 0.25, c.length / 2, c.length * 0.8, c.length - 0.5}) {
      runUntil(*scene, at, 0.1);
      EXPECT_TRUE(drawsCleanly(*scene)) << "at " << at;
    }
  }
}

TEST_F(CutsceneLateScenesTest, ScenesAreMadeByTheOverlayStackFromTheirClassNames) {
  for (const SceneCase& c : SCENES) {
    std::unique_ptr<ContextCutscene> scene(OverlayStack::createScene({c.className, 0, nullptr}));
    ASSERT_NE(scene, nullptr) << c.className;
    EXPECT_EQ(scene->getClass()->hash, hashString(c.className)) << c.className;
  }
}

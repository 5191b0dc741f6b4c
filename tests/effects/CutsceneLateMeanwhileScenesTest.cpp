// The meanwhile scenes at the Zidi-Star: the pizza delivery that ends in a blast, the two
// construction reports and the grand opening.
#include <gtest/gtest.h>

#include "effects/CutsceneMeanwhile1.h"
#include "effects/CutsceneMeanwhile2.h"
#include "effects/CutsceneMeanwhile3.h"
#include "effects/CutsceneMeanwhile4.h"
#include "effects/Explosion.h"
#include "effects/IntroFlyingSaucer.h"
#include "effects/IntroZidiBeam.h"
#include "effects/IntroZidiStar.h"
#include "effects/LateScenesFixture.h"
#include "effects/Smoke.h"
#include "effects/SparkFlash.h"
#include "language/TextKeys.h"

class CutsceneLateMeanwhileScenesTest : public LateScenesFixture {
protected:
  // Counts the children of the scene's own actors group, which holds the saucer and the beams
  // apart from the rest of the stage. The count falls to 0 when they are removed together.
  static int actorCount(const CutsceneMeanwhile1& scene) { return int(scene.actors->countChildren()); }
};

namespace {

// Half the display's width and height; the sites lie at multiples of these, for example 4 * W/2 =
// 1600.
constexpr float MEANWHILE_W2 = 400.0f;
constexpr float MEANWHILE_H2 = 300.0f;

}  // namespace

TEST_F(CutsceneLateMeanwhileScenesTest, PizzaSaucerArrivesSpeaksWhereItStandsAndFleesTheBeams) {
  CutsceneMeanwhile1 scene;
  runUntil(scene, 2.1);
  EXPECT_EQ(narration(scene), text(TextId::CUTSCENEMEANWHILE1X1));
  runUntil(scene, 19.9);
  // The pointer is null until the saucer appears at about 20 s, and null again once it has been
  // removed.
  EXPECT_EQ(scene.saucer, nullptr);
  runUntil(scene, 20.05);
  ASSERT_NE(scene.saucer, nullptr);
  EXPECT_EQ(static_cast<BasicLink*>(scene.saucer)->parent, static_cast<BasicLink*>(scene.actors));
  EXPECT_LT(scene.saucer->position.x, 2.8f * MEANWHILE_W2);
  runUntil(scene, 26.0);
  EXPECT_NEAR(scene.saucer->position.x, 4.1f * MEANWHILE_W2, 1.0f);
  EXPECT_FLOAT_EQ(scene.saucer->position.y, -100.0f);
  runUntil(scene, 27.05);
  SpeechBubble* bubble = newest(scene);
  EXPECT_EQ(bubbleText(*bubble), text(TextId::CUTSCENEMEANWHILE1X3));
  EXPECT_FLOAT_EQ(bubble->scale.x, -1.0f);
  // The bubble is mirrored and stands 20 left of the saucer and 20 above it, -80 against -100. It
  // takes its place from the saucer although the scene has no speaker set.
  EXPECT_FLOAT_EQ(bubble->position.x, scene.saucer->position.x - 20.0f);
  EXPECT_FLOAT_EQ(bubble->position.y, -80.0f);
  EXPECT_EQ(scene.pSpeaker, nullptr);

  runUntil(scene, 42.2);
  step(scene, 1.2);  // 42.3 and 43.3 in one tick: two beams and the second's pitch
  EXPECT_EQ(actorCount(scene), 3);  // the saucer and two beams
  runUntil(scene, 47.25);
  const Vec3 fleeing = scene.saucer->position;
  EXPECT_LT(fleeing.x, 3.2f * MEANWHILE_W2);
  runUntil(scene, 47.35);
  // Four more actors than after the double shot. The last one added is the main beam, twice as
  // wide as normal, which is why lastChild can be cast to a beam below.
  EXPECT_EQ(actorCount(scene), 7);
  auto* main = static_cast<IntroZidiBeam*>(QovBase::fromLink(scene.actors->lastChild));
  EXPECT_FLOAT_EQ(main->widthScale, 2.0f);
  EXPECT_FLOAT_EQ(main->endFlare->position.x, 3.1f * MEANWHILE_W2);
  EXPECT_FLOAT_EQ(main->startFlare->position.y, 70.0f);
  EXPECT_EQ(countOnStage<Explosion>(scene), 1);
  EXPECT_EQ(countOnStage<Smoke>(scene), 1);
  EXPECT_EQ(countOnStage<SparkFlash>(scene), 1);
  EXPECT_TRUE(played("explosionPlayer"));
  EXPECT_GT(scene.getCameraMover()->shakeDuration, 0.0);

  // The saucer and the beams go together; the star, the sign and the blast stay.
  const uint32_t stageBefore = scene.pStage->countChildren();
  runUntil(scene, 47.9);
  EXPECT_EQ(actorCount(scene), 0);
  EXPECT_EQ(scene.saucer, nullptr);
  EXPECT_EQ(scene.pStage->countChildren(), stageBefore);
  EXPECT_EQ(countOnStage<IntroZidiStar>(scene), 1);
}

TEST_F(CutsceneLateMeanwhileScenesTest, PizzaBlastAtLowDetailKeepsOnlyTheExplosion) {
  // Pinned before the scene is built, so that the whole run uses low detail. The moment checked is
  // the one at which the test above finds smoke and a flash.
  EffectDetail::pinForTests(EffectDetail::LOW);
  CutsceneMeanwhile1 scene;
  runUntil(scene, 47.35);
  EXPECT_EQ(countOnStage<Explosion>(scene), 1);
  EXPECT_EQ(countOnStage<Smoke>(scene), 0);
  EXPECT_EQ(countOnStage<SparkFlash>(scene), 0);
}

TEST_F(CutsceneLateMeanwhileScenesTest, ConstructionScenesShowTheirStageOfTheStarAndSpeakTheirLines) {
  struct Case {
    const char* name;
    // A plain function pointer, which the lambdas in the table can become because they capture
    // nothing. Each call builds a fresh scene that the caller owns.
    ContextCutscene* (*make)();
    int frame;  // layer B's frame of "introZidiStar"
    // Both are multiples of W/2. The sign stands 0.4 * 400 = 160 left of the star in each row.
    float starX, signX;
    double firstLine;
    int firstText, lastText;
    double lastLine;
  };
  const Case cases[] = {
      {"2", []() -> ContextCutscene* { return new CutsceneMeanwhile2; }, 3, 4.0f, 3.6f, 2.0,
       TextId::CUTSCENEMEANWHILE2X1, TextId::CUTSCENEMEANWHILE2X6, 34.0},
      {"3", []() -> ContextCutscene* { return new CutsceneMeanwhile3; }, 4, 4.0f, 3.6f, 2.0,
       TextId::CUTSCENEMEANWHILE3X1, TextId::CUTSCENEMEANWHILE3X7, 38.0},
      {"4", []() -> ContextCutscene* { return new CutsceneMeanwhile4; }, 5, -2.0f, -2.4f, 10.0,
       TextId::CUTSCENEMEANWHILE4X1, TextId::CUTSCENEMEANWHILE4X8, 40.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ContextCutscene> scene(c.make());
    // An unchecked cast to the base that holds the star and the sign, so a scene added to the
    // table must derive from CutsceneStarSite. The unique_ptr keeps the ownership.
    auto* site = static_cast<CutsceneStarSite*>(scene.get());
    // Compares the skin pointer with the one found under the frame's name, such as
    // "introZidiStar:3" for the first row.
    EXPECT_EQ(site->star->layerB.pSkin, qov->resourceManager->find("introZidiStar:" + std::to_string(c.frame)));
    EXPECT_FLOAT_EQ(site->star->position.x, c.starX * MEANWHILE_W2);
    runUntil(*scene, c.firstLine - 0.05);
    // Silence 0.05 s before the cue and the text 0.05 s after it pin the first line to its time.
    EXPECT_EQ(narration(*scene), "");
    runUntil(*scene, c.firstLine + 0.05);
    EXPECT_EQ(narration(*scene), text(c.firstText));
    // The sign bobs 4 units about its rest point; the camera arrives with the first line.
    EXPECT_FLOAT_EQ(site->sign->position.x, c.signX * MEANWHILE_W2);
    // The rest height is -0.6 * 300 = -180, so the sign would stand at -176 at time 0, where the
    // cosine is 1.
    EXPECT_NEAR(site->sign->position.y, -0.6f * MEANWHILE_H2 + 4.0f * std::cos(float(scene->time)), 1e-3f);
    runUntil(*scene, c.lastLine + 0.05);
    EXPECT_NEAR(eye(*scene).x, c.starX * MEANWHILE_W2, 1e-2f);
    EXPECT_EQ(narration(*scene), text(c.lastText));
    EXPECT_NEAR(site->star->offset.value.x, -30.0f, 1e-3f);
  }
}

TEST_F(CutsceneLateMeanwhileScenesTest, ConstructionScenesStayQuietBetweenTheirSecondAndThirdLines) {
  // Both scenes are built before the first turn of the loop, and each is handed to a unique_ptr in
  // its own turn.
  for (ContextCutscene* made : {static_cast<ContextCutscene*>(new CutsceneMeanwhile2),
                                static_cast<ContextCutscene*>(new CutsceneMeanwhile3)}) {
    std::unique_ptr<ContextCutscene> scene(made);
    runUntil(*scene, 6.1);
    EXPECT_NE(narration(*scene), "");
    runUntil(*scene, 19.9);
    // The text seen at 6.1 s must have gone by 19.9 s, and the camera must still be short of the
    // star at 4 * W/2.
    EXPECT_EQ(narration(*scene), "");
    EXPECT_LT(eye(*scene).x, 4.0f * MEANWHILE_W2);
  }
}

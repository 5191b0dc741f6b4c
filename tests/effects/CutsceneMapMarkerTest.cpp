// The map-marker scene: dots and names on the galaxy map, and the ship travelling from the stage
// just finished to the next one on its state timers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/CutsceneMapMarker.h"
#include "effects/IntroSpaceship.h"
#include "effects/Ladder.h"
#include "effects/OverlayStack.h"
#include "effects/StoryScenesFixture.h"
#include "engine/Rect.h"
#include "graphics/Quad.h"
#include "graphics/TextLabel.h"
#include "language/Language.h"
#include "language/TextKeys.h"

class CutsceneMapMarkerTest : public StoryScenesFixture {
protected:
  // The stage names: the scene's own children after the stage and the text context.
  static std::vector<TextLabel*> names(CutsceneMapMarker& scene) {
    std::vector<TextLabel*> out;
    for (BasicLink* link = scene.pTextContext->next; link; link = link->next)
      out.push_back(static_cast<TextLabel*>(QovBase::fromLink(link)));
    return out;
  }
};

TEST_F(CutsceneMapMarkerTest, NamesTheStagesReachedAndTheSolarSystem) {
  struct Case {
    int stage;
    std::vector<int> shown;
  };
  const Case cases[] = {{1, {1, 12}}, {4, {1, 2, 3, 4, 12}}, {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}}};
  for (const Case& c : cases) {
    CutsceneMapMarker scene(c.stage, theme);
    std::vector<TextLabel*> labels = names(scene);
    ASSERT_EQ(labels.size(), c.shown.size()) << c.stage;
    for (size_t k = 0; k < labels.size(); k++) {
      const int i = c.shown[k];
      const Vec3 at = scene.stagePosition(i);
      EXPECT_EQ(labels[k]->text, CutsceneGalaxyMap::stageName(i)) << c.stage;
      EXPECT_FLOAT_EQ(labels[k]->position.x, std::trunc(at.x)) << i;
      EXPECT_FLOAT_EQ(labels[k]->position.y, std::trunc(at.y) + 10.0f) << i;
      EXPECT_EQ(uint32_t(labels[k]->color), CutsceneMapMarker::NAME_COLOR);
      EXPECT_FALSE(labels[k]->bShadow);
      EXPECT_EQ(labels[k]->alignment, 0x24);
    }
  }
}

// In French the long names of the Sagittarius and Cygnus arms, side by side above their dots,
// would run into each other: the later one (Sagittarius) goes below its dot. No two names of a
// map meet, and each map keeps the places of the names on the maps before it.
TEST_F(CutsceneMapMarkerTest, CrowdedNamesMoveOffTheirNeighbours) {
  qov->language->setCurrentLanguage(Language::FRENCH);
  std::vector<Rect> before;
  for (int stage = 1; stage < CutsceneGalaxyMap::STAGES; stage++) {
    CutsceneMapMarker scene(stage, theme);
    std::vector<TextLabel*> labels = names(scene);
    std::vector<Rect> areas;
    for (TextLabel* label : labels) areas.push_back(label->area());
    for (size_t a = 0; a < areas.size(); a++)
      for (size_t b = a + 1; b < areas.size(); b++)
        EXPECT_FALSE(areas[a].left < areas[b].right && areas[b].left < areas[a].right &&
                     areas[a].bottom < areas[b].top && areas[b].bottom < areas[a].top)
            << stage << ": \"" << labels[a]->text << "\" meets \"" << labels[b]->text << "\"";
    for (size_t k = 0; k + 1 < before.size(); k++) {
      EXPECT_FLOAT_EQ(areas[k].left, before[k].left) << stage << " " << labels[k]->text;
      EXPECT_FLOAT_EQ(areas[k].top, before[k].top) << stage << " " << labels[k]->text;
    }
    if (!before.empty()) {
      EXPECT_FLOAT_EQ(areas.back().left, before.back().left) << stage << " the Solar System";
    }
    before = areas;
    if (stage < 7) continue;
    const Vec3 dot = scene.stagePosition(7);
    EXPECT_EQ(labels[6]->text, "Bras galactique du Sagittaire");
    EXPECT_FLOAT_EQ(areas[6].top, std::trunc(dot.y) - 10.0f) << "below its dot";
    EXPECT_FLOAT_EQ(areas[1].bottom, std::trunc(scene.stagePosition(2).y) + 10.0f) << "Cygnus keeps its place";
  }
}

TEST_F(CutsceneMapMarkerTest, EveryStageHasAYellowDotOnTheRoute) {
  CutsceneMapMarker scene(1, theme);
  // Stage children: galaxy, ladder, twelve dots, ship.
  ASSERT_EQ(scene.pStage->countChildren(), 15u);
  BasicLink* link = scene.pStage->firstChild->next->next;
  for (int i = 1; i <= 12; i++, link = link->next) {
    auto* dot = static_cast<Renderable*>(QovBase::fromLink(link));
    const Vec3 at = scene.stagePosition(i);
    EXPECT_EQ(uint32_t(dot->color), CutsceneMapMarker::DOT_COLOR);
    EXPECT_FLOAT_EQ(dot->position.x, at.x) << i;
    EXPECT_FLOAT_EQ(dot->position.y, at.y) << i;
  }
  EXPECT_EQ(scene.pSpeaker, QovBase::fromLink(scene.pStage->lastChild));
  EXPECT_FLOAT_EQ(scene.ship()->scale.x, 0.75f);
}

TEST_F(CutsceneMapMarkerTest, ShipWaitsTravelsEightSecondsThenTheSceneFadesAndEnds) {
  CutsceneMapMarker scene(10, zidi);
  EXPECT_EQ(scene.pMusic, zidi);
  const float from = scene.stopDistance[10], to = scene.stopDistance[11];
  EXPECT_FLOAT_EQ(from, 4420.0f);
  EXPECT_FLOAT_EQ(to, 4720.0f);
  struct Case {
    double t;
    int state;
    float distance, thrust;
  };
  const Case cases[] = {
      {0.1, 0, from, 0.25f},           // the ladder and ship already stand at the finished stage
      {3.9, 0, from, 0.25f},
      {8.0, 1, (from + to) / 2, 1.0f}, // halfway: full flame
      {12.1, 1, to, 0.25f},
      {13.9, 1, to, 0.25f},
  };
  for (const Case& c : cases) {
    runUntil(scene, c.t, 0.01);
    EXPECT_EQ(scene.state, c.state) << c.t;
    EXPECT_NEAR(scene.markerDistance.value, c.distance, 0.5f) << c.t;
    EXPECT_NEAR(scene.ship()->thrust.value, c.thrust, 0.01f) << c.t;
    float heading = 0.0f;
    Vec3 at;
    scene.route.evaluate(at, scene.markerDistance.value, &heading);
    EXPECT_FLOAT_EQ(scene.ship()->position.x, at.x) << c.t;
    EXPECT_FLOAT_EQ(scene.ship()->heading, heading) << c.t;
    // The track covers the route up to the ship, one rung pair per 12 units.
    EXPECT_EQ(scene.ladder->pQuad->vertexBuffer.vertices, 2 * (int(scene.markerDistance.value / 12.0f) + 2))
        << c.t;
  }
  EXPECT_FLOAT_EQ(fade().target, 0.0f);
  runUntil(scene, 14.1, 0.01);
  EXPECT_EQ(scene.state, 2);
  EXPECT_FLOAT_EQ(fade().target, 1.0f);
  runUntil(scene, 15.9, 0.01);
  EXPECT_FALSE(scene.bDone);
  runUntil(scene, 16.1, 0.01);
  EXPECT_TRUE(scene.bDone);
}

TEST_F(CutsceneMapMarkerTest, LongTicksAdvanceOneStatePerTick) {
  CutsceneMapMarker scene(2, theme);
  const int states[] = {1, 2, 3};
  for (int expected : states) {
    step(scene, 10.0);
    EXPECT_EQ(scene.state, expected);
  }
  EXPECT_TRUE(scene.bDone);
  EXPECT_FLOAT_EQ(fade().target, 1.0f);
}

TEST_F(CutsceneMapMarkerTest, OverlayStacksBuildItWithTheirStageAndMusic) {
  std::unique_ptr<ContextCutscene> scene(OverlayStack::createScene({"CutsceneMapMarker", 5, "musicZidi"}));
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(scene->getClass()->isDerivedFrom(&CutsceneMapMarker::classRecord));
  auto* marker = static_cast<CutsceneMapMarker*>(scene.get());
  EXPECT_EQ(marker->pMusic, zidi);
  EXPECT_FLOAT_EQ(marker->markerDistance.to, marker->stopDistance[6]);
  EXPECT_EQ(names(*marker).size(), 6u);
  // Stages outside the route are the program's own mistake.
  for (int stage : {0, 12}) {
    const std::string message = fatalText([&] { CutsceneMapMarker bad(stage, theme); });
    EXPECT_NE(message.find("Assertion failed."), std::string::npos) << stage;
  }
}

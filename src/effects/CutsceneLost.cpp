/*
 * Flies the ship along one long path whose position is a fraction, `progress`, rather than a
 * function of the time. Table rows set new targets for that fraction, change the thrust and start
 * the dialogue. Each tick advances the fraction, places the ship from it and then runs the table,
 * so a target set by a row first moves the ship on the following tick.
 */
#include "effects/CutsceneLost.h"

#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/IntroSpaceship.h"
#include "frontend/Starfield.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneLost, ContextBlender);

namespace {

using CutsceneLostScene = CutsceneLost;
using Script = CutsceneScript;

constexpr float THIRD = 1.0f / 3.0f;

// Path points in halves of the display size, with their handles in units.
struct PathPoint {
  float kx, ky, hx, hy;
};
// A factor beyond 1 or -1 lies outside the display: at a width of 800, -1.3 gives x = -520, 120
// units past the left edge. Handles point the way the ship flies, so between the second and third
// points it turns round out of sight on the right, and at the last point it leaves upwards.
constexpr PathPoint PATH[] = {
    {-1.3f, -0.5f, 100, 100}, {1.3f, 1.0f, 100, 100},  {1.3f, 0.5f, -200, 0},
    {-1.3f, 0.0f, -200, 0},   {-1.3f, 0.5f, 300, 0},   {-1.3f, 0.25f, -300, 0},
    {1.3f, -0.75f, -100, 100}, {0.5f, -0.25f, -100, 100}, {0.0f, 1.3f, 0, 200},
};

// FIRST is handed on as the narrator's third argument; it is 0 except in the 52 s row, which gives
// 2.
template <int ID, int SECONDS, int FIRST = 0>
void narrate(CutsceneLostScene& s) {
  s.narrator(Script::text(ID), double(SECONDS), FIRST);
}

template <int ID, int SECONDS>
void sayFlipped(CutsceneLostScene& s) {
  s.say(Script::text(ID), double(SECONDS), true);
}

void thrust(CutsceneLostScene& s, float target) { s.ship()->thrust.moveTo(target); }

const Script::Event<CutsceneLostScene> CUTSCENE_LOST_EVENTS[] = {
    {2.0, 0.0, [](CutsceneLostScene& s) { s.progress.moveTo(0.25f, 0.2f); }},
    {8.0, 0.0, [](CutsceneLostScene& s) { s.progress.moveTo(0.5f, 0.2f); }},
    {14.0, 0.0, [](CutsceneLostScene& s) { s.progress.moveTo(0.57f, THIRD); }},
    {16.0, 0.0, [](CutsceneLostScene& s) { thrust(s, 0.25f); }},
    {19.0, 0.0,
     [](CutsceneLostScene& s) {
       thrust(s, 1.0f);
       s.progress.moveTo(0.65f, THIRD);
     }},
    {22.0, 0.0,
     [](CutsceneLostScene& s) {
       // Jumps ahead, leaving the stretch from 0.65 to 0.85 unflown. It comes before moveTo so
       // that the glide to 0.9 starts from the new place.
       s.progress.set(0.85f);
       s.progress.moveTo(0.9f, THIRD);
     }},
    {24.0, 0.0, [](CutsceneLostScene& s) { thrust(s, 0.25f); }},
    {25.0, 0.0, narrate<TextId::CUTSCENELOST1, 3>},
    {28.0, 0.0, sayFlipped<TextId::CUTSCENELOST2, 3>},
    {31.0, 0.0, sayFlipped<TextId::CUTSCENELOST3, 6>},
    {37.0, 0.0, narrate<TextId::CUTSCENELOST4, 3>},
    {41.0, 0.0, narrate<TextId::CUTSCENELOST5, 3>},
    {45.0, 0.0, narrate<TextId::CUTSCENELOST6, 3>},
    {48.0, 0.0,
     [](CutsceneLostScene& s) {
       thrust(s, 1.0f);
       s.progress.moveTo(1.0f, THIRD);
     }},
    {52.0, 0.0, narrate<TextId::CUTSCENELOST7, 4, 2>},
    {53.0, 0.0, narrate<TextId::CUTSCENELOST8, 3>},
    {58.0, 0.0, [](CutsceneLostScene&) { Script::fadeToBlackAndSilence(); }},
    {CutsceneLostScene::LENGTH, 0.0, [](CutsceneLostScene& s) { s.bDone = 1; }},
};

}  // namespace

CutsceneLost::CutsceneLost() {
  // Points are added in flying order; reordering the table changes the route and the place each
  // progress value stands for.
  for (const PathPoint& p : PATH) path.addPoint(Script::halves(p.kx, p.ky), Vec3(p.hx, p.hy, 0.0f));
  pStage->appendChild(new Starfield(false));
  auto* hero = new IntroSpaceship;
  pStage->appendChild(hero);
  pSpeaker = hero;
  pSign = new Renderable;
  pSign->setSkin(EffectResources::skin("confusingSign:0"));
  pStage->appendChild(pSign);
}

CutsceneLost::~CutsceneLost() = default;

// The cast is unchecked and holds because the constructor makes the speaker an IntroSpaceship;
// another kind of speaker would break it.
IntroSpaceship* CutsceneLost::ship() const { return static_cast<IntroSpaceship*>(pSpeaker); }

void CutsceneLost::tickContents(double t, double dt) {
  Script::bob(pSign, 0.0f, t);
  progress.tick(t, dt);
  // Also gives the ship its first position, since the constructor sets none.
  Script::followPath(ship(), path, progress.value);
  Script::play(*this, CUTSCENE_LOST_EVENTS);
  ContextCutscene::tickContents(t, dt);
}

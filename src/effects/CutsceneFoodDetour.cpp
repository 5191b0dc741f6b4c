/*
 * Plays a timed scene in which the ship's place comes from one number, the fraction of a Bezier
 * path's length it has covered. The constructor builds path and stage; each tick then advances the
 * fraction, puts the ship there and runs the event table, whose entries set new targets for
 * fraction and thrust, show speech and end the scene.
 */
#include "effects/CutsceneFoodDetour.h"

#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/IntroSpaceship.h"
#include "frontend/Starfield.h"
#include "game/GameObject.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneFoodDetour, ContextBlender);

namespace {

using CutsceneFoodDetourScene = CutsceneFoodDetour;
using Script = CutsceneScript;

// Path points in halves of the display size, and their handles in units.
struct PathPoint {
  // kx and ky scale with the display, hx and hy do not. With a half width of 400, kx = 1.3 gives x
  // = 520, which is 120 beyond the right edge.
  float kx, ky, hx, hy;
};
// The third and fourth points share one place beyond the right edge but have opposite handles, so
// the ship leaves heading right and comes back heading left. The first point lies below the view
// and the last above it.
constexpr PathPoint PATH[] = {
    {-0.3f, -1.3f, 0, 200}, {-0.1f, 0.1f, 100, 100},  {1.3f, 0.5f, 200, 0},
    {1.3f, 0.5f, -200, 0},  {0.25f, 0.5f, -100, 100}, {0.0f, 1.5f, 0, 50},
};

void cutsceneFoodDetourNarrate(CutsceneFoodDetourScene& s, int id, double duration) { s.narrator(Script::text(id), duration, 0); }
void cutsceneFoodDetourSay(CutsceneFoodDetourScene& s, int id, double duration) { s.say(Script::text(id), duration, true); }

const Script::Event<CutsceneFoodDetourScene> CUTSCENE_FOOD_DETOUR_EVENTS[] = {
    {2.0, 0.0, [](CutsceneFoodDetourScene& s) { s.pathProgress.moveTo(0.2f, 1.0f / 3.0f); }},
    {4.0, 0.0, [](CutsceneFoodDetourScene& s) { s.ship()->thrust.moveTo(0.25f); }},
    {8.0, 0.0,
     [](CutsceneFoodDetourScene& s) {
       s.pathProgress.moveTo(0.5f, 0.2f);
       s.ship()->thrust.moveTo(1.0f);
     }},
    {11.0, 0.0, [](CutsceneFoodDetourScene& s) { cutsceneFoodDetourNarrate(s, TextId::CUTSCENEFOODDETOUR1, 3.0); }},
    {12.0, 0.0,
     [](CutsceneFoodDetourScene&) {
       const Vec3 right = Script::halves(1.0f, 0.0f);
       // The skid sounds from the middle of the right edge, wherever exactly the ship is at 12 s.
       GameObject::playSoundAt(EffectResources::sound("skid"), right.x, right.y, right.z, 0.0f, 0.0f);
     }},
    {15.0, 0.0,
     [](CutsceneFoodDetourScene& s) {
       cutsceneFoodDetourNarrate(s, TextId::CUTSCENEFOODDETOUR2, 3.0);
       s.pathProgress.moveTo(0.75f);
     }},
    {19.0, 0.0, [](CutsceneFoodDetourScene& s) { s.ship()->thrust.moveTo(0.25f); }},
    {20.0, 0.0, [](CutsceneFoodDetourScene& s) { cutsceneFoodDetourSay(s, TextId::CUTSCENEFOODDETOUR3, 3.0); }},
    {24.0, 0.0, [](CutsceneFoodDetourScene& s) { cutsceneFoodDetourNarrate(s, TextId::CUTSCENEFOODDETOUR4, 3.0); }},
    {28.0, 0.0, [](CutsceneFoodDetourScene& s) { cutsceneFoodDetourSay(s, TextId::CUTSCENEFOODDETOUR5, 3.0); }},
    {31.0, 0.0, [](CutsceneFoodDetourScene& s) { cutsceneFoodDetourNarrate(s, TextId::CUTSCENEFOODDETOUR6, 3.0); }},
    {35.0, 0.0, [](CutsceneFoodDetourScene& s) { cutsceneFoodDetourNarrate(s, TextId::CUTSCENEFOODDETOUR7, 3.0); }},
    {39.0, 0.0, [](CutsceneFoodDetourScene& s) { cutsceneFoodDetourNarrate(s, TextId::CUTSCENEFOODDETOUR8, 4.0); }},
    {44.0, 0.0, [](CutsceneFoodDetourScene& s) { cutsceneFoodDetourNarrate(s, TextId::CUTSCENEFOODDETOUR9, 3.0); }},
    {48.0, 0.0, [](CutsceneFoodDetourScene& s) { cutsceneFoodDetourSay(s, TextId::CUTSCENEFOODDETOUR10, 2.0); }},
    {50.0, 0.0, [](CutsceneFoodDetourScene& s) { cutsceneFoodDetourSay(s, TextId::CUTSCENEFOODDETOUR11, 3.0); }},
    {53.0, 0.0,
     [](CutsceneFoodDetourScene& s) {
       // The path's end is the last target, with seven seconds left to reach it; the fade at 58 s
       // covers the last two.
       s.pathProgress.moveTo(1.0f);
       s.ship()->thrust.moveTo(1.0f);
     }},
    {58.0, 0.0, [](CutsceneFoodDetourScene&) { Script::fadeToBlackAndSilence(); }},
    {CutsceneFoodDetourScene::LENGTH, 0.0, [](CutsceneFoodDetourScene& s) { s.bDone = 1; }},
};

}  // namespace

CutsceneFoodDetour::CutsceneFoodDetour() {
  for (const PathPoint& p : PATH) path.addPoint(Script::halves(p.kx, p.ky), Vec3(p.hx, p.hy, 0.0f));
  pStage->appendChild(new Starfield(false));
  auto* ship = new IntroSpaceship;
  pStage->appendChild(ship);
  pSpeaker = ship;
  sign = new Renderable;
  sign->setSkin(EffectResources::skin("roadSignFood:0"));
  pStage->appendChild(sign);
}

CutsceneFoodDetour::~CutsceneFoodDetour() = default;

// The cast holds as long as pSpeaker stays the IntroSpaceship that the constructor put there.
IntroSpaceship* CutsceneFoodDetour::ship() const { return static_cast<IntroSpaceship*>(pSpeaker); }

void CutsceneFoodDetour::tickContents(double t, double dt) {
  Script::bob(sign, 0.0f, t);
  // The fraction advances before followPath reads it, so the ship does not lag a frame. Events run
  // afterwards, so a target set by one moves the ship from the next tick on.
  pathProgress.tick(t, dt);
  Script::followPath(ship(), path, pathProgress.value);
  Script::play(*this, CUTSCENE_FOOD_DETOUR_EVENTS);
  ContextCutscene::tickContents(t, dt);
}

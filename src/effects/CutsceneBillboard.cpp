/*
 * Drives the ship along a curved route by a single progress value, while a separate table of cues
 * decides when that value gets a new target and who speaks. The constructor turns the route table
 * into a BezierPath scaled to the display and puts the ship and billboard on the stage. Each tick
 * bobs the billboard, advances the progress, places the ship and only then plays the cues.
 */
#include "effects/CutsceneBillboard.h"

#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/IntroSpaceship.h"
#include "frontend/Starfield.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneBillboard, ContextBlender);

namespace {

using Scene = CutsceneBillboard;
using Script = CutsceneScript;

// Route points in halves of the display size, and their controls in units.
struct RoutePoint {
  // kx and ky are multiples of half the width and height: on an 800 by 600 display, (-1.3, -0.5)
  // becomes (-520, -150). The controls cx and cy aren't scaled.
  float kx, ky, cx, cy;
};
// Values beyond 1 or -1 lie outside a view centred on the origin, so the ship enters from past the
// left edge and ends a full half-height above the top.
constexpr RoutePoint ROUTE[] = {
    {-1.3f, -0.5f, 100, 100}, {0.0f, 0.25f, 200, 0}, {0.85f, 0.0f, 0, -100},
    {0.0f, -0.6f, -200, 0},   {-0.5f, 0.5f, 0, 200}, {-0.5f, 2.0f, 0, 200},
};

// All of the ship's bubbles in this scene are flipped, so they open to its left.
void say(Scene& s, int id, double duration) { s.say(Script::text(id), duration, true); }

// The first cue sends the ship to 0.55 of the route, where it waits through the dialogue until the
// cue at 33 s. Lines are spaced so that each one's duration has run out when the next begins.
const Script::Event<Scene> EVENTS[] = {
    {2.0, 0.0, [](Scene& s) { s.routeProgress.moveTo(0.55f, 0.2f); }},
    {6.0, 0.0, [](Scene& s) { s.ship()->thrust.moveTo(0.25f); }},
    {8.0, 0.0, [](Scene& s) { say(s, TextId::CUTSCENEBILLBOARD1, 3.0); }},
    {12.0, 0.0, [](Scene& s) { say(s, TextId::CUTSCENEBILLBOARD2, 3.0); }},
    {15.0, 0.0, [](Scene& s) { s.narrator(Script::text(TextId::CUTSCENEBILLBOARD3), 3.0, 0); }},
    {19.0, 0.0, [](Scene& s) { s.narrator(Script::text(TextId::CUTSCENEBILLBOARD4), 3.0, 0); }},
    {22.0, 0.0, [](Scene& s) { say(s, TextId::CUTSCENEBILLBOARD5, 2.0); }},
    {24.0, 0.0, [](Scene& s) { say(s, TextId::CUTSCENEBILLBOARD6, 4.0); }},
    {28.0, 0.0, [](Scene& s) { say(s, TextId::CUTSCENEBILLBOARD7, 3.0); }},
    {31.0, 0.0, [](Scene& s) { say(s, TextId::CUTSCENEBILLBOARD8, 2.0); }},
    {33.0, 0.0,
     [](Scene& s) {
       // Covers the remaining 0.45 of the route, with the thrust raised again for the departure.
       s.routeProgress.moveTo(1.0f);
       s.ship()->thrust.moveTo(1.0f);
     }},
    {38.0, 0.0, [](Scene&) { Script::fadeToBlackAndSilence(); }},
    {Scene::LENGTH, 0.0, [](Scene& s) { s.bDone = 1; }},
};

}  // namespace

CutsceneBillboard::CutsceneBillboard() {
  for (const RoutePoint& p : ROUTE) route.addPoint(Script::halves(p.kx, p.ky), Vec3(p.cx, p.cy, 0.0f));
  pStage->appendChild(new Starfield(false));
  auto* ship = new IntroSpaceship;
  pStage->appendChild(ship);
  pSpeaker = ship;
  billboard = new Renderable;
  billboard->setSkin(EffectResources::skin("billboard:0"));
  pStage->appendChild(billboard);
}

CutsceneBillboard::~CutsceneBillboard() = default;

IntroSpaceship* CutsceneBillboard::ship() const { return static_cast<IntroSpaceship*>(pSpeaker); }

void CutsceneBillboard::tickContents(double t, double dt) {
  Script::bob(billboard, 0.0f, t);
  // Progress must advance before followPath reads it, or the ship would lag a tick behind. A
  // target set by a cue below is first used on the next tick.
  routeProgress.tick(t, dt);
  Script::followPath(ship(), route, routeProgress.value);
  Script::play(*this, EVENTS);
  ContextCutscene::tickContents(t, dt);
}

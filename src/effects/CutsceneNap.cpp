/*
 * Drives a ship along a four-point curve by animating two values, its place on the curve and a
 * tilt added to its heading. Timed entries only set new targets for these values and for the
 * thrust; the tick advances the values and places the ship from them. The path must therefore be
 * filled before the first tick, which the constructor does.
 */
#include "effects/CutsceneNap.h"

#include "audio/Sound.h"
#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/IntroSpaceship.h"
#include "frontend/Starfield.h"
#include "game/GameObject.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneNap, ContextBlender);

namespace {

using CutsceneNapScene = CutsceneNap;
using Script = CutsceneScript;

constexpr float QUARTER_PI = 0.785398163f;

// Path points in halves of the display size, with their control vectors in units.
struct PathPoint {
  float kx, ky, cx, cy;
};
// The curve starts below the screen at ky -1.3 and ends above it at 1.3, so the ship enters and
// leaves out of view.
constexpr PathPoint PATH[] = {
    {-0.75f, -1.3f, 0, 200}, {0.25f, 0.0f, 300, 300}, {-0.1f, 0.0f, 400, 0}, {1.0f, 1.3f, 200, 200}};

// "skid" at the right edge of the screen, pitch shifted by `pitch`.
void skid(float pitch) {
  const Vec3 at = Script::halves(1.0f, 0.0f);
  GameObject::playSoundAt(EffectResources::sound("skid"), at.x, at.y, at.z, pitch, pitch);
}

void thrust(CutsceneNapScene& s, float target) { s.ship()->thrust.moveTo(target); }

template <int ID, int SECONDS>
void cutsceneNapNarrate(CutsceneNapScene& s) {
  s.narrator(Script::text(ID), double(SECONDS), 0);
}

// Progress stops at 0.3, 0.65 and 1, and between those moves the ship rests on the curve. The tilt
// swings to plus, then minus 45 degrees and back to zero while progress waits at 0.3.
const Script::Event<CutsceneNapScene> CUTSCENE_NAP_EVENTS[] = {
    {2.0, 0.0, [](CutsceneNapScene& s) { s.progress.moveTo(0.3f, 0.5f); }},
    {3.5, 0.0,
     [](CutsceneNapScene& s) {
       skid(0.0f);
       thrust(s, 0.25f);
     }},
    {5.0, 0.0, [](CutsceneNapScene& s) { s.tilt.moveTo(QUARTER_PI, 4.0f); }},
    {5.5, 0.0, [](CutsceneNapScene& s) { s.tilt.moveTo(-QUARTER_PI, 2.0f); }},
    {6.5, 0.0, [](CutsceneNapScene& s) { s.tilt.moveTo(0.0f, 4.0f); }},
    {7.5, 0.0,
     [](CutsceneNapScene& s) {
       EffectResources::sound("loseClothing")->play();
       thrust(s, 1.0f);
       s.progress.moveTo(0.65f, 1.0f);
     }},
    {8.0, 0.0, [](CutsceneNapScene& s) { thrust(s, 0.25f); }},
    {10.5, 0.0, [](CutsceneNapScene& s) { s.say(Script::text(TextId::CUTSCENENAP1), 3.0, false); }},
    {13.5, 0.0, cutsceneNapNarrate<TextId::CUTSCENENAP2, 1>},
    {15.5, 0.0, cutsceneNapNarrate<TextId::CUTSCENENAP3, 1>},
    {17.5, 0.0,
     [](CutsceneNapScene& s) {
       skid(-0.5f);
       thrust(s, 1.0f);
       s.progress.moveTo(1.0f, 0.75f);
     }},
    {19.5, 0.0, cutsceneNapNarrate<TextId::CUTSCENENAP4, 2>},
    {23.5, 0.0, [](CutsceneNapScene&) { Script::fadeToBlackAndSilence(); }},
    {CutsceneNapScene::LENGTH, 0.0, [](CutsceneNapScene& s) { s.bDone = 1; }},
};

}  // namespace

CutsceneNap::CutsceneNap() {
  for (const PathPoint& p : PATH) path.addPoint(Script::halves(p.kx, p.ky), Vec3(p.cx, p.cy, 0.0f));
  pStage->appendChild(new Starfield(false));
  auto* hero = new IntroSpaceship;
  pStage->appendChild(hero);
  pSpeaker = hero;
  asteroid = new Renderable;
  asteroid->setSkin(EffectResources::skin("asteroid:40"));
  // The same spot as the third path point, so the curve leads the ship into the asteroid.
  const Vec3 centre = Script::halves(-0.1f, 0.0f);
  asteroid->setPosition(centre.x, centre.y, centre.z);
  asteroid->setScale(1.5f);
  pStage->appendChild(asteroid);
}

CutsceneNap::~CutsceneNap() = default;

IntroSpaceship* CutsceneNap::ship() const { return static_cast<IntroSpaceship*>(pSpeaker); }

void CutsceneNap::tickContents(double t, double dt) {
  // At 0.25 radians a second a full turn takes about 25.1 s, just under the scene's length.
  asteroid->rotation.z += 0.25f * float(dt);
  asteroid->updateVisual();
  tilt.tick(t, dt);
  progress.tick(t, dt);
  Script::followPath(ship(), path, progress.value);
  // followPath has just overwritten the heading with the curve's direction, so the tilt is added
  // once per tick. Without that reset it would pile up.
  ship()->heading += tilt.value;
  Script::play(*this, CUTSCENE_NAP_EVENTS);
  ContextCutscene::tickContents(t, dt);
}

/*
 * Plays a table of timed entries over a stage that the constructor builds. Each tick runs the
 * table first and then the ContextCutscene tick; the entries move the ship, start the camera
 * glide, feed the narrator and finally set bDone. The ship is also pSpeaker, and ship() casts that
 * pointer back without a check, so pSpeaker must remain an IntroSpaceship.
 */
#include "effects/CutsceneArrivingAtSol.h"

#include <numbers>

#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/IntroSpaceship.h"
#include "effects/Sun.h"
#include "frontend/Starfield.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneArrivingAtSol, ContextBlender);

namespace {

using Scene = CutsceneArrivingAtSol;
using Script = CutsceneScript;

// An entry with an end time acts throughout that span; one with 0.0 there is a single cue.
const Script::Event<Scene> EVENTS[] = {
    {1.0, 5.0,
     [](Scene& s) {
       // Maps the four-second span to 0..1: 0 at 1 s, 0.5 at 3 s, 1 at 5 s. The divisor is written
       // as 0.25, so a change to the span's times needs a change here.
       const float at = (static_cast<float>(s.time) - 1.0f) * 0.25f;
       Script::moveBetween(s.ship(), Script::halves(1.2f, 0.0f), Script::halves(0.5f, 0.0f), at, 6);
     }},
    {5.0, 0.0,
     [](Scene& s) {
       s.ship()->thrust.moveTo(0.25f);
       const Vec3 to = Script::halves(-1.5f, 0.0f);
       // Eight seconds from 5 s ends the glide at 13 s, just as the first narrator line starts.
       s.moveCameraTo(to.x, to.y, 0.0f, 8.0, 6);
     }},
    {13.0, 0.0, [](Scene& s) { s.narrator(Script::text(TextId::CUTSCENEARRIVINGATSOL1), 3.0, 0); }},
    {17.0, 0.0, [](Scene& s) { s.narrator(Script::text(TextId::CUTSCENEARRIVINGATSOL2), 4.0, 0); }},
    {22.0, 0.0, [](Scene& s) { s.narrator(Script::text(TextId::CUTSCENEARRIVINGATSOL3), 3.0, 0); }},
    {27.0, 0.0, [](Scene&) { Script::fadeToBlackAndSilence(); }},
    {Scene::LENGTH, 0.0, [](Scene& s) { s.bDone = 1; }},
};

}  // namespace

CutsceneArrivingAtSol::CutsceneArrivingAtSol() {
  pMusic = Script::music("musicTheme");
  pStage->appendChild(new Starfield(false));
  auto* sun = new Sun;
  const Vec3 sunAt = Script::halves(-2.0f, 0.0f);
  sun->setPosition(sunAt.x, sunAt.y, 0.0f);
  sun->setScale(0.25f);
  pStage->appendChild(sun);
  auto* saturn = new Renderable;
  saturn->setSkin(EffectResources::skin("saturn:0"));
  const Vec3 saturnAt = Script::halves(-1.5f, -0.15f);
  saturn->setPosition(saturnAt.x, saturnAt.y, 0.0f);
  appendChild(saturn);
  auto* ship = new IntroSpaceship;
  // Half a turn, so the ship faces left, the way it travels.
  ship->heading = std::numbers::pi_v<float>;
  const Vec3 shipAt = Script::halves(3.0f, 0.0f);
  ship->setPosition(shipAt.x, shipAt.y, 0.0f);
  pStage->appendChild(ship);
  pSpeaker = ship;
}

IntroSpaceship* CutsceneArrivingAtSol::ship() const { return static_cast<IntroSpaceship*>(pSpeaker); }

void CutsceneArrivingAtSol::tickContents(double t, double dt) {
  Script::play(*this, EVENTS);
  ContextCutscene::tickContents(t, dt);
}

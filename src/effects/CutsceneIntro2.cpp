/*
 * Runs a scene from two sources of movement: a slow drift of the ship worked out from the clock on
 * each tick, and an event table that moves the camera, shows speech and drives the shorter
 * actions. The drift is applied first and the table second, so a table entry that places the ship
 * wins for that frame. The eggs live only between their launch and splat events, and their
 * pointers tell the other methods whether they exist.
 */
#include "effects/CutsceneIntro2.h"

#include <numbers>

#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/EggSplat.h"
#include "effects/IntroSpaceBurger.h"
#include "effects/IntroSpaceship.h"
#include "effects/SmallFlare.h"
#include "effects/Sun.h"
#include "engine/InterpolatedValue.h"
#include "frontend/Starfield.h"
#include "graphics/CameraMover.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneIntro2, ContextBlender);

namespace {

using CutsceneIntro2Scene = CutsceneIntro2;
using Script = CutsceneScript;

// flyEggs divides by a fixed 5 s, the distance between these two times, so a change to one of them
// must be carried over there.
constexpr double EGGS_START = 15.1;
constexpr double EGGS_END = 20.1;

float w() { return static_cast<float>(ContextCutscene::halfWidth()); }
float h() { return static_cast<float>(ContextCutscene::halfHeight()); }
// The right-hand place where the ship's drift ends.
Vec3 driftEnd() { return Vec3(2.0f * w() - 75.0f, -50.0f, 0.0f); }

void cutsceneIntro2Narrate(CutsceneIntro2Scene& s, int id, double duration) { s.narrator(Script::text(id), duration, 0); }
void cutsceneIntro2Say(CutsceneIntro2Scene& s, int id, double duration) { s.say(Script::text(id), duration, true); }

// An entry whose second time is 0.0 runs once; one with a real end time runs on every frame of its
// span. The launch stands before the flight that starts at the same time, so the eggs are there
// for its first frame.
const Script::Event<CutsceneIntro2Scene> CUTSCENE_INTRO2_EVENTS[] = {
    {0.1, 0.0, [](CutsceneIntro2Scene& s) { s.moveCameraTo(2.0f * w(), 0.0f, 0.0f, 60.0, 1); }},
    {1.1, 0.0, [](CutsceneIntro2Scene& s) { cutsceneIntro2Narrate(s, TextId::CUTSCENEINTRO2X1, 3.0); }},
    {5.1, 0.0, [](CutsceneIntro2Scene& s) { cutsceneIntro2Narrate(s, TextId::CUTSCENEINTRO2X2, 4.0); }},
    {10.1, 0.0, [](CutsceneIntro2Scene& s) { cutsceneIntro2Narrate(s, TextId::CUTSCENEINTRO2X3, 4.0); }},
    {EGGS_START, 0.0, [](CutsceneIntro2Scene& s) { s.launchEggs(); }},
    {EGGS_START, EGGS_END, [](CutsceneIntro2Scene& s) { s.flyEggs(); }},
    {EGGS_END, 0.0, [](CutsceneIntro2Scene& s) { s.splatEgg(); }},
    {44.0, 0.0, [](CutsceneIntro2Scene& s) { cutsceneIntro2Narrate(s, TextId::CUTSCENEINTRO2X4, 3.0); }},
    {52.0, 0.0, [](CutsceneIntro2Scene& s) { cutsceneIntro2Narrate(s, TextId::CUTSCENEINTRO2X5, 5.0); }},
    {55.0, 0.0, [](CutsceneIntro2Scene& s) { s.ship()->thrust.moveTo(0.25f); }},
    {60.0, 0.0, [](CutsceneIntro2Scene& s) { cutsceneIntro2Say(s, TextId::CUTSCENEINTRO2X6, 5.0); }},
    {65.0, 0.0, [](CutsceneIntro2Scene& s) { cutsceneIntro2Narrate(s, TextId::CUTSCENEINTRO2X7, 3.0); }},
    {66.0, 0.0,
     [](CutsceneIntro2Scene& s) { s.moveCameraTo(static_cast<float>(ContextCutscene::halfWidth() / 2), 0.0f, 0.0f, 3.0, 6); }},
    {69.0, 0.0, [](CutsceneIntro2Scene& s) { s.pStage->appendChild(new SmallFlare(-100.0f, 100.0f, 0.0f)); }},
    {70.0, 0.0, [](CutsceneIntro2Scene& s) { s.moveCameraTo(2.0f * w(), 0.0f, 0.0f, 3.0, 6); }},
    {73.0, 0.0, [](CutsceneIntro2Scene& s) { cutsceneIntro2Narrate(s, TextId::CUTSCENEINTRO2X8, 3.0); }},
    {77.0, 0.0, [](CutsceneIntro2Scene& s) { cutsceneIntro2Narrate(s, TextId::CUTSCENEINTRO2X9, 3.0); }},
    {81.0, 0.0, [](CutsceneIntro2Scene& s) { cutsceneIntro2Narrate(s, TextId::CUTSCENEINTRO2X10, 3.0); }},
    {84.0, 0.0, [](CutsceneIntro2Scene& s) { cutsceneIntro2Say(s, TextId::CUTSCENEINTRO2X11, 3.0); }},
    {87.0, 0.0, [](CutsceneIntro2Scene& s) { cutsceneIntro2Narrate(s, TextId::CUTSCENEINTRO2X12, 3.0); }},
    {90.0, 0.0, [](CutsceneIntro2Scene& s) { cutsceneIntro2Say(s, TextId::CUTSCENEINTRO2X13, 3.0); }},
    {91.0, 92.0,
     [](CutsceneIntro2Scene& s) {
       // The span lasts one second, so the time since 91 s is itself the progress. The heading
       // eases from 0 to pi, half a turn, before the flight back starts at 92 s.
       const float c = InterpolatedValue::interpolate(5, 0.0f, 1.0f, static_cast<float>(s.time - 91.0));
       s.ship()->heading = std::numbers::pi_v<float> * c;
     }},
    {92.0, 0.0, [](CutsceneIntro2Scene& s) { s.ship()->thrust.moveTo(1.0f); }},
    {92.0, 97.0,
     [](CutsceneIntro2Scene& s) {
       const float at = static_cast<float>((s.time - 92.0) / 5.0);
       // Flies the drift's line backwards in 5 s instead of 60. It works only because the table
       // runs after the drift has placed the ship in the same tick.
       Script::moveBetween(s.ship(), driftEnd(), Vec3(0.0f, -50.0f, 0.0f), at, 5);
     }},
    {96.0, 0.0, [](CutsceneIntro2Scene&) { Script::fadeToBlack(); }},
    {CutsceneIntro2Scene::LENGTH, 0.0, [](CutsceneIntro2Scene& s) { s.bDone = 1; }},
};

}  // namespace

CutsceneIntro2::CutsceneIntro2() {
  pStage->appendChild(new Starfield(false));
  auto* ship = new IntroSpaceship;
  pSpeaker = ship;
  ship->thrust.speed = 0.5f;
  pStage->appendChild(ship);
  pStage->appendChild(new Sun);
  auto* earth = new Renderable;
  earth->setSkin(EffectResources::skin("earth:0"));
  const float e = getCameraMover()->eye.z;
  // The earth lies 100 units behind the plane z = 0, so perspective pulls it towards the centre;
  // the factor (e + 100) / e undoes this and its middle appears on the bottom edge. With e = 400
  // and h = 300, y is -375, which is seen at -375 * 400 / 500 = -300.
  earth->setPosition(0.0f, -h() * (e + 100.0f) / e, -100.0f);
  pStage->appendChild(earth);
  auto* burger = new IntroSpaceBurger;
  burger->setPosition(2.25f * w(), 0.0f, 0.0f);
  pStage->appendChild(burger);
  // The camera starts two half widths left of the earth, so its first move, to 2 w, passes over
  // the earth on the way to the burger.
  jumpCameraTo(-2.0f * w(), 0.0f);
}

IntroSpaceship* CutsceneIntro2::ship() const { return static_cast<IntroSpaceship*>(pSpeaker); }

void CutsceneIntro2::tickContents(double t, double dt) {
  // The progress is 0 at 0.1 s, 0.5 at 30.1 s and 1 at 60.1 s, the same span as the first camera
  // move.
  Script::moveBetween(ship(), Vec3(0.0f, -50.0f, 0.0f), driftEnd(), static_cast<float>((t - 0.1) / 60.0), 4);
  Script::play(*this, CUTSCENE_INTRO2_EVENTS);
  ContextCutscene::tickContents(t, dt);
}

void CutsceneIntro2::launchEggs() {
  for (Renderable** egg : {&eggA, &eggB}) {
    *egg = new Renderable;
    (*egg)->setSkin(EffectResources::skin("introEgg:0"));
    pStage->appendChild(*egg);
  }
}

void CutsceneIntro2::flyEggs() {
  // Both pointers are null before the launch and after the splat, so a call outside that time does
  // nothing.
  if (!eggA || !eggB) return;
  const float s = (static_cast<float>(time) - static_cast<float>(EGGS_START)) / 5.0f;
  const Vec3 top(0.0f, h(), 0.0f);
  Script::moveBetween(eggA, top, Vec3(-2.0f * w(), static_cast<float>(ContextCutscene::halfHeight() / 2), 0.0f), s, 1);
  // The scale grows with the square of the progress, so the eggs seem to rush closer at the end.
  // At 17.6 s, s is 0.5 and the scales are 0.125 for eggA and 0.25 for eggB.
  eggA->setScale(0.5f * s * s);
  eggA->rotation.z = 2.0f * static_cast<float>(time);
  eggA->updateVisual();
  Script::moveBetween(eggB, top, Vec3(-w(), 0.0f, 0.0f), s, 1);
  eggB->setScale(s * s);
  // The turning speed rises from 3 to 8 radians per second, so the angle is summed up frame by
  // frame; eggA turns at a steady 2 and can take its angle from the clock.
  eggB->rotation.z -= (5.0f * s * s + 3.0f) * static_cast<float>(dt);
  eggB->updateVisual();
}

void CutsceneIntro2::splatEgg() {
  if (!eggA || !eggB) return;
  // The splat takes its place from eggB, so it must be made before the pointers are cleared.
  // Clearing them keeps flyEggs away from eggs marked dead.
  pStage->appendChild(new EggSplat(eggB->position.x, eggB->position.y, eggB->position.z, 1.25f));
  eggA->bDead = 1;
  eggB->bDead = 1;
  eggA = eggB = nullptr;
}

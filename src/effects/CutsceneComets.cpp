/*
 * Stages a flight along the x axis in which ship and camera are moved separately but over matching
 * spans. The cue table calls flyShip on each tick of a span to place the ship, and glide once at a
 * span's start to queue the camera move. The comets are created on the stage by one cue and then
 * left to themselves. The middle of the scene is dialogue with the ship at rest, and ship() relies
 * on pSpeaker being the IntroSpaceship from the constructor.
 */
#include "effects/CutsceneComets.h"

#include <numbers>

#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/IntroComet.h"
#include "effects/IntroSpaceship.h"
#include "engine/InterpolatedValue.h"
#include "audio/Sound.h"
#include "engine/Camera.h"
#include "engine/Rect.h"
#include "frontend/Starfield.h"
#include "language/TextKeys.h"
#include "platform/win32/CRandom.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneComets, ContextBlender);

namespace {

using CutsceneCometsScene = CutsceneComets;
using Script = CutsceneScript;

constexpr float PI = std::numbers::pi_v<float>;

// A glide lasts 4 s, the same as the flight spans up to 12.001 s, so camera and ship reach 4, 8
// and 10 half-widths together. If one duration changes, the other must follow.
void glide(CutsceneCometsScene& s, float kx, int easing) { s.moveCameraTo(Script::halves(kx, 0.0f).x, 0.0f, 0.0f, 4.0, easing); }
void narrate(CutsceneCometsScene& s, int id, double duration) { s.narrator(Script::text(id), duration, 0); }
// Never flipped: the ship's bubbles open to its right here.
void cutsceneCometsSay(CutsceneCometsScene& s, int id, double duration) { s.say(Script::text(id), duration, false); }

// The flight spans join up: each begins at the time and place where the one before it ended (4,
// then 8 half-widths), which keeps the ship from jumping. From 12.001 s it stays at 10 half-widths
// until the departure at 82.001 s.
const Script::Event<CutsceneCometsScene> CUTSCENE_COMETS_EVENTS[] = {
    {0.001, 0.0, [](CutsceneCometsScene& s) { glide(s, 4.0f, 1); }},
    {0.001, 4.001, [](CutsceneCometsScene& s) { s.flyShip(0.001, 4.001, -2.0f, 4.0f, 6); }},
    {4.001, 0.0, [](CutsceneCometsScene& s) { glide(s, 8.0f, 1); }},
    {4.001, 8.001, [](CutsceneCometsScene& s) { s.flyShip(4.001, 8.001, 4.0f, 8.0f, 1); }},
    {6.001, 0.0,
     [](CutsceneCometsScene& s) {
       // Halfway through the second flight span, so the comets appear while ship and camera are
       // still moving.
       s.cometBurst();
       EffectResources::sound("cometWhoosh")->play();
     }},
    {8.001, 0.0,
     [](CutsceneCometsScene& s) {
       glide(s, 10.0f, 3);
       s.ship()->thrust.moveTo(0.25f);
     }},
    {8.001, 12.001,
     [](CutsceneCometsScene& s) {
       s.flyShip(8.001, 12.001, 8.0f, 10.0f, 3);
       // The spin shares its span with the last slowing stretch of the flight, and is worked out
       // from the time alone, so nothing accumulates between ticks.
       s.ship()->heading = CutsceneCometsScene::spinHeading(s.time);
     }},
    {13.001, 0.0, [](CutsceneCometsScene& s) { cutsceneCometsSay(s, TextId::CUTSCENECOMETS1, 3.0); }},
    {17.001, 0.0, [](CutsceneCometsScene& s) { narrate(s, TextId::CUTSCENECOMETS2, 3.0); }},
    {21.001, 0.0, [](CutsceneCometsScene& s) { narrate(s, TextId::CUTSCENECOMETS3, 3.0); }},
    {25.001, 0.0, [](CutsceneCometsScene& s) { cutsceneCometsSay(s, TextId::CUTSCENECOMETS4, 2.0); }},
    {28.001, 0.0, [](CutsceneCometsScene& s) { narrate(s, TextId::CUTSCENECOMETS5, 1.0); }},
    {30.001, 0.0, [](CutsceneCometsScene& s) { narrate(s, TextId::CUTSCENECOMETS6, 3.0); }},
    {34.001, 0.0, [](CutsceneCometsScene& s) { cutsceneCometsSay(s, TextId::CUTSCENECOMETS7, 2.0); }},
    {37.001, 0.0, [](CutsceneCometsScene& s) { narrate(s, TextId::CUTSCENECOMETS8, 4.0); }},
    {41.001, 0.0, [](CutsceneCometsScene& s) { narrate(s, TextId::CUTSCENECOMETS9, 4.0); }},
    {46.001, 0.0, [](CutsceneCometsScene& s) { narrate(s, TextId::CUTSCENECOMETS10, 4.0); }},
    {51.001, 0.0, [](CutsceneCometsScene& s) { cutsceneCometsSay(s, TextId::CUTSCENECOMETS11, 3.0); }},
    {55.001, 0.0, [](CutsceneCometsScene& s) { narrate(s, TextId::CUTSCENECOMETS12, 3.0); }},
    {61.001, 0.0, [](CutsceneCometsScene& s) { narrate(s, TextId::CUTSCENECOMETS13, 4.0); }},
    {66.001, 0.0, [](CutsceneCometsScene& s) { cutsceneCometsSay(s, TextId::CUTSCENECOMETS14, 2.0); }},
    {69.001, 0.0, [](CutsceneCometsScene& s) { narrate(s, TextId::CUTSCENECOMETS15, 4.0); }},
    {74.001, 0.0, [](CutsceneCometsScene& s) { narrate(s, TextId::CUTSCENECOMETS16, 3.0); }},
    {78.001, 0.0, [](CutsceneCometsScene& s) { cutsceneCometsSay(s, TextId::CUTSCENECOMETS17, 3.0); }},
    {82.001, 0.0,
     [](CutsceneCometsScene& s) {
       s.ship()->thrust.moveTo(1.0f);
       // The spin ended at minus three whole turns, which looks the same as 0, so this reset isn't
       // visible.
       s.ship()->heading = 0.0f;
     }},
    {82.001, 84.001, [](CutsceneCometsScene& s) { s.flyShip(82.001, 84.001, 10.0f, 12.0f, 2); }},
    {85.001, 0.0, [](CutsceneCometsScene&) { Script::fadeToBlackAndSilence(); }},
    {CutsceneCometsScene::LENGTH, 0.0, [](CutsceneCometsScene& s) { s.bDone = 1; }},
};

}  // namespace

CutsceneComets::CutsceneComets() {
  pStage->appendChild(new Starfield(false));
  auto* ship = new IntroSpaceship;
  ship->heading = 0.0f;
  pStage->appendChild(ship);
  pSpeaker = ship;
}

IntroSpaceship* CutsceneComets::ship() const { return static_cast<IntroSpaceship*>(pSpeaker); }

void CutsceneComets::tickContents(double t, double dt) {
  Script::play(*this, CUTSCENE_COMETS_EVENTS);
  ContextCutscene::tickContents(t, dt);
}

void CutsceneComets::cometBurst() {
  Rect view;
  // The view is taken at the moment of the burst because the camera has moved on by then; fixed
  // coordinates would miss its left edge.
  camera->getViewRect(view, 0.0f);
  // Tied to the display width, so the comets cross the view in about the same time on any display.
  const float speed = 1.5f * static_cast<float>(halfWidth());
  for (int i = 0; i < COMETS; i++) {
    // Gives 100, 200, 300 and 400 units beyond the left edge.
    const float k = 100.0f * static_cast<float>(i + 1);
    // crtRand yields 0 to 32767, so r stays below 1 and the height falls between -50 and just
    // under 50.
    const float r = static_cast<float>(crtRand()) / 32768.0f;
    auto* comet = new IntroComet(view.left - k, 100.0f * r - 50.0f, 0.0f, 0.0f, speed);
    // Scales run 0.5, 0.42, 0.33 and 0.25. The divisor 3 is COMETS - 1 and has to change along
    // with it.
    comet->setScale(0.5f - 0.25f * static_cast<float>(i) / 3.0f);
    pStage->appendChild(comet);
  }
}

void CutsceneComets::flyShip(double from, double to, float kFrom, float kTo, int curve) {
  // The share of the span that has passed, from the scene's own clock: with a span of 4.001 to
  // 8.001, a time of 6.001 gives 0.5. The two times must differ, or this divides by zero.
  const float s = (static_cast<float>(time) - static_cast<float>(from)) / static_cast<float>(to - from);
  Script::moveBetween(ship(), Script::halves(kFrom, 0.0f), Script::halves(kTo, 0.0f), s, curve);
}

float CutsceneComets::spinHeading(double t) {
  // Start time and length (4 s) repeat those of the spin's entry in the cue table and must be kept
  // equal to them.
  const float u = (static_cast<float>(t) - 8.001f) * 0.25f;
  const float e = InterpolatedValue::interpolate(5, 0.0f, 1.0f, u);
  // The second easing makes the turn fastest early on: e = 0 gives 0, e = 0.5 already gives -4.5
  // pi, and e = 1 gives -6 pi, which is three turns.
  return -6.0f * PI * (1.0f - (1.0f - e) * (1.0f - e));
}

/*
 * Moves a ship, a camera and a falling rock along the x axis from one table of timed entries. Each
 * tick hands that table to the script player, which tests the entries against the scene clock; the
 * base class then ticks. Positions are multiples of half the display size, so the layout scales
 * with the screen. The table and the methods share two pointers: the speaker, which is the ship
 * from the constructor on, and the rock, which is set only between its creation and the impact.
 */
#include "effects/CutsceneMeteors.h"

#include <algorithm>
#include <cmath>

#include "audio/Sound.h"
#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/Explosion.h"
#include "effects/IntroAsteroid.h"
#include "effects/IntroSpaceship.h"
#include "frontend/Starfield.h"
#include "graphics/CameraMover.h"
#include "language/TextKeys.h"
#include "platform/win32/CRandom.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneMeteors, ContextBlender);

namespace {

using CutsceneMeteorsScene = CutsceneMeteors;
using Script = CutsceneScript;

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 2.0f * PI;

// One draw mapped to [0, 1).
float randomFraction() { return float(crtRand() & 0xFFFF) / 32768.0f; }

// (k * (W/2), 0, 0).
Vec3 across(float k) { return Script::halves(k, 0.0f); }

// Progress through the span [a, b) at this tick, in single precision.
float spanProgress(const CutsceneMeteorsScene& s, float a, float b) { return (float(s.time) - a) / (b - a); }

// The numbers are template arguments because an Event holds a plain function pointer, which has no
// room for data. Each instantiation is a separate function with its values built in.
template <int ID, int SECONDS>
void narrate(CutsceneMeteorsScene& s) {
  s.narrator(Script::text(ID), double(SECONDS), 0);
}

template <int ID, int SECONDS>
void say(CutsceneMeteorsScene& s) {
  s.say(Script::text(ID), double(SECONDS), false);
}

template <int K, int SECONDS, int EASING>
void glide(CutsceneMeteorsScene& s) {
  s.moveCameraTo(across(float(K)).x, 0.0f, 0.0f, double(SECONDS), EASING);
}

void shake(CutsceneMeteorsScene& s) { s.getCameraMover()->shake(0.05, 1.0); }

// Entries run in table order, so the one that creates the meteor must stay ahead of the span that
// moves it. That span ends at 8.001 s, where impact clears the pointer. The progress of a span is
// its elapsed share: at 6.001 s the span from 4.001 to 8.001 gives 2 / 4 = 0.5.
const Script::Event<CutsceneMeteorsScene> EVENTS[] = {
    {0.001, 0.0, glide<4, 4, 1>},
    {0.001, 4.001,
     [](CutsceneMeteorsScene& s) { Script::moveBetween(s.ship(), across(-2.0f), across(4.0f), spanProgress(s, 0.001f, 4.001f), 6); }},
    {4.001, 0.0, glide<8, 4, 1>},
    {4.001, 8.001,
     [](CutsceneMeteorsScene& s) { Script::moveBetween(s.ship(), across(4.0f), across(8.0f), spanProgress(s, 4.001f, 8.001f), 1); }},
    {6.001, 0.0,
     [](CutsceneMeteorsScene& s) {
       // The last three arguments are zero, unlike the fragments' in impact, because the following
       // span entry sets this rock's position on each tick.
       s.meteor = new IntroAsteroid(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
       s.meteor->rotation.z = PI;
       s.meteor->updateVisual();
       s.pStage->appendChild(s.meteor);
     }},
    {6.001, 8.001,
     [](CutsceneMeteorsScene& s) {
       Script::moveBetween(s.meteor, Script::halves(9.0f, 2.0f), across(8.0f), spanProgress(s, 6.001f, 8.001f), 1);
     }},
    {8.001, 0.0, [](CutsceneMeteorsScene& s) { s.impact(); }},
    {8.001, 10.001,
     [](CutsceneMeteorsScene& s) { Script::moveBetween(s.ship(), across(8.0f), across(9.0f), spanProgress(s, 8.001f, 10.001f), 3); }},
    {10.001, 0.0, say<TextId::CUTSCENEMETEORS1, 2>},
    {12.001, 0.0, say<TextId::CUTSCENEMETEORS2, 5>},
    {17.001, 0.0, say<TextId::CUTSCENEMETEORS3, 3>},
    {19.001, 0.0, shake},
    {20.001, 0.0, narrate<TextId::CUTSCENEMETEORS4, 3>},
    {23.001, 0.0, say<TextId::CUTSCENEMETEORS5, 2>},
    {25.001, 0.0, narrate<TextId::CUTSCENEMETEORS6, 3>},
    {29.001, 0.0, narrate<TextId::CUTSCENEMETEORS7, 3>},
    {30.001, 0.0, glide<10, 4, 6>},
    {32.001, 0.0, [](CutsceneMeteorsScene& s) { s.shower(); }},
    {35.001, 0.0,
     [](CutsceneMeteorsScene& s) {
       shake(s);
       narrate<TextId::CUTSCENEMETEORS8, 3>(s);
     }},
    {37.001, 0.0, [](CutsceneMeteorsScene&) { Script::fadeToBlackAndSilence(); }},
    {CutsceneMeteorsScene::LENGTH, 0.0, [](CutsceneMeteorsScene& s) { s.bDone = 1; }},
};

// The fragments' headings (down-left, down, down-right) and sizes.
struct Fragment {
  float angle, scale;
};
// The headings are radians about 45 degrees apart: 202.5, 247.5 and 292.5.
constexpr Fragment FRAGMENTS[] = {{3.5342917f, 0.35f}, {4.3196898f, 0.55f}, {5.1050882f, 0.30f}};

}  // namespace

CutsceneMeteors::CutsceneMeteors() {
  pStage->appendChild(new Starfield(false));
  auto* hero = new IntroSpaceship;
  hero->heading = 0.0f;
  pStage->appendChild(hero);
  pSpeaker = hero;
}

// The cast is unchecked. It holds because the constructor stores an IntroSpaceship in pSpeaker;
// any other speaker would make it undefined.
IntroSpaceship* CutsceneMeteors::ship() const { return static_cast<IntroSpaceship*>(pSpeaker); }

// Must run while meteor is set, since it reads the rock's position first and ends by clearing the
// pointer. A heading of 4.3196898 gives its fragment about (-38, -92) for the fourth and fifth
// arguments.
void CutsceneMeteors::impact() {
  const Vec3 m = meteor->position;
  const Vec3 hit = ship()->position;
  for (const Fragment& f : FRAGMENTS) {
    auto* piece = new IntroAsteroid(m.x, m.y, m.z, 100.0f * std::cos(f.angle), 100.0f * std::sin(f.angle), 0.0f);
    piece->rotation.z = f.angle;
    piece->updateVisual();
    piece->setScale(f.scale);
    pStage->appendChild(piece);
  }
  meteor->bDead = 1;
  meteor = nullptr;
  pStage->appendChild(new Explosion(5, hit.x, hit.y, hit.z, 10.0f, 50.0f, 0.0f, TWO_PI, 1.0, 2.0, 1.5f, 3.0f, 0xFFFFFFFF));
  EffectResources::sound("bonk")->play();
  EffectResources::sound("rock1")->play();
  // Same target, duration and curve number as the ship's drift from 8 to 9 half-widths that starts
  // now in the table.
  moveCameraTo(across(9.0f).x, 0.0f, 0.0f, 2.0, 3);
  ship()->thrust.moveTo(0.25f, 0.0f);
}

void CutsceneMeteors::shower() {
  const float w = float(halfWidth()), h = float(halfHeight());
  for (int i = 0; i < SHOWER; i++) {
    // s grows from 0 to 1 over the first 51 rocks and stays at 1 for the rest. The first rock
    // starts 11.1 to 11.6 half-widths out, the last ones 13.6 to 17.1, all past the right edge at
    // 11 once the camera rests at 10.
    const float s = std::clamp(float(i) / 50.0f, 0.0f, 1.0f);
    // Drawing into named variables fixes the order of the random numbers; calls placed inside the
    // constructor's arguments could be evaluated in any order.
    const float r1 = randomFraction();
    const float r2 = randomFraction();
    const float lo = 2.5f * w * s, hi = 0.5f * w + 5.5f * w * s;
    auto* rock = new IntroAsteroid(11.1f * w + lo + (hi - lo) * r2, -h + 2.0f * h * r1, 0.0f, -100.0f - 200.0f * s, 0.0f,
                                   0.0f);
    const float r3 = randomFraction();
    // Turns the rock to within 45 degrees either side of PI, the direction it travels in.
    rock->rotation.z = PI + (r3 * PI / 2.0f - PI / 4.0f);
    rock->updateVisual();
    rock->setScale(0.25f + 1.25f * s);
    pStage->appendChild(rock);
  }
}

void CutsceneMeteors::tickContents(double t, double dt) {
  Script::play(*this, EVENTS);
  ContextCutscene::tickContents(t, dt);
}

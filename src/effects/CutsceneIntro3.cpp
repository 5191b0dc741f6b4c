/*
 * Moves the view from empty space to the star and lets the boss out. The tick places the sign and,
 * for four seconds, the ship, then runs the event table; the table moves the camera, changes the
 * music, slides the star's layer between narrator lines and calls flyBoss on each frame of its
 * span. flyBoss reads the current positions of star and ship, so it has to run after the ship has
 * been placed.
 */
#include "effects/CutsceneIntro3.h"

#include <cmath>
#include <numbers>

#include "audio/QovAudio.h"
#include "audio/Sound.h"
#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/IntroBoss.h"
#include "effects/IntroSpaceship.h"
#include "effects/IntroZidiStar.h"
#include "effects/Sun.h"
#include "engine/Qov.h"
#include "frontend/Starfield.h"
#include "frontend/remapClamped.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneIntro3, ContextBlender);

namespace {

using CutsceneIntro3Scene = CutsceneIntro3;
using Script = CutsceneScript;

constexpr float CUTSCENE_INTRO3_PI = std::numbers::pi_v<float>;

float cutsceneIntro3W() { return static_cast<float>(ContextCutscene::halfWidth()); }

void cutsceneIntro3Narrate(CutsceneIntro3Scene& s, int id, double duration) { s.narrator(Script::text(id), duration, 0); }

const Script::Event<CutsceneIntro3Scene> CUTSCENE_INTRO3_EVENTS[] = {
    {3.0, 0.0,
     [](CutsceneIntro3Scene& s) {
       // The camera travels from 3 s to 9 s, while the ship is at its goal by 5 s, so the ship
       // runs ahead and the view catches up. The goal, -3.5 w, is then half a half width right of
       // the centre.
       s.moveCameraTo(-4.0f * cutsceneIntro3W(), 0.0f, 0.0f, 6.0, 6);
       s.ship()->thrust.moveTo(0.25f, 0.5f);
     }},
    {4.0, 0.0,
     [](CutsceneIntro3Scene&) {
       // The audio object may be null, so it is tested here and again before the new music starts.
       if (qov->audio) qov->audio->fadeMusic(0.0f, 0.1);
       EffectResources::sound("needleScratch")->play();
     }},
    {10.0, 0.0,
     [](CutsceneIntro3Scene& s) {
       s.say(Script::text(TextId::CUTSCENEINTRO3X1), 3.0, false);
       if (qov->audio) qov->audio->playMusic(Script::music("musicZidi"));
     }},
    {13.0, 0.0, [](CutsceneIntro3Scene& s) { s.slideStar(-30.0f, 55.0f); }},
    {15.0, 0.0, [](CutsceneIntro3Scene& s) { s.slideStar(-46.0f, -75.0f); }},
    {15.75, 0.0, [](CutsceneIntro3Scene& s) { s.slideStar(-30.0f, 55.0f); }},
    {17.75, 0.0, [](CutsceneIntro3Scene& s) { cutsceneIntro3Narrate(s, TextId::CUTSCENEINTRO3X2, 2.5); }},
    {20.25, 0.0,
     [](CutsceneIntro3Scene& s) {
       cutsceneIntro3Narrate(s, TextId::CUTSCENEINTRO3X3, 5.0);
       s.slideStar(55.0f, 57.0f);
     }},
    {25.25, 0.0,
     [](CutsceneIntro3Scene& s) {
       cutsceneIntro3Narrate(s, TextId::CUTSCENEINTRO3X4, 4.0);
       s.slideStar(-30.0f, 55.0f);
     }},
    {30.25, 0.0,
     [](CutsceneIntro3Scene& s) {
       cutsceneIntro3Narrate(s, TextId::CUTSCENEINTRO3X5, 3.0);
       s.slideStar(-46.0f, -75.0f);
     }},
    {34.25, 0.0,
     [](CutsceneIntro3Scene& s) {
       // The boss is made one second before its flight; at scale 0 it stays unseen until flyBoss
       // gives it a place and a size.
       s.createBoss();
       s.slideStar(-30.0f, 55.0f);
     }},
    {CutsceneIntro3Scene::BOSS_START, CutsceneIntro3Scene::BOSS_END, [](CutsceneIntro3Scene& s) { s.flyBoss(); }},
    {38.25, 0.0, [](CutsceneIntro3Scene& s) { cutsceneIntro3Narrate(s, TextId::CUTSCENEINTRO3X6, 3.0); }},
    {43.25, 0.0, [](CutsceneIntro3Scene&) { Script::fadeToBlack(); }},
    {CutsceneIntro3Scene::LENGTH, 0.0, [](CutsceneIntro3Scene& s) { s.bDone = 1; }},
};

}  // namespace

CutsceneIntro3::CutsceneIntro3() {
  pStage->appendChild(new Starfield(false));
  star = new IntroZidiStar(0);
  // With the camera at rest at -4 w, the star stands half a half width left of the centre; the
  // scale of -1 in x mirrors it.
  star->setPosition(-4.5f * cutsceneIntro3W(), 0.0f, 0.0f);
  star->scale = Vec3(-1.0f, 1.0f, 1.0f);
  star->updateVisual();
  pStage->appendChild(star);
  sign = new Renderable;
  sign->setSkin(EffectResources::skin("underConstruction:0"));
  pStage->appendChild(sign);
  auto* ship = new IntroSpaceship;
  ship->heading = CUTSCENE_INTRO3_PI;
  pStage->appendChild(ship);
  pSpeaker = ship;
  auto* sun = new Sun;
  sun->setScale(2.0f);
  pStage->appendChild(sun);
  jumpCameraTo(-cutsceneIntro3W(), 0.0f);
}

IntroSpaceship* CutsceneIntro3::ship() const { return static_cast<IntroSpaceship*>(pSpeaker); }

void CutsceneIntro3::tickContents(double t, double dt) {
  // Storing the value as an int drops any fraction: a half height of 301 gives -150. The sign then
  // bobs 4 units up and down around it.
  const int q = -halfHeight() / 2;
  sign->setPosition(-4.1f * cutsceneIntro3W(), static_cast<float>(q) + 4.0f * static_cast<float>(std::cos(t)), 0.0f);
  // The factor 0.25 spreads the flight over the 4 s of the span, so 3 s gives 0.5. After the span
  // nothing here moves the ship and it keeps its last place.
  if (isInSpan(1.0, 5.0, t))
    Script::moveBetween(ship(), Vec3(0.0f, 70.0f, 0.0f), Vec3(-3.5f * cutsceneIntro3W(), 70.0f, 0.0f),
                        static_cast<float>((t - 1.0) * 0.25), 6);
  Script::play(*this, CUTSCENE_INTRO3_EVENTS);
  ContextCutscene::tickContents(t, dt);
}

void CutsceneIntro3::createBoss() {
  boss = new IntroBoss;
  boss->rotation.z = -CUTSCENE_INTRO3_PI / 8.0f;
  boss->updateVisual();
  boss->baseScale = 0.0f;
  pStage->appendChild(boss);
}

void CutsceneIntro3::flyBoss() {
  if (!boss) return;
  // The divisor is BOSS_END - BOSS_START written out, so it must change with them.
  const float u = (static_cast<float>(time) - static_cast<float>(BOSS_START)) / 10.0f;
  Vec3::interpolate(boss->basePosition, star->position + Vec3(113.0f, -16.0f, 0.0f),
                    ship()->position - Vec3(50.0f, 0.0f, 0.0f), u, 5);
  const float v = static_cast<float>(inverseLerpClamped(BOSS_START, BOSS_END, static_cast<float>(time)));
  // Growth is fast at first and slows towards full size: at 40.25 s, v is 0.5 and the scale
  // already 0.75.
  boss->baseScale = 1.0f - (1.0f - v) * (1.0f - v);
}

// This only sets a target for the offset, so a later call can redirect the layer, as the one at
// 15.75 s does so soon after the one at 15 s.
void CutsceneIntro3::slideStar(float x, float y) { star->offset.moveTo(Vec3(x, y, 0.0f)); }

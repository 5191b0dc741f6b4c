/*
 * Plays a timed map scene in which the ship is carried along the route from its end back to its
 * start, after which a ladder grows between those two points. The constructor reads the route's
 * ends, builds the straight `shortcut` between them and puts the actors on the stage. Each tick
 * works out the ship's pose from the time, then runs the event table, which adds labels, drives
 * the ladder and ends the scene, and last ticks the map base.
 */
#include "effects/CutsceneIntro5.h"

#include <algorithm>
#include <cmath>

#include "audio/Sound.h"
#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/IntroSpaceship.h"
#include "effects/Ladder.h"
#include "effects/SpeechBubble.h"
#include "engine/InterpolatedValue.h"
#include "frontend/GuiHelpers.h"
#include "graphics/TextLabel.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneIntro5, ContextBlender);

namespace {

using CutsceneIntro5Scene = CutsceneIntro5;
using Script = CutsceneScript;

constexpr float CUTSCENE_INTRO5_PI = 3.14159265358979f;

// A style-1 label at a point; `show` gives it its text until the scene is deleted.
SpeechBubble* label(const Vec3& at) {
  auto* bubble = new SpeechBubble(1);
  bubble->setPosition(at.x, at.y, at.z);
  return bubble;
}

void show(CutsceneIntro5Scene& s, SpeechBubble* bubble, int id) {
  bubble->setText(Script::text(id), 999.0);
  s.pStage->appendChild(bubble);
}

// A row gives start, end and action. An end of 0.0 goes with a one-off action; the 15 to 20 s row
// repeats to move the ladder.
const Script::Event<CutsceneIntro5Scene> CUTSCENE_INTRO5_EVENTS[] = {
    {5.0, 0.0, [](CutsceneIntro5Scene& s) { s.narrator(Script::text(TextId::CUTSCENEINTRO5X2), 3.0, 0); }},
    {14.0, 0.0,
     [](CutsceneIntro5Scene& s) {
       // The ship has rested at the route's start since 13 s, so a label fixed at its present
       // position stays beside it.
       SpeechBubble* here = label(s.ship()->position + Vec3(15.0f, 0.0f, 0.0f));
       here->scale = Vec3(-1.0f, 1.0f, 1.0f);
       here->updateVisual();
       show(s, here, TextId::CUTSCENEINTRO5X3);
       EffectResources::sound("pop")->play();
     }},
    {15.0, 20.0,
     [](CutsceneIntro5Scene& s) {
       // Runs from 0 to 32 units short of the full length: with a length of 532, d is 250 at 17.5
       // s. The tip and the ladder take the same d, which keeps them joined.
       const float d = (s.shortcut.totalLength - 32.0f) * float(s.time - 15.0) / 5.0f;
       float heading = 0.0f;
       s.shortcut.evaluate(s.pLadderTip->position, d, &heading);
       s.pLadderTip->rotation.z = heading;
       s.pLadderTip->updateVisual();
       s.pLadder->layAlongPath(&s.shortcut, d);
     }},
    {20.0, 0.0,
     [](CutsceneIntro5Scene& s) {
       auto* caption = new TextLabel(10.0f, -10.0f, 0.0f, Script::text(TextId::CUTSCENEINTRO5X4), gui::font("fontMedium"),
                                     0xFFFFFF00);
       caption->fadeIn = 0.5;
       caption->alignment = 5;
       caption->bShadow = false;
       Vec3 start;
       float heading = 0.0f;
       s.shortcut.evaluate(start, 0.0f, &heading);
       caption->rotation.z = heading + CUTSCENE_INTRO5_PI;
       caption->updateVisual();
       s.pStage->appendChild(caption);
     }},
    {20.5, 0.0, [](CutsceneIntro5Scene& s) { s.narrator(Script::text(TextId::CUTSCENEINTRO5X5), 2.0, 0); }},
    {24.5, 0.0, [](CutsceneIntro5Scene&) { Script::fadeToBlack(); }},
    {CutsceneIntro5Scene::LENGTH, 0.0, [](CutsceneIntro5Scene& s) { s.bDone = 1; }},
};

}  // namespace

CutsceneIntro5::CutsceneIntro5() {
  pMusic = Script::music("musicTheme");
  Vec3 a, b;
  route.evaluateNormalized(a, 0.0f, nullptr);
  route.evaluateNormalized(b, 1.0f, nullptr);
  const float angle = std::atan2(b.y - a.y, b.x - a.x);
  // Both handles lie along the line from a to b, which keeps the curve straight. For b - a = (300,
  // 400) the handle is (120, 160).
  const Vec3 handle(200.0f * std::cos(angle), 200.0f * std::sin(angle), 0.0f);
  shortcut.addPoint(a, handle);
  shortcut.addPoint(b, handle);
  auto* hero = new IntroSpaceship;
  hero->thrust.set(0.25f);
  pStage->appendChild(hero);
  pSpeaker = hero;
  pLadder = new Ladder;
  pLadder->layAlongPath(&shortcut, 0.0f);
  pStage->appendChild(pLadder);
  pLadderTip = new Renderable;
  pLadderTip->setSkin(EffectResources::skin("ladder:1"));
  // Waits above the top of the display until the 15 s row puts it on the path.
  pLadderTip->setPosition(0.0f, 2.0f * float(halfHeight()), 0.0f);
  pStage->appendChild(pLadderTip);
  show(*this, label(b - Vec3(15.0f, 0.0f, 0.0f)), TextId::CUTSCENEINTRO5X1);
}

CutsceneIntro5::~CutsceneIntro5() = default;

IntroSpaceship* CutsceneIntro5::ship() const { return static_cast<IntroSpaceship*>(pSpeaker); }

void CutsceneIntro5::tickContents(double t, double dt) {
  // Holds the ship at the route's end until 3 s and at its start from 13 s; at 8 s u is 0.5. The
  // clamp keeps later ticks from running off the route.
  const float u = std::clamp((float(t) - 3.0f) / 10.0f, 0.0f, 1.0f);
  const float v = InterpolatedValue::interpolate(5, 0.0f, 1.0f, u);
  IntroSpaceship* hero = ship();
  hero->heading = 4.0f * float(t);
  // Full size comes at v = 0.5; at both ends the sine is 0 and the scale is 0.25.
  hero->setScale(0.25f + 0.75f * std::sin(CUTSCENE_INTRO5_PI * v));
  route.evaluateNormalized(hero->position, 1.0f - v, nullptr);
  hero->updateVisual();
  Script::play(*this, CUTSCENE_INTRO5_EVENTS);
  CutsceneGalaxyMap::tickContents(t, dt);
}

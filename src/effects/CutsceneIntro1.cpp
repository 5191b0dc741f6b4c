/*
 * Runs a short event table on top of the galaxy map scene: two narrator lines, a bubble at the
 * route's end, a fade and the end mark. The route comes ready from the base class constructor, so
 * the bubble can read it at any time.
 */
#include "effects/CutsceneIntro1.h"

#include "audio/Sound.h"
#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/SpeechBubble.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneIntro1, ContextBlender);

namespace {

using CutsceneIntro1Scene = CutsceneIntro1;
using Script = CutsceneScript;

// The bubble shown at 11.5 s lasts 6 s, until 17.5 s, so it is still up when the fade starts at
// 16.5 s.
const Script::Event<CutsceneIntro1Scene> CUTSCENE_INTRO1_EVENTS[] = {
    {5.5, 0.0, [](CutsceneIntro1Scene& s) { s.narrator(Script::text(TextId::CUTSCENEINTRO1X1), 3.0, 0); }},
    {10.5, 0.0, [](CutsceneIntro1Scene& s) { s.narrator(Script::text(TextId::CUTSCENEINTRO1X2), 3.0, 0); }},
    {11.5, 0.0, [](CutsceneIntro1Scene& s) { s.pointAtSolarSystem(); }},
    {16.5, 0.0, [](CutsceneIntro1Scene&) { Script::fadeToBlack(); }},
    {CutsceneIntro1Scene::LENGTH, 0.0, [](CutsceneIntro1Scene& s) { s.bDone = 1; }},
};

}  // namespace

CutsceneIntro1::CutsceneIntro1() { pMusic = Script::music("musicTheme"); }

void CutsceneIntro1::tickContents(double t, double dt) {
  Script::play(*this, CUTSCENE_INTRO1_EVENTS);
  CutsceneGalaxyMap::tickContents(t, dt);
}

void CutsceneIntro1::pointAtSolarSystem() {
  auto* bubble = new SpeechBubble(1);
  Vec3 end;
  // A normalized 1.0 is the end of the route, (-302.5, -196) in scene units, which puts the bubble
  // at x = -317.5.
  route.evaluateNormalized(end, 1.0f, nullptr);
  bubble->setPosition(end.x - 15.0f, end.y, end.z);
  bubble->setText(Script::text(TextId::CUTSCENEINTRO1X3), 6.0);
  pStage->appendChild(bubble);
  EffectResources::sound("pop")->play();
}

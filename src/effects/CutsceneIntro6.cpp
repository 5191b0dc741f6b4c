/*
 * Runs a scripted scene from one event table: a hole opens, the ship is created and thrown out of
 * it, a dialogue follows, and the ship leaves to the right and comes back through to the left. The
 * ship doubles as `pSpeaker`, so the hero's lines and the movement rows depend on the 6 s row that
 * creates it. Each tick runs the table before the base scene.
 */
#include "effects/CutsceneIntro6.h"

#include "effects/BlackHole.h"
#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/IntroSpaceship.h"
#include "frontend/Starfield.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneIntro6, ContextBlender);

namespace {

using CutsceneIntro6Scene = CutsceneIntro6;
using Script = CutsceneScript;

constexpr float CUTSCENE_INTRO6_PI = 3.14159265358979f;
constexpr float TWENTY_PI = 62.831856f;

// The text and the seconds are template arguments because a table row's action receives nothing
// but the scene.
template <int ID, int SECONDS>
void narrate(CutsceneIntro6Scene& s) {
  s.narrator(Script::text(ID), double(SECONDS), 0);
}

template <int ID>
void say(CutsceneIntro6Scene& s) {
  s.say(Script::text(ID), 2.0, false);
}

// (k * (W/2), 0, 0).
Vec3 across(float k) { return Script::halves(k, 0.0f); }

const Script::Event<CutsceneIntro6Scene> CUTSCENE_INTRO6_EVENTS[] = {
    {3.0, 0.0,
     [](CutsceneIntro6Scene& s) {
       s.pHole = new BlackHole(0.0f, 0.0f, 0.0f);
       s.pStage->appendChild(s.pHole);
       s.holeSound.setFrequency(0.5f, 0.0);
       // Volume goes to 0 at once before the one-second rise to 1, so the hum swells from silence.
       s.holeSound.setVolume(0.0f, 0.0);
       s.holeSound.setVolume(1.0f, 1.0);
       s.holeSound.play();
     }},
    {6.0, 0.0,
     [](CutsceneIntro6Scene& s) {
       auto* hero = new IntroSpaceship;
       hero->thrust.set(0.25f);
       s.pStage->appendChild(hero);
       // The flight row also starts at 6 s and uses ship(), so this row has to come before it.
       s.pSpeaker = hero;
       // The camera takes the same 5 s as the flight and ends centred on the ship's resting place.
       s.moveCameraTo(across(2.0f).x, 0.0f, 0.0f, 5.0, 6);
     }},
    {6.0, 11.0,
     [](CutsceneIntro6Scene& s) {
       const float u = (float(s.time) - 6.0f) / 5.0f;
       // Ease-out: at 8.5 s u is 0.5 and q is already 0.75. The scale is then 0.75 and the heading
       // -5 pi, so seven and a half of the ten turns are done; the spin runs out at heading 0.
       const float q = 1.0f - (1.0f - u) * (1.0f - u);
       Script::moveBetween(s.ship(), Vec3(), across(2.0f), u, 3);
       s.ship()->setScale(q);
       s.ship()->heading = TWENTY_PI * q - TWENTY_PI;
     }},
    {11.0, 0.0,
     [](CutsceneIntro6Scene& s) {
       s.pHole->bDead = 1;
       // The pointer is dropped together with the hole, so nothing here can reach it once it is
       // dead.
       s.pHole = nullptr;
       s.holeSound.setVolume(0.0f, 1.0);
       narrate<TextId::CUTSCENEINTRO6X1, 3>(s);
     }},
    {15.0, 0.0, narrate<TextId::CUTSCENEINTRO6X2, 3>},
    {19.0, 0.0, say<TextId::CUTSCENEINTRO6X3>},
    {22.0, 0.0, narrate<TextId::CUTSCENEINTRO6X4, 2>},
    {25.0, 0.0, narrate<TextId::CUTSCENEINTRO6X5, 3>},
    {29.0, 0.0, narrate<TextId::CUTSCENEINTRO6X6, 4>},
    {34.0, 0.0, narrate<TextId::CUTSCENEINTRO6X7, 4>},
    {39.0, 0.0, say<TextId::CUTSCENEINTRO6X8>},
    {41.0, 0.0, say<TextId::CUTSCENEINTRO6X9>},
    {43.0, 0.0, say<TextId::CUTSCENEINTRO6X10>},
    {45.0, 0.0, [](CutsceneIntro6Scene& s) { s.ship()->thrust.moveTo(1.0f); }},
    {45.0, 48.0,
     [](CutsceneIntro6Scene& s) { Script::moveBetween(s.ship(), across(2.0f), across(4.0f), (float(s.time) - 45.0f) / 3.0f, 2); }},
    {47.0, 0.0, narrate<TextId::CUTSCENEINTRO6X11, 3>},
    {51.0, 0.0, [](CutsceneIntro6Scene& s) { s.ship()->heading = CUTSCENE_INTRO6_PI; }},
    {51.0, 53.0,
     [](CutsceneIntro6Scene& s) { Script::moveBetween(s.ship(), across(4.0f), Vec3(), (float(s.time) - 51.0f) * 0.5f, 2); }},
    {54.0, 0.0, [](CutsceneIntro6Scene&) { Script::fadeToBlackAndSilence(); }},
    {CutsceneIntro6Scene::LENGTH, 0.0, [](CutsceneIntro6Scene& s) { s.bDone = 1; }},
};

}  // namespace

CutsceneIntro6::CutsceneIntro6() : holeSound(EffectResources::sound("plasmaMiss")) {
  pStage->appendChild(new Starfield(false));
}

// The 11 s row only fades the channel to volume 0, and the scene may be deleted before that, so
// the stop belongs here.
CutsceneIntro6::~CutsceneIntro6() { holeSound.stop(); }

IntroSpaceship* CutsceneIntro6::ship() const { return static_cast<IntroSpaceship*>(pSpeaker); }

void CutsceneIntro6::tickContents(double t, double dt) {
  Script::play(*this, CUTSCENE_INTRO6_EVENTS);
  ContextCutscene::tickContents(t, dt);
}

/*
 * Runs a long scene from one table in which the hero, the zidi and the camera move along x in
 * multiples of half the display width. The constructor sets up the figures at their starting
 * places, and from then on the table entries steer them through spans, camera glides and thrust
 * targets. Hero lines, smoke and sparks all depend on the speaker pointer, which the constructor
 * sets to the ship. The last entry only marks the scene done, without a fade.
 */
#include "effects/CutsceneWin.h"

#include "audio/QovAudio.h"
#include "audio/Sound.h"
#include "audio/SoundChannel.h"
#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/IntroSpaceBurger.h"
#include "effects/IntroSpaceship.h"
#include "effects/IntroZidi.h"
#include "effects/Smoke.h"
#include "effects/SparkFlash.h"
#include "effects/SpeechBubble.h"
#include "effects/Sun.h"
#include "engine/Qov.h"
#include "frontend/Starfield.h"
#include "graphics/CameraMover.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneWin, ContextBlender);

namespace {

using CutsceneWinScene = CutsceneWin;
using Script = CutsceneScript;

constexpr float CUTSCENE_WIN_PI = 3.14159265358979f;

// (k * (W/2), 0, 0).
Vec3 cutsceneWinAcross(float k) { return Script::halves(k, 0.0f); }

// Progress (t - from) * rate, in single precision.
float cutsceneWinSpanProgress(const CutsceneWinScene& s, float from, float rate) { return (float(s.time) - from) * rate; }

template <int ID, int SECONDS>
void cutsceneWinNarrate(CutsceneWinScene& s) {
  s.narrator(Script::text(ID), double(SECONDS), 0);
}

// A bubble of the hero; bFlip puts it left of the ship, mirrored.
template <int ID, bool FLIP>
void say(CutsceneWinScene& s, double seconds) {
  // The duration is a run-time argument because some lines last 1.75 or 1.5 s, which an int
  // template argument can't hold. The table therefore wraps each call in a lambda.
  s.say(Script::text(ID), seconds, FLIP);
}

void glide(CutsceneWinScene& s, float k, double seconds) { s.moveCameraTo(cutsceneWinAcross(k).x, 0.0f, 0.0f, seconds, 6); }

void shake(CutsceneWinScene& s, double amplitude, double seconds) { s.getCameraMover()->shake(amplitude, seconds); }

void thrust(CutsceneWinScene& s, float target, float speed) { s.ship()->thrust.moveTo(target, speed); }

// The zidi is hit again: it wobbles, spins half a turn in 4 s and bubbles.
void zidiHit(CutsceneWinScene& s) {
  s.zidi->wobble = 1.0f;
  // At the first hit this turn is cut short after 3 s, when the 12 s entry sets a smaller target.
  s.zidi->spin.moveTo(CUTSCENE_WIN_PI, 0.25f);
  EffectResources::sound("zidiBubble")->play();
}

// The hero's ordering fades away: "speechBeep" once at the given volume.
template <int SIXTEENTHS>
void fadingBeep(CutsceneWinScene&) {
  // The volume is set on a channel of its own and before playing, so each beep starts at its
  // reduced level. The table steps through 12, 8, 4, 2 and 1 sixteenths, that is 0.75 down to
  // 0.0625.
  SoundChannel channel(EffectResources::sound("speechBeep"));
  channel.setVolume(float(SIXTEENTHS) / 16.0f, 0.0);
  channel.play();
}

// The third argument of the progress helper is a rate, not an end time. In the span from 9 to 13 s
// it is 0.25, so at 11 s progress is (11 - 9) * 0.25 = 0.5. The hero's chase from 17 to 19 s uses
// 0.5 and crosses four half-widths in two seconds, while the zidi takes four seconds for three.
const Script::Event<CutsceneWinScene> CUTSCENE_WIN_EVENTS[] = {
    {1.0, 0.0, [](CutsceneWinScene& s) { glide(s, 0.5f, 8.0); }},
    {9.0, 0.0, zidiHit},
    {9.0, 13.0,
     [](CutsceneWinScene& s) { Script::moveBetween(s.zidi, cutsceneWinAcross(2.5f), cutsceneWinAcross(0.5f), cutsceneWinSpanProgress(s, 9.0f, 0.25f), 3); }},
    {12.0, 0.0,
     [](CutsceneWinScene& s) {
       s.zidi->spin.moveTo(CUTSCENE_WIN_PI / 4.0f, 1.0f);
       auto* shout = new SpeechBubble(0);
       // The camera rests at 0.5, so the view runs from -0.5 to 1.5 and the bubble sits 2 units
       // inside its right edge. It is placed by hand because the script has not yet moved the ship
       // from its start at -4.
       shout->setPosition(cutsceneWinAcross(1.5f).x - 2.0f, 20.0f, 0.0f);
       shout->scale = Vec3(-1.0f, 1.0f, 1.0f);
       shout->updateVisual();
       shout->setText(Script::text(TextId::CUTSCENEWIN1X1), 3.0);
       s.pStage->appendChild(shout);
       EffectResources::sound("speechBeep")->play();
     }},
    {15.0, 0.0, zidiHit},
    {15.0, 19.0,
     [](CutsceneWinScene& s) { Script::moveBetween(s.zidi, cutsceneWinAcross(0.5f), cutsceneWinAcross(-2.5f), cutsceneWinSpanProgress(s, 15.0f, 0.25f), 2); }},
    {17.0, 19.0,
     [](CutsceneWinScene& s) { Script::moveBetween(s.ship(), cutsceneWinAcross(2.0f), cutsceneWinAcross(-2.0f), cutsceneWinSpanProgress(s, 17.0f, 0.5f), 1); }},
    {19.0, 0.0, cutsceneWinNarrate<TextId::CUTSCENEWIN1X2, 5>},
    {25.0, 0.0,
     [](CutsceneWinScene& s) {
       // The chase ran to the left with a heading of PI; the ship now returns to the right.
       s.ship()->heading = 0.0f;
       shake(s, 0.03, 0.5);
       EffectResources::sound("explosionSmall")->play();
     }},
    {26.0, 0.0,
     [](CutsceneWinScene& s) {
       shake(s, 0.08, 1.0);
       EffectResources::sound("explosionMedium")->play();
     }},
    {28.0, 0.0,
     [](CutsceneWinScene& s) {
       shake(s, 0.13, 1.5);
       s.blastSet(0.25, 0.5, 0.4, 1.0f);
     }},
    {28.0, 32.0,
     [](CutsceneWinScene& s) { Script::moveBetween(s.ship(), cutsceneWinAcross(-1.5f), cutsceneWinAcross(4.0f), cutsceneWinSpanProgress(s, 28.0f, 0.25f), 3); }},
    {32.0, 0.0, cutsceneWinNarrate<TextId::CUTSCENEWIN1X3, 2>},
    {34.0, 0.0,
     [](CutsceneWinScene& s) {
       shake(s, 0.13, 3.0);
       // The replay halves the smoke rates, the spark rate and the sound frequency of the blast at
       // 28 s. The ship's span matches it: the same end points at rate 0.125 instead of 0.25, so 8
       // s instead of 4.
       s.blastSet(0.125, 0.25, 0.2, 0.5f);
       // Unlike the first pass, the camera travels too and ends at 4 half-widths, where the ship
       // stops.
       glide(s, 4.0f, 8.0);
     }},
    {34.0, 42.0,
     [](CutsceneWinScene& s) { Script::moveBetween(s.ship(), cutsceneWinAcross(-1.5f), cutsceneWinAcross(4.0f), cutsceneWinSpanProgress(s, 34.0f, 0.125f), 3); }},
    {36.0, 0.0,
     [](CutsceneWinScene&) {
       // The lookup comes before the audio check, so a missing resource is fatal even without an
       // audio object.
       SoundStream* music = Script::music("musicWinNoLoop");
       if (qov->audio) qov->audio->playMusic(music);
     }},
    {38.0, 0.0, [](CutsceneWinScene& s) { thrust(s, 0.25f, 0.25f); }},
    {42.0, 0.0, cutsceneWinNarrate<TextId::CUTSCENEWIN1X4, 5>},
    {47.0, 0.0, [](CutsceneWinScene& s) { say<TextId::CUTSCENEWIN1X5, false>(s, 2.0); }},
    {49.0, 0.0, [](CutsceneWinScene& s) { say<TextId::CUTSCENEWIN1X6, false>(s, 2.0); }},
    {51.0, 0.0,
     [](CutsceneWinScene& s) {
       thrust(s, 1.0f, 4.0f);
       glide(s, 10.0f, 20.0);
     }},
    {51.0, 71.0,
     [](CutsceneWinScene& s) { Script::moveBetween(s.ship(), cutsceneWinAcross(4.0f), cutsceneWinAcross(10.0f), cutsceneWinSpanProgress(s, 51.0f, 0.0625f), 6); }},
    {52.0, 0.0, cutsceneWinNarrate<TextId::CUTSCENEWIN1X7, 3>},
    {56.0, 0.0, cutsceneWinNarrate<TextId::CUTSCENEWIN1X8, 3>},
    {60.0, 0.0, cutsceneWinNarrate<TextId::CUTSCENEWIN1X9, 5>},
    {64.0, 0.0,
     [](CutsceneWinScene& s) {
       cutsceneWinNarrate<TextId::CUTSCENEWIN1X10, 3>(s);
       thrust(s, 0.25f, 0.25f);
     }},
    {68.0, 0.0, [](CutsceneWinScene& s) { say<TextId::CUTSCENEWIN1X11, false>(s, 3.0); }},
    {71.0, 0.0, [](CutsceneWinScene& s) { say<TextId::CUTSCENEWIN1X12, false>(s, 3.0); }},
    {74.0, 0.0, [](CutsceneWinScene& s) { thrust(s, 1.0f, 4.0f); }},
    {74.0, 78.0,
     [](CutsceneWinScene& s) {
       // The ship stops 75 units left of and 50 below the point where the camera comes to rest,
       // leaving room for the burger at 12.25 half-widths. The camera follows two seconds later,
       // from 76 to 80 s.
       Script::moveBetween(s.ship(), cutsceneWinAcross(10.0f), cutsceneWinAcross(12.0f) + Vec3(-75.0f, -50.0f, 0.0f),
                           cutsceneWinSpanProgress(s, 74.0f, 0.25f), 6);
     }},
    {76.0, 0.0,
     [](CutsceneWinScene& s) {
       glide(s, 12.0f, 4.0);
       thrust(s, 0.25f, 1.0f);
     }},
    {80.0, 0.0, [](CutsceneWinScene& s) { say<TextId::CUTSCENEWIN1X13, true>(s, 2.0); }},
    {82.0, 0.0, [](CutsceneWinScene& s) { say<TextId::CUTSCENEWIN1X14, true>(s, 4.0); }},
    {86.0, 0.0, [](CutsceneWinScene& s) { say<TextId::CUTSCENEWIN1X15, true>(s, 3.0); }},
    {89.0, 0.0, [](CutsceneWinScene& s) { say<TextId::CUTSCENEWIN1X16, true>(s, 3.0); }},
    {92.0, 0.0,
     [](CutsceneWinScene& s) {
       // The ship has no further span, so this glide leaves it behind while its lines go on. It
       // ends at 104 s at 14 half-widths, the point where CutsceneTheEnd places its camera.
       glide(s, 14.0f, 12.0);
       say<TextId::CUTSCENEWIN1X17, true>(s, 2.0);
     }},
    {94.0, 0.0, [](CutsceneWinScene& s) { say<TextId::CUTSCENEWIN1X18, true>(s, 1.75); }},
    {95.75, 0.0, [](CutsceneWinScene& s) { say<TextId::CUTSCENEWIN1X19, true>(s, 1.5); }},
    {97.25, 0.0, [](CutsceneWinScene& s) { say<TextId::CUTSCENEWIN1X20, true>(s, 1.0); }},
    {98.5, 0.0, [](CutsceneWinScene&) { EffectResources::sound("speechBeep")->play(); }},
    {99.5, 0.0, fadingBeep<12>},
    {100.5, 0.0, fadingBeep<8>},
    {101.5, 0.0, fadingBeep<4>},
    {102.5, 0.0, fadingBeep<2>},
    {103.5, 0.0, fadingBeep<1>},
    {105.5, 0.0, cutsceneWinNarrate<TextId::CUTSCENEWIN1X21, 4>},
    {110.5, 0.0, cutsceneWinNarrate<TextId::CUTSCENEWIN1X22, 4>},
    {117.5, 0.0, cutsceneWinNarrate<TextId::CUTSCENEWIN1X23, 5>},
    {CutsceneWinScene::LENGTH, 0.0, [](CutsceneWinScene& s) { s.bDone = 1; }},
};

}  // namespace

// The order of appending matters, because blastSet relies on earlier children being drawn behind
// later ones. The starfield therefore comes first, and the sun before the ship and the zidi.
CutsceneWin::CutsceneWin() {
  pStage->appendChild(new Starfield(false));
  auto* sun = new Sun;
  const Vec3 sunAt = cutsceneWinAcross(-1.0f);
  sun->setPosition(sunAt.x, sunAt.y, sunAt.z);
  sun->setScale(2.0f);
  pStage->appendChild(sun);
  // Both figures wait far to the left of the opening view, which is centred on 4, until their
  // spans place them.
  const Vec3 start = cutsceneWinAcross(-4.0f);
  auto* hero = new IntroSpaceship;
  hero->setPosition(start.x, start.y, start.z);
  pSpeaker = hero;
  hero->heading = CUTSCENE_WIN_PI;
  hero->thrust.moveTo(2.0f);
  pStage->appendChild(hero);
  zidi = new IntroZidi;
  zidi->setPosition(start.x, start.y, start.z);
  pStage->appendChild(zidi);
  jumpCameraTo(cutsceneWinAcross(4.0f).x, 0.0f);
  // The Earth 100 units in front of the scene plane, its centre on the bottom edge of the view.
  const float e = getCameraMover()->eye.z;
  auto* earth = new Renderable;
  earth->setSkin(EffectResources::skin("earth:0"));
  // The visible height shrinks or grows with the distance from the eye, so the bottom edge is
  // scaled by the ratio of the two distances. With the eye at z = -500 and a half-height of 300,
  // the ratio is -400 / -500 = 0.8 and y becomes -240. The eye's z must not be zero.
  earth->setPosition(cutsceneWinAcross(10.0f).x, -float(halfHeight()) * (e + 100.0f) / e, -100.0f);
  auto* burger = new IntroSpaceBurger;
  const Vec3 burgerAt = cutsceneWinAcross(12.25f);
  burger->setPosition(burgerAt.x, burgerAt.y, burgerAt.z);
  pStage->appendChild(burger);
  pStage->appendChild(earth);
}

// Valid only while pSpeaker is the IntroSpaceship stored by the constructor.
IntroSpaceship* CutsceneWin::ship() const { return static_cast<IntroSpaceship*>(pSpeaker); }

void CutsceneWin::blastSet(double smokeRate1, double smokeRate2, double sparkRate, float frequency) {
  const float w = float(halfWidth()), h = float(halfHeight());
  for (int i = 0; i < 3; i++) {
    const float u = float(i) / 2.0f;
    // The three bursts fan out: u is 0, 0.5 and 1, giving angles of -22.5, 0 and 22.5 degrees at
    // heights of -0.25, 0 and 0.25 half-heights. At -0.6 half-widths they sit just outside the
    // left edge of the view, which is at -0.5 while the camera rests at 0.5.
    const float angle = (CUTSCENE_WIN_PI / 4.0f) * u - CUTSCENE_WIN_PI / 8.0f;
    const Vec3 p(-0.6f * w, -0.25f * h + u * 0.5f * h, 0.0f);
    // Inserting before the speaker needs the ship to be a child of this stage, as the constructor
    // makes it.
    pStage->insertBefore(new Smoke(20, p.x, p.y, p.z, 600.0f, 800.0f, angle, CUTSCENE_WIN_PI / 2.0f, smokeRate1, smokeRate2, 6.0f,
                                   12.0f, 0xFFFF8000),
                         pSpeaker);
    pStage->insertBefore(
        new SparkFlash(20, p.x, p.y, p.z, 400.0f, 1600.0f, angle, CUTSCENE_WIN_PI / 2.0f, 0xFFFFAD00, sparkRate, 10.0f), pSpeaker);
    EffectResources::sound("explosionBoss")->playAtFrequency(frequency);
  }
}

void CutsceneWin::tickContents(double t, double dt) {
  // The script runs before the base tick, so the children tick with the positions and targets set
  // for this moment.
  Script::play(*this, CUTSCENE_WIN_EVENTS);
  ContextCutscene::tickContents(t, dt);
}

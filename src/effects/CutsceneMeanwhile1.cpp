/*
 * Stages the saucer's visit to the star from one event table. The saucer and the beams hang under
 * the `actors` node, so a single call removes them together, while the explosion's effects go
 * straight on the stage and outlive them. Rows that move the saucer, let it speak or blow it up
 * need it to exist, which is the case from 20 s to 47.8 s. Each tick bobs the sign, runs the table
 * and then ticks the base scene.
 */
#include "effects/CutsceneMeanwhile1.h"

#include <cmath>

#include "audio/Sound.h"
#include "effects/CutsceneScript.h"
#include "effects/EffectDetail.h"
#include "effects/EffectResources.h"
#include "effects/Explosion.h"
#include "effects/IntroFlyingSaucer.h"
#include "effects/IntroZidiBeam.h"
#include "effects/IntroZidiStar.h"
#include "effects/Smoke.h"
#include "effects/SparkFlash.h"
#include "game/GameObject.h"
#include "graphics/CameraMover.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneMeanwhile1, ContextBlender);

namespace {

using CutsceneMeanwhile1Scene = CutsceneMeanwhile1;
using Script = CutsceneScript;

constexpr float TWO_PI = 6.28318531f;

// The end of a span that includes its last instant: [from, closedEnd(to)) is [from, to].
double closedEnd(double to) { return std::nextafter(to, to + 1.0); }

// Narrator lines in this scene share a fixed length of 3 s.
template <int ID>
void narrate(CutsceneMeanwhile1Scene& s) {
  s.narrator(Script::text(ID), 3.0, 0);
}

template <int ID, int SECONDS>
void saucerSays(CutsceneMeanwhile1Scene& s) {
  s.saucerSays(ID, double(SECONDS));
}

// A thin beam from the star + (a, b) to the focus point, the hum at pitchTenths / 10.
template <int A, int B, int PITCH_TENTHS>
void beam(CutsceneMeanwhile1Scene& s) {
  // Offsets count from the star's position at the moment of firing. A beam stays under `actors`
  // until the 47.8 s row, so the five thin ones build up.
  s.shootBeam(s.star->position + Vec3(float(A), float(B), 0.0f), CutsceneMeanwhile1Scene::focus(), 1.0f);
  // Pitch is passed in tenths to keep the template arguments whole numbers: 5 to 9 give 0.5 to
  // 0.9, one step higher for each beam.
  s.beamChannel.setFrequency(float(PITCH_TENTHS) / 10.0f, 0.0);
}

// The escape's end, where the main beam is aimed.
Vec3 escapeEnd() { return Script::halves(3.1f, 0.0f) + Vec3(0.0f, -100.0f, 0.0f); }

// The factors are half display widths. With the camera at 4 the view spans 3 to 5, so a start at
// 2.75 is outside the left edge and the flight's end at 3.1 is just inside it.
void moveSaucer(CutsceneMeanwhile1Scene& s, float fromK, float toK, float u, int curve) {
  const Vec3 low(0.0f, -100.0f, 0.0f);
  Script::moveBetween(s.saucer, Script::halves(fromK, 0.0f) + low, Script::halves(toK, 0.0f) + low, u, curve);
}

const Script::Event<CutsceneMeanwhile1Scene> CUTSCENE_MEANWHILE1_EVENTS[] = {
    {2.0, 0.0, narrate<TextId::CUTSCENEMEANWHILE1X1>},
    {6.0, 0.0, narrate<TextId::CUTSCENEMEANWHILE1X2>},
    {20.0, 0.0,
     [](CutsceneMeanwhile1Scene& s) {
       // Has to come before the flight row that starts at the same instant and moves this saucer.
       s.saucer = new IntroFlyingSaucer;
       s.actors->appendChild(s.saucer);
       GameObject::playSoundAt(EffectResources::sound("saucerEngine"), -float(CutsceneMeanwhile1Scene::halfWidth()), 0.0f, 0.0f, 0.0f,
                               0.0f);
     }},
    {20.0, closedEnd(25.0), [](CutsceneMeanwhile1Scene& s) { moveSaucer(s, 2.75f, 4.1f, (float(s.time) - 20.0f) / 5.0f, 3); }},
    {25.0, 0.0, [](CutsceneMeanwhile1Scene&) { EffectResources::sound("doorBell")->play(); }},
    {27.0, 0.0, saucerSays<TextId::CUTSCENEMEANWHILE1X3, 3>},
    {30.0, 0.0, [](CutsceneMeanwhile1Scene& s) { s.star->offset.moveTo(Vec3(-30.0f, 55.0f, 0.0f)); }},
    {31.0, 0.0, [](CutsceneMeanwhile1Scene& s) { s.star->offset.moveTo(Vec3(-46.0f, -75.0f, 0.0f)); }},
    {34.0, 0.0, saucerSays<TextId::CUTSCENEMEANWHILE1X4, 5>},
    {40.0, 0.0, [](CutsceneMeanwhile1Scene& s) { s.star->glow.moveTo(1.0f, 0.0f); }},
    {41.0, 0.0, [](CutsceneMeanwhile1Scene&) { EffectResources::sound("zidiBeamCharge")->play(); }},
    {42.3, 0.0,
     [](CutsceneMeanwhile1Scene& s) {
       beam<-115, 115, 5>(s);
       s.beamChannel.play();
       s.saucerSays(TextId::CUTSCENEMEANWHILE1X5, 3.0);
     }},
    {43.3, 0.0, beam<-103, 44, 6>},
    {44.3, 0.0, beam<-42, 166, 7>},
    {45.3, 0.0,
     [](CutsceneMeanwhile1Scene& s) {
       beam<-11, 50, 8>(s);
       EffectResources::sound("saucerEngine")->playAtFrequency(1.5f);
     }},
    {45.3, closedEnd(47.3), [](CutsceneMeanwhile1Scene& s) { moveSaucer(s, 4.1f, 3.1f, (float(s.time) - 45.3f) * 0.5f, 2); }},
    {46.3, 0.0, beam<25, 130, 9>},
    {47.3, 0.0,
     [](CutsceneMeanwhile1Scene& s) {
       // The flight ends at 47.3 s at factor 3.1 and height -100, the very point escapeEnd()
       // gives, so the beam meets the saucer. Change the two together.
       s.shootBeam(CutsceneMeanwhile1Scene::focus(), escapeEnd(), 2.0f);
       s.beamChannel.setFrequency(1.25f, 0.0);
       // Reads the saucer's position, so it must run before the 47.8 s row destroys the saucer.
       s.blast();
     }},
    {47.8, 0.0,
     [](CutsceneMeanwhile1Scene& s) {
       // Removes the saucer and the beams but keeps the node. The pointer is cleared next because
       // it would otherwise dangle.
       s.actors->destroyChildren();
       s.saucer = nullptr;
       s.beamChannel.stop();
     }},
    {49.8, 0.0, [](CutsceneMeanwhile1Scene& s) { s.star->glow.moveTo(0.0f, 0.0f); }},
    {51.8, 0.0, narrate<TextId::CUTSCENEMEANWHILE1X6>},
    {55.8, 0.0, [](CutsceneMeanwhile1Scene&) { Script::fadeToBlackAndSilence(); }},
    {CutsceneMeanwhile1Scene::LENGTH, 0.0, [](CutsceneMeanwhile1Scene& s) { s.bDone = 1; }},
};

}  // namespace

CutsceneMeanwhile1::CutsceneMeanwhile1()
    : CutsceneStarSite({0, 4.5f, "underConstruction:0", true, 4.1f, -0.75f}),
      beamChannel(EffectResources::sound("zidiBeamSound")) {
  actors = new QovBase;
  pStage->appendChild(actors);
  // The 20 s move ends as the saucer appears, with the view centred on the x of focus().
  moveCameraTo(Script::halves(4.0f, 0.0f).x, 0.0f, 0.0f, 20.0, 3);
}

// The table stops the hum at 47.8 s; this covers a scene deleted while the beams are still firing.
CutsceneMeanwhile1::~CutsceneMeanwhile1() { beamChannel.stop(); }

// Serves as the end of the thin beams and the start of the thick one, which is what makes them
// join.
Vec3 CutsceneMeanwhile1::focus() { return Script::halves(4.0f, 0.0f) + Vec3(0.0f, 70.0f, 0.0f); }

void CutsceneMeanwhile1::shootBeam(const Vec3& from, const Vec3& to, float widthScale) {
  auto* beam = new IntroZidiBeam;
  beam->widthScale = widthScale;
  beam->setEnds(from.x, from.y, from.z, to.x, to.y, to.z);
  actors->appendChild(beam);
}

void CutsceneMeanwhile1::saucerSays(int text, double duration) {
  // The scene has no speaker of its own: the saucer lends itself for this one bubble.
  pSpeaker = saucer;
  say(Script::text(text), duration, true);
  // Clearing it here means the speaker never points at the saucer after its destruction.
  pSpeaker = nullptr;
}

void CutsceneMeanwhile1::blast() {
  const Vec3 p = saucer->position;
  if (EffectDetail::isHigh()) {
    // The effects are children of the stage, not of `actors`, so they play on when that node is
    // emptied half a second later. Their angles run from 0 to a full circle, spreading them all
    // round.
    pStage->appendChild(new Smoke(15, p.x, p.y, p.z, 50.0f, 150.0f, 0.0f, TWO_PI, 0.33, 0.5, 2.0f, 4.0f, 0xFFFFFFFF));
    pStage->appendChild(new SparkFlash(20, p.x, p.y, p.z, 150.0f, 300.0f, 0.0f, TWO_PI, 0, 0.5, 2.0f));
  }
  // Explosion, sound and shake do not depend on the detail level, so the hit still shows without
  // smoke and sparks.
  pStage->appendChild(new Explosion(10, p.x, p.y, p.z, 10.0f, 100.0f, 0.0f, TWO_PI, 0.4, 0.6, 3.0f, 4.0f, 0xFFFFFFFF));
  EffectResources::sound("explosionPlayer")->play();
  getCameraMover()->shake(0.05, 1.5);
}

void CutsceneMeanwhile1::tickContents(double t, double dt) {
  bobSign(t);
  Script::play(*this, CUTSCENE_MEANWHILE1_EVENTS);
  ContextCutscene::tickContents(t, dt);
}

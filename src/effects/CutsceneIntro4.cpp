/*
 * Plays a beam attack in which star, ship, pan and beam depend on each other's places. The event
 * table fires thin beams from the star to a fixed focus, then lays a thick beam from there to the
 * pan; the pan is placed relative to the ship. While the ship moves, each frame therefore goes in
 * the order ship, pan, beam. The pan and thick beam are dropped at 35.3 s, after the last span
 * that uses them, and the hum's channel belongs to the scene and is stopped with it.
 */
#include "effects/CutsceneIntro4.h"

#include <cmath>

#include "audio/Sound.h"
#include "effects/BlackHole.h"
#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/IntroFryingPan.h"
#include "effects/IntroSpaceship.h"
#include "effects/IntroZidiBeam.h"
#include "effects/IntroZidiStar.h"
#include "frontend/Starfield.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneIntro4, ContextBlender);

namespace {

using Scene = CutsceneIntro4;
using Script = CutsceneScript;

constexpr float PI = 3.14159265358979f;
// It has the same height as the ship and pan, 70, so the thick beam runs level.
const Vec3 FOCUS(0.0f, 70.0f, 0.0f);

void narrate(Scene& s, int id, double duration) { s.narrator(Script::text(id), duration, 0); }

// A thin beam at the shot's offset from the star, the hum one step higher.
template <int A, int B, int PITCH_TENTHS>
void shot(Scene& s) {
  s.shootBeam(float(A), float(B));
  // The pitch is passed in tenths because the template takes whole numbers: 5 gives 0.5. The five
  // shots climb from 0.5 to 0.9, and the thick beam later takes the hum to 1.25.
  s.beamSound.setFrequency(float(PITCH_TENTHS) / 10.0f, 0.0);
}

// Progress through a span from `from` seconds at `rate` per second, in single precision.
float progress(const Scene& s, float from, float rate) { return (float(s.time) - from) * rate; }

void placePan(Scene& s, const Vec3& offset) {
  // The ship must already have this frame's position, or the pan would lag behind it.
  s.pPan->position = s.ship()->position + offset;
  s.pPan->updateVisual();
}

const Script::Event<Scene> EVENTS[] = {
    {1.0, 0.0, [](Scene& s) { s.pStar->offset.moveTo(Vec3(-30.0f, 55.0f, 0.0f)); }},
    {3.0, 0.0, [](Scene& s) { s.say(Script::text(TextId::CUTSCENEINTRO4X1), 3.0, false); }},
    {7.0, 0.0, [](Scene& s) { s.say(Script::text(TextId::CUTSCENEINTRO4X2), 3.0, false); }},
    {11.0, 0.0,
     [](Scene& s) {
       s.pStar->glow.moveTo(1.0f);
       narrate(s, TextId::CUTSCENEINTRO4X3, 3.0);
     }},
    {14.0, 0.0, [](Scene&) { EffectResources::sound("zidiBeamCharge")->play(); }},
    {15.3, 0.0,
     [](Scene& s) {
       // The shot sets the frequency before play, so the hum starts at its lowest step.
       shot<115, 115, 5>(s);
       s.beamSound.play();
     }},
    {16.3, 0.0, shot<103, 44, 6>},
    {17.3, 0.0, shot<42, 166, 7>},
    {18.3, 0.0, shot<11, 50, 8>},
    {19.3, 0.0,
     [](Scene& s) {
       shot<-25, 130, 9>(s);
       narrate(s, TextId::CUTSCENEINTRO4X4, 2.0);
     }},
    {21.3, 0.0, [](Scene&) { EffectResources::sound("loseClothing")->play(); }},
    {21.3, 21.8,
     [](Scene& s) {
       // A rate of 2 fills the half second: at 21.55 s, u is 0.5. The pan grows from nothing as it
       // slides from the ship towards the star.
       const float u = progress(s, 21.3f, 2.0f);
       Vec3 offset;
       placePan(s, Vec3::interpolate(offset, Vec3(), Vec3(-75.0f, 0.0f, 0.0f), u, 3));
       s.pPan->setScale(u);
     }},
    {23.3, 0.0,
     [](Scene& s) {
       s.pBeam = new IntroZidiBeam;
       s.pBeam->widthScale = 2.0f;
       // The beam gets its ends before it joins the stage. The ship and pan stand still until 24.3
       // s, so it needs no update before then.
       s.layThickBeam();
       s.pStage->appendChild(s.pBeam);
       s.beamSound.setFrequency(1.25f, 0.0);
     }},
    {24.3, 0.0, [](Scene& s) { s.moveCameraTo(1.5f * float(Scene::halfWidth()), 0.0f, 0.0f, 5.0, 6); }},
    {24.3, 29.3,
     [](Scene& s) {
       const float u = progress(s, 24.3f, 0.2f);
       const float w = float(Scene::halfWidth());
       Script::moveBetween(s.ship(), Vec3(0.5f * w, 70.0f, 0.0f), Vec3(w, 70.0f, 0.0f), u, 2);
       Vec3 offset;
       // The pan starts at the offset where it came to rest at 21.8 s and is pressed back from 75
       // to 15 units in front of the ship.
       placePan(s, Vec3::interpolate(offset, Vec3(-75.0f, 0.0f, 0.0f), Vec3(-15.0f, 0.0f, 0.0f), u, 1));
       s.layThickBeam();
     }},
    {25.3, 0.0, [](Scene& s) { narrate(s, TextId::CUTSCENEINTRO4X5, 3.0); }},
    {29.3, 0.0,
     [](Scene& s) {
       // The hole lies where the ship's next path ends, and it goes before the ship in the stage's
       // order rather than after it.
       s.pStage->insertBefore(new BlackHole(2.0f * float(Scene::halfWidth()), 70.0f, 0.0f), s.ship());
       narrate(s, TextId::CUTSCENEINTRO4X6, 3.0);
     }},
    {29.3, 34.3,
     [](Scene& s) {
       const float w = float(Scene::halfWidth());
       Script::moveBetween(s.ship(), Vec3(w, 70.0f, 0.0f), Vec3(2.0f * w, 70.0f, 0.0f), progress(s, 29.3f, 0.2f), 1);
       placePan(s, Vec3(-15.0f, 0.0f, 0.0f));
       s.layThickBeam();
     }},
    {33.3, 0.0, [](Scene& s) { narrate(s, TextId::CUTSCENEINTRO4X7, 3.0); }},
    {35.3, 0.0,
     [](Scene& s) {
       s.pPan->bDead = 1;
       s.pBeam->bDead = 1;
       // The spans that call placePan and layThickBeam ended at 34.3 s; neither method tests its
       // pointers, so no later event may call them.
       s.pPan = nullptr;
       s.pBeam = nullptr;
       s.beamSound.stop();
     }},
    {37.3, 0.0, [](Scene& s) { narrate(s, TextId::CUTSCENEINTRO4X8, 3.0); }},
    {37.3, 40.3,
     [](Scene& s) {
       const float u = progress(s, 37.3f, 1.0f / 3.0f);
       // The heading runs from pi to 8 pi, three and a half turns, while the scale falls to 0.
       // Halfway, at 38.8 s, they are 4.5 pi and 0.5.
       s.ship()->heading = PI + 7.0f * PI * u;
       s.ship()->setScale(1.0f - u);
     }},
    {41.3, 0.0, [](Scene&) { Script::fadeToBlackAndSilence(); }},
    {Scene::LENGTH, 0.0, [](Scene& s) { s.bDone = 1; }},
};

}  // namespace

CutsceneIntro4::CutsceneIntro4() : beamSound(EffectResources::sound("zidiBeamSound")) {
  pMusic = Script::music("musicZidi");
  pStage->appendChild(new Starfield(false));
  const float w = float(halfWidth());
  pStar = new IntroZidiStar(0);
  // Star, sign and ship stand as at the end of CutsceneIntro3, shifted by 4 half widths so that
  // the view is centred on x = 0.
  pStar->setPosition(-0.5f * w, 0.0f, 0.0f);
  pStar->scale = Vec3(-1.0f, 1.0f, 1.0f);
  pStar->updateVisual();
  pStage->appendChild(pStar);
  pSign = new Renderable;
  pSign->setSkin(EffectResources::skin("underConstruction:0"));
  pStage->appendChild(pSign);
  pPan = new IntroFryingPan;
  pStage->appendChild(pPan);
  pPan->rotation.z = PI / 2.0f;
  pPan->updateVisual();
  // At scale 0 the pan stays hidden until the span at 21.3 s.
  pPan->setScale(0.0f);
  auto* hero = new IntroSpaceship;
  hero->heading = PI;
  hero->setPosition(0.5f * w, 70.0f, 0.0f);
  hero->thrust.set(0.25f);
  pStage->appendChild(hero);
  pSpeaker = hero;
}

CutsceneIntro4::~CutsceneIntro4() { beamSound.stop(); }

IntroSpaceship* CutsceneIntro4::ship() const { return static_cast<IntroSpaceship*>(pSpeaker); }

void CutsceneIntro4::shootBeam(float a, float b) {
  auto* beam = new IntroZidiBeam;
  // With a half width of 400 the star is at x = -200, so the first shot, (115, 115), starts at
  // (-85, 115).
  const Vec3 from = pStar->position + Vec3(a, b, 0.0f);
  beam->setEnds(from.x, from.y, from.z, FOCUS.x, FOCUS.y, FOCUS.z);
  pStage->appendChild(beam);
}

void CutsceneIntro4::layThickBeam() {
  // This needs both pPan and pBeam, which exist together from 23.3 s to 35.3 s.
  const Vec3& to = pPan->position;
  pBeam->setEnds(FOCUS.x, FOCUS.y, FOCUS.z, to.x, to.y, to.z);
}

void CutsceneIntro4::tickContents(double t, double dt) {
  pSign->setPosition(-0.1f * float(halfWidth()), float(-halfHeight() / 2) + 4.0f * float(std::cos(t)), 0.0f);
  Script::play(*this, EVENTS);
  ContextCutscene::tickContents(t, dt);
}

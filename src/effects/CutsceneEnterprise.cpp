/*
 * Opens with a long climb in which camera and ship rise from far below to the starship, then turns
 * to a conversation between voices on board. The climb is driven directly from the tick by a path
 * and two time constants, while sound, dialogue and ending come from the cue table. Since pSpeaker
 * is the small ship, the crew can't use say(); sayAt places bubbles at given points instead. The
 * starship and the bubbles share the same sideways offset and must be moved together.
 */
#include "effects/CutsceneEnterprise.h"

#include "audio/Sound.h"
#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/IntroSpaceship.h"
#include "effects/SpeechBubble.h"
#include "frontend/Starfield.h"
#include "game/GameObject.h"
#include "language/TextKeys.h"

QOV_IMPLEMENT_HASHED_CLASS(CutsceneEnterprise, ContextBlender);

namespace {

using CutsceneEnterpriseScene = CutsceneEnterprise;
using Script = CutsceneScript;

// These bound the climb; the divisor of 10 in the tick is their difference and has to match.
constexpr double CLIMB_START = 0.001;
constexpr double CLIMB_END = 10.001;

// The three voices on the starship.
constexpr Vec3 FIRST_VOICE(-50.0f, 45.0f, 0.0f);
// Voice positions are relative to the starship's centre; sayAt adds the shift to where it floats.
constexpr Vec3 SECOND_VOICE(10.0f, 40.0f, 0.0f);
constexpr Vec3 THIRD_VOICE(80.0f, -10.0f, 0.0f);

// Each line shows for 3 s, and from 14.001 s the cues are 3 s apart, so a bubble's time is up as
// the next one appears.
void crew(CutsceneEnterpriseScene& s, int id, const Vec3& voice) { s.sayAt(Script::text(id), 3.0, voice.x, voice.y, voice.z); }

const Script::Event<CutsceneEnterpriseScene> CUTSCENE_ENTERPRISE_EVENTS[] = {
    {1.001, 0.0, [](CutsceneEnterpriseScene&) { GameObject::playSound(EffectResources::sound("hyperspaceEngine")); }},
    {10.001, 0.0, [](CutsceneEnterpriseScene& s) { crew(s, TextId::CUTSCENEENTERPRISE1, FIRST_VOICE); }},
    {14.001, 0.0, [](CutsceneEnterpriseScene& s) { crew(s, TextId::CUTSCENEENTERPRISE2, FIRST_VOICE); }},
    {17.001, 0.0, [](CutsceneEnterpriseScene& s) { crew(s, TextId::CUTSCENEENTERPRISE3, SECOND_VOICE); }},
    {20.001, 0.0, [](CutsceneEnterpriseScene& s) { crew(s, TextId::CUTSCENEENTERPRISE4, FIRST_VOICE); }},
    {23.001, 0.0, [](CutsceneEnterpriseScene& s) { crew(s, TextId::CUTSCENEENTERPRISE5, THIRD_VOICE); }},
    {26.001, 0.0, [](CutsceneEnterpriseScene& s) { crew(s, TextId::CUTSCENEENTERPRISE6, FIRST_VOICE); }},
    {29.001, 0.0, [](CutsceneEnterpriseScene& s) { crew(s, TextId::CUTSCENEENTERPRISE7, SECOND_VOICE); }},
    {32.001, 0.0, [](CutsceneEnterpriseScene& s) { crew(s, TextId::CUTSCENEENTERPRISE8, FIRST_VOICE); }},
    {37.001, 0.0, [](CutsceneEnterpriseScene&) { Script::fadeToBlackAndSilence(); }},
    {CutsceneEnterpriseScene::LENGTH, 0.0, [](CutsceneEnterpriseScene& s) { s.bDone = 1; }},
};

}  // namespace

CutsceneEnterprise::CutsceneEnterprise() {
  // The climb starts 15.75 half-heights below the origin and ends at 2, a full half-height above
  // the top edge, so the ship flies past the starship and out of view.
  route.addPoint(Script::halves(-0.9f, -15.75f), Vec3(200.0f, 200.0f, 0.0f));
  route.addPoint(Script::halves(0.0f, 2.0f), Vec3(200.0f, 200.0f, 0.0f));
  pStage->appendChild(new Starfield(false));
  auto* ship = new IntroSpaceship;
  ship->thrust.moveTo(2.0f);
  pStage->appendChild(ship);
  pSpeaker = ship;
  starship = new Renderable;
  starship->setSkin(EffectResources::skin("enterprise:0"));
  pStage->appendChild(starship);
  // The jump has to come before the glide is queued, because jumping drops queued glides. The
  // camera starts lower than the ship, at -24 half-heights, and reaches the origin after 10 s.
  jumpCameraTo(0.0f, Script::halves(0.0f, -24.0f).y);
  moveCameraTo(0.0f, 0.0f, 0.0f, 10.0, 3);
}

CutsceneEnterprise::~CutsceneEnterprise() = default;

IntroSpaceship* CutsceneEnterprise::ship() const { return static_cast<IntroSpaceship*>(pSpeaker); }

void CutsceneEnterprise::sayAt(const std::string& text, double duration, float x, float y, float z) {
  auto* bubble = new SpeechBubble(0);
  // On a display 800 wide the shift is 0.3 * 400 = 120 units, so the first voice at -50 speaks
  // from x 70. The height is fixed when the bubble is made and doesn't follow the starship's
  // bobbing.
  bubble->setPosition(x + Script::halves(0.3f, 0.0f).x, y, z);
  // The side is judged before the shift: the first voice is mirrored although its bubble ends up
  // right of the centre.
  if (x < 0.0f) {
    bubble->scale = Vec3(-1.0f, 1.0f, 1.0f);
    bubble->updateVisual();
  }
  bubble->setText(text, duration);
  pStage->appendChild(bubble);
  EffectResources::sound("speechBeep")->play();
}

void CutsceneEnterprise::tickContents(double t, double dt) {
  // Uses the same 0.3 half-width as sayAt, which keeps the voices on the hull.
  Script::bob(starship, Script::halves(0.3f, 0.0f).x, t);
  // Past the end the path is no longer applied and the ship stays at its last place. Within the
  // climb the fraction runs from 0 to 1, for example 0.5 at 5.001 s.
  if (CLIMB_START <= t && t <= CLIMB_END)
    Script::followPath(ship(), route, (static_cast<float>(t) - static_cast<float>(CLIMB_START)) / 10.0f);
  Script::play(*this, CUTSCENE_ENTERPRISE_EVENTS);
  ContextCutscene::tickContents(t, dt);
}

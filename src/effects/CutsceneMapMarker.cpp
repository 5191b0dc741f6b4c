#include "effects/CutsceneMapMarker.h"

#include <algorithm>
#include <cmath>

#include "effects/CutsceneScript.h"
#include "effects/EffectResources.h"
#include "effects/IntroSpaceship.h"
#include "effects/Ladder.h"
#include "engine/ErrorManager.h"
#include "frontend/GuiHelpers.h"
#include "graphics/FontQuad.h"
#include "graphics/TextLabel.h"

QOV_IMPLEMENT_HASHED_CLASS_NO_FACTORY(CutsceneMapMarker, ContextBlender);

namespace {
constexpr float NAME_MARGIN = 8.0f;  // room kept between a stage's name and the screen's edge

// Where a stage's name stands: centred 10 above its dot, moved into the screen where the dot is
// too near an edge for the whole name.
Vec3 namePlace(const Vec3& dot, const FontQuad& font, const std::string& name) {
  const float halfText = float(font.measureText(name, nullptr).width) / 2.0f;
  const float halfW = float(ContextCutscene::halfWidth()) - NAME_MARGIN;
  const float halfH = float(ContextCutscene::halfHeight()) - NAME_MARGIN;
  const float x = halfText < halfW ? std::clamp(std::trunc(dot.x), halfText - halfW, halfW - halfText) : 0.0f;
  const float y = std::max(-halfH, std::min(std::trunc(dot.y) + 10.0f, halfH - float(font.maxHeight)));
  return Vec3(x, y, dot.z);
}
}  // namespace

CutsceneMapMarker::CutsceneMapMarker(int stage, SoundStream* music) {
  QOV_ASSERT(stage >= 1 && stage < STAGES);
  pMusic = music;
  markerDistance.set(stopDistance[stage]);
  markerDistance.moveTo(stopDistance[stage + 1]);
  ladder = new Ladder;
  pStage->appendChild(ladder);
  for (int i = 1; i <= STAGES; i++) {
    auto* dot = new Renderable;
    dot->setSkin(EffectResources::skin("mapMarker:0"));
    dot->color = DOT_COLOR;
    route.evaluate(dot->position, stopDistance[i], nullptr);
    dot->updateVisual();
    pStage->appendChild(dot);
  }
  auto* ship = new IntroSpaceship;
  pSpeaker = ship;
  ship->setScale(0.75f);
  pStage->appendChild(ship);
  for (int i = 1; i <= STAGES; i++) {
    if (i > stage && i != STAGES) continue;
    Vec3 at;
    route.evaluate(at, stopDistance[i], nullptr);
    FontQuad* font = gui::font("fontSmallOutline");
    const Vec3 place = namePlace(at, *font, stageName(i));
    auto* name = new TextLabel(place.x, place.y, place.z, stageName(i), font, NAME_COLOR);
    name->bShadow = false;
    name->alignment = 0x24;
    appendChild(name);
  }
  setState(1, WAIT, false);
}

CutsceneMapMarker::~CutsceneMapMarker() = default;

ContextCutscene* CutsceneMapMarker::create(int stage, const std::string& music) {
  return new CutsceneMapMarker(stage, CutsceneScript::music(music.c_str()));
}

IntroSpaceship* CutsceneMapMarker::ship() const { return static_cast<IntroSpaceship*>(pSpeaker); }

void CutsceneMapMarker::tickContents(double t, double dt) {
  if (state == 1) markerDistance.tick(t, dt);
  ladder->layAlongPath(&route, markerDistance.value);
  float heading = 0.0f;
  route.evaluate(ship()->position, markerDistance.value, &heading);
  ship()->updateVisual();
  ship()->heading = heading;
  ship()->thrust.set(InterpolatedValue::interpolateClamped(8, 0.25f, 1.0f, markerDistance.progress));
  CutsceneGalaxyMap::tickContents(t, dt);
}

void CutsceneMapMarker::onStateChanged() {
  switch (state) {
    case 1: setState(2, TRAVEL); break;
    case 2:
      CutsceneScript::fadeToBlack();
      setState(3, FADE);
      break;
    case 3: bDone = 1; break;
    default: break;
  }
}

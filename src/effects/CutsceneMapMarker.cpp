#include "effects/CutsceneMapMarker.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
constexpr float NAME_MARGIN = 8.0f;         // room kept between a stage's name and the screen's edge
constexpr float MAP_NAME_LIFT = 10.0f;      // from a dot to the near side of its name
constexpr float MAP_NAME_GAP = 6.0f;        // least room between two names
constexpr float MAP_DOT_HALF_SIZE = 12.0f;  // a dot's marker, as names keep off it

bool mapBoxesMeet(const Rect& a, const Rect& b, float gap) {
  return a.left < b.right + gap && b.left < a.right + gap && a.bottom < b.top + gap && b.bottom < a.top + gap;
}

// Places the stage names one by one, each keeping off the other stages' dots and the names placed
// before it: centred above its dot (moved into the screen near an edge), else below it, else to
// its right or left. Where every place is crowded the name stays above its dot.
class MapNamePlacer {
public:
  explicit MapNamePlacer(const CutsceneGalaxyMap& map) {
    for (int i = 1; i <= CutsceneGalaxyMap::STAGES; i++) {
      const Vec3 at = map.stagePosition(i);
      const float half = MAP_DOT_HALF_SIZE;
      dots.push_back(Rect{at.x - half, at.y + half, at.x + half, at.y - half});
    }
  }

  void place(TextLabel& name, int stage, const Vec3& dot) {
    const int width = name.font->measureText(name.text, nullptr).width;
    const float lineHeight = float(name.font->maxHeight);
    const float x = std::trunc(dot.x), y = std::trunc(dot.y);
    const float halfH = float(ContextCutscene::halfHeight()) - NAME_MARGIN;
    const Vec3 above(clampX(x, width), std::max(-halfH, std::min(y + MAP_NAME_LIFT, halfH - lineHeight)), dot.z);
    const Vec3 choices[] = {
        above,
        Vec3(clampX(x, width), y - MAP_NAME_LIFT - lineHeight, dot.z),
        Vec3(x + MAP_NAME_LIFT + float(width / 2), std::trunc(y - lineHeight / 2), dot.z),
        Vec3(x - MAP_NAME_LIFT - float(width - width / 2), std::trunc(y - lineHeight / 2), dot.z),
    };
    name.position = above;
    for (const Vec3& at : choices) {
      name.position = at;
      if (isFree(name.area(), stage)) break;
      name.position = above;
    }
    name.updateVisual();
    names.push_back(name.area());
  }

private:
  static float halfW() { return float(ContextCutscene::halfWidth()) - NAME_MARGIN; }
  // The centre of a text `width` wide, as near x as keeps the whole text on the screen.
  static float clampX(float x, int width) {
    const float low = float(width / 2) - halfW(), high = halfW() - float(width - width / 2);
    return low <= high ? std::clamp(x, low, high) : 0.0f;
  }
  bool isFree(const Rect& box, int stage) const {
    const float halfH = float(ContextCutscene::halfHeight()) - NAME_MARGIN;
    if (box.left < -halfW() || box.right > halfW() || box.bottom < -halfH || box.top > halfH) return false;
    for (int i = 1; i <= CutsceneGalaxyMap::STAGES; i++)
      if (i != stage && mapBoxesMeet(box, dots[size_t(i - 1)], 0.0f)) return false;
    return std::none_of(names.begin(), names.end(),
                        [&](const Rect& other) { return mapBoxesMeet(box, other, MAP_NAME_GAP); });
  }

  std::vector<Rect> dots;   // 1..12 at 0..11
  std::vector<Rect> names;  // placed so far
};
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
  // Names in the order 1..stage, 12; placed from the Solar System's on, so each map keeps the
  // places the names had on the maps before it.
  std::vector<TextLabel*> names;
  for (int i = 1; i <= STAGES; i++) {
    if (i > stage && i != STAGES) continue;
    auto* name = new TextLabel(0.0f, 0.0f, 0.0f, stageName(i), gui::font("fontSmallOutline"), NAME_COLOR);
    name->bShadow = false;
    name->alignment = 0x24;
    names.push_back(name);
    appendChild(name);
  }
  MapNamePlacer placer(*this);
  placer.place(*names.back(), STAGES, stagePosition(STAGES));
  for (size_t k = 0; k + 1 < names.size(); k++) placer.place(*names[k], int(k) + 1, stagePosition(int(k) + 1));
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

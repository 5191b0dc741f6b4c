/*
 * Draws one notice banner and its two texts, mirrored by the sign from side(). tick() moves and
 * flips the skin, and render() then prints the texts around the position that tick() left, so the
 * owner must set basePosition before each tick.
 */
#include "game/BonusNotice.h"

#include "engine/Qov.h"
#include "frontend/GameApplication.h"
#include "graphics/FontQuad.h"
#include "graphics/ParticleEasing.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

namespace {

constexpr uint32_t TEXT_COLOR = 0x80FFFFFF;
constexpr int32_t ALIGN_START = FontQuad::ALIGN_CENTRE_Y | 2;                           // 18
constexpr int32_t ALIGN_END = FontQuad::ALIGN_CENTRE_Y | FontQuad::ALIGN_RIGHT;        // 24
constexpr float TITLE_GAP = 2.0f;
constexpr float DETAIL_INSET = 20.0f;

}  // namespace

BonusNotice::BonusNotice(const std::string& title, const std::string& detail, uint32_t color)
    : title(title), detail(detail) {
  this->color = color;
  setSkin(static_cast<Skin*>(qov->resourceManager->find("hud:4", true)));
}

BonusNotice::~BonusNotice() = default;

float BonusNotice::side() {
  NetRole* role = QovNetwork::getActiveRole();
  return role && role->bExtraLocalClient ? -1.0f : 1.0f;
}

float BonusNotice::skinWidth() const { return pSkin ? pSkin->width : 0.0f; }

void BonusNotice::tick(double time, double dt) {
  QovBase::tick(time, dt);
  const float tau = side();
  // The offset runs from one skin width outside the edge to 0. With a width of 200 it starts at
  // -200, or at +200 when tau is -1, so both sides slide inwards.
  const float offset = tau * easeOutQuad(-skinWidth(), 0.0f, static_cast<float>(timeInState / SLIDE_TIME));
  position = basePosition + Vec3(offset, 0.0f, 0.0f);
  scale = Vec3(tau, 1.0f, 1.0f);
  updateVisual();
}

void BonusNotice::render() {
  Renderable::render();
  FontQuad* font = application ? application->fontSmall : nullptr;
  if (!font) return;
  const float w = skinWidth();
  const Vec3& p = position;
  // The texts are placed by hand for each side, with start and end alignment swapped, so they keep
  // clear of the flipped banner's scale.
  if (side() > 0.0f) {
    font->print(p.x + TITLE_GAP, p.y, p.z, TEXT_COLOR, ALIGN_START, title);
    if (!detail.empty()) font->print(p.x + w - DETAIL_INSET, p.y, p.z, TEXT_COLOR, ALIGN_END, detail);
  } else {
    font->print(p.x - TITLE_GAP, p.y, p.z, TEXT_COLOR, ALIGN_END, title);
    if (!detail.empty()) font->print(p.x - (w - DETAIL_INSET), p.y, p.z, TEXT_COLOR, ALIGN_START, detail);
  }
}

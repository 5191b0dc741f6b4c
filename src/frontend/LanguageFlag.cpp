/*
 * Shows the frame at the flag's language index as its picture and tests the pointer against that
 * picture on each tick. The stored hover result then decides both whether a mouse press counts and
 * whether render prints the name. The languageFlags texture must already be registered when a flag
 * is constructed.
 */
#include "frontend/LanguageFlag.h"

#include "engine/Context.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "frontend/Global.h"
#include "frontend/ContextManager.h"
#include "frontend/GuiHelpers.h"
#include "graphics/FontQuad.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "language/TextKeys.h"

namespace {
constexpr int32_t kAlignName = 2 | FontQuad::ALIGN_CENTRE_Y;
constexpr uint32_t kShadowColour = 0x40000000;
}  // namespace

LanguageFlag::LanguageFlag(int32_t language) : language(language) {
  auto* flags = static_cast<Texture*>(qov->resourceManager->find("languageFlags", true));
  // Valid indexes run from 0 to the frame count minus one. The sign is tested first, since the
  // cast would turn a negative index into a huge one.
  QOV_ASSERT(language >= 0 && size_t(language) < flags->frames.size());
  bHasInvXform = 1;
  setSkin(flags->frames[size_t(language)]);
}

LanguageFlag::~LanguageFlag() = default;

void LanguageFlag::tick(double time, double dt) {
  Renderable::tick(time, dt);
  const Context* context = qov->currentContext;
  bHovered = context && isPointInsideSkin(context->pointer.x, context->pointer.y, context->pointer.z) ? 1 : 0;
  if (!bHovered || !qov->input || !qov->input->isMouseButtonHit()) return;
  qov->defaultLanguage = language;
  saveLanguageChoice();
  // Either lookup may give null; the choice is then kept, but no screen is closed.
  if (ContextManager* root = gui::rootContextOf(this))
    if (Context* top = root->getTopContext()) top->bDone = 1;
}

void LanguageFlag::render() {
  Renderable::render();
  if (!bHovered) return;
  gui::font("fontMedium")
      ->printShadowed(position.x + NAME_OFFSET, position.y, position.z, 0xFFFFFFFF, kAlignName,
                      qov->language->get(language, TextId::LANGUAGENAME), 0.0f, -4.0f, 0.0f, kShadowColour);
}

/*
 * Lets widgets reach fonts, sounds, display size and their screen stack without holding pointers
 * to them. Each look-up goes through the application object or the engine's services at the moment
 * of the call, so nothing is cached here and a font set later is picked up by the next call.
 */
#include "frontend/GuiHelpers.h"

#include <cstring>

#include "audio/Sound.h"
#include "engine/Qov.h"
#include "frontend/ContextManager.h"
#include "frontend/GameApplication.h"
#include "graphics/FontQuad.h"
#include "graphics/QovGraphics.h"
#include "graphics/ResourceManager.h"

namespace gui {

FontQuad* font(const char* name) {
  if (application) {
    const struct {
      const char* name;
      FontQuad* font;
    } fonts[] = {{"fontTiny", application->fontTiny},
                 {"fontSmall", application->fontSmall},
                 {"fontSmallOutline", application->fontSmallOutline},
                 {"fontMedium", application->fontMedium},
                 {"fontLarge", application->fontLarge}};
    // An entry that is still null is passed over, so the name falls through to the resource
    // manager below.
    for (const auto& entry : fonts)
      if (entry.font && std::strcmp(entry.name, name) == 0) return entry.font;
  }
  return static_cast<FontQuad*>(qov->resourceManager->find(name, true));
}

void playSound(const char* name) { static_cast<Sound*>(qov->resourceManager->find(name, true))->play(); }

void playSoundAt(const char* name, float factor) {
  static_cast<Sound*>(qov->resourceManager->find(name, true))->playAtFrequency(factor);
}

ContextManager* rootContextOf(QovBase* object) {
  // The walk starts at the object itself, so a ContextManager passed in is its own answer. Links
  // that yield no object are stepped over.
  for (BasicLink* node = object; node; node = node->parent) {
    QovBase* candidate = QovBase::fromLink(node);
    if (candidate && candidate->getClass()->isDerivedFrom(&ContextManager::classRecord))
      return static_cast<ContextManager*>(candidate);
  }
  return nullptr;
}

int screenWidth() { return qov->pQovGraphics ? qov->pQovGraphics->viewWidth : 800; }

int screenHeight() { return qov->pQovGraphics ? qov->pQovGraphics->viewHeight : 600; }

bool shadowsOn() { return qov->pQovGraphics && qov->pQovGraphics->bTextShadows; }

uint32_t scaleRGB(uint32_t argb, float factor) {
  // Nothing clamps the product, so the factor must stay within 0 to 1 or a channel spills into its
  // neighbour. 0xFFA0D4FF at 0.5 gives 0xFF506A7F.
  auto scaled = [&](int shift) { return uint32_t(float((argb >> shift) & 0xFF) * factor) << shift; };
  return (argb & 0xFF000000u) | scaled(16) | scaled(8) | scaled(0);
}

uint32_t withAlpha(uint32_t argb, uint32_t alpha) { return (argb & 0x00FFFFFFu) | ((alpha & 0xFF) << 24); }

std::string glyph(char code) { return std::string(1, code); }

}  // namespace gui

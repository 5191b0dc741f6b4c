/*
 * Looks names up in the engine's resource manager and casts what comes back to the type the caller
 * asked for. The casts are static, so the caller must pass a name of the matching kind.
 */
#include "effects/EffectResources.h"

#include "audio/Sound.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "graphics/FontQuad.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"

Texture* EffectResources::texture(const std::string& name) {
  return static_cast<Texture*>(qov->resourceManager->find(name, true));
}

Skin* EffectResources::skin(const std::string& name) {
  return static_cast<Skin*>(qov->resourceManager->find(name, true));
}

Quad* EffectResources::quad(const std::string& name) {
  return static_cast<Quad*>(qov->resourceManager->find(name, true));
}

Sound* EffectResources::sound(const std::string& name) {
  return static_cast<Sound*>(qov->resourceManager->find(name, true));
}

FontQuad* EffectResources::font(const std::string& name) {
  return static_cast<FontQuad*>(qov->resourceManager->find(name, true));
}

Skin* EffectResources::frame(Texture* texture, int index) {
  // The sign test comes first because a negative index cast to size_t becomes a huge number. With
  // 5 frames, 0 to 4 pass.
  QOV_ASSERT(index >= 0 && static_cast<size_t>(index) < texture->frames.size());
  return texture->frames[static_cast<size_t>(index)];
}

#pragma once
// A scene fixture with the named textures the effects look up ("name" and its frames "name:N",
// each frame a white opaque cell of its own column), a resource manager, a seeded local
// generator and the Detail setting pinned to High.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/EffectDetail.h"
#include "engine/ErrorManager.h"
#include "graphics/MemoryImageFile.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "platform/win32/CRandom.h"
#include "support/SceneFixture.h"

class EffectsFixture : public SceneFixture {
protected:
  struct Sheet {
    const char* name;
    int frames, width, height;
  };

  EffectsFixture() {
    crtSrand(4321);
    t.engine->resourceManager = new ResourceManager();
    static const Sheet sheets[] = {
        {"explosion", 4, 16, 16},   {"smoke", 5, 16, 16},       {"flareBig", 1, 32, 32},
        {"flareSmall", 4, 16, 16},  {"spark", 2, 32, 8},        {"feather", 4, 8, 16},
        {"splatWhite", 1, 64, 64},  {"splatZidi", 1, 32, 32},   {"ring2", 1, 64, 16},
        {"particle1", 1, 8, 8},     {"laser", 4, 32, 8},        {"laserGreen", 1, 32, 8},
        {"lightning", 1, 64, 16},   {"plasmaSmooth", 1, 64, 16}, {"plasmaNoise", 1, 64, 16},
        {"warningStrip", 1, 64, 16}, {"energyPull", 1, 32, 4},  {"blackHole", 1, 64, 64},
        {"sun", 1, 64, 64},         {"sunCorona", 1, 128, 128}, {"exhaustSpaceship", 4, 16, 32},
        {"circleBlur", 5, 16, 16},  {"exhaust", 1, 8, 8},       {"ring", 4, 64, 16},
        {"energyPull2", 1, 64, 16},
    };
    for (const Sheet& s : sheets) addSheet(s);
    EffectDetail::pinForTests(EffectDetail::HIGH);
  }
  ~EffectsFixture() override {
    EffectDetail::pinForTests(-1);
    delete t.engine->resourceManager;
    t.engine->resourceManager = nullptr;
  }

  // A texture of `frames` cells side by side, registered under its name and "name:N".
  Texture* addSheet(const Sheet& s) {
    auto* texture = new Texture(s.width * s.frames, s.height);
    MemoryImageFile white(s.width * s.frames, s.height);
    for (int y = 0; y < s.height; y++)
      for (int x = 0; x < s.width * s.frames; x++) white.pixel(x, y) = UColor(0xFFFFFFFF);
    texture->copyImageData(&white, nullptr, nullptr);
    for (Skin* frame : texture->frames) delete frame;
    texture->frames.clear();
    for (int i = 0; i < s.frames; i++) {
      auto* quad = new Quad(texture);
      quad->setTextureRect(i * s.width, 0, s.height, (i + 1) * s.width);
      texture->frames.push_back(quad);
      t.engine->resourceManager->addResource(std::string(s.name) + ":" + std::to_string(i), quad);
    }
    t.engine->resourceManager->addResource(s.name, texture);
    textures.emplace_back(texture);
    return texture;
  }

  Texture* texture(const std::string& name) {
    return static_cast<Texture*>(t.engine->resourceManager->find(name, true));
  }
  Skin* skin(const std::string& name) { return static_cast<Skin*>(t.engine->resourceManager->find(name, true)); }

  // Ticks `object` with steps of dt until it is flagged dead; the number of ticks, or -1.
  static int ticksUntilDead(QovBase& object, double dt, int limit = 10000) {
    for (int i = 1; i <= limit; i++) {
      object.tick(0, dt);
      if (object.bDead) return i;
    }
    return -1;
  }

  // The message of the fatal error that `f` raises, or "" when it raises none.
  template <class F>
  static std::string fatalText(F f) {
    try {
      f();
    } catch (const FatalError& error) {
      return error.what();
    }
    return "";
  }

  std::vector<std::unique_ptr<Texture>> textures;
};

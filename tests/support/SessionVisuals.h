#pragma once
// A solo-session fixture with everything the session screen and the ship draw: the menu
// widgets' frames, the countdown bar, the speech bubble, the exhaust flames, the respawn ring,
// the explosion particles and the outlined font, all made of plain glyph cells. The Detail
// setting is pinned to High so that every effect of the ship is built.
#include <string>

#include "effects/EffectDetail.h"
#include "engine/Context.h"
#include "frontend/ContextManager.h"
#include "support/SoloSession.h"

class SessionVisuals : public SoloSession {
protected:
  void SetUp() override {
    SoloSession::SetUp();
    EffectDetail::pinForTests(EffectDetail::HIGH);
    addTexture("gui-game-editbox", makeGlyphTexture(2, 64, 50));
    addTexture("gui-game-button", makeGlyphTexture(3, 64, 50));
    addTexture("gui-game-speechBubble", makeGlyphTexture(2, 64, 64));
    addTexture("percentageBar", makeGlyphTexture(2, 256, 20));
    addTexture("spaceship", makeGlyphTexture(9, 64, 64));
    addTexture("networkPredictor", makeGlyphTexture(1, 64, 64));
    addTexture("exhaustSpaceship", makeGlyphTexture(4, 32, 64));
    addTexture("circleBlur", makeGlyphTexture(5, 16, 16));
    addTexture("ring", makeGlyphTexture(4, 64, 16));
    for (const char* name : {"explosion", "smoke", "spark"}) addTexture(name, makeGlyphTexture(2, 16, 16));
    addTexture("flareBig", makeGlyphTexture(1, 64, 64));
    addFont("fontSmallOutline", 8, 12);
  }
  void TearDown() override {
    if (root) {
      for (Context* top = root->getTopContext(); top; top = root->getTopContext()) {
        root->removeChild(top);
        if (top != manager) delete top;
      }
    }
    SoloSession::TearDown();
    delete root;
    root = nullptr;
    EffectDetail::pinForTests(-1);
  }
  // A root context holding the session screen, as the front end opens it.
  void startOnRoot(int gameType) {
    root = new ContextManager;
    ContextNetManager::playerName = "Ada";
    manager = new ContextNetManager(gameType, false, false);
    root->addContext(manager);
  }
  // Frames until the session plays and the players have joined.
  void runToPlay() {
    for (int i = 0; i < 200 && manager->state != ContextNetManager::PLAY; i++) frame();
    ASSERT_EQ(manager->state, ContextNetManager::PLAY);
    frames(20);
  }

  ContextManager* root = nullptr;
};

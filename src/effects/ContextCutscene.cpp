/*
 * Gives story scenes their staging tools: figures and bubbles go under pStage, narrator lines
 * under pTextContext. Camera calls add keyframes to the scene's CameraMover or make it jump, while
 * speech and narration hand their text and duration to bubbles or text layers. pSpeaker must be
 * set before say() has any effect, and pMusic before the scene is entered if music is to start.
 */
#include "effects/ContextCutscene.h"

#include "audio/QovAudio.h"
#include "effects/CameraMoveTo.h"
#include "effects/EffectResources.h"
#include "effects/SpeechBubble.h"
#include "audio/Sound.h"
#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "frontend/GuiHelpers.h"
#include "game/TextLayer.h"
#include "graphics/CameraMover.h"
#include "graphics/FontQuad.h"

ContextCutscene::ContextCutscene() {
  pStage = new QovBase;
  appendChild(pStage);
  pTextContext = new Context;
  appendChild(pTextContext);
  FontQuad* font = gui::font("fontLarge");
  const float lineHeight = static_cast<float>(font->maxHeight + 2);
  TextLayer** lines[] = {&pMessenger1, &pMessenger2, &pMessenger3};
  for (int k = 1; k <= 3; k++) {
    auto* layer = new TextLayer(font, 0.0f, 30.0f - static_cast<float>(halfHeight()) + (k - 1) * lineHeight, 0.0f, true);
    pTextContext->appendChild(layer);
    layer->bAutoRelease = false;
    *lines[k - 1] = layer;
  }
}

ContextCutscene::~ContextCutscene() = default;

void ContextCutscene::onEnter(bool) {
  if (pMusic && qov->audio) qov->audio->playMusic(pMusic);
}

void ContextCutscene::onExit(bool) {}

// The cast is unchecked, so the scene's camera has to be a CameraMover.
CameraMover* ContextCutscene::getCameraMover() const { return static_cast<CameraMover*>(camera); }

int ContextCutscene::halfWidth() { return gui::screenWidth() / 2; }

int ContextCutscene::halfHeight() { return gui::screenHeight() / 2; }

void ContextCutscene::moveCameraTo(float x, float y, float, double duration, int easing) {
  CameraMover* mover = getCameraMover();
  // The z argument is ignored; glides keep the present distance.
  auto* move = new CameraMoveTo(x, y, mover->eye.z);
  move->duration = duration;
  move->easing = easing;
  mover->appendChild(move);
}

void ContextCutscene::jumpCameraTo(float x, float y) {
  CameraMover* mover = getCameraMover();
  mover->jumpTo(x, y, mover->eye.z);
}

void ContextCutscene::say(const std::string& text, double duration, bool bFlip) {
  if (!pSpeaker) return;
  auto* bubble = new SpeechBubble(0);
  const Vec3& at = pSpeaker->position;
  bubble->setPosition(at.x + (bFlip ? -20.0f : 20.0f), at.y + 20.0f, at.z);
  if (bFlip) {
    bubble->scale = Vec3(-1.0f, 1.0f, 1.0f);
    bubble->updateVisual();
  }
  bubble->setText(text, duration);
  pStage->appendChild(bubble);
  EffectResources::sound("speechBeep")->play();
}

void ContextCutscene::narrator(const std::string& text, double duration, int firstMessenger) {
  std::vector<std::string> pieces = SpeechBubble::splitAtBars(text);
  int m = firstMessenger > 0 ? firstMessenger : static_cast<int>(pieces.size());
  for (const std::string& piece : pieces) narratorHelper(piece, duration, m--);
}

void ContextCutscene::narratorHelper(const std::string& text, double duration, int messenger) {
  TextLayer* layer = nullptr;
  switch (messenger) {
    case 1: layer = pMessenger1; break;
    case 2: layer = pMessenger2; break;
    case 3: layer = pMessenger3; break;
    default: QOV_ERROR("Unknown messenger.");
  }
  layer->setText(text, duration);
}

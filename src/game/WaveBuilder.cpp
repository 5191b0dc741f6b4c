/*
 * Gives the wave builders their view size, random draws and message lines. The sizes are copied
 * once in the constructor, so a builder keeps them even if the view changes, while random draws
 * look up the active network role at each call and need one to exist.
 */
#include "game/WaveBuilder.h"

#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "game/GameController.h"
#include "graphics/QovGraphics.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

// Halves are cut to whole pixels before the cast: a view 801 wide gives hw = 400 but W = 801.
WaveBuilder::WaveBuilder(GameController* controller, EnemySpawner& spawner)
    : gc(controller),
      spawn(spawner),
      hw(static_cast<float>(screenWidth() / 2)),
      hh(static_cast<float>(screenHeight() / 2)),
      W(static_cast<float>(screenWidth())),
      H(static_cast<float>(screenHeight())) {}

int WaveBuilder::screenWidth() { return qov->pQovGraphics ? qov->pQovGraphics->viewWidth : 800; }
int WaveBuilder::screenHeight() { return qov->pQovGraphics ? qov->pQovGraphics->viewHeight : 600; }

float WaveBuilder::getF(float a) const { return QovNetwork::getActiveRole()->netRandom.getF(a); }
int32_t WaveBuilder::getI(int32_t n) const {
  return static_cast<int32_t>(QovNetwork::getActiveRole()->netRandom.getI(static_cast<uint32_t>(n)));
}

void WaveBuilder::message(int line, int textId, const std::string& text) const {
  gc->setMessage(line, textId, text, MESSAGE_SECONDS);
}

std::string WaveBuilder::waveNumberText() const {
  return stringFormat(qov->language->get(TextId::WAVEX), gc->totalWave);
}

void WaveBuilder::standardOpening(int textId) const {
  // Id 0 makes the line show the formatted text instead of a language entry.
  message(1, 0, waveNumberText());
  message(2, textId);
}

void WaveBuilder::zoneBanner(float x, float y, float width, bool bSafe) const {
  gc->showZoneBanner(Vec3(x, y, 0.0f), width, bSafe);
}

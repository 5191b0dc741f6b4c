#pragma once
// The frame loop of the tests that play the real game on a hand-moved clock: each frame sets the
// keys that are down, moves the engine time by a fixed step without frame pacing and ticks the
// root; drawing puts the whole tree on the back buffer, which can be read back.
#include <cstring>
#include <memory>
#include <vector>

#include "engine/Qov.h"
#include "engine/TimeKeeper.h"
#include "frontend/ContextManager.h"
#include "graphics/MemoryImageFile.h"
#include "graphics/QovGraphics.h"
#include "input/QovInput.h"
#include "platform/d3d8/d3d8.h"
#include "support/TransportFixture.h"

class SteppedGameLoop {
public:
  // From here on the engine time and the frame delta advance only with frame().
  explicit SteppedGameLoop(ContextManager* root) : root_(root), realTimeKeeper_(qov->timeKeeper) {
    qov->timeKeeper = new TimeKeeper(clock);
  }
  // The engine gets its own clock back.
  ~SteppedGameLoop() {
    delete qov->timeKeeper;
    qov->timeKeeper = realTimeKeeper_;
  }
  SteppedGameLoop(const SteppedGameLoop&) = delete;
  SteppedGameLoop& operator=(const SteppedGameLoop&) = delete;

  // One frame of dt: the keys of `held` are down (each also down the frame before, so only `hit`
  // is a new press), then the root ticks.
  void frame(double dt, const std::vector<int>& held = {}, int hit = 0) {
    QovInput* input = qov->input;
    std::memset(input->keys, 0, sizeof(input->keys));
    std::memset(input->prevKeys, 0, sizeof(input->prevKeys));
    for (int key : held) input->keys[key] = input->prevKeys[key] = 0x80;
    if (hit) input->keys[hit] = 0x80;
    clock.micros += static_cast<int64_t>(dt * 1e6 + 0.5);
    qov->timer.prev = qov->timer.last;
    qov->timer.last += dt;
    qov->frameNumber++;
    root_->frameTick(0.0, 0.0);
  }

  // Draws the whole tree over `clearColour`.
  void draw(uint32_t clearColour = 0xFF000000) {
    QovGraphics* graphics = qov->pQovGraphics;
    graphics->clear(clearColour);
    graphics->dxDevice->BeginScene();
    root_->frameRender();
    graphics->dxDevice->EndScene();
  }
  // Draws the tree and returns what reached the back buffer (opaque black where it could not be
  // read; `ok` tells).
  std::unique_ptr<MemoryImageFile> drawAndGrab(uint32_t clearColour = 0xFF000000, bool* ok = nullptr) {
    draw(clearColour);
    return std::unique_ptr<MemoryImageFile>(qov->pQovGraphics->grabBackBuffer(ok));
  }

  StepClock clock;

private:
  ContextManager* root_;
  TimeKeeper* realTimeKeeper_;
};

#pragma once
// The real start-up on the generated archive (ArchiveStartup) with a hand-moved clock for play:
// each frame sets the keys that are down, moves the engine time by a fixed step without frame
// pacing, ticks the root and draws the tree every few frames (or when asked).
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/TimeKeeper.h"
#include "graphics/QovGraphics.h"
#include "input/QovInput.h"
#include "platform/d3d8/d3d8.h"
#include "support/ArchiveStartup.h"
#include "support/TransportFixture.h"

class SteppedArchiveGame : public ArchiveStartup {
protected:
  ~SteppedArchiveGame() override {
    app.reset();
    giveBackTheClock();
  }

  // From here on the engine time and the frame delta advance only with frame().
  void takeTheClock() {
    realTimeKeeper = qov->timeKeeper;
    stepClock = std::make_unique<StepClock>();
    qov->timeKeeper = new TimeKeeper(*stepClock);
  }
  void giveBackTheClock() {
    if (!stepClock) return;
    delete qov->timeKeeper;
    qov->timeKeeper = realTimeKeeper;
    stepClock.reset();
  }

  // One frame of dt: the keys of `held` are down (each also down the frame before, so only
  // `hit` is a new press), the root ticks, and every `drawEvery`-th frame (or when `bDraw`) the
  // tree is drawn. Returns the frame's cost in milliseconds.
  double frame(double dt, const std::vector<int>& held, int hit = 0, bool bDraw = false) {
    const auto start = std::chrono::steady_clock::now();
    QovInput* input = qov->input;
    std::memset(input->keys, 0, sizeof(input->keys));
    std::memset(input->prevKeys, 0, sizeof(input->prevKeys));
    for (int key : held) input->keys[key] = input->prevKeys[key] = 0x80;
    if (hit) input->keys[hit] = 0x80;
    stepClock->micros += static_cast<int64_t>(dt * 1e6 + 0.5);
    qov->timer.prev = qov->timer.last;
    qov->timer.last += dt;
    qov->frameNumber++;
    root->frameTick(0.0, 0.0);
    if (bDraw || qov->frameNumber % drawEvery == 0) {
      IDirect3DDevice8* device = qov->pQovGraphics->dxDevice;
      device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
      device->BeginScene();
      root->frameRender();
      device->EndScene();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

  std::unique_ptr<StepClock> stepClock;
  TimeKeeper* realTimeKeeper = nullptr;
  int drawEvery = 4;
};

#pragma once
// The real start-up on the generated archive (ArchiveStartup) with a hand-moved clock for play
// (SteppedGameLoop), drawing the tree every few frames (or when asked).
#include <chrono>
#include <memory>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "support/ArchiveStartup.h"
#include "support/SteppedGameLoop.h"

class SteppedArchiveGame : public ArchiveStartup {
protected:
  ~SteppedArchiveGame() override {
    app.reset();
    giveBackTheClock();
  }

  // From here on the engine time and the frame delta advance only with frame().
  void takeTheClock() { loop = std::make_unique<SteppedGameLoop>(root); }
  void giveBackTheClock() { loop.reset(); }

  // One frame of dt (SteppedGameLoop::frame), and every `drawEvery`-th frame (or when `bDraw`)
  // the tree is drawn; the every-few-frames drawings fill no pixels unless `bPeriodicPixels`.
  // Returns the frame's cost in milliseconds.
  double frame(double dt, const std::vector<int>& held, int hit = 0, bool bDraw = false) {
    const auto start = std::chrono::steady_clock::now();
    loop->frame(dt, held, hit);
    if (bDraw || qov->frameNumber % drawEvery == 0) {
      IDirect3DDevice8::discardPixels(!bDraw && !bPeriodicPixels);
      loop->draw();
      IDirect3DDevice8::discardPixels(false);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

  std::unique_ptr<SteppedGameLoop> loop;
  int drawEvery = 4;
  bool bPeriodicPixels = true;
};

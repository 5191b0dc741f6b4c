#pragma once
// The display test screen put on top after loading: for a moment it draws test patterns, reads
// the back buffer back and decides the texel alignment, whether the texture factor colours
// quads, and whether faint quads blend with wrong colours; then it finishes (or, paused, keeps
// repeating the tests). Keys "bAutoConfigure" and "bPauseAutoConfigure" of its section.
#include <cstdint>
#include <memory>

#include "engine/Context.h"

class MemoryImageFile;
class Skin;

class ContextAutoConfigure : public Context {
  QOV_DECLARE_CLASS(ContextAutoConfigure)
public:
  ContextAutoConfigure();
  ~ContextAutoConfigure() override;

  void renderContents() override;
  void onEnter(bool bFirstTime) override;
  void onExit(bool bDone) override;

  Vec3 bestAdjustment;
  float bestIntensity = 0.0f;
  int32_t bestIndexX = 0;
  int32_t bestIndexY = 0;
  bool bAutoConfigure = true;
  bool bPauseAutoConfigure = false;
  int32_t frameCount = 0;

protected:
  // The back buffer as 0xAARRGGBB pixels, row 0 at the top (the graphics object's grab); the
  // caller owns the image; *pOk tells whether it holds the picture. Tests script it.
  virtual MemoryImageFile* grabBackBuffer(bool* pOk);

private:
  // The three test frames of the "autoConfigure" texture: 0 the dot, 1 the quad, 3 the faint quad.
  struct Frames {
    Skin* dot;
    Skin* quad;
    Skin* faint;
  };
  static Frames findFrames();
  // The grabbed picture, or null after logging the warning when the grab failed.
  std::unique_ptr<MemoryImageFile> grabPicture();
  // The three tests of one run; each sets bFinish when the run must stop there.
  void testAlignment(const Frames& frames, bool& bFinish);
  void testTextureFactor(const Frames& frames, bool& bFinish);
  void testAlphaOp(const Frames& frames, bool& bFinish);
  void finish() { bDone = 1; }
};

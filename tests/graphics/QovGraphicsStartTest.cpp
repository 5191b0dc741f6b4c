// The graphics device's start: a linear gamma ramp reaches the display in full screen only
// (through a recording stand-in of the display call), a display that refuses the ramp changes
// nothing else, and the log says how much texture memory there is and where the figure came from.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "graphics/QovGraphics.h"
#include "platform/d3d8/D3D8Display.h"
#include "platform/d3d8/GLTextureMemory.h"
#include "support/TestEngine.h"

namespace {

// One recorded call. The ramps are copied into arrays so that the checks do not depend on the
// caller's buffers after the call returns.
struct GammaCall {
  void* window;
  std::array<uint16_t, 256> red, green, blue;
};
// The setter is a plain function without a fixture pointer, so its record and its answer are
// globals. They outlast a test, which is why the fixture constructor resets both.
std::vector<GammaCall> gammaCalls;
bool bDisplayTakesRamp = true;

bool recordGamma(void* window, const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
  GammaCall call{window, {}, {}, {}};
  std::copy(red, red + 256, call.red.begin());
  std::copy(green, green + 256, call.green.begin());
  std::copy(blue, blue + 256, call.blue.begin());
  gammaCalls.push_back(call);
  return bDisplayTakesRamp;
}

class QovGraphicsStartTest : public ::testing::Test {
protected:
  // The window, the scripted modes and the recorder must be in place before create(), because the
  // ramp is sent while QovGraphics is being constructed.
  QovGraphicsStartTest() {
    window = D3D8Display::createTestWindow(64, 48);
    t.engine->hWindowHandle = window;
    std::vector<D3DDISPLAYMODE> modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}};
    D3DDISPLAYMODE desktop = {800, 600, 60, D3DFMT_X8R8G8B8};
    D3D8Display::setModesForTests(&modes, &desktop);
    gammaCalls.clear();
    bDisplayTakesRamp = true;
    D3D8Display::setGammaRampSetterForTests(&recordGamma);
  }
  // The graphics object goes first, while the window, modes and recorder it may use still exist;
  // the overrides are then removed for the next test.
  ~QovGraphicsStartTest() override {
    graphics.reset();
    t.engine->pQovGraphics = nullptr;
    D3D8Display::setGammaRampSetterForTests(nullptr);
    D3D8Display::setModesForTests(nullptr, nullptr);
    D3D8Display::destroyTestWindow(window);
  }

  // The setting is written first because the constructor reads it.
  void create(bool bFullScreen) {
    t.engine->config->setBool("QovGraphics", "bFullScreen", bFullScreen);
    graphics = std::make_unique<QovGraphics>();
    t.engine->pQovGraphics = graphics.get();
  }

  TestEngine t;
  HWND window = nullptr;
  std::unique_ptr<QovGraphics> graphics;
};

TEST_F(QovGraphicsStartTest, FullScreenSetsALinearRampOnTheWindowsDisplayOnce) {
  create(true);
  ASSERT_TRUE(graphics->bFullScreen);
  ASSERT_EQ(gammaCalls.size(), 1u);
  EXPECT_EQ(gammaCalls[0].window, D3D8Display::sdlWindow(window));
  // Each entry is the index in the high byte, from 0 up to 255 x 256 = 65280.
  for (int i = 0; i < 256; i++) {
    EXPECT_EQ(gammaCalls[0].red[i], i * 256) << i;
    EXPECT_EQ(gammaCalls[0].green[i], i * 256) << i;
    EXPECT_EQ(gammaCalls[0].blue[i], i * 256) << i;
  }
  // Restoring the presentation must not send the ramp a second time.
  graphics->restorePresentation(true);
  EXPECT_EQ(gammaCalls.size(), 1u) << "set at construction only";
}

TEST_F(QovGraphicsStartTest, AWindowLeavesTheDisplaysRampAlone) {
  create(false);
  EXPECT_TRUE(gammaCalls.empty());
}

TEST_F(QovGraphicsStartTest, ADisplayWithoutGammaSupportStillStarts) {
  bDisplayTakesRamp = false;
  create(true);
  // The display was asked once and refused; the start still runs to its last log line.
  EXPECT_EQ(gammaCalls.size(), 1u);
  EXPECT_NE(t.logText().find("QovGraphics::QovGraphics(): Started."), std::string::npos);
}

TEST_F(QovGraphicsStartTest, TheLogGivesTheTextureMemoryAndItsSource) {
  create(false);
  const std::string source = graphics->dxDevice->textureMemorySource;
  // The source depends on the driver of the machine running the test, so any of the four names
  // passes.
  const std::vector<std::string> known = {"GL_NVX_gpu_memory_info", "GL_ATI_meminfo", "GLX_MESA_query_renderer",
                                          "default"};
  EXPECT_NE(std::find(known.begin(), known.end(), source), known.end()) << source;
  // The exact size is known only for the fallback; a figure reported by a driver just has to be
  // above zero.
  const UINT bytes = graphics->dxDevice->GetAvailableTextureMem();
  if (source == "default")
    EXPECT_EQ(bytes, GLTextureMemory::DEFAULT_BYTES);
  else
    EXPECT_GT(bytes, 0u);
  const std::string log = t.logText();
  EXPECT_NE(log.find("QovGraphics::QovGraphics(): Available texture memory: "), std::string::npos);
  EXPECT_NE(log.find("QovGraphics::QovGraphics(): Texture memory figure from: " + source), std::string::npos);
}

}  // namespace

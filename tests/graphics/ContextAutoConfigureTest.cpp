#include "graphics/ContextAutoConfigure.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ErrorManager.h"
#include "engine/MemoryIniFile.h"
#include "frontend/ContextManager.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "support/GraphicsTestEngine.h"
#include "support/SceneFixture.h"

namespace {

constexpr const char* kSection = "ContextAutoConfigure";
constexpr int kFrameSize = 8;
constexpr int kFrameStep = 16;  // frames lie 16 texels apart: filtering never reaches a neighbour
constexpr int kDotTexel = 3;

// The test texture as the start-up loads it: frame 0 an 8 x 8 dot with its origin at the top-left
// corner and one lit texel (3, 3) inside transparent texels, so that the texel lands on the pixel
// the scan samples (+3, +3 from the drawing position) exactly when texels line up with pixels;
// frame 1 an opaque white quad; frame 2 empty; frame 3 a faint white quad. Everything between the
// frames is transparent.
Texture* makeTestTexture(int frameCount = 4) {
  int width = kFrameStep * frameCount, height = 2 * kFrameSize;
  Texture* texture = new Texture(width, height);
  for (Skin* frame : texture->frames) delete frame;
  texture->frames.clear();
  MemoryImageFile image(width, height);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) image.pixel(x, y) = 0x00000000u;
  image.pixel(kDotTexel, kDotTexel) = 0xFFFFFFFFu;
  for (int frame = 1; frame < frameCount; frame++) {
    uint32_t color = frame == 1 ? 0xFFFFFFFFu : frame == 3 ? 0x4CFFFFFFu : 0x00000000u;
    for (int y = 0; y < kFrameSize; y++)
      for (int x = 0; x < kFrameSize; x++) image.pixel(frame * kFrameStep + x, y) = color;
  }
  for (int frame = 0; frame < frameCount; frame++) {
    Quad* quad = new Quad(texture);
    quad->setTextureRect(frame * kFrameStep, 0, kFrameSize, frame * kFrameStep + kFrameSize);
    texture->frames.push_back(quad);
  }
  texture->frames[0]->setOrigin(7);
  texture->copyImageData(&image, nullptr, nullptr);
  return texture;
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// One grab of the scripted back buffer: a picture drawn by `paint`, or a failed grab.
struct Grab {
  bool bOk;
  std::function<void(MemoryImageFile&)> paint;
};

// The screen with its back-buffer grab replaced by a script; it counts the grabs.
class ScriptedAutoConfigure : public ContextAutoConfigure {
public:
  std::deque<Grab> script;
  int grabs = 0;

protected:
  MemoryImageFile* grabBackBuffer(bool* pOk) override {
    ++grabs;
    auto* image = new MemoryImageFile(800, 600);
    *pOk = false;
    if (script.empty()) return image;
    Grab next = script.front();
    script.pop_front();
    *pOk = next.bOk;
    if (next.paint) next.paint(*image);
    return image;
  }
};

// Pixel of dot (a, b) of the alignment scan on the 800 x 600 picture.
void paintDot(MemoryImageFile& image, int a, int b, uint32_t color) {
  image.pixel(400 - 96 + 6 * (a + 16) + 3, 300 - 96 + 6 * (b + 16) + 3) = color;
}
void paintAllDots(MemoryImageFile& image, uint32_t color) {
  for (int a = -16; a <= 16; a++)
    for (int b = -16; b <= 16; b++) paintDot(image, a, b, color);
}

class AutoConfigureTest : public SceneFixture {
protected:
  AutoConfigureTest() {
    resources = std::make_unique<ResourceManager>();
    t.engine->resourceManager = resources.get();
  }
  ~AutoConfigureTest() override {
    texture.reset();
    t.engine->resourceManager = nullptr;
    resources.reset();
  }

  // As the start-up registers a texture: the texture, then each frame as "%s:%d".
  void registerTexture(int frameCount = 4) {
    texture.reset(makeTestTexture(frameCount));
    resources->addResource("autoConfigure", texture.get());
    for (size_t i = 0; i < texture->frames.size(); i++)
      resources->addResource("autoConfigure:" + std::to_string(i), texture->frames[i]);
  }

  // One frame of a screen: tick, then render.
  static void frame(Context& context) {
    context.tick(0, 0);
    context.render();
  }

  // Frames rendered until the screen is done (at most `limit`); the screen is then ended as the
  // context manager ends it.
  static int runUntilDone(ContextAutoConfigure& screen, int limit = 10) {
    int frames = 0;
    while (!screen.bDone && frames < limit) {
      frame(screen);
      ++frames;
    }
    if (screen.bDone) screen.onExit(true);
    return frames;
  }

  std::unique_ptr<ResourceManager> resources;
  std::unique_ptr<Texture> texture;
};

TEST_F(AutoConfigureTest, KeysAreWrittenWithDefaultsAndPauseKeepsEscapeAndPointer) {
  {
    ContextAutoConfigure screen;
    EXPECT_EQ("Yes", t.engine->config->getString(kSection, "bAutoConfigure"));
    EXPECT_EQ("No", t.engine->config->getString(kSection, "bPauseAutoConfigure"));
    EXPECT_TRUE(screen.bAutoConfigure);
    EXPECT_FALSE(screen.bPauseAutoConfigure);
    EXPECT_EQ(1, screen.bDeleteWhenDone);
    EXPECT_EQ(0, screen.bEscapeEnds);
    EXPECT_EQ(0, screen.bPointerVisible);
  }
  t.engine->config->setBool(kSection, "bAutoConfigure", false);
  t.engine->config->setBool(kSection, "bPauseAutoConfigure", true);
  ContextAutoConfigure paused;
  EXPECT_FALSE(paused.bAutoConfigure);
  EXPECT_TRUE(paused.bPauseAutoConfigure);
  EXPECT_EQ(1, paused.bEscapeEnds);
  EXPECT_EQ(1, paused.bPointerVisible);
}

// Switched off, the screen ends in its first frame, needs no test texture and leaves the
// alignment at the negated zero adjustment.
TEST_F(AutoConfigureTest, SwitchedOffFinishesAtOnceWithZeroAlignment) {
  t.engine->config->setBool(kSection, "bAutoConfigure", false);
  ContextManager root;
  root.addContext(new ContextAutoConfigure);
  frame(root);
  frame(root);
  EXPECT_EQ(nullptr, root.getTopContext());
  EXPECT_FLOAT_EQ(0.0f, graphics->texelAlignment.x);
  EXPECT_FLOAT_EQ(0.0f, graphics->texelAlignment.y);
  EXPECT_FLOAT_EQ(0.0f, graphics->texelAlignment.z);
  std::string log = t.logText();
  EXPECT_NE(std::string::npos, log.find("ContextAutoConfigure::onExit(): Best intensity is 0.000000, found at texel"));
  EXPECT_EQ(std::string::npos, log.find("Testing texel alignment..."));
}

// The whole run on the real device: two settling frames, one frame zeroing the configured
// alignment, one test frame; the result is the Direct3D half-pixel alignment.
TEST_F(AutoConfigureTest, RealDeviceFindsHalfPixelAlignmentTextureFactorAndSoundAlpha) {
  registerTexture();
  graphics->bBrokenAlphaOp = true;
  graphics->bBilinearFilter = false;  // the baseline's filter differs from the test's
  ContextManager root;
  auto* screen = new ContextAutoConfigure;
  root.addContext(screen);
  int rendered = 0;
  for (; rendered < 10; rendered++) {
    root.tick(0, 0);
    if (!root.getTopContext()) break;
    root.render();
  }
  EXPECT_EQ(4, rendered);
  EXPECT_FLOAT_EQ(0.5f, graphics->texelAlignment.x);
  EXPECT_FLOAT_EQ(-0.5f, graphics->texelAlignment.y);
  EXPECT_FLOAT_EQ(0.0f, graphics->texelAlignment.z);
  EXPECT_TRUE(graphics->bTFACTORSupport);
  EXPECT_FALSE(graphics->bBrokenAlphaOp);

  std::string log = t.logText();
  EXPECT_EQ(1u, countOf(log, "ContextAutoConfigure::renderContents(): Zeroing texel alignment."));
  size_t order[] = {log.find("renderContents(): Testing texel alignment..."),
                    log.find("renderContents(): Testing TFACTOR..."),
                    log.find("renderContents(): Testing broken alpha..."),
                    log.find("onExit(): Best intensity is 255.000000, found at texel adjustment (0.500000,-0.500000)."),
                    log.find("onExit(): bBrokenAlphaOp: false"), log.find("onExit(): bTFACTORSupport: true")};
  for (size_t i = 0; i < std::size(order); i++) {
    ASSERT_NE(std::string::npos, order[i]) << i << "\n" << log;
    if (i > 0) {
      EXPECT_LT(order[i - 1], order[i]) << i;
    }
  }
  EXPECT_EQ(std::string::npos, log.find("WARNING"));

  // The render states are the baseline again (point filtering, texture factor as second argument)
  // and the last picture was cleared.
  DWORD filter = 0, argument = 0;
  graphics->dxDevice->GetTextureStageState(0, D3DTSS_MAGFILTER, &filter);
  graphics->dxDevice->GetTextureStageState(0, D3DTSS_COLORARG2, &argument);
  EXPECT_EQ(DWORD(D3DTEXF_POINT), filter);
  EXPECT_EQ(DWORD(D3DTA_TFACTOR), argument);
  std::vector<uint32_t> pixels = grab();
  EXPECT_TRUE(findLit(pixels, 800, 0, 0, 800, 600, 0).empty());
}

// Paused, the tests repeat every frame, the alpha picture stays and the screen never ends.
TEST_F(AutoConfigureTest, PausedRepeatsTheTestsAndKeepsThePicture) {
  registerTexture();
  t.engine->config->setBool(kSection, "bPauseAutoConfigure", true);
  graphics->texelAlignment = {0.0f, 0.0f, 0.0f};
  ContextAutoConfigure screen;
  for (int i = 0; i < 5; i++) frame(screen);
  EXPECT_FALSE(screen.bDone);
  EXPECT_EQ(3u, countOf(t.logText(), "Testing broken alpha..."));
  EXPECT_EQ(-8, screen.bestIndexX);
  EXPECT_EQ(8, screen.bestIndexY);
  std::vector<uint32_t> pixels = grab();
  EXPECT_TRUE(colorNear(pixels[300 * 800 + 400], 0xFFFFFFFF));
}

// Fewer than four frames, or no texture at all, stops with a message naming what is missing.
TEST_F(AutoConfigureTest, MissingTextureOrFrameIsFatalNamingIt) {
  struct Case {
    int frames;
    const char* message;
  } cases[] = {{0, "Could not find resource 'autoConfigure'."}, {3, "Could not find resource 'autoConfigure:3'."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    resources = std::make_unique<ResourceManager>();
    t.engine->resourceManager = resources.get();
    if (c.frames > 0) registerTexture(c.frames);
    graphics->texelAlignment = {0.0f, 0.0f, 0.0f};
    ContextAutoConfigure screen;
    frame(screen);
    frame(screen);
    try {
      frame(screen);
      ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.message)) << e.what();
    }
    t.engine->currentContext = nullptr;
  }
}

// Scripted back buffers: what each picture decides, and the defaults on failure.
TEST_F(AutoConfigureTest, ScriptedBackBuffersDecideTheResults) {
  auto ok = [](std::function<void(MemoryImageFile&)> paint) { return Grab{true, std::move(paint)}; };
  const Grab failed{false, nullptr};
  auto dotAt = [](int a, int b) {
    return [a, b](MemoryImageFile& image) {
      paintAllDots(image, 0xFF303030);
      paintDot(image, a, b, 0xFFFFFFFF);
    };
  };
  // Factor test picture: red of the faint quad (row +10) and of the dark quad (row +20).
  auto factor = [](int faintRed, int darkRed) {
    return [=](MemoryImageFile& image) {
      image.pixel(400, 310) = 0xFF000000u | uint32_t(faintRed) << 16;
      image.pixel(400, 320) = 0xFF000000u | uint32_t(darkRed) << 16;
    };
  };
  auto centre = [](uint32_t color) { return [=](MemoryImageFile& image) { image.pixel(400, 300) = color; }; };

  struct Case {
    const char* name;
    std::deque<Grab> script;
    int grabs;
    float alignX, alignY;
    int indexX, indexY;
    bool bFactor, bBroken;  // bBroken starts true: a test that does not run leaves it so
    const char* warning;
  } cases[] = {
      {"brightest at (-8, 8)", {ok(dotAt(-8, 8)), ok(factor(16, 16)), ok(centre(0xFFFFFFFF))}, 3,
       0.5f, -0.5f, -8, 8, true, false, nullptr},
      {"other corner", {ok(dotAt(16, -16)), ok(factor(16, 16)), ok(centre(0xFFFFFFFF))}, 3,
       -1.0f, 1.0f, 16, -16, true, false, nullptr},
      {"equal dots: first in scan order",
       {ok([](MemoryImageFile& image) {
          paintDot(image, 3, -2, 0xFFC8C8C8);
          paintDot(image, -1, 4, 0xFFC8C8C8);
        }),
        ok(factor(16, 16)), ok(centre(0xFFFFFFFF))},
       3, 0.0625f, -0.25f, -1, 4, true, false, nullptr},
      {"intensity 8 is bright enough", {ok([](MemoryImageFile& image) { paintAllDots(image, 0xFF080808); }),
                                         ok(factor(16, 16)), ok(centre(0xFFFFFFFF))},
       3, 1.0f, 1.0f, -16, -16, true, false, nullptr},
      {"too dark", {ok([](MemoryImageFile& image) { paintAllDots(image, 0xFF070808); })}, 1,
       0.5f, -0.5f, -16, -16, false, true, "WARNING: could not autodetect intensity. Aborting..."},
      {"first grab fails", {failed}, 1, 0.5f, -0.5f, 0, 0, false, true,
       "WARNING: could not get backbuffer. Aborting..."},
      {"factor grab fails", {ok(dotAt(2, 3)), failed}, 2, -0.125f, -0.1875f, 2, 3, true, true,
       "WARNING: could not get backbuffer. Aborting..."},
      {"faint quad too bright", {ok(dotAt(-8, 8)), ok(factor(128, 16)), ok(centre(0xFFFFFFFF))}, 3,
       0.5f, -0.5f, -8, 8, false, false, nullptr},
      {"dark quad too bright", {ok(dotAt(-8, 8)), ok(factor(127, 128)), ok(centre(0xFFFFFFFF))}, 3,
       0.5f, -0.5f, -8, 8, false, false, nullptr},
      {"both just dark", {ok(dotAt(-8, 8)), ok(factor(127, 127)), ok(centre(0xFFFFFFFF))}, 3,
       0.5f, -0.5f, -8, 8, true, false, nullptr},
      {"alpha grab fails", {ok(dotAt(-8, 8)), ok(factor(16, 16)), failed}, 3, 0.5f, -0.5f, -8, 8, true, true,
       "WARNING: could not get backbuffer. Aborting..."},
      {"blue faint quad", {ok(dotAt(-8, 8)), ok(factor(16, 16)), ok(centre(0xFFF0F0FF))}, 3,
       0.5f, -0.5f, -8, 8, true, true, nullptr},
  };
  registerTexture();
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t warningsBefore = c.warning ? countOf(t.logText(), c.warning) : 0;
    graphics->texelAlignment = {0.0f, 0.0f, 0.0f};
    graphics->bTFACTORSupport = false;
    graphics->bBrokenAlphaOp = true;
    ScriptedAutoConfigure screen;
    screen.script = c.script;
    EXPECT_EQ(3, runUntilDone(screen));
    EXPECT_EQ(c.grabs, screen.grabs);
    EXPECT_FLOAT_EQ(c.alignX, graphics->texelAlignment.x);
    EXPECT_FLOAT_EQ(c.alignY, graphics->texelAlignment.y);
    EXPECT_FLOAT_EQ(0.0f, graphics->texelAlignment.z);
    EXPECT_EQ(c.indexX, screen.bestIndexX);
    EXPECT_EQ(c.indexY, screen.bestIndexY);
    EXPECT_EQ(c.bFactor, graphics->bTFACTORSupport);
    EXPECT_EQ(c.bBroken, graphics->bBrokenAlphaOp);
    if (c.warning) {
      EXPECT_EQ(warningsBefore + 1, countOf(t.logText(), c.warning));
    }
    t.engine->currentContext = nullptr;
  }
}

// A close while the test runs saves the configuration with the alignment the game had (read from
// the file, or the default), never the zeroed one the test works with, also as the game ends with
// the test unfinished; the test's own result is saved once it has one.
TEST_F(AutoConfigureTest, ACloseDuringTheTestKeepsTheAlignmentFromBefore) {
  registerTexture();
  MemoryIniFile* config = t.engine->config;
  auto saved = [&] {
    graphics->writeConfiguration();  // as a close saves
    return std::vector<double>{config->getDouble("QovGraphics", "texelAlignment.x"),
                               config->getDouble("QovGraphics", "texelAlignment.y"),
                               config->getDouble("QovGraphics", "texelAlignment.z")};
  };
  for (const bool bFinished : {false, true}) {
    SCOPED_TRACE(bFinished ? "the test finishes" : "the test is ended half-way");
    graphics->texelAlignment = {0.25f, -0.75f, 0.125f};
    auto root = std::make_unique<ContextManager>();
    root->addContext(new ContextAutoConfigure);
    for (int i = 0; i < 3; i++) {
      root->tick(0, 0);
      root->render();
    }
    ASSERT_NE(nullptr, root->getTopContext());
    ASSERT_EQ(0.0f, graphics->texelAlignment.x) << "the test works with the zeroed alignment";
    EXPECT_EQ((std::vector<double>{0.25, -0.75, 0.125}), saved());
    if (bFinished) {
      root->tick(0, 0);
      root->render();
      root->tick(0, 0);
      ASSERT_EQ(nullptr, root->getTopContext());
      EXPECT_EQ((std::vector<double>{0.5, -0.5, 0.0}), saved());
    }
    // The screens still stacked go as the game's exit deletes them.
    while (root->lastChild) delete static_cast<Context*>(QovBase::fromLink(root->lastChild));
    root.reset();
    EXPECT_EQ((std::vector<double>{bFinished ? 0.5 : 0.25, bFinished ? -0.5 : -0.75, bFinished ? 0.0 : 0.125}),
              saved());
  }
}

}  // namespace

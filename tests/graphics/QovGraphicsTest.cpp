/*
 * Runs QovGraphics on a hidden window with scripted display modes and checks mode choice,
 * configuration, device loss, screenshots and logged reports. A test sets up modes and
 * configuration first, then calls create(), since the constructor reads both; destroying the
 * object writes the display settings back. Results are read from the device state, the
 * configuration, the log and the saved images. The mode list, work area and forced device loss are
 * set through static calls, so the fixture undoes them after each test.
 */
#include "graphics/QovGraphics.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/Context.h"
#include "graphics/MemoryImageFile.h"
#include "platform/d3d8/D3D8Display.h"
#include "support/D3DTestDevice.h"
#include "support/TestEngine.h"

namespace {

const char* kQovGraphicsSection = "QovGraphics";

// All scripted modes run at 60 Hz, so matching depends only on size and format.
D3DDISPLAYMODE mode(UINT w, UINT h, D3DFORMAT f = D3DFMT_X8R8G8B8) { return {w, h, 60, f}; }

// A bare engine with a hidden test window and a scripted adapter: 640 x 480, 800 x 600 and
// 1024 x 768 modes, a 1024 x 768 desktop whose work area is 1024 x 738.
class QovGraphicsTest : public ::testing::Test {
protected:
  // Installs the window and the scripted adapter but creates no graphics object, so that a test
  // can still change modes or configuration before create().
  QovGraphicsTest() {
    window = D3D8Display::createTestWindow(64, 48);
    t.engine->hWindowHandle = window;
    setModes({mode(640, 480), mode(800, 600), mode(1024, 768)});
    RECT area = {0, 0, 1024, 738};
    D3D8Display::setWorkAreaForTests(&area);
  }
  // The graphics object is destroyed while its window and scripted adapter still exist. Clearing
  // the forced loss matters even when a test stops halfway, as the flag would carry over into the
  // next one.
  ~QovGraphicsTest() override {
    graphics.reset();
    t.engine->pQovGraphics = nullptr;
    IDirect3DDevice8::forceDeviceLost(false);
    D3D8Display::setModesForTests(nullptr, nullptr);
    D3D8Display::setWorkAreaForTests(nullptr);
    D3D8Display::destroyTestWindow(window);
  }

  // The desktop stays 1024 x 768 in X8R8G8B8 whatever the list holds, so a test can offer modes
  // that do not include the desktop's own.
  void setModes(const std::vector<D3DDISPLAYMODE>& modes) {
    D3DDISPLAYMODE desktop = mode(1024, 768);
    D3D8Display::setModesForTests(&modes, &desktop);
  }

  // Has an effect only before create(), because the constructor reads these keys.
  void configure(int width, int height, bool bFullScreen) {
    t.engine->config->setInt(kQovGraphicsSection, "screenWidth", width);
    t.engine->config->setInt(kQovGraphicsSection, "screenHeight", height);
    t.engine->config->setBool(kQovGraphicsSection, "bFullScreen", bFullScreen);
  }

  void create() {
    graphics = std::make_unique<QovGraphics>();
    t.engine->pQovGraphics = graphics.get();
  }

  // Declared before graphics and so destroyed after it, which keeps the engine alive for the
  // destructor that writes to its configuration.
  TestEngine t;
  HWND window = nullptr;
  std::unique_ptr<QovGraphics> graphics;
};

TEST_F(QovGraphicsTest, FirstStartWritesEveryKeyWithItsDefault) {
  // No configure() call comes first: the constructor has to fill in the missing keys itself.
  create();
  MemoryIniFile* config = t.engine->config;
  for (const char* key : {"screenWidth", "screenHeight", "texelAlignment.x", "texelAlignment.y", "texelAlignment.z",
                          "bFullScreen", "bBilinearFilter", "bUseReferenceDevice", "bUseHardwareTL", "bUseVSync",
                          "bEnableFontCache", "bBrokenAlphaOp", "bTFACTORSupport", "bSimulate256x256TextureHW"})
    EXPECT_TRUE(config->hasKey(kQovGraphicsSection, key)) << key;
  EXPECT_EQ(800, config->getInt(kQovGraphicsSection, "screenWidth"));
  EXPECT_DOUBLE_EQ(-0.5, config->getDouble(kQovGraphicsSection, "texelAlignment.y"));
  EXPECT_TRUE(config->getBool(kQovGraphicsSection, "bFullScreen"));
  EXPECT_TRUE(config->getBool(kQovGraphicsSection, "bSimulate256x256TextureHW"));
  EXPECT_FALSE(config->getBool(kQovGraphicsSection, "bTFACTORSupport"));
  EXPECT_EQ(800, graphics->screenWidth);
  EXPECT_EQ(32, graphics->bitsPerPixel);
  // The aspect ratio is height over width: 600 / 800 = 0.75.
  EXPECT_FLOAT_EQ(0.75f, graphics->aspectRatio);
  std::string log = t.logText();
  EXPECT_NE(std::string::npos, log.find("QovGraphics::QovGraphics(): Started."));
  EXPECT_NE(std::string::npos, log.find("Device validation: PASSED"));
}

TEST_F(QovGraphicsTest, NegativeSizeMeansTheDesktop) {
  configure(-1, -1, true);
  create();
  EXPECT_EQ(1024, graphics->screenWidth);
  EXPECT_EQ(768, graphics->screenHeight);
}

TEST_F(QovGraphicsTest, ModeMatching) {
  // This start only provides an object to call; the cases then change the mode list under it.
  configure(320, 240, false);
  create();
  // In full screen, 1000 x 700 drops to 800 x 600, the largest mode that fits inside it, and 300 x
  // 200 rises to the smallest mode. A 16-bit format is taken when no 32-bit one is offered. In a
  // window, 1024 x 768 is too tall for the 738 rows of the work area and becomes 800 x 600, while
  // 200 x 150 rises to 320 x 240. With only A4R4G4B4 modes, full screen is given up and the
  // requested size is kept.
  struct Case {
    std::vector<D3DDISPLAYMODE> modes;
    bool bFullScreen;
    int width, height;
    bool bExpectFullScreen;
    int expectWidth, expectHeight;
    D3DFORMAT expectFormat;
  } cases[] = {
      {{mode(640, 480), mode(800, 600), mode(1024, 768)}, true, 1000, 700, true, 800, 600, D3DFMT_X8R8G8B8},
      {{mode(640, 480), mode(800, 600), mode(1024, 768)}, true, 300, 200, true, 640, 480, D3DFMT_X8R8G8B8},
      {{mode(640, 480, D3DFMT_R5G6B5), mode(800, 600, D3DFMT_R5G6B5)}, true, 800, 600, true, 800, 600, D3DFMT_R5G6B5},
      {{mode(640, 480), mode(800, 600), mode(1024, 768)}, false, 1024, 768, false, 800, 600, D3DFMT_X8R8G8B8},
      {{mode(640, 480), mode(800, 600), mode(1024, 768)}, false, 200, 150, false, 320, 240, D3DFMT_X8R8G8B8},
      {{mode(640, 480, D3DFMT_A4R4G4B4)}, true, 800, 600, false, 800, 600, D3DFMT_X8R8G8B8},
  };
  for (const Case& c : cases) {
    setModes(c.modes);
    // The four variables are both request and answer: the call overwrites them with the match, so
    // each case starts with new ones.
    D3DFORMAT format = D3DFMT_X8R8G8B8;
    bool bFullScreen = c.bFullScreen;
    int width = c.width, height = c.height;
    graphics->calcClosestMatchParameters(&format, &bFullScreen, &width, &height);
    EXPECT_EQ(c.bExpectFullScreen, bFullScreen) << c.width << "x" << c.height;
    EXPECT_EQ(c.expectWidth, width) << c.width << "x" << c.height;
    EXPECT_EQ(c.expectHeight, height) << c.width << "x" << c.height;
    EXPECT_EQ(c.expectFormat, format) << c.width << "x" << c.height;
  }
  EXPECT_NE(std::string::npos, t.logText().find("No suitable format found, trying windowed."));
  EXPECT_EQ(16, QovGraphics::D3DFORMAT2bits(D3DFMT_R5G6B5));
}

TEST_F(QovGraphicsTest, FullScreenWithoutFormatRunsWindowedAndSaysSoAtExit) {
  setModes({mode(640, 480, D3DFMT_A4R4G4B4)});
  configure(800, 600, true);
  create();
  // The request was for full screen, and the constructor fell back to a window.
  EXPECT_FALSE(graphics->bFullScreen);
  graphics.reset();
  t.engine->pQovGraphics = nullptr;
  // The destructor writes the mode in use, not the one requested, so the next start asks for a
  // window.
  EXPECT_FALSE(t.engine->config->getBool(kQovGraphicsSection, "bFullScreen"));
}

TEST_F(QovGraphicsTest, DestructionWritesTheDisplayKeysAndLeavesFullScreen) {
  configure(1024, 768, true);
  create();
  // The fields are changed directly on the object, so the values found in the configuration
  // afterwards can only come from its destructor.
  graphics->texelAlignment = {0.25f, -0.25f, 0.0f};
  graphics->bUseVSync = true;
  graphics.reset();
  t.engine->pQovGraphics = nullptr;
  MemoryIniFile* config = t.engine->config;
  EXPECT_EQ(1024, config->getInt(kQovGraphicsSection, "screenWidth"));
  EXPECT_TRUE(config->getBool(kQovGraphicsSection, "bFullScreen"));
  EXPECT_TRUE(config->getBool(kQovGraphicsSection, "bUseVSync"));
  EXPECT_DOUBLE_EQ(0.25, config->getDouble(kQovGraphicsSection, "texelAlignment.x"));
  EXPECT_NE(std::string::npos, t.logText().find("dxDevice->Reset() returned"));
}

TEST_F(QovGraphicsTest, ChangePresentationRestartsOnlyWhenNeeded) {
  configure(800, 600, false);
  create();
  // Size and window mode match the current ones, so no restart is needed.
  graphics->changePresentationParameters(800, 600, false, false, false);
  EXPECT_FALSE(t.engine->bPresentationChanged);
  DWORD filter = 0;
  graphics->dxDevice->GetTextureStageState(0, D3DTSS_MAGFILTER, &filter);
  EXPECT_EQ(static_cast<DWORD>(D3DTEXF_POINT), filter) << "a filter change applies at once";

  // Only the last argument differs from the previous call, and that alone requires a restart.
  graphics->changePresentationParameters(800, 600, false, false, true);
  EXPECT_TRUE(t.engine->bPresentationChanged);
  // The flag stays set until someone clears it; without this line the next check would pass even
  // if the size change were ignored.
  t.engine->bPresentationChanged = false;
  graphics->changePresentationParameters(640, 480, false, false, true);
  EXPECT_TRUE(t.engine->bPresentationChanged);
  EXPECT_EQ(640, graphics->screenWidth);
}

TEST_F(QovGraphicsTest, ForcedDeviceLossAndRestore) {
  configure(320, 240, false);
  create();
  IDirect3DDevice8* device = graphics->dxDevice;
  EXPECT_EQ(D3D_OK, device->TestCooperativeLevel());
  // The device passes through three states. While it is lost, a reset fails and
  // restorePresentation returns false. Once the loss ends it reports D3DERR_DEVICENOTRESET, and
  // only a successful reset brings it back to D3D_OK.
  IDirect3DDevice8::forceDeviceLost(true);
  EXPECT_EQ(D3DERR_DEVICELOST, device->TestCooperativeLevel());
  EXPECT_FALSE(graphics->restorePresentation(true));
  IDirect3DDevice8::forceDeviceLost(false);
  EXPECT_EQ(D3DERR_DEVICENOTRESET, device->TestCooperativeLevel());
  EXPECT_TRUE(graphics->restorePresentation(true));
  EXPECT_EQ(D3D_OK, device->TestCooperativeLevel());
  DWORD blend = 0;
  // A Direct3D 8 reset returns render states to their defaults, where blending is off, so a value
  // of 1 shows that the states were set again afterwards.
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(1u, blend) << "the baseline is back after the reset";
  std::string log = t.logText();
  EXPECT_NE(std::string::npos, log.find("dxDevice->Reset() returned D3DERR_DEVICELOST"));
}

TEST_F(QovGraphicsTest, GrabAndScreenshotsFollowTheBackBuffer) {
  configure(320, 240, false);
  create();
  graphics->clear(0xFF102030);
  bool bOk = false;
  // The caller owns the grabbed image. Checking the first and the last pixel shows that the copy
  // covers the whole back buffer.
  std::unique_ptr<MemoryImageFile> grabbed(graphics->grabBackBuffer(&bOk));
  ASSERT_TRUE(bOk);
  ASSERT_EQ(320, grabbed->width);
  EXPECT_EQ(0xFF102030u, grabbed->pixel(0, 0).argb);
  EXPECT_EQ(0xFF102030u, grabbed->pixel(319, 239).argb);

  std::string bmp = t.folder() + "/shot.bmp", jpg = t.folder() + "/shot.jpg", tga = t.folder() + "/shot.tga";
  graphics->saveScreenshot(bmp, nullptr);
  graphics->saveScreenshot(jpg, nullptr);
  MemoryImageFile bmpImage(bmp), jpgImage(jpg);
  // BMP stores no alpha, so only the colour bits are compared; the JPEG check below allows for
  // compression loss.
  EXPECT_EQ(0x102030u, bmpImage.pixel(5, 5).argb & 0xFFFFFF);
  EXPECT_EQ(240, jpgImage.height);
  EXPECT_NEAR(0x30, jpgImage.pixel(5, 5).getB(), 4);

  // Without a root the coverage pass draws nothing: alpha 0, colours kept.
  graphics->saveScreenshot(tga, nullptr);
  MemoryImageFile tgaImage(tga);
  EXPECT_EQ(0x00102030u, tgaImage.pixel(5, 5).argb);
  EXPECT_FALSE(graphics->bAlphaCapture);

  // An extension without a writer leaves no file behind.
  graphics->saveScreenshot(t.folder() + "/shot.png", nullptr);
  EXPECT_FALSE(fileExists(t.folder() + "/shot.png"));
}

TEST_F(QovGraphicsTest, FormatFunctions) {
  EXPECT_EQ("D3DFMT_X8R8G8B8", QovGraphics::D3DFORMAT2string(D3DFMT_X8R8G8B8));
  EXPECT_EQ("D3DFMT_INDEX32", QovGraphics::D3DFORMAT2string(D3DFMT_INDEX32));
  EXPECT_EQ("unknown(99)", QovGraphics::D3DFORMAT2string(static_cast<D3DFORMAT>(99)));
  // The mask covers the colour bits without alpha: 5 + 5 + 5 = 15 bits give 0x7FFF, and 3 + 3 + 2
  // = 8 bits give 0xFF.
  EXPECT_EQ(0x7FFFu, QovGraphics::D3DFORMAT2colormask(D3DFMT_A1R5G5B5));
  EXPECT_EQ(0xFFu, QovGraphics::D3DFORMAT2colormask(D3DFMT_A8R3G3B2));
  EXPECT_EQ(32, QovGraphics::D3DFORMAT2bits(D3DFMT_A2B10G10R10));
  EXPECT_EQ(0u, QovGraphics::D3DFORMAT2colormask(D3DFMT_A2B10G10R10));
  // A compressed format has no whole number of bits per pixel here: the result is 0 and a log line
  // names the format.
  EXPECT_EQ(0, QovGraphics::D3DFORMAT2bits(D3DFMT_DXT1));
  EXPECT_NE(std::string::npos,
            t.logText().find("QovGraphics::D3DFORMAT2bits(): Unhandled pixel format: D3DFMT_DXT1"));
}

TEST_F(QovGraphicsTest, AdapterAndCapabilityReportLogTheirLines) {
  configure(320, 240, false);
  create();
  std::string log = t.logText();
  // The constructor logs both reports, so creating the object is enough. The cursor entry shows
  // the layout for a capability without flags: an empty list, then a line naming the unsupported
  // ones.
  for (const char* line : {"QovGraphics::dumpAdapterInfo(): Adapter information:",
                           "QovGraphics::dumpAdapterInfo(): Driver: ", "DriverVersion (hex): Product(0x",
                           "QovGraphics::dumpCaps(): Supported adapter modes:",
                           "QovGraphics::dumpCaps():  800x600 D3DFMT_X8R8G8B8 @ 60 Hz.", "\tDeviceType: D3DDEVTYPE_HAL",
                           "\tCursorCaps:\r\n", "\t(unsupported)  D3DCURSORCAPS_COLOR D3DCURSORCAPS_LOWRES",
                           "\tMaxTextureWidth: ", "\tFVFCaps&D3DFVFCAPS_TEXCOORDCOUNTMASK: 1",
                           "\tMaxPixelShaderValue: 0.000000", "Desktop resolution is 1024x768 D3DFMT_X8R8G8B8 @ 60 Hz."})
    EXPECT_NE(std::string::npos, log.find(line)) << line;
  // AlphaCmpCaps has every flag: no "(unsupported)" line follows it.
  size_t alpha = log.find("\tAlphaCmpCaps: D3DPCMPCAPS_ALWAYS");
  ASSERT_NE(std::string::npos, alpha);
  size_t nextLine = log.find('\n', alpha) + 1;
  EXPECT_EQ(std::string::npos, log.substr(nextLine, log.find('\n', nextLine) - nextLine).find("(unsupported)"));
}

// A root that draws, untextured, a half-transparent quad over the left half of the screen and an
// opaque one over the top right quarter (identity view: z = 400 shows the 800 x 600 logical area).
class TwoQuadRoot : public Context {
public:
  // Textures are switched off so that the vertex colours alone decide colour and alpha. The
  // counter lets a test tell how many passes a screenshot has drawn.
  void frameRender() override {
    IDirect3DDevice8* device = qov->pQovGraphics->dxDevice;
    device->SetTexture(0, nullptr);
    quad(device, -400, 300, 0, -300, 0x80FF8040);
    quad(device, 0, 300, 400, 0, 0xFFFF0000);
    renders++;
  }
  // The corners run top left, top right, bottom left, bottom right, the order in which a strip of
  // two triangles fills the rectangle.
  static void quad(IDirect3DDevice8* device, float left, float top, float right, float bottom, uint32_t color) {
    TestVertex v[4] = {{left, top, 400, color, 0, 0}, {right, top, 400, color, 1, 0},
                       {left, bottom, 400, color, 0, 1}, {right, bottom, 400, color, 1, 1}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TestVertex));
  }
  int renders = 0;
};

// Coverage as alpha: a coverage of 128 scales each colour byte by 255/128 with a clamp at 255;
// full coverage and none leave the colour as it is.
TEST_F(QovGraphicsTest, TgaScreenshotTakesCoverageFromTheRootsSecondPass) {
  configure(320, 240, false);
  create();
  TwoQuadRoot root;
  graphics->clear(0xFF404040);
  graphics->dxDevice->BeginScene();
  root.frameRender();
  graphics->dxDevice->EndScene();
  // Grabbed before the screenshot, this shows the ordinary blended scene from the first of the two
  // renders.
  std::unique_ptr<MemoryImageFile> scene(graphics->grabBackBuffer(nullptr));
  EXPECT_TRUE(colorNear(scene->pixel(80, 120).argb, 0xFFA06040));  // 0.5 x FF8040 + 0.5 x 404040

  std::string tga = t.folder() + "/coverage.tga";
  graphics->saveScreenshot(tga, &root);
  // One render was the direct call above, the other the coverage pass of the screenshot; the
  // colours come from the back buffer already drawn.
  EXPECT_EQ(2, root.renders);
  MemoryImageFile shot(tga);
  // One screen pixel is 2.5 logical units. Pixel (80, 120) is at (-200, 0) in the left quad, (240,
  // 60) at (200, 150) in the opaque one, and (240, 180) at (200, -150) below it, where nothing is
  // drawn.
  struct Case {
    int x, y;
    uint32_t expected;
  } cases[] = {{80, 120, 0x80FFBF7F},   // A0 x 1.99 clamps, 60 -> BF, 40 -> 7F
               {240, 60, 0xFFFF0000},   // opaque: kept
               {240, 180, 0x00404040}};  // not covered: alpha 0, colour kept
  for (const Case& c : cases)
    EXPECT_TRUE(colorNear(shot.pixel(c.x, c.y).argb, c.expected, 3)) << c.x << "," << c.y;
  EXPECT_FALSE(graphics->bAlphaCapture);
  DWORD colorOp = 0;
  graphics->dxDevice->GetTextureStageState(0, D3DTSS_COLOROP, &colorOp);
  EXPECT_EQ(static_cast<DWORD>(D3DTOP_MODULATE), colorOp) << "the baseline is back after the coverage pass";

  // A ".bmp" shot draws no coverage pass.
  graphics->saveScreenshot(t.folder() + "/plain.bmp", &root);
  EXPECT_EQ(2, root.renders);
}

// A back buffer that cannot be copied (its size differs from the image asked for) still gives an
// image of the asked size, opaque black, and pOk false.
TEST_F(QovGraphicsTest, FailedGrabGivesOpaqueBlack) {
  configure(320, 240, false);
  create();
  graphics->clear(0xFF102030);
  // Only the field changes; the back buffer stays 320 wide, so the image asked for no longer
  // matches it.
  graphics->screenWidth = 330;
  // Starts as true so that the false checked below must have been written by the call.
  bool bOk = true;
  std::unique_ptr<MemoryImageFile> image(graphics->grabBackBuffer(&bOk));
  // Put back before the fixture destroys the object, whose destructor writes the width to the
  // configuration.
  graphics->screenWidth = 320;
  EXPECT_FALSE(bOk);
  ASSERT_EQ(330, image->width);
  ASSERT_EQ(240, image->height);
  // A step of 7 samples the whole area without testing all 79200 pixels.
  for (int y = 0; y < image->height; y += 7)
    for (int x = 0; x < image->width; x += 7) ASSERT_EQ(0xFF000000u, image->pixel(x, y).argb) << x << "," << y;
}

}  // namespace

/*
 * Measures how the graphics device draws by rendering test pictures and reading pixels back from
 * the back buffer. Once the texel alignment is zero, one frame runs three tests in order: the
 * sub-pixel shift that gives the brightest dot, support for the texture factor, and the alpha
 * operation. The last two write their flags straight into the graphics object, while the best
 * shift waits in bestAdjustment until onExit is told that the run is done. A test that cannot
 * continue sets bFinish, which skips the tests after it.
 */
#include "graphics/ContextAutoConfigure.h"

#include <memory>
#include <string>

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/MemoryIniFile.h"
#include "engine/Qov.h"
#include "graphics/MemoryImageFile.h"
#include "graphics/QovGraphics.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"

QOV_IMPLEMENT_CLASS(ContextAutoConfigure, Context, "ContextAutoConfigure");

namespace {

constexpr const char* kRender = "ContextAutoConfigure::renderContents";
constexpr const char* kExit = "ContextAutoConfigure::onExit";
constexpr uint32_t kBlack = 0xFF000000;
constexpr int kDots = 16;             // dot indices -16 ... 16 in each direction
constexpr float kSubPixel = 0.0625f;  // one sixteenth of a pixel per index
constexpr float kDarkest = 8.0f;      // a best dot below this brightness is no dot
// The result when no dot can be found: the graphics object's own default alignment.
constexpr Vec3 kFailureAdjustment(-0.5f, 0.5f, -0.0f);

// A missing key is written to the configuration with its default, so the option shows up there for
// editing. Without a configuration the default is returned and nothing is stored.
bool readOrWriteDefault(MemoryIniFile* config, const std::string& section, const char* key, bool defaultValue) {
  if (!config) return defaultValue;
  if (!config->hasKey(section, key)) config->setBool(section, key, defaultValue);
  return config->getBool(section, key);
}

// A pixel of the grabbed image as 0xAARRGGBB; outside the image it reads as black.
uint32_t pixelAt(MemoryImageFile& image, int x, int y) {
  // Sampling may run past a small image: at a height of 180 the lowest dot row is read at y = 90 +
  // 99 = 189. Black has intensity 0, so such a dot cannot win.
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return kBlack;
  return image.pixel(x, y);
}
int red(uint32_t c) { return int((c >> 16) & 0xFF); }
int green(uint32_t c) { return int((c >> 8) & 0xFF); }
int blue(uint32_t c) { return int(c & 0xFF); }

// Offset of dot index i on the 6-pixel grid from -96 to +96.
int gridOffset(int i) { return -96 + 6 * (i + kDots); }

// A resource by name; a missing one is fatal (through the resource manager).
QovBase* findResource(const std::string& name) {
  if (!qov->resourceManager) QOV_ERROR(stringFormat("Could not find resource '%s'.", name.c_str()).c_str());
  return qov->resourceManager->find(name, true);
}

// A frame of the test texture by its registered name ("autoConfigure:%d"), so that a texture
// with too few frames stops with a message naming the missing frame.
Skin* findSkin(const std::string& name) {
  QovBase* resource = findResource(name);
  if (!resource->getClass()->isDerivedFrom(&Skin::classRecord))
    QOV_ERROR(stringFormat("Resource '%s' is not a frame.", name.c_str()).c_str());
  return static_cast<Skin*>(resource);
}

}  // namespace

ContextAutoConfigure::ContextAutoConfigure() {
  const std::string section = getClass()->name;
  MemoryIniFile* config = qov ? qov->config : nullptr;
  bAutoConfigure = readOrWriteDefault(config, section, "bAutoConfigure", true);
  bPauseAutoConfigure = readOrWriteDefault(config, section, "bPauseAutoConfigure", false);
  bDeleteWhenDone = 1;
  // When the test picture is to stay on screen, escape and the pointer keep their usual settings.
  if (!bPauseAutoConfigure) {
    bEscapeEnds = 0;
    bPointerVisible = 0;
  }
  int screenWidth = qov && qov->pQovGraphics ? qov->pQovGraphics->screenWidth : 800;
  camera->eye = Vec3(0.0f, 0.0f, -screenWidth * 0.5f);
}

ContextAutoConfigure::~ContextAutoConfigure() = default;

MemoryImageFile* ContextAutoConfigure::grabBackBuffer(bool* pOk) { return qov->pQovGraphics->grabBackBuffer(pOk); }

std::unique_ptr<MemoryImageFile> ContextAutoConfigure::grabPicture() {
  bool bOk = false;
  // The pointer is owned from here on, so an image that comes with a failed status is freed as
  // well.
  std::unique_ptr<MemoryImageFile> image(grabBackBuffer(&bOk));
  if (bOk && image) return image;
  qovLog(kRender, "%s", "WARNING: could not get backbuffer. Aborting...");
  return nullptr;
}

void ContextAutoConfigure::onEnter(bool) {}

void ContextAutoConfigure::onExit(bool bDoneArgument) {
  QovGraphics* graphics = qov->pQovGraphics;
  if (!graphics) return;
  if (bDoneArgument) {
    // The stored alignment is the negated shift: the failure value (-0.5, 0.5) becomes (0.5,
    // -0.5).
    graphics->texelAlignment = {-bestAdjustment.x, -bestAdjustment.y, -bestAdjustment.z};
    // The tested alignment now replaces the earlier one, so the saved copy is dropped.
    graphics->alignmentBeforeTest.reset();
    qovLog(kExit, "Best intensity is %f, found at texel adjustment (%f,%f).", bestIntensity,
           graphics->texelAlignment.x, graphics->texelAlignment.y);
    qovLog(kExit, "bBrokenAlphaOp: %s", graphics->bBrokenAlphaOp ? "true" : "false");
    qovLog(kExit, "bTFACTORSupport: %s", graphics->bTFACTORSupport ? "true" : "false");
  }
  // Runs for an unfinished exit too, because the tests set filters and stage arguments directly on
  // the device.
  if (graphics->dxDevice) graphics->setGlobalRenderState();
}

ContextAutoConfigure::Frames ContextAutoConfigure::findFrames() {
  findResource("autoConfigure");  // the texture itself: its absence is the fatal error to report
  return Frames{findSkin("autoConfigure:0"), findSkin("autoConfigure:1"), findSkin("autoConfigure:3")};
}

void ContextAutoConfigure::renderContents() {
  if (!bAutoConfigure) {
    finish();
    return;
  }
  // The first two frames draw no test; counting starts at 1, so work begins with the third.
  if (++frameCount < 3) return;
  QovGraphics* graphics = qov->pQovGraphics;
  graphics->clear(kBlack);
  QovGraphics::Alignment& alignment = graphics->texelAlignment;
  // Saved once only: after the zeroing below, a second save would overwrite the earlier alignment
  // with zeros.
  if (!graphics->alignmentBeforeTest) graphics->alignmentBeforeTest = alignment;
  if (alignment.x != 0.0f || alignment.y != 0.0f || alignment.z != 0.0f) {
    qovLog(kRender, "%s", "Zeroing texel alignment.");
    alignment = {0.0f, 0.0f, 0.0f};
    // The tests wait for the next frame, which finds the alignment at zero and passes this check.
    return;
  }
  Frames frames = findFrames();
  bool bFinish = false;
  testAlignment(frames, bFinish);
  if (!bFinish) testTextureFactor(frames, bFinish);
  if (!bFinish) testAlphaOp(frames, bFinish);
  if (bFinish) {
    finish();
    return;
  }
  // While paused the context does not finish, so the tests repeat with each further frame and
  // their picture remains visible.
  if (bPauseAutoConfigure) return;
  // Wipes the test picture before the context ends.
  graphics->clear(kBlack);
  finish();
}

void ContextAutoConfigure::testAlignment(const Frames& frames, bool& bFinish) {
  QovGraphics* graphics = qov->pQovGraphics;
  graphics->bTFACTORSupport = false;
  Context::renderContents();
  qovLog(kRender, "%s", "Testing texel alignment...");
  graphics->dxDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  graphics->dxDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  // Draws 33 x 33 dots, each on a 6-pixel grid plus its own shift of index / 16 pixel, from -1 to
  // +1. Index a = 8 lands at x = 48 + 0.5. The grid part of y is negated because drawing counts
  // upwards and image rows count downwards.
  for (int a = -kDots; a <= kDots; a++)
    for (int b = -kDots; b <= kDots; b++)
      frames.dot->drawAt(gridOffset(a) + a * kSubPixel, -gridOffset(b) + b * kSubPixel, 0.0f, 0xFFFFFFFF);

  bestIntensity = 0.0f;
  std::unique_ptr<MemoryImageFile> image = grabPicture();
  if (!image) {
    bestAdjustment = kFailureAdjustment;
    bFinish = true;
    return;
  }
  int centreX = image->width / 2, centreY = image->height / 2;
  for (int a = -kDots; a <= kDots; a++)
    for (int b = -kDots; b <= kDots; b++) {
      // The sample points use the whole-pixel grid without the shift, so brightness tells how well
      // each shift fits the pixels; the +3 is the same for every dot.
      uint32_t c = pixelAt(*image, centreX + gridOffset(a) + 3, centreY + gridOffset(b) + 3);
      float intensity = float(red(c) + green(c) + blue(c)) / 3.0f;
      // The strict comparison keeps the first of equally bright dots, in order of a and then b.
      if (bestIntensity < intensity) {
        bestAdjustment = Vec3(a * kSubPixel, b * kSubPixel, 0.0f);
        bestIntensity = intensity;
        bestIndexX = a;
        bestIndexY = b;
      }
    }
  image.reset();
  // Even the best dot is nearly black, so its shift means nothing and the default takes its place.
  if (bestIntensity < kDarkest) {
    qovLog(kRender, "%s", "WARNING: could not autodetect intensity. Aborting...");
    bestAdjustment = kFailureAdjustment;
    bFinish = true;
  }
}

void ContextAutoConfigure::testTextureFactor(const Frames& frames, bool& bFinish) {
  QovGraphics* graphics = qov->pQovGraphics;
  qovLog(kRender, "%s", "Testing TFACTOR...");
  graphics->clear(kBlack);
  // Must be set before the quads are drawn, since this test judges drawing with the flag on; the
  // measured result replaces it at the end.
  graphics->bTFACTORSupport = true;
  graphics->dxDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  graphics->dxDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
  // One quad is white but almost transparent, the other opaque but almost black. If both alpha and
  // colour take effect, each leaves little red on the cleared black.
  frames.quad->drawAt(0.0f, -10.0f, 0.0f, 0x10FFFFFF);
  frames.quad->drawAt(0.0f, -20.0f, 0.0f, 0xFF101010);
  std::unique_ptr<MemoryImageFile> image = grabPicture();
  if (!image) {
    bFinish = true;
    return;
  }
  int centreX = image->width / 2, centreY = image->height / 2;
  uint32_t faint = pixelAt(*image, centreX, centreY + 10), dark = pixelAt(*image, centreX, centreY + 20);
  // Both samples must stay in the lower half of the red range: 16 and 16 pass, while 255 in either
  // one means no support.
  graphics->bTFACTORSupport = red(faint) < 128 && red(dark) < 128;
}

void ContextAutoConfigure::testAlphaOp(const Frames& frames, bool& bFinish) {
  QovGraphics* graphics = qov->pQovGraphics;
  qovLog(kRender, "%s", "Testing broken alpha...");
  // Brings back the general render state after the texture factor test changed the stage arguments
  // by hand.
  graphics->setGlobalRenderState();
  // The opaque quad covers the centre, so leftovers of the previous test do not affect the sample
  // there.
  frames.quad->drawAt(0.0f, 0.0f, 0.0f, 0xFFFFFFFF);
  frames.faint->drawAt(0.0f, 0.0f, 0.0f, 0x10FFFFFF);
  std::unique_ptr<MemoryImageFile> image = grabPicture();
  if (!image) {
    bFinish = true;
    return;
  }
  uint32_t centre = pixelAt(*image, image->width / 2, image->height / 2);
  // More blue than red at the centre marks the alpha operation as broken; equal values, such as
  // 255 and 255, do not.
  graphics->bBrokenAlphaOp = red(centre) < blue(centre);
}

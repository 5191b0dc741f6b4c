// The display test texture "autoConfigure" of the generated archive: what each frame holds, and the
// auto-configuration screen run with it on the real device.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Manifest.h"
#include "engine/FileManager.h"
#include "engine/MemoryFile.h"
#include "engine/MemoryIniFile.h"
#include "frontend/ContextManager.h"
#include "graphics/ContextAutoConfigure.h"
#include "graphics/MemoryImageFile.h"
#include "graphics/ResourceManager.h"
#include "graphics/Skin.h"
#include "graphics/Texture.h"
#include "support/SceneFixture.h"

namespace {

const std::string kArchive = std::string(QZ5_BINARY_DIR) + "/bin/QZ5.dat";

std::string textureFile() {
  static const Manifest manifest = Manifest::load(std::string(QZ5_SOURCE_DIR) + "/data/manifest.tsv");
  const ManifestRow* row = manifest.find("autoConfigure");
  return row ? row->file : std::string();
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class AutoConfigureArchiveTest : public SceneFixture {
protected:
  AutoConfigureArchiveTest() {
    files.useWad(kArchive);
    t.engine->fileManager = &files;
    t.engine->resourceManager = &resources;
  }
  ~AutoConfigureArchiveTest() override {
    texture.reset();
    t.engine->resourceManager = nullptr;
    t.engine->fileManager = nullptr;
  }

  // As the start-up loads and registers the texture: the texture, each frame as "%s:%d", and
  // frame 0's origin moved to its top-left corner.
  void loadTexture() {
    texture = std::make_unique<Texture>(textureFile(), 0);
    resources.addResource("autoConfigure", texture.get());
    for (size_t i = 0; i < texture->frames.size(); i++)
      resources.addResource("autoConfigure:" + std::to_string(i), texture->frames[i]);
    texture->frames[0]->setOrigin(7);
  }

  FileManager files;
  ResourceManager resources;
  std::unique_ptr<Texture> texture;
};

// Frame 0 is a single lit texel with transparent texels around it, frame 1 an opaque white quad,
// frame 2 empty, frame 3 a faint white quad.
TEST_F(AutoConfigureArchiveTest, FramesHoldTheTestPieces) {
  std::string file = textureFile();
  ASSERT_FALSE(file.empty());
  ASSERT_TRUE(files.exists(file));
  ASSERT_TRUE(files.exists(file + ".ini"));
  MemoryImageFile image(file);
  MemoryFile frameFile(file + ".ini");
  MemoryIniFile ini("");
  ini.parse(reinterpret_cast<const char*>(frameFile.pData), frameFile.size);

  enum Kind { DOT, OPAQUE, EMPTY, FAINT };
  for (int frame : {0, 1, 2, 3}) {
    SCOPED_TRACE(frame);
    Kind kind = frame == 0 ? DOT : frame == 1 ? OPAQUE : frame == 2 ? EMPTY : FAINT;
    std::string section = "Skin " + std::to_string(frame);
    int left = ini.getInt(section, "left"), top = ini.getInt(section, "top");
    ASSERT_EQ(8, ini.getInt(section, "width"));
    ASSERT_EQ(8, ini.getInt(section, "height"));
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) {
        uint32_t texel = image.pixel(left + x, top + y);
        uint32_t alpha = texel >> 24, rgb = texel & 0xFFFFFF;
        switch (kind) {
          case DOT:
            if (x == 3 && y == 3) {
              EXPECT_EQ(0xFFFFFFFFu, texel);
            } else {
              EXPECT_EQ(0u, alpha) << x << "," << y;
            }
            break;
          case OPAQUE: EXPECT_EQ(0xFFFFFFFFu, texel) << x << "," << y; break;
          case EMPTY: EXPECT_EQ(0u, alpha) << x << "," << y; break;
          case FAINT:
            EXPECT_EQ(0xFFFFFFu, rgb) << x << "," << y;
            EXPECT_GT(alpha, 16u) << x << "," << y;
            EXPECT_LT(alpha, 128u) << x << "," << y;
            break;
        }
      }
  }
}

// The whole screen on the real 800 x 600 device with the generated texture: the brightest dot is
// the one shifted by (-1/2, +1/2) pixel, the texture factor works and the alpha blending is sound.
TEST_F(AutoConfigureArchiveTest, RealDeviceFindsHalfPixelAlignmentWithTheGeneratedTexture) {
  loadTexture();
  ASSERT_GE(texture->frames.size(), 4u);
  graphics->texelAlignment = {0.0f, 0.0f, 0.0f};
  graphics->bTFACTORSupport = false;
  graphics->bBrokenAlphaOp = true;
  ContextManager root;
  root.addContext(new ContextAutoConfigure);
  int rendered = 0;
  for (; rendered < 10 && root.getTopContext(); rendered++) {
    root.tick(0, 0);
    if (root.getTopContext()) root.render();
  }
  EXPECT_EQ(nullptr, root.getTopContext()) << "the screen finished";
  EXPECT_FLOAT_EQ(0.5f, graphics->texelAlignment.x);
  EXPECT_FLOAT_EQ(-0.5f, graphics->texelAlignment.y);
  EXPECT_FLOAT_EQ(0.0f, graphics->texelAlignment.z);
  EXPECT_TRUE(graphics->bTFACTORSupport);
  EXPECT_FALSE(graphics->bBrokenAlphaOp);
  std::string log = t.logText();
  EXPECT_EQ(1u, countOf(log, "onExit(): Best intensity is 255.000000, found at texel adjustment (0.500000,-0.500000)."))
      << log;
  EXPECT_EQ(std::string::npos, log.find("WARNING")) << log;
}

}  // namespace

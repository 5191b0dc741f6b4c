// The debug font's face comes from fontconfig: the system's monospaced face (bold when asked),
// a named face when one is given; a system without any face yields none, so the font's creation
// reaches its fatal path instead of a crash.
#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/gdi/TrueTypeFace.h"

namespace {

LOGFONTA describe(int32_t weight, const char* face = "") {
  LOGFONTA logfont = {};
  logfont.lfHeight = 12;
  logfont.lfWeight = weight;
  logfont.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(logfont.lfFaceName, face, LF_FACESIZE - 1);
  return logfont;
}

struct FaceInfo {
  std::string family;
  bool bFixedWidth = false, bBold = false;
};

// What FreeType says about the face file fontconfig found; nullopt when none or unreadable.
std::optional<FaceInfo> lookUp(const LOGFONTA& logfont) {
  int index = -1;
  const std::string path = TrueTypeFace::findFaceFile(logfont, &index);
  if (path.empty()) return std::nullopt;
  EXPECT_GE(index, 0);
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::optional<FaceInfo> info;
  if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path.c_str(), index, &face) == 0) {
    info = FaceInfo{face->family_name ? face->family_name : "", FT_IS_FIXED_WIDTH(face) != 0,
                    (face->style_flags & FT_STYLE_FLAG_BOLD) != 0};
    FT_Done_Face(face);
  }
  if (library) FT_Done_FreeType(library);
  return info;
}

// FONTCONFIG_FILE pointing at a configuration without font folders while it lives.
class FontlessSystem {
public:
  FontlessSystem() {
    folder = std::filesystem::temp_directory_path() / ("qz5-fontless-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "cache");
    std::ofstream(folder / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>"
                                         << (folder / "cache").string() << "</cachedir></fontconfig>\n";
    if (const char* old = std::getenv("FONTCONFIG_FILE")) saved = old;
    setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
  }
  ~FontlessSystem() {
    if (saved) setenv("FONTCONFIG_FILE", saved->c_str(), 1);
    else unsetenv("FONTCONFIG_FILE");
    std::filesystem::remove_all(folder);
  }

private:
  std::filesystem::path folder;
  std::optional<std::string> saved;
};

TEST(TrueTypeFaceLookupTest, TheDefaultFaceIsTheSystemsMonospacedFaceInTheWeightAsked) {
  const struct {
    int32_t weight;
    bool bBold;
  } cases[] = {{FW_NORMAL, false}, {FW_BOLD, true}, {599, false}, {600, true}};
  for (const auto& c : cases) {
    const std::optional<FaceInfo> info = lookUp(describe(c.weight));
    ASSERT_TRUE(info) << c.weight;
    EXPECT_TRUE(info->bFixedWidth) << c.weight << " " << info->family;
    EXPECT_EQ(info->bBold, c.bBold) << c.weight << " " << info->family;
  }
}

TEST(TrueTypeFaceLookupTest, ANamedFaceIsFoundByItsFamily) {
  const std::optional<FaceInfo> info = lookUp(describe(FW_NORMAL, "DejaVu Serif"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->family, "DejaVu Serif");
  EXPECT_FALSE(info->bFixedWidth);
}

TEST(TrueTypeFaceLookupTest, ASystemWithoutAnyFaceGivesNoFaceAndNoFont) {
  {
    FontlessSystem fontless;
    int index = 0;
    EXPECT_EQ(TrueTypeFace::findFaceFile(describe(FW_NORMAL), &index), "");
    EXPECT_EQ(std::unique_ptr<TrueTypeFace>(TrueTypeFace::open(describe(FW_NORMAL))), nullptr);
  }
  EXPECT_NE(std::unique_ptr<TrueTypeFace>(TrueTypeFace::open(describe(FW_NORMAL))), nullptr)
      << "the system's faces are found again";
}

}  // namespace

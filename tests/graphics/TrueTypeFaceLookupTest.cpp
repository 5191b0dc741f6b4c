// The debug font's face is found by family name: DejaVu Sans Mono when the description names
// none, whatever fontconfig's "monospace" is. Only when the system lacks the family does its
// monospaced face stand in, marked as a stand-in; a system without any face yields none, so the
// font's creation reaches its fatal path instead of a crash.
#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/TrueTypeFace.h"
#include "support/ScopedFontSystem.h"

namespace {

// Builds the request that the lookups start from. Zeroing the structure first leaves each field
// not set here at 0, and calling with the weight alone gives a description that names no family.
LOGFONTA describe(int32_t weight, const char* face = "") {
  LOGFONTA logfont = {};
  logfont.lfHeight = 12;
  logfont.lfWeight = weight;
  logfont.lfCharSet = DEFAULT_CHARSET;
  // The copy stops one character short of the array, and the structure was zeroed, so a name too
  // long for the field is cut but still ends in a terminator.
  std::strncpy(logfont.lfFaceName, face, LF_FACESIZE - 1);
  return logfont;
}

struct FaceInfo {
  TrueTypeFace::FaceFile file;
  std::string family;  // as FreeType reads it from the file
  bool bFixedWidth = false, bBold = false;
};

// What FreeType says about the face file fontconfig found; nullopt when none or unreadable.
std::optional<FaceInfo> lookUp(const LOGFONTA& logfont) {
  const TrueTypeFace::FaceFile file = TrueTypeFace::findFaceFile(logfont);
  if (file.path.empty()) return std::nullopt;
  EXPECT_GE(file.index, 0);
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::optional<FaceInfo> info;
  // The order matters: the face is opened only once the library has started. The index picks the
  // face within the file, since one font file can hold several.
  if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, file.path.c_str(), file.index, &face) == 0) {
    // FreeType may report no family name, and a std::string cannot be built from a null pointer.
    // The name is copied here, so the result outlives the face closed just below.
    info = FaceInfo{file, face->family_name ? face->family_name : "", FT_IS_FIXED_WIDTH(face) != 0,
                    (face->style_flags & FT_STYLE_FLAG_BOLD) != 0};
    FT_Done_Face(face);
  }
  if (library) FT_Done_FreeType(library);
  return info;
}

// Only the monospaced family comes in both weights. DejaVu Serif is there so that "monospace" can
// be pointed at a proportional face.
const std::vector<ScopedFontSystem::Face> kDejaVu = {{"DejaVu Sans Mono", FW_NORMAL}, {"DejaVu Sans Mono", FW_BOLD},
                                                     {"DejaVu Serif", FW_NORMAL}, {"DejaVu Sans", FW_NORMAL}};

// The weights 599 and 600 sit on either side of the limit: 599 must still give the regular file
// and 600 the bold one. The argument only labels failures.
void expectDejaVuSansMonoInEveryWeight(const char* system) {
  const struct {
    int32_t weight;
    bool bBold;
  } cases[] = {{FW_NORMAL, false}, {FW_BOLD, true}, {599, false}, {600, true}};
  for (const auto& c : cases) {
    const std::optional<FaceInfo> info = lookUp(describe(c.weight));
    // A fatal assertion leaves just this helper, before the empty optional would be read below.
    ASSERT_TRUE(info) << system << " " << c.weight;
    EXPECT_EQ(info->family, "DejaVu Sans Mono") << system << " " << c.weight;
    EXPECT_EQ(info->file.family, "DejaVu Sans Mono") << system << " " << c.weight;
    EXPECT_FALSE(info->file.bStandIn) << system << " " << c.weight;
    EXPECT_TRUE(info->bFixedWidth) << system << " " << c.weight;
    EXPECT_EQ(info->bBold, c.bBold) << system << " " << c.weight;
  }
}

TEST(TrueTypeFaceLookupTest, TheDefaultFaceIsDejaVuSansMonoInTheWeightAskedWhateverMonospaceIs) {
  expectDejaVuSansMonoInEveryWeight("the machine's fonts");
  // Created after the first round, so that round sees the fonts installed on the machine and the
  // second one the replaced set.
  ScopedFontSystem fonts(kDejaVu, "DejaVu Serif");
  ASSERT_TRUE(fonts.complete());
  // Proves the premise of the second round: with "monospace" giving DejaVu Serif, a lookup that
  // went through that alias would fail it.
  ASSERT_EQ(lookUp(describe(FW_NORMAL, "monospace"))->family, "DejaVu Serif") << "monospace is another face";
  expectDejaVuSansMonoInEveryWeight("monospace preferring DejaVu Serif");
}

TEST(TrueTypeFaceLookupTest, ANamedFaceIsFoundByItsFamilyInAnyCase) {
  for (const char* name : {"DejaVu Serif", "dejavu serif", "DEJAVU SERIF"}) {
    const std::optional<FaceInfo> info = lookUp(describe(FW_NORMAL, name));
    ASSERT_TRUE(info) << name;
    EXPECT_EQ(info->family, "DejaVu Serif") << name;
    EXPECT_FALSE(info->file.bStandIn) << name;
    EXPECT_FALSE(info->bFixedWidth) << name;
  }
}

TEST(TrueTypeFaceLookupTest, AMissingFamilyGetsTheMonospacedFaceMarkedAsAStandIn) {
  ScopedFontSystem fonts({{"DejaVu Sans", FW_NORMAL}, {"DejaVu Serif", FW_NORMAL}}, "DejaVu Serif");
  ASSERT_TRUE(fonts.complete());
  const struct {
    const char* name;
    // The family the lookup was after, which the result keeps beside the one it got. With no name
    // given, that is the default family.
    const char* wanted;
  } cases[] = {{"", "DejaVu Sans Mono"}, {"No Such Face", "No Such Face"}};
  for (const auto& c : cases) {
    const std::optional<FaceInfo> info = lookUp(describe(FW_NORMAL, c.name));
    ASSERT_TRUE(info) << c.name;
    EXPECT_EQ(info->family, "DejaVu Serif") << c.name;
    EXPECT_EQ(info->file.family, "DejaVu Serif") << c.name;
    EXPECT_EQ(info->file.wantedFamily, c.wanted) << c.name;
    EXPECT_TRUE(info->file.bStandIn) << c.name;
  }
  std::unique_ptr<TrueTypeFace> face(TrueTypeFace::open(describe(FW_NORMAL)));
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(face->source.bStandIn);
  EXPECT_EQ(face->source.family, "DejaVu Serif");
}

TEST(TrueTypeFaceLookupTest, ASystemWithoutAnyFaceGivesNoFaceAndNoFont) {
  {
    // The inner block ends this object's life before the last check, which needs the machine's own
    // fonts back.
    ScopedFontSystem fontless;
    EXPECT_EQ(TrueTypeFace::findFaceFile(describe(FW_NORMAL)).path, "");
    EXPECT_EQ(std::unique_ptr<TrueTypeFace>(TrueTypeFace::open(describe(FW_NORMAL))), nullptr);
  }
  EXPECT_NE(std::unique_ptr<TrueTypeFace>(TrueTypeFace::open(describe(FW_NORMAL))), nullptr)
      << "the system's faces are found again";
}

}  // namespace

// The data archive that the build leaves beside the game: every manifest entry is present and
// decodes with the game's own readers; fonts cover the texts; generation is reproducible.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <cstring>
#include <set>

#include "Audio.h"
#include "FontPages.h"
#include "Generator.h"
#include "Manifest.h"
#include "Paint.h"
#include "Sheet.h"
#include "engine/FileManager.h"
#include "engine/MemoryFile.h"
#include "engine/MemoryIniFile.h"
#include "graphics/FontQuad.h"
#include "graphics/MemoryImageFile.h"
#include "language/Language.h"
#include "support/TestEngine.h"

namespace {

const std::string BIN = std::string(QZ5_BINARY_DIR) + "/bin/";

const Manifest& manifest() {
  static const Manifest m = Manifest::load(std::string(QZ5_SOURCE_DIR) + "/data/manifest.tsv");
  return m;
}

std::vector<uint8_t> fileBytes(const std::string& name) {
  MemoryFile file(name);
  return std::vector<uint8_t>(file.pData, file.pData + file.size);
}

// Frames of a texture file: the ".ini" sections, or the whole image without one.
std::vector<SheetFrame> readFrames(FileManager& files, const std::string& image, int width, int height) {
  if (!files.exists(image + ".ini")) return {SheetFrame{0, 0, width, height}};
  MemoryFile file(image + ".ini");
  MemoryIniFile ini("");
  ini.parse(reinterpret_cast<const char*>(file.pData), file.size);
  size_t count = 0;  // the parser also keeps an empty "" section for lines before any header
  for (const auto& section : ini.sections) count += !section.first.empty();
  std::vector<SheetFrame> frames;
  for (size_t i = 0; i < count; i++) {
    std::string section = "Skin " + std::to_string(i);
    frames.push_back({ini.getInt(section, "left"), ini.getInt(section, "top"), ini.getInt(section, "width"),
                      ini.getInt(section, "height")});
  }
  return frames;
}

// The archive opened through the game's FileManager, in a bare test engine.
class ArchiveTest : public ::testing::Test {
protected:
  void open(const std::string& archive) {
    files.useWad(BIN + archive);
    engine.engine->fileManager = &files;
  }
  void TearDown() override { engine.engine->fileManager = nullptr; }

  struct Page {
    std::unique_ptr<MemoryImageFile> image;
    std::vector<SheetFrame> frames;
  };
  // Glyph cells of a font set, code by code from `first`, across its numbered pages (the extra
  // pages with `bExtra`; their first cell is symbol 256).
  std::vector<std::pair<Page*, SheetFrame>> glyphCells(const std::string& folder, const std::string& archive,
                                                       int first, bool bExtra = false) {
    std::vector<std::pair<Page*, SheetFrame>> cells(size_t(first), {nullptr, {}});
    size_t firstPage = pages.size();
    for (int i = 1; files.exists(fontPageName(folder, archive, i, bExtra)); i++) {
      Page& page = pages.emplace_back();
      std::string name = fontPageName(folder, archive, i, bExtra);
      page.image = std::make_unique<MemoryImageFile>(name);
      EXPECT_LE(page.image->width, FONT_PAGE_SIZE);
      EXPECT_LE(page.image->height, FONT_PAGE_SIZE);
      page.frames = readFrames(files, name, page.image->width, page.image->height);
    }
    for (size_t p = firstPage; p < pages.size(); p++)
      for (const SheetFrame& frame : pages[p].frames) cells.push_back({&pages[p], frame});
    return cells;
  }
  static bool inked(const std::pair<Page*, SheetFrame>& cell) {
    if (!cell.first) return false;
    for (int y = 0; y < cell.second.height; y++)
      for (int x = 0; x < cell.second.width; x++)
        if (cell.first->image->pixel(cell.second.left + x, cell.second.top + y).getA() > 64) return true;
    return false;
  }
  // Every byte symbol of the languages' texts (colour markup 0x1E, escapes and the space aside).
  static std::set<int> textBytes(const std::vector<int>& languages) {
    Language language;
    std::set<int> codes;
    for (int l : languages)
      for (int id = 0; id < Language::STRING_MAX; id++)
        for (const char* p = language.get(l, id); p && *p; p++) codes.insert(uint8_t(*p));
    codes.erase(0x20);
    codes.erase(0x1E);
    return codes;
  }
  // Every symbol of the languages' texts, escapes decoded the way the fonts read them.
  static std::set<int> textSymbols(int languageIndex) {
    Language language;
    std::set<int> codes;
    for (int id = 0; id < Language::STRING_MAX; id++) {
      std::string text = language.get(languageIndex, id);
      size_t at = 0;
      for (int32_t code = FontQuad::nextSymbol(text, at); code >= 0; code = FontQuad::nextSymbol(text, at))
        codes.insert(code);
    }
    codes.erase(0x20);
    codes.erase(0x1E);
    return codes;
  }
  // Symbols below 256 from the set's pages, the others from its extra pages.
  void expectGlyphs(const std::string& folder, const std::string& archive, const std::set<int>& codes) {
    pages.clear();
    auto cells = glyphCells(folder, archive, 0);
    ASSERT_GE(cells.size(), 256u) << folder;
    auto extra = glyphCells(folder, archive, 256, true);
    for (int code : codes) {
      const auto& cell = code < 256 ? cells[size_t(code)] : code < int(extra.size()) ? extra[size_t(code)] : extra[0];
      EXPECT_TRUE(inked(cell)) << folder << " (" << archive << ") lacks a glyph for 0x" << std::hex << code;
    }
  }

  TestEngine engine;
  FileManager files;
  std::deque<Page> pages;
};

TEST_F(ArchiveTest, EveryTextureDecodesWithTheFramesOfItsRow) {
  open("QZ5.dat");
  for (const ManifestRow& row : manifest().rows) {
    if (row.kind != "texture") continue;
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(files.exists(row.file));
    MemoryImageFile image(row.file);
    EXPECT_EQ(image.bHasAlpha, !isJpegName(row.file));
    std::vector<SheetFrame> frames = readFrames(files, row.file, image.width, image.height);
    std::vector<FrameSize> sizes = row.frameSizes();
    ASSERT_EQ(frames.size(), sizes.size());
    for (size_t i = 0; i < frames.size(); i++) {
      EXPECT_EQ(frames[i].width, sizes[i].width);
      EXPECT_EQ(frames[i].height, sizes[i].height);
      EXPECT_LE(frames[i].left + frames[i].width, image.width);
      EXPECT_LE(frames[i].top + frames[i].height, image.height);
    }
    bool drawn = false;  // something is drawn in frame 0
    for (int y = 0; y < frames[0].height && !drawn; y++)
      for (int x = 0; x < frames[0].width && !drawn; x++)
        drawn = image.pixel(frames[0].left + x, frames[0].top + y).getA() > 0;
    EXPECT_TRUE(drawn);
  }
}

TEST_F(ArchiveTest, AnimationFramesDiffer) {
  open("QZ5.dat");
  for (const char* name : {"didozidWings", "coin", "asteroid", "explosion", "smoke", "spaceship360", "atom",
                           "flyingSaucer", "feather", "eggBreak", "didozidBalloon", "giftbox"}) {
    const ManifestRow* row = manifest().find(name);
    ASSERT_NE(row, nullptr) << name;
    MemoryImageFile image(row->file);
    std::vector<SheetFrame> frames = readFrames(files, row->file, image.width, image.height);
    ASSERT_GE(frames.size(), 2u) << name;
    for (size_t i = 0; i + 1 < frames.size(); i++) {
      int different = 0;
      for (int y = 0; y < frames[i].height; y++)
        for (int x = 0; x < frames[i].width; x++)
          different += image.pixel(frames[i].left + x, frames[i].top + y) !=
                       image.pixel(frames[i + 1].left + x, frames[i + 1].top + y);
      EXPECT_GT(different, 4) << name << " frames " << i << " and " << i + 1;
    }
  }
}

// The opaque body of a sprite frame (alpha from `alphaMin`), in frame units with y up: its long
// axis, its length along it, and its width across it within the last fifth at either end.
struct SpriteBody {
  size_t pixels = 0;
  double ux = 1, uy = 0;           // long axis
  double length = 0;
  double widthAtPlus = 0, widthAtMinus = 0;
};

SpriteBody spriteBody(MemoryImageFile& image, const SheetFrame& f, int alphaMin) {
  std::vector<std::pair<double, double>> body;
  double cx = 0, cy = 0;
  for (int y = 0; y < f.height; y++)
    for (int x = 0; x < f.width; x++)
      if (image.pixel(f.left + x, f.top + y).getA() >= alphaMin) {
        body.push_back({x + 0.5, f.height - y - 0.5});
        cx += body.back().first;
        cy += body.back().second;
      }
  SpriteBody out;
  out.pixels = body.size();
  if (body.empty()) return out;
  cx /= double(body.size());
  cy /= double(body.size());
  double sxx = 0, syy = 0, sxy = 0;
  for (auto [x, y] : body) {
    sxx += (x - cx) * (x - cx);
    syy += (y - cy) * (y - cy);
    sxy += (x - cx) * (y - cy);
  }
  const double axis = 0.5 * std::atan2(2 * sxy, sxx - syy);
  out.ux = std::cos(axis);
  out.uy = std::sin(axis);
  auto along = [&](double x, double y) { return (x - cx) * out.ux + (y - cy) * out.uy; };
  auto across = [&](double x, double y) { return -(x - cx) * out.uy + (y - cy) * out.ux; };
  double lo = 1e9, hi = -1e9;
  for (auto [x, y] : body) {
    lo = std::min(lo, along(x, y));
    hi = std::max(hi, along(x, y));
  }
  out.length = hi - lo;
  auto widthNear = [&](double end, double sign) {
    double a = 1e9, b = -1e9;
    for (auto [x, y] : body)
      if (sign * (along(x, y) - end) > -out.length / 5) {
        a = std::min(a, across(x, y));
        b = std::max(b, across(x, y));
      }
    return b - a;
  };
  out.widthAtPlus = widthNear(hi, 1);
  out.widthAtMinus = widthNear(lo, -1);
  return out;
}

const double kTenDegreesCos = std::cos(10.0 * 3.14159265358979 / 180.0);

// Shots and the super missile are turned by their heading (the sprite's +x axis becomes the
// direction of flight), so every frame lies along +x. The missile's nose, the narrow end of its
// body, is at the right.
TEST_F(ArchiveTest, ShotsAndMissileLieAlongTheirFlight) {
  open("QZ5.dat");
  for (const char* name : {"superMissile", "bulletDefault", "bulletGatling", "bulletPurpleBolt", "bulletZigZag"}) {
    const ManifestRow* row = manifest().find(name);
    ASSERT_NE(row, nullptr) << name;
    MemoryImageFile image(row->file);
    for (const SheetFrame& f : readFrames(files, row->file, image.width, image.height)) {
      SCOPED_TRACE(std::string(name) + " frame at " + std::to_string(f.left) + "," + std::to_string(f.top));
      const SpriteBody body = spriteBody(image, f, 160);
      ASSERT_GT(body.pixels, 20u);
      EXPECT_GT(std::fabs(body.ux), kTenDegreesCos) << "long axis (" << body.ux << ", " << body.uy << ")";
      EXPECT_GT(body.length, 1.5 * std::min(body.widthAtPlus, body.widthAtMinus)) << "a long body";
      if (std::string(name) != "superMissile") continue;
      const double noseSign = body.widthAtPlus < body.widthAtMinus ? 1.0 : -1.0;
      EXPECT_GT(noseSign * body.ux, kTenDegreesCos) << "nose towards (" << noseSign * body.ux << ", "
                                                     << noseSign * body.uy << ")";
    }
  }
}

// Scenes show the road-works sign plain (intros 3 and 4) and mirrored (the meanwhile scenes at the
// Zidi-Star): its picture is the same either way, so nothing on it reads backwards.
TEST_F(ArchiveTest, SignsShownMirroredReadTheSameBothWays) {
  open("QZ5.dat");
  const ManifestRow* row = manifest().find("underConstruction");
  ASSERT_NE(row, nullptr);
  MemoryImageFile image(row->file);
  const SheetFrame f = readFrames(files, row->file, image.width, image.height).at(0);
  int differing = 0, drawn = 0;
  for (int y = 0; y < f.height; y++)
    for (int x = 0; x < f.width; x++) {
      const UColor a = image.pixel(f.left + x, f.top + y), b = image.pixel(f.left + f.width - 1 - x, f.top + y);
      drawn += a.getA() > 0;
      const int d = std::max({std::abs(a.getA() - b.getA()), std::abs(a.getR() - b.getR()),
                              std::abs(a.getG() - b.getG()), std::abs(a.getB() - b.getB())});
      differing += d > 8;
    }
  EXPECT_GT(drawn, f.width * f.height / 2);
  EXPECT_LE(differing, f.width * f.height / 200) << "pixels that differ from their mirror image";
}

// Pictures a scene draws once, untiled and unscaled, behind everything: the screen outside them
// is never cleared, so a smaller picture leaves the trails of whatever moves over the bare edge.
TEST_F(ArchiveTest, ScenePicturesCoverTheWholeScreen) {
  constexpr int kLargestScreenWidth = 1024, kLargestScreenHeight = 768;
  open("QZ5.dat");
  for (const char* name : {"galaxy"}) {
    const ManifestRow* row = manifest().find(name);
    ASSERT_NE(row, nullptr) << name;
    MemoryImageFile image(row->file);
    std::vector<SheetFrame> frames = readFrames(files, row->file, image.width, image.height);
    ASSERT_FALSE(frames.empty()) << name;
    EXPECT_GE(frames[0].width, kLargestScreenWidth) << name;
    EXPECT_GE(frames[0].height, kLargestScreenHeight) << name;
  }
}

size_t readMemory(void* out, size_t size, size_t count, void* source) {
  auto* data = static_cast<std::pair<const std::vector<uint8_t>*, size_t>*>(source);
  size_t n = std::min(size * count, data->first->size() - data->second);
  std::memcpy(out, data->first->data() + data->second, n);
  data->second += n;
  return size ? n / size : 0;
}

TEST_F(ArchiveTest, EverySoundAndMusicFileIsOggVorbis) {
  open("QZ5.dat");
  for (const ManifestRow& row : manifest().rows) {
    if (row.kind != "sound" && row.kind != "music") continue;
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(files.exists(row.file));
    std::vector<uint8_t> bytes = fileBytes(row.file);
    std::pair<const std::vector<uint8_t>*, size_t> source{&bytes, 0};
    OggVorbis_File vf;
    ASSERT_EQ(ov_open_callbacks(&source, &vf, nullptr, 0, {readMemory, nullptr, nullptr, nullptr}), 0);
    EXPECT_EQ(ov_info(&vf, -1)->channels, 1);
    char pcm[4096];
    long total = 0, got;
    int bitstream = 0;
    float peak = 0;
    while ((got = ov_read(&vf, pcm, sizeof pcm, 0, 2, 1, &bitstream)) > 0) {
      total += got;
      for (long i = 0; i + 1 < got; i += 2) {
        int16_t s;
        std::memcpy(&s, pcm + i, 2);
        peak = std::max(peak, std::abs(s) / 32768.0f);
      }
    }
    EXPECT_EQ(got, 0);  // ended cleanly
    EXPECT_GT(total, 2 * AUDIO_RATE / 50);  // at least 20 ms
    EXPECT_GT(peak, 0.05f);                 // audible
    if (row.kind == "music" && row.args.count("tempo")) {
      EXPECT_GT(total, 2 * AUDIO_RATE * 10);  // loops of more than ten seconds
    }
    ov_clear(&vf);
  }
}

TEST_F(ArchiveTest, WesternFontsCoverTheTextsAccentsAndSymbols) {
  open("QZ5.dat");
  std::set<int> codes = textBytes({Language::ENGLISH, Language::FRENCH, Language::GERMAN, Language::ITALIAN,
                                   Language::SPANISH});
  ASSERT_TRUE(codes.count(0xE9)) << "the texts hold accented letters";
  for (int code : {0x01, 0x07, 0x08, 0x0C, 0x7F, 0x60, 0x88, 0x98, 0xA8, 0xB0, 0xB4, 0xB8}) codes.insert(code);
  for (const char* folder : {"font-small", "font-small-outline", "font-medium", "font-large"})
    expectGlyphs(folder, "", codes);
}

TEST_F(ArchiveTest, TinyFontHoldsPrintableAsciiFromTheExclamationMark) {
  open("QZ5.dat");
  EXPECT_FALSE(files.exists("gfx/font/font-tiny-2.tga"));
  auto cells = glyphCells("font-tiny", "", 0x21);
  for (int code = 0x21; code < 0x7F; code++) EXPECT_TRUE(inked(cells[size_t(code)])) << code;
}

TEST_F(ArchiveTest, CentralEuropeanArchiveCoversPolishAndWesternTexts) {
  open("QZ5.dat.1250");
  std::set<int> codes = textBytes({Language::ENGLISH, Language::FRENCH, Language::GERMAN, Language::ITALIAN,
                                   Language::POLISH});
  for (int code : {0x01, 0x07, 0x08, 0x0C, 0x7F, 0xB2, 0xB4, 0xFF}) codes.insert(code);
  for (const char* folder : {"font-small", "font-small-outline", "font-medium", "font-large"})
    expectGlyphs(folder, "1250", codes);
  EXPECT_TRUE(files.exists("gfx/font/1250/font-tiny-1.tga"));  // one page only: the tiny font reads no more
  EXPECT_FALSE(files.exists("gfx/font/1250/font-tiny-2.tga"));
}

// The Japanese and Korean editions read every font set (the tiny one aside) from their own
// archive: byte symbols as the Western pages, symbols from 256 on from extra pages drawn with a
// CJK face, in cells of the same line height so that lines keep their height and baseline.
TEST_F(ArchiveTest, JapaneseAndKoreanArchivesCoverEverySymbolOfTheirTexts) {
  const char* const folders[] = {"font-small", "font-small-outline", "font-medium", "font-large"};
  for (auto [language, archive] : {std::pair{int(Language::JAPANESE), "Japanese"}, std::pair{int(Language::KOREAN), "Korean"}}) {
    SCOPED_TRACE(archive);
    open(std::string("QZ5.dat.") + archive);
    std::set<int> codes = textSymbols(language);
    ASSERT_GT(*codes.rbegin(), 256 + 100) << "the texts hold escaped symbols";
    for (const char* folder : folders) expectGlyphs(folder, archive, codes);
    for (const char* folder : folders) {
      pages.clear();
      auto cells = glyphCells(folder, archive, 0);
      auto extra = glyphCells(folder, archive, 256, true);
      ASSERT_GT(extra.size(), size_t(*codes.rbegin())) << folder;
      EXPECT_LE(extra.size(), 1024u) << folder;
      for (size_t code = 256; code < extra.size(); code++)
        ASSERT_EQ(extra[code].second.height, cells['A'].second.height) << folder << " symbol " << code;
    }
    EXPECT_TRUE(files.exists(fontPageName("font-tiny", archive, 1)));
    EXPECT_FALSE(files.exists(fontPageName("font-tiny", archive, 1, true)));
  }
}

// A CJK glyph stands on the Western baseline: its ink ends near where the ink of 'x' ends.
TEST(ExtraFontPagesTest, SymbolsShareTheWesternBaseline) {
  ManifestRow row = *manifest().find("fontMediumTex");
  std::vector<Sheet> western = buildFontPages(row, 1252);
  std::vector<Sheet> extra = buildExtraFontPages(row, {U'\u65E5', U'\uD55C'});
  ASSERT_EQ(extra.size(), 1u);
  ASSERT_EQ(extra[0].frames.size(), 2u);
  auto lastInkedRow = [](const Sheet& sheet, const SheetFrame& frame) {
    int last = -1;
    for (int y = 0; y < frame.height; y++)
      for (int x = 0; x < frame.width; x++)
        if (sheet.pixels[size_t(frame.top + y) * size_t(sheet.width) + size_t(frame.left + x)].getA() > 128) last = y;
    return last;
  };
  int baseline = lastInkedRow(western[0], western[0].frames['x']);
  for (const SheetFrame& frame : extra[0].frames) {
    EXPECT_EQ(frame.height, western[0].frames['x'].height);
    EXPECT_GE(frame.width, 10);  // a full-width glyph, not an empty cell
    EXPECT_NEAR(lastInkedRow(extra[0], frame), baseline, 2);
  }
  EXPECT_THROW(buildExtraFontPages(row, {U'\U0001F600'}), std::runtime_error);  // no glyph in the face
}

TEST(SymbolTableTest, ReadsTheConverterTableAndRejectsGapsAndJunk) {
  std::vector<char32_t> symbols = parseSymbolTable("# comment\n256\tU+3042\t\xE3\x81\x82\n257\tU+AC00\tx\n");
  EXPECT_EQ(symbols, (std::vector<char32_t>{U'\u3042', U'\uAC00'}));
  for (const char* bad : {"257\tU+3042\tx\n", "256\tU+3042\tx\n258\tU+3043\tx\n", "256 3042\n", "256\tU+41\tA\n",
                          "abc\n"}) {
    EXPECT_THROW(parseSymbolTable(bad), std::runtime_error) << bad;
  }
  std::string full;
  for (int symbol = 256; symbol <= 1024; symbol++) full += std::to_string(symbol) + "\tU+4E00\tx\n";
  EXPECT_THROW(parseSymbolTable(full), std::runtime_error);  // symbol 1024 is past the font's table
  EXPECT_THROW(loadSymbolTables("/nonexistent"), std::runtime_error);
}

TEST(FontCharacterTest, MapsCodePagesAndSymbols) {
  struct Case { int codePage, code; char32_t expected; };
  for (const Case& c : {Case{1252, 'A', U'A'}, Case{1252, 0xE9, U'\u00E9'}, Case{1252, 0x88, U'\u02C6'},
                        Case{1250, 0xB9, U'\u0105'}, Case{1250, 0xFF, U'\u02D9'}, Case{1250, 0x98, U'\u02DC'},
                        Case{1252, 0x7F, U'\u0131'}, Case{1252, 0x03, U'\u2190'}, Case{1252, 0x0B, 0},
                        Case{1252, 0x81, 0}})
    EXPECT_EQ(uint32_t(fontCharacter(c.codePage, c.code)), uint32_t(c.expected)) << c.codePage << " " << c.code;
}

TEST(SheetTest, ShelfPackingWrapsRowsAndKeepsAGap) {
  Sheet sheet;
  packFrames(sheet, {{100, 20}, {100, 30}, {100, 10}, {300, 5}}, 256);
  ASSERT_EQ(sheet.frames.size(), 4u);
  EXPECT_EQ(sheet.frames[1].left, 101);
  EXPECT_EQ(sheet.frames[2].left, 0);
  EXPECT_EQ(sheet.frames[2].top, 31);  // below the tallest of the first row, plus the gap
  EXPECT_EQ(sheet.frames[3].top, 42);  // too wide to share: a row of its own
  EXPECT_EQ(sheet.width, 300);
  EXPECT_EQ(sheet.height, 47);
  packFrames(sheet, {{64, 64}}, 256);
  EXPECT_EQ(sheet.width, 64);
  EXPECT_EQ(sheet.height, 64);
}

TEST(ManifestTest, ParsesRowsAndRejectsMalformedOnes) {
  Manifest m = Manifest::parse("# comment\nhud\ttexture\tgfx/hud.tga\thud\t2\t10x20\tsizes=10x20,5x5 color=ff0000\n");
  ASSERT_EQ(m.rows.size(), 1u);
  EXPECT_EQ(m.rows[0].frameSizes()[1].width, 5);
  EXPECT_EQ(m.rows[0].arg("color"), "ff0000");
  for (const char* bad : {"x\ttexture\tf.tga\tglow\t1\t-\t", "x\ttexture\tf.tga\tglow\t2\t8x8\tsizes=8x8",
                          "x\tsound\tf.ogg\tsynth\t1\t-\tnoequals", "x\ttexture"}) {
    try {
      Manifest::parse(std::string("# first\n") + bad);
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("line 2"), std::string::npos) << error.what();
    }
  }
}

TEST(ManifestTest, NamesAreUniqueAndEveryMakerExists) {
  std::set<std::string> names;
  for (const ManifestRow& row : manifest().rows) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    if (row.kind == "texture") {
      EXPECT_TRUE(painters().count(row.maker)) << row.name << ": " << row.maker;
    }
    EXPECT_LT(row.file.size(), 80u) << row.name;
  }
}

TEST(DatagenTest, GeneratingAgainGivesByteIdenticalArchives) {
  TempFolder folder;
  std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + QZ5_DATAGEN + " " + QZ5_SOURCE_DIR +
                        "/data/manifest.tsv " + folder.path() + " --symbols " + QZ5_BINARY_DIR +
                        "/generated/language --threads 1 > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* archive : {"QZ5.dat", "QZ5.dat.1250", "QZ5.dat.Japanese", "QZ5.dat.Korean"}) {
    std::string again = readWholeFile(folder / archive), built = readWholeFile(BIN + archive);
    EXPECT_GT(again.size(), 1000u);
    EXPECT_TRUE(again == built) << archive << " differs from the build's";
  }
}

}  // namespace

// The stage names on every galaxy map between two stages keep apart, in each of the eight
// languages at 800 x 600 on the real archive. A name's pixels are found by drawing the map with
// that name alone against the map without names; no two names' pixels may meet, and each stays
// whole on the screen.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ScreensFixture.h"
#include "effects/CutsceneMapMarker.h"
#include "graphics/TextLabel.h"

namespace {

constexpr double kGalaxyMapFrame = 1.0 / 30.0;
// Least room, in pixels, between two names' pixels and between a name and the screen's edge.
constexpr int kGalaxyNamesApart = 2;

const char* const kGalaxyLanguageNames[Language::LANGUAGE_MAX] = {"English", "French",   "German", "Italian",
                                                                  "Spanish", "Japanese", "Korean", "Polish"};

bool galaxyNamesMeet(const DrawnBox& a, const DrawnBox& b) {
  const int room = kGalaxyNamesApart;
  return a.left <= b.right + room && b.left <= a.right + room && a.top <= b.bottom + room && b.top <= a.bottom + room;
}

std::string describeGalaxyName(const std::string& text, const DrawnBox& box) {
  std::ostringstream out;
  out << "\"" << text << "\" (x " << box.left << ".." << box.right << ", y " << box.top << ".." << box.bottom << ")";
  return out.str();
}

class GalaxyMapLabelPictureTest : public ::testing::TestWithParam<int> {};

TEST_P(GalaxyMapLabelPictureTest, StageNamesOfEveryMapStandApart) {
  ScreensFixture screens(GetParam());
  ASSERT_TRUE(screens.bLoaded);
  const int screenW = qov->pQovGraphics->screenWidth, screenH = qov->pQovGraphics->screenHeight;
  ASSERT_EQ(screenW, 800);
  ASSERT_EQ(screenH, 600);
  // A name at one place draws the same pixels on every map: each is drawn once.
  std::map<std::tuple<std::string, float, float>, DrawnBox> drawn;
  std::ostringstream problems;
  for (int stage = 1; stage < CutsceneGalaxyMap::STAGES; ++stage) {
    auto* map = new CutsceneMapMarker(stage, nullptr);
    screens.root->addContext(map);
    for (int i = 0; i < 3; ++i) screens.frame(kGalaxyMapFrame);
    std::vector<TextLabel*> names;
    for (BasicLink* link = map->firstChild; link; link = link->next)
      if (auto* name = dynamic_cast<TextLabel*>(QovBase::fromLink(link))) names.push_back(name);
    EXPECT_EQ(names.size(), size_t(stage + 1)) << stage;
    for (TextLabel* name : names) name->bHidden = 1;
    std::unique_ptr<MemoryImageFile> bare;
    std::vector<DrawnBox> boxes;
    for (TextLabel* name : names) {
      auto found = drawn.find({name->text, name->position.x, name->position.y});
      if (found == drawn.end()) {
        if (!bare) bare = screens.draw();
        name->bHidden = 0;
        auto alone = screens.draw();
        name->bHidden = 1;
        found = drawn.emplace(std::make_tuple(name->text, name->position.x, name->position.y),
                              differingPixels(*alone, *bare)).first;
      }
      boxes.push_back(found->second);
    }
    const std::string where = std::string(kGalaxyLanguageNames[GetParam()]) + ", map " + std::to_string(stage) + ": ";
    for (size_t a = 0; a < names.size(); ++a) {
      const DrawnBox& box = boxes[a];
      if (box.width() <= 0) {
        problems << where << describeGalaxyName(names[a]->text, box) << " is not drawn\n";
        continue;
      }
      if (box.left < kGalaxyNamesApart || box.top < kGalaxyNamesApart || box.right >= screenW - kGalaxyNamesApart ||
          box.bottom >= screenH - kGalaxyNamesApart)
        problems << where << describeGalaxyName(names[a]->text, box) << " reaches the screen's edge\n";
      for (size_t b = a + 1; b < names.size(); ++b)
        if (boxes[b].width() > 0 && galaxyNamesMeet(box, boxes[b]))
          problems << where << describeGalaxyName(names[a]->text, box) << " runs into "
                   << describeGalaxyName(names[b]->text, boxes[b]) << "\n";
    }
    map->bDone = 1;
    screens.frame(kGalaxyMapFrame);
  }
  EXPECT_EQ(problems.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Languages, GalaxyMapLabelPictureTest, ::testing::Range(0, int(Language::LANGUAGE_MAX)),
                         [](const ::testing::TestParamInfo<int>& info) { return kGalaxyLanguageNames[info.param]; });

}  // namespace

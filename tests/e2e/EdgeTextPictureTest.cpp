// Texts that stand near the screen's edges are drawn whole, in German at 800 x 600 on the real
// archive: the stage names of the galaxy map and the lines of a game's message list. Each
// text's pixels are found by drawing the same frame with and without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "ScreensFixture.h"
#include "effects/CutsceneMapMarker.h"
#include "frontend/GameWiring.h"
#include "frontend/MessageViewer.h"
#include "frontend/ProfileManager.h"
#include "frontend/ScreenWipe.h"
#include "game/ContextNetManager.h"
#include "game/GameClientRole.h"
#include "graphics/FontQuad.h"
#include "graphics/TextLabel.h"

namespace {

constexpr double kEdgeTestFrame = 1.0 / 30.0;
// Columns and rows at the screen's edges that no text may reach.
constexpr int kEdgeRoom = 2;

// Where a text's pixels lie, and whether they keep off the edges and are as wide as the text.
std::string placementProblem(const std::string& text, const DrawnBox& box, int measured, int screenW, int screenH) {
  std::ostringstream out;
  if (box.width() <= 0) return "\"" + text + "\" is not drawn\n";
  if (box.left < kEdgeRoom || box.top < kEdgeRoom || box.right >= screenW - kEdgeRoom || box.bottom >= screenH - kEdgeRoom)
    out << "\"" << text << "\" reaches the edge: x " << box.left << ".." << box.right << ", y " << box.top << ".."
        << box.bottom << "\n";
  if (box.width() < measured - 2) out << "\"" << text << "\" is cut: " << box.width() << " of " << measured << "\n";
  return out.str();
}

class EdgeTextPictureTest : public ::testing::Test {
protected:
  EdgeTextPictureTest() : screens(Language::GERMAN) {}

  int screenW() const { return qov->pQovGraphics->screenWidth; }
  int screenH() const { return qov->pQovGraphics->screenHeight; }

  ScreensFixture screens;
};

// Every stage's name on the map, the first stage's right at its right-hand side among them.
TEST_F(EdgeTextPictureTest, GalaxyMapNamesStandWholeOnTheScreen) {
  ASSERT_TRUE(screens.bLoaded);
  ASSERT_EQ(screenW(), 800);
  auto* map = new CutsceneMapMarker(CutsceneGalaxyMap::STAGES - 1, nullptr);
  screens.root->addContext(map);
  for (int i = 0; i < 3; ++i) screens.frame(kEdgeTestFrame);
  std::string problems;
  int names = 0;
  for (BasicLink* link = map->firstChild; link; link = link->next) {
    auto* label = dynamic_cast<TextLabel*>(QovBase::fromLink(link));
    if (!label) continue;
    ++names;
    auto with = screens.draw();
    const std::string text = label->text;
    label->text.clear();
    auto without = screens.draw();
    label->text = text;
    const int measured = label->font->measureText(text, nullptr).width;
    problems += placementProblem(text, differingPixels(*with, *without), measured, screenW(), screenH());
  }
  EXPECT_EQ(names, CutsceneGalaxyMap::STAGES);
  EXPECT_EQ(CutsceneGalaxyMap::stageName(1), "Das gro\xDF" "e Unbekannte");
  EXPECT_EQ(problems, "");
}

// The message list of a solo game and of two players on one machine, at the bottom right:
// "Verbunden mit 127.0.0.1:1" and the rest.
class MessageListPictureTest : public ::testing::TestWithParam<int> {
protected:
  MessageListPictureTest() : screens(Language::GERMAN) {}
  ScreensFixture screens;
};

TEST_P(MessageListPictureTest, LinesStandWholeOnTheScreen) {
  ASSERT_TRUE(screens.bLoaded);
  screens.app->profileManager->createProfile("Ada");
  screens.app->profileManager->currentProfile = 0;
  GameWiring::applySessionSettings();
  auto* manager = new ContextNetManager(GetParam(), false, false);
  screens.app->activeNetManager = manager;
  screens.root->addContext(manager);
  auto connected = [&] {
    const MessageViewer* list = manager->client ? manager->client->messageViewer : nullptr;
    return list && std::any_of(list->lines.begin(), list->lines.end(),
                               [](const std::string& line) { return line.find("127.0.0.1") != std::string::npos; });
  };
  for (int i = 0; i < 300 && !connected(); ++i) screens.frame(kEdgeTestFrame);
  ASSERT_TRUE(connected());
  // The opening cut-scene fades in from black while the lines are still held.
  for (int i = 0; i < 60 && screens.root->screenWipe->value > 0.05f; ++i) screens.frame(kEdgeTestFrame);
  ASSERT_LT(screens.root->screenWipe->value, 0.05f);
  MessageViewer& list = *manager->client->messageViewer;
  ASSERT_GT(list.opacity, 0.5f);
  ASSERT_GE(list.lines.size(), 2u);

  auto with = screens.draw();
  const float opacity = list.opacity;
  list.opacity = 0.0f;
  auto without = screens.draw();
  list.opacity = opacity;
  std::string all;
  int widest = 0;
  for (const std::string& line : list.lines) {
    all += line + " / ";
    widest = std::max(widest, list.font->measureText(line, nullptr).width);
  }
  EXPECT_EQ(placementProblem(all, differingPixels(*with, *without), widest, qov->pQovGraphics->screenWidth,
                             qov->pQovGraphics->screenHeight),
            "");
}

INSTANTIATE_TEST_SUITE_P(Games, MessageListPictureTest,
                         ::testing::Values(int(ContextNetManager::GAME_LOCAL), int(ContextNetManager::GAME_DOUBLE)),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == ContextNetManager::GAME_LOCAL ? "Solo" : "TwoPlayers";
                         });

}  // namespace

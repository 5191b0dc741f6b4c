/*
 * Drives the startup loader against the generated archive and checks what it leaves behind: named
 * resources, fonts, the progress bar, and the stack of screens shown first. A tick performs the
 * next loading step, and the static step counter decides which one that is, so a test picks a step
 * by ticking up to it or by setting the counter. The last test needs no engine run and compares
 * the loader's resource list with the data manifest, row by row, because the order matters as well
 * as the names.
 */
#include "frontend/Loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/QovAudio.h"
#include "audio/Sound.h"
#include "audio/SoundStream.h"
#include "graphics/FontQuad.h"
#include "engine/FileManager.h"
#include "engine/RuntimeClassManager.h"
#include "engine/StringHelpers.h"
#include "frontend/ContextIntro.h"
#include "frontend/ContextLanguageSelect.h"
#include "frontend/GameMainContext.h"
#include "frontend/ContextManager.h"
#include "frontend/GameApplication.h"
#include "frontend/ProgressBar.h"
#include "graphics/ContextAutoConfigure.h"
#include "graphics/Quad.h"
#include "graphics/ResourceManager.h"
#include "graphics/Texture.h"
#include "language/Language.h"
#include "online/ContextCrashReport.h"
#include "support/ArchiveStartup.h"
#include "support/FatalMessage.h"
#include "support/FullEngine.h"

namespace fs = std::filesystem;

namespace {

class LoaderTest : public ArchiveStartup {
protected:
  // Yields null for a name that is not registered, which the tests use to show that something has
  // not been loaded.
  QovBase* find(const std::string& name) { return qov->resourceManager->find(name, false); }
};

TEST_F(LoaderTest, FirstTickShowsTheBarSecondLoadsTheMenuMusicThirdPlaysIt) {
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->stepCount, Loader::STEP_COUNT);
  // With true the call only counts the steps, and the counter must still be 0 afterwards. The
  // total of 240 is what the bar divides by, so one tick shows 1/240.
  EXPECT_EQ(loader->loadStuff(true), 240);
  EXPECT_EQ(Loader::stepCounter, 0) << "counting performs nothing";
  int resourcesBefore = qov->resourceManager->count;
  tick();
  EXPECT_EQ(Loader::stepCounter, 1);
  EXPECT_FLOAT_EQ(loader->progressBar->value, 1.0f / 240.0f);
  // The first step adds no resource, so the bar can be on screen before the first file is read.
  EXPECT_EQ(qov->resourceManager->count, resourcesBefore);
  tick();
  EXPECT_NE(find("musicMenu"), nullptr);
  EXPECT_EQ(find("musicTheme"), nullptr);
  tick();
  EXPECT_EQ(static_cast<QovBase*>(qov->audio->pCurrentMusic), find("musicMenu"));
}

TEST_F(LoaderTest, AFullLoadNamesEveryResourceAndStacksTheStartupScreens) {
  loadEverything();
  EXPECT_FLOAT_EQ(loader->progressBar->value, 1.0f);

  // Font sets are left out of the lookup by name; the fonts themselves are checked below through
  // the application's pointers.
  for (const Loader::Resource& resource : Loader::listResources())
    if (resource.kind != "fontset") {
      EXPECT_NE(find(resource.name), nullptr) << resource.name;
    }
  auto* body = static_cast<Texture*>(find("didozidBody"));
  ASSERT_NE(body, nullptr);
  // A texture's frames are registered under its name with a colon and the frame index, and the
  // lookup must give the same object the texture holds.
  EXPECT_EQ(find("didozidBody:0"), body->frames[0]);
  EXPECT_NE(find("fontSmallTex1"), nullptr);
  EXPECT_EQ(find("fontSmallTex1:0"), nullptr) << "font pages have no frame names";
  EXPECT_EQ(find("musicMenu") == find("musicTheme"), false) << "two streams on one file";

  auto* autoConfigure = static_cast<Texture*>(find("autoConfigure"));
  Skin* corner = autoConfigure->frames[0];
  // The origin is half a frame to one side and half a frame up, so this image is anchored at a
  // corner and not at its centre.
  EXPECT_FLOAT_EQ(corner->origin.x, -0.5f * corner->width);
  EXPECT_FLOAT_EQ(corner->origin.y, 0.5f * corner->height);
  EXPECT_DOUBLE_EQ(static_cast<Sound*>(find("pop"))->minInterval, 0.025);

  for (FontQuad* font : {app->fontTiny, app->fontSmall, app->fontSmallOutline, app->fontMedium, app->fontLarge})
    EXPECT_NE(font, nullptr);
  EXPECT_EQ(find("fontLarge"), static_cast<QovBase*>(app->fontLarge));
  EXPECT_EQ(qov->language->currentLanguage, 0);

  // Bottom to top: the loader, the main menu, the intro, the maker's logo, the display
  // auto-configuration.
  std::vector<Context*> stack = screens();
  // The size is asserted first because the indexing below would run past the end of a shorter
  // stack.
  ASSERT_EQ(stack.size(), 5u);
  EXPECT_EQ(stack[0], loader);
  EXPECT_NE(dynamic_cast<GameMainContext*>(stack[1]), nullptr);
  EXPECT_NE(dynamic_cast<ContextIntro*>(stack[2]), nullptr);
  EXPECT_DOUBLE_EQ(stack[3]->duration, 3.5) << "the maker's logo";
  EXPECT_NE(dynamic_cast<ContextAutoConfigure*>(stack[4]), nullptr);
  std::string log = folder.logText();
  EXPECT_NE(log.find("Loader::loadStuff(): Single language mode (0)."), std::string::npos);
  EXPECT_NE(log.find("Global::initPostLoader(): Global initialization complete at t="), std::string::npos);
}

// A crash log left by the last run puts the crash-report screen between the maker's logo and the
// display auto-configuration, so the user meets it right after the display check.
TEST_F(LoaderTest, ACrashLogStacksTheCrashReportBelowTheAutoConfiguration) {
  // Written before the load, since the screens are stacked in the course of it. The extra screen
  // takes index 4 and moves the auto-configuration to 5.
  std::ofstream(getCrashLogPath(), std::ios::binary) << "+0\tLast run's log.\r\n";
  loadEverything();
  std::vector<Context*> stack = screens();
  ASSERT_EQ(stack.size(), 6u);
  EXPECT_NE(dynamic_cast<GameMainContext*>(stack[1]), nullptr);
  EXPECT_DOUBLE_EQ(stack[3]->duration, 3.5) << "the maker's logo";
  EXPECT_NE(dynamic_cast<ContextCrashReport*>(stack[4]), nullptr);
  EXPECT_NE(dynamic_cast<ContextAutoConfigure*>(stack[5]), nullptr);
}

TEST_F(LoaderTest, AMissingResourceFileIsFatal) {
  // Gets past the first step, which reads no resource. With the archive switched off, the next
  // tick tries to load the menu music and is the one that must fail.
  tick();
  qov->fileManager->bUseWad = false;  // nothing of the archive is on the disk
  EXPECT_NE(fatalMessage([&] { tick(); }).find("File 'sfx/music/QZ5MainThemeFinal.ogg' does not exist."),
            std::string::npos);
}

TEST_F(LoaderTest, TheBarShowsTheClampedFractionFromTheFillFramesLeftEdge) {
  ProgressBar* bar = loader->progressBar;
  // The fill is measured against this frame: its width is the shown fraction of the frame's width,
  // and its position stays at minus half that width. For a frame 200 wide, 0.25 gives a fill of 50
  // that starts at -100, so just the right end moves.
  Skin* fillFrame = bar->texture->frames[1];
  struct Case {
    float set, shown;
  } cases[] = {{-0.5f, 0.0f}, {0.25f, 0.25f}, {1.5f, 1.0f}};
  for (const Case& c : cases) {
    bar->setValue(c.set);
    EXPECT_FLOAT_EQ(bar->value, c.shown);
    auto* fill = static_cast<Quad*>(bar->fill.pSkin);
    EXPECT_NEAR(fill->width, c.shown * fillFrame->width, 1e-3f);
    EXPECT_FLOAT_EQ(fill->origin.x, -0.5f * fill->width) << "anchored at its left edge";
  }
  EXPECT_FLOAT_EQ(bar->fill.position.x, -0.5f * fillFrame->width);
}

// Step 239 alone (after the steps before it): in multilanguage mode a language outside 0..4 is
// asked for again on the language screen.
TEST_F(LoaderTest, LanguageModeStepPicksOrAsksForTheLanguage) {
  // In single language mode the configured single language wins, so 3 becomes 2. In multilanguage
  // mode 4 is kept, while 6 and -1 both end as -1 and bring up the language screen.
  struct Case {
    bool bMultilanguage;
    int defaultLanguage;
    int singleLanguage;
    int expected;
    bool bAsks;
  } cases[] = {{false, 3, 2, 2, false}, {true, 4, 0, 4, false}, {true, 6, 0, -1, true}, {true, -1, 0, -1, true}};
  while (Loader::stepCounter < 238) tick();
  for (const Case& c : cases) {
    qov->bMultilanguage = c.bMultilanguage;
    qov->defaultLanguage = c.defaultLanguage;
    qov->singleLanguage = c.singleLanguage;
    // Winding the counter back makes the next call perform step 239 again, so the earlier steps
    // run just once for the four cases.
    Loader::stepCounter = 238;
    loader->loadStuff(false);
    EXPECT_EQ(qov->defaultLanguage, c.expected) << c.defaultLanguage;
    Context* screen = root->getTopContext();
    auto* languages = dynamic_cast<ContextLanguageSelect*>(screen);
    EXPECT_EQ(languages != nullptr, c.bAsks) << c.defaultLanguage;
    if (languages) {
      EXPECT_EQ(languages->countChildren(), uint32_t(ContextLanguageSelect::LANGUAGE_COUNT)) << "one flag each";
      // The screen is taken off the stack before it is deleted, so the stack keeps no pointer to
      // it and the next case does not find it on top.
      root->removeChild(screen);
      delete screen;
    }
  }
}

// The archive is generated from the manifest: every resource the loader creates must be a row of
// it, in the same order, with the same file.
TEST(LoaderManifestTest, StepsMatchTheDataManifest) {
  std::ifstream manifest(std::string(QZ5_SOURCE_DIR) + "/data/manifest.tsv");
  std::vector<Loader::Resource> rows;
  for (std::string line; std::getline(manifest, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream fields(line);
    // A row holds name, kind and path, separated by tabs. The path is read for kinds other than
    // font, so such a row needs all three cells.
    for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
    if (cells[0] == "gui-game-progressBar" || cells[0] == "mousePointer") continue;  // loaded before
    rows.push_back({cells[1], cells[0], cells[1] == "font" ? "" : cells[2], 0, 0});
  }
  std::vector<Loader::Resource> steps = Loader::listResources();
  // Equal lengths are required before the loop, which uses one index for both lists.
  ASSERT_EQ(steps.size(), rows.size());
  int counts[3] = {};
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].kind, rows[i].kind) << i;
    EXPECT_EQ(steps[i].name, rows[i].name) << i;
    EXPECT_EQ(steps[i].path, rows[i].path) << steps[i].name;
    // Each comparison adds 0 or 1. The totals fixed below catch an entry dropped from the manifest
    // and the loader together, which the row comparison cannot see.
    counts[0] += steps[i].kind == "music";
    counts[1] += steps[i].kind == "sound";
    counts[2] += steps[i].kind == "texture";
  }
  EXPECT_EQ(counts[0], 9);
  EXPECT_EQ(counts[1], 90);
  EXPECT_EQ(counts[2], 126);
}

}  // namespace

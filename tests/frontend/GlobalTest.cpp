/*
 * Checks the front end's helper functions (number texts, angles and directions, random colours,
 * applying the settings) and what deleting the application saves and frees. The number and
 * settings helpers take no language or record as arguments, so their tests build a StartupFixture,
 * change its language or settings record and only then call the helper. The angle, ray and colour
 * tests work on plain values and need no fixture.
 */
#include "frontend/Global.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/Context.h"
#include "engine/Qov.h"
#include "engine/Rect.h"
#include "frontend/ContextCareerPage.h"
#include "frontend/ContextManager.h"
#include "frontend/HstRecord.h"
#include "frontend/ProfileData.h"
#include "support/StartupFixture.h"

namespace {

constexpr float kPi = 3.14159265358979f;

TEST(GlobalTest, FileNamesComeFromTheShortName) {
  EXPECT_EQ(getGameShortName(), "QZ5");
  EXPECT_EQ(getDataArchiveName(), "./QZ5.dat");
}

TEST(GlobalTest, ThousandsGetTheLanguagesSeparator) {
  StartupFixture app;
  // 999 and 1000 stand on either side of the first separator, 100,000 shows that a full leading
  // group gets none in front, and 2147483647 is the largest int. A negative number is expected
  // ungrouped.
  struct Case {
    int language;
    int n;
    const char* text;
  } cases[] = {{Language::ENGLISH, 0, "0"},          {Language::ENGLISH, 999, "999"},
               {Language::ENGLISH, 1000, "1,000"},   {Language::ENGLISH, 1234567, "1,234,567"},
               {Language::ENGLISH, 100000, "100,000"}, {Language::FRENCH, 1000, "1 000"},
               {Language::ITALIAN, 2147483647, "2.147.483.647"}, {Language::ENGLISH, -1234, "-1234"}};
  for (const Case& c : cases) {
    app.language->setCurrentLanguage(c.language);
    EXPECT_EQ(formatThousands(c.n), c.text) << c.language << " " << c.n;
  }
}

// Before the player has chosen a language (the language choice after a configuration that lost
// it) the frame rate a settings record switched on is still drawn: numbers keep their digits.
TEST(GlobalTest, NumbersBeforeALanguageIsChosenGetPlainSeparators) {
  StartupFixture app;
  // Written directly, as -1 lies outside the languages 0 to LANGUAGE_MAX - 1 and so has no
  // separator of its own.
  app.language->currentLanguage = -1;
  EXPECT_EQ(formatDecimal(22.9166, 1), "22.9");
  EXPECT_EQ(formatThousands(1234567), "1234567");
}

// French, German, Italian, Spanish and Polish players read "22,92"; the others "22.92". The
// career's percentages and the speed test's frame rate are written so.
TEST(GlobalTest, DecimalNumbersGetTheLanguagesSeparator) {
  StartupFixture app;
  // Indexed by language number, so the order must follow the Language constants; a language added
  // without a text here would leave a null entry.
  const char* const twoDecimals[Language::LANGUAGE_MAX] = {"22.92", "22,92", "22,92", "22,92",
                                                           "22,92", "22.92", "22.92", "22,92"};
  for (int language = 0; language < Language::LANGUAGE_MAX; ++language) {
    app.language->setCurrentLanguage(language);
    EXPECT_EQ(formatDecimal(22.9166, 2), twoDecimals[language]) << language;
  }
  // 19.96 at one decimal carries into the whole part as 20.0, no decimals means no separator
  // either, and 1234.5 gets no thousands separator.
  struct Case {
    int language;
    double value;
    int decimals;
    const char* text;
  } cases[] = {{Language::FRENCH, 0.0, 1, "0,0"},       {Language::GERMAN, -3.26, 1, "-3,3"},
               {Language::POLISH, 1234.5, 1, "1234,5"},  {Language::ITALIAN, 7.0, 0, "7"},
               {Language::ENGLISH, 19.96, 1, "20.0"},    {Language::SPANISH, 100.0, 2, "100,00"}};
  for (const Case& c : cases) {
    app.language->setCurrentLanguage(c.language);
    EXPECT_EQ(formatDecimal(c.value, c.decimals), c.text) << c.language << " " << c.value;
  }
  app.language->setCurrentLanguage(Language::FRENCH);
  // 11 / 48 is 0.229166, so 22.9166 percent before rounding.
  EXPECT_EQ(formatPercentage(11, 48), "22,92%");
  app.language->setCurrentLanguage(Language::ENGLISH);
  EXPECT_EQ(formatPercentage(11, 48), "22.92%");
}

TEST(GlobalTest, AngleDifferenceWrapsIntoOneTurn) {
  // The difference is b minus a, brought within half a turn: from 0.1 to 2 pi - 0.1 the raw 2 pi -
  // 0.2 becomes -0.2. An exact half turn comes back with its sign turned, so 0 to pi gives -pi and
  // pi to 0 gives pi.
  struct Case {
    float a, b, difference;
  } cases[] = {{1.0f, 1.0f, 0.0f},          {0.0f, kPi, -kPi},           {kPi, 0.0f, kPi},
               {0.1f, 2 * kPi - 0.1f, -0.2f}, {2 * kPi - 0.1f, 0.1f, 0.2f}, {-kPi / 2, kPi / 2, -kPi},
               {5 * kPi, 0.5f, 0.5f - kPi},  {0.0f, 1.0f, 1.0f}};
  for (const Case& c : cases) EXPECT_NEAR(angleDifference(c.a, c.b), c.difference, 1e-5f) << c.a << " " << c.b;
}

TEST(GlobalTest, DirectionsAndYawPitchRoundTrip) {
  Vec3 ahead = yawPitchToDirection(0.0f, 0.0f);
  EXPECT_NEAR(ahead.x, 0.0f, 1e-6f);
  EXPECT_NEAR(ahead.y, 0.0f, 1e-6f);
  EXPECT_NEAR(ahead.z, -1.0f, 1e-6f);
  // The pitches stay short of a quarter turn (about 1.57): straight up or down, every yaw gives
  // the same direction and could not be read back.
  for (float yaw : {-2.5f, -1.0f, 0.0f, 0.7f, 3.0f})
    for (float pitch : {-1.2f, 0.0f, 0.4f}) {
      Vec3 d = yawPitchToDirection(yaw, pitch);
      EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0f, 1e-5f);
      float yaw2 = 0.0f, pitch2 = 0.0f;
      directionToYawPitch(d.x, d.y, d.z, yaw2, pitch2);
      // Compared as an angle, since 3.0 and 3.0 - 2 pi are the same yaw.
      EXPECT_NEAR(std::fabs(angleDifference(yaw, yaw2)), 0.0f, 1e-4f) << yaw << " " << pitch;
      EXPECT_NEAR(pitch2, pitch, 1e-4f);
    }
}

TEST(GlobalTest, RayEndsOnTheRectangleEdge) {
  // Left, top, right, bottom, with y upwards. At pi / 4 x and y grow alike, so the ray meets the
  // top at 50 before the right edge at 200 and ends at (50, 50).
  Rect rect{-100.0f, 50.0f, 200.0f, -50.0f};
  struct Case {
    float angle, x, y;
  } cases[] = {{0.0f, 200.0f, 0.0f}, {kPi, -100.0f, 0.0f}, {kPi / 2, 0.0f, 50.0f}, {kPi / 4, 50.0f, 50.0f}};
  for (const Case& c : cases) {
    Vec3 v = rayToRectEdge(Vec3(), c.angle, rect);
    EXPECT_NEAR(v.x, c.x, 1e-3f) << c.angle;
    EXPECT_NEAR(v.y, c.y, 1e-3f) << c.angle;
  }
  Vec3 fromCorner = rayToRectEdge(Vec3(150.0f, 0.0f), 0.0f, rect);
  EXPECT_NEAR(fromCorner.x, 50.0f, 1e-3f) << "a vector from the origin, not a point";
}

TEST(GlobalTest, SaturatedColoursAreOpaqueAndNeverBlackOrWhite) {
  std::set<uint32_t> seen;
  for (int i = 0; i < 500; ++i) {
    uint32_t c = randomSaturatedColor();
    EXPECT_EQ(c >> 24, 0xFFu);
    // Counts the channels at 255: at least one rules out black, at most two rule out white.
    int full = 0;
    for (int shift : {0, 8, 16}) {
      uint32_t channel = (c >> shift) & 0xFF;
      EXPECT_TRUE(channel == 255 || channel % 32 == 0) << std::hex << c;
      full += channel == 255;
    }
    EXPECT_GE(full, 1) << std::hex << c;
    EXPECT_LE(full, 2) << std::hex << c;
    seen.insert(c);
  }
  EXPECT_GT(seen.size(), 20u);
}

TEST(GlobalTest, ApplySettingsSetsFrameRateAndMouseSpeed) {
  StartupFixture app;
  // The mouse speeds fit 0.5 plus 0.25 per sensitivity step, so 2 gives 1.0.
  struct Case {
    int maxFps;
    int sensitivity;
    double mouseSpeed;
  } cases[] = {{100, 0, 0.5}, {60, 2, 1.0}, {30, 4, 1.5}};
  for (const Case& c : cases) {
    app.app->hstRecord->maxFps = c.maxFps;
    app.app->hstRecord->controlSensitivity = c.sensitivity;
    applySettings();
    EXPECT_DOUBLE_EQ(app.engine().timer.period, 1.0 / c.maxFps);
    EXPECT_DOUBLE_EQ(app.keys()->mouseSpeed, c.mouseSpeed);
  }
}

// The end-to-end tests' frame-rate cap lowers the setting's rate only; a value that is no rate
// caps nothing.
TEST(GlobalTest, TestFrameRateCapOnlyLowersTheSettingsRate) {
  StartupFixture app;
  struct Case {
    const char* cap;
    int maxFps;
    double period;
  } cases[] = {{"25", 100, 1.0 / 25}, {"25", 25, 1.0 / 25}, {"60", 30, 1.0 / 30}, {"0", 100, 1.0 / 100},
               {"fast", 100, 1.0 / 100}, {"-5", 60, 1.0 / 60}};
  for (const Case& c : cases) {
    // The cap must be in the environment before applySettings runs. Of two valid rates the lower
    // one counts: 60 over a setting of 30 leaves 1 / 30.
    ScopedEnvironment cap("QZ5_TEST_MAX_FPS", std::string(c.cap));
    app.app->hstRecord->maxFps = c.maxFps;
    applySettings();
    EXPECT_DOUBLE_EQ(app.engine().timer.period, c.period) << c.cap << " and " << c.maxFps;
  }
}

TEST(GlobalTest, TheApplicationSavesBothRecordsWhenDeleted) {
  StartupFixture app;
  app.app->hstRecord->musicVolume = 3;
  app.app->exitUrl = "http://example.invalid/";
  // The saving happens in the destructor, so the volume has to be set before this.
  app.app.reset();
  EXPECT_EQ(application, nullptr);
  EXPECT_TRUE(std::filesystem::exists(HstRecord::getFilePath()));
  EXPECT_TRUE(std::filesystem::exists(ProfileData::getProfileFilePath()));
  GameApplication again;
  EXPECT_EQ(again.hstRecord->musicVolume, 3) << "loaded back by the next application object";
}

// A screen that notes its deletion.
class NotingScreen : public Context {
public:
  NotingScreen(std::vector<std::string>& deleted, std::string name) : deleted(deleted), name(std::move(name)) {}
  ~NotingScreen() override { deleted.push_back(name); }
  std::vector<std::string>& deleted;
  std::string name;
};

// At exit the screens still stacked on the root context go with it, top first; the root itself
// only unlinks its screens, so without this they would outlive the application.
TEST(GlobalTest, DeletingTheApplicationDeletesTheScreensStillStacked) {
  StartupFixture app;
  std::vector<std::string> deleted;
  app.app->contextManager = new ContextManager;
  for (const char* name : {"menu", "intro", "logo"}) app.app->contextManager->addContext(new NotingScreen(deleted, name));
  // Deleted here and not left to the fixture: the vector is declared after the fixture and so is
  // destroyed before it, and screens deleted that late would write their names into a dead vector.
  app.app.reset();
  EXPECT_EQ(deleted, (std::vector<std::string>{"logo", "intro", "menu"}));
}

}  // namespace

/*
 * Checks the country chooser, which works on a position in a sorted code list and copies the
 * chosen entry's two-letter code and globe direction into the settings. The tests set the position
 * directly, then use the arrow or a typed letter and read back what the item stored. Text is
 * checked in every language, because the names come from the current language's table.
 */
#include "frontend/MenuItemCountry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "frontend/HstRecord.h"
#include "language/Language.h"
#include "support/OptionPageFixture.h"

namespace {

class MenuItemCountryTest : public OptionPageFixture {
protected:
  MenuItemCountry* addItem() {
    return add(new MenuItemCountry(0.0f, 0.0f, 0.0f, "Your country", "", &settings().countryIndex));
  }
  // Returns the first match, or -1 for an unknown code; a -1 would then be used as a list
  // position, so the tests pass only listed codes.
  static int32_t positionOf(const std::string& code) {
    for (int32_t at = 0; at < MenuItemCountry::COUNTRY_COUNT; ++at)
      if (MenuItemCountry::countryAt(at).code == code) return at;
    return -1;
  }
  // The length is given explicitly, so the read stops after two characters and needs no terminator
  // behind them.
  std::string storedCode() { return std::string(settings().countryCode, 2); }
};

TEST_F(MenuItemCountryTest, ListIsSortedByCodeAndNamedInTheCurrentLanguage) {
  addItem();
  // Strict order also rules out duplicate codes, so positionOf has only one possible answer. The
  // "--" entry can stand first because '-' sorts before the letters.
  for (int32_t at = 1; at < MenuItemCountry::COUNTRY_COUNT; ++at)
    EXPECT_LT(std::string(MenuItemCountry::countryAt(at - 1).code), std::string(MenuItemCountry::countryAt(at).code));
  const struct {
    const char* code;
    const char* name;
  } cases[] = {{"--", "none"}, {"FR", "France"}, {"DE", "Germany"}, {"ZW", "Zimbabwe"}};
  for (const auto& c : cases) EXPECT_EQ(MenuItemCountry::countryName(positionOf(c.code)), c.name) << c.code;
  EXPECT_EQ(positionOf("--"), 0);
  EXPECT_EQ(positionOf("ZW"), MenuItemCountry::COUNTRY_COUNT - 1);
}

// The item shows the code and the name in brackets: "-- (aucun)", never "-- ((aucun))", in every
// language.
TEST_F(MenuItemCountryTest, NoCountryIsNamedInOnePairOfBrackets) {
  MenuItemCountry* item = addItem();
  // Indexed by language number, so the order must follow the Language constants. A nullptr skips
  // the exact comparison; those languages still go through the bracket checks below.
  const char* const none[Language::LANGUAGE_MAX] = {"-- (none)",    "-- (aucun)", "-- (keins)", "-- (nessuno)",
                                                    "-- (ninguno)", nullptr,      nullptr,      "-- (brak)"};
  for (int language = 0; language < Language::LANGUAGE_MAX; ++language) {
    qov->language->setCurrentLanguage(language);
    for (const char* code : {"--", "FR"}) {
      settings().countryIndex = positionOf(code);
      const std::string shown = item->valueText();
      // rfind with start 0 can match only at the beginning, so this tests the prefix.
      EXPECT_EQ(shown.rfind(std::string(code) + " (", 0), 0u) << language << " " << shown;
      EXPECT_EQ(shown.find("(("), std::string::npos) << language << " " << shown;
      EXPECT_EQ(shown.find("))"), std::string::npos) << language << " " << shown;
      EXPECT_EQ(shown.back(), ')') << language << " " << shown;
    }
    settings().countryIndex = 0;
    if (none[language]) {
      EXPECT_EQ(item->valueText(), none[language]) << language;
    }
  }
}

// A letter typed over the item jumps to the next code with that letter, wrapping around.
TEST_F(MenuItemCountryTest, LetterJumpsCycleThroughTheCodesOfThatLetter) {
  MenuItemCountry* item = addItem();
  settings().countryIndex = positionOf("FI");
  pointAt(0.0f, 0.0f);
  // Starting on FI, the first press moves on to FJ and the seventh passes the last F code and
  // comes round to FI again. A new F country in the list would need its place in this sequence.
  for (const char* code : {"FJ", "FK", "FM", "FO", "FR", "FX", "FI"}) {
    type(SDL_SCANCODE_F);
    EXPECT_EQ(MenuItemCountry::countryAt(settings().countryIndex).code, std::string(code));
    EXPECT_EQ(storedCode(), code);
  }
  EXPECT_TRUE(item->wasClicked());
  // Away from the item letters do nothing.
  pointAt(0.0f, 200.0f);
  type(SDL_SCANCODE_F);
  EXPECT_EQ(storedCode(), "FI");
}

TEST_F(MenuItemCountryTest, LetterWithoutCountryKeepsThePositionButStoresItAgain) {
  addItem();
  settings().countryIndex = positionOf("FR");
  std::memcpy(settings().countryCode, "??", 2);
  settings().location[2] = 7.0f;
  pointAt(0.0f, 0.0f);
  type(SDL_SCANCODE_X);
  EXPECT_EQ(settings().countryIndex, positionOf("FR"));
  EXPECT_EQ(storedCode(), "FR");
  EXPECT_LT(settings().location[2], 0.0f);
}

// The stored location is the unit direction (cos B sin L, sin B, -cos B cos L).
TEST_F(MenuItemCountryTest, ChoosingACountryStoresCodeAndLocation) {
  // South and west count as negative angles. For 78 N, 20 E: x = cos 78 * sin 20 = 0.2079 * 0.3420
  // = 0.0711, y = sin 78 = 0.9781 and z = -0.2079 * 0.9397 = -0.1954.
  const struct {
    const char* code;
    float x, y, z;
  } cases[] = {
      {"AQ", 0.0f, -0.98481f, -0.17365f},      // 80 degrees south, longitude 0
      {"--", 0.0f, 0.0f, -1.0f},               // not specified
      {"SJ", 0.07111f, 0.97815f, -0.19537f},   // 78 N, 20 E
      {"TK", -0.13746f, -0.15643f, 0.97808f},  // 9 S, 172 W
  };
  addItem();
  for (const auto& c : cases) {
    // Starts one entry past the wanted one, so that a single press on the left arrow lands on it
    // and the item itself does the storing. For "--" that is 1 stepping down to 0. None of the
    // rows uses the last code, so the start stays inside the list.
    settings().countryIndex = positionOf(c.code) + 1;
    pointAt(-232.0f, 0.0f);  // 512 wide: the left arrow 232 from the centre
    mouseButton(true);
    mouseButton(false);
    EXPECT_EQ(storedCode(), c.code);
    EXPECT_NEAR(settings().location[0], c.x, 1e-4) << c.code;
    EXPECT_NEAR(settings().location[1], c.y, 1e-4) << c.code;
    EXPECT_NEAR(settings().location[2], c.z, 1e-4) << c.code;
  }
}

}  // namespace

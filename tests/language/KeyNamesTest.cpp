#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ErrorManager.h"
#include "engine/Qov.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "support/TestEngine.h"

namespace {

// Codes without a key text of their own: they keep the "%s-%d" name.
bool isUnnamedCode(int code) {
  static const int RANGES[][2] = {{84, 85},   {89, 99},   {103, 111}, {113, 114}, {116, 120}, {122, 122},
                                  {124, 124}, {127, 140}, {142, 143}, {152, 152}, {154, 155}, {158, 159},
                                  {163, 163}, {165, 173}, {175, 175}, {177, 177}, {180, 180}, {182, 182},
                                  {185, 196}, {198, 198}, {202, 202}, {204, 204}, {206, 206}, {212, 218},
                                  {224, 226}, {228, 228}, {238, 255}, {260, 271}};
  for (const auto& r : RANGES)
    if (code >= r[0] && code <= r[1]) return true;
  return false;
}

class KeyNamesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ErrorManager::setThrowForTests(true);
    qov->input = new QovInput();
  }
  void TearDown() override {
    delete qov->input;
    qov->input = nullptr;
  }
  TestEngine engine;
  Language language;
};

// Choosing the language rebuilds the input layer's key-name table in that language.
TEST_F(KeyNamesTest, CurrentLanguageRewritesTheInputKeyNames) {
  struct Case {
    int language;
    const char* unknown;
  };
  for (const Case& c : {Case{Language::ENGLISH, "UNKNOWN"}, Case{Language::FRENCH, "INCONNUE"},
                        Case{Language::GERMAN, "UNBEKANNT"}, Case{Language::POLISH, "NIEZNANY"}}) {
    language.setCurrentLanguage(c.language);
    EXPECT_EQ(language.currentLanguage, c.language);
    const std::string* names = qov->input->keyNames;
    EXPECT_EQ(names[0], "") << c.language;
    EXPECT_EQ(names[84], std::string(c.unknown) + "-84");
    EXPECT_EQ(names[260], std::string(c.unknown) + "-260");
    EXPECT_EQ(names[203], "\x03") << c.language;  // arrow keys are font symbols in every language
    EXPECT_EQ(names[205], "\x04") << c.language;
  }
  language.setCurrentLanguage(Language::ENGLISH);
  EXPECT_EQ(qov->input->keyNames[1], "ESC");
  EXPECT_EQ(qov->input->keyNames[57], "SPACE");
}

// Exactly the codes without a key text keep the stem name; every other code but 0 is named.
TEST_F(KeyNamesTest, OnlyCodesWithoutATextKeepTheStemName) {
  language.setCurrentLanguage(Language::ENGLISH);
  for (int code = 1; code < Language::KEY_NAME_COUNT; code++) {
    bool stem = qov->input->keyNames[code] == "UNKNOWN-" + std::to_string(code);
    EXPECT_EQ(stem, isUnnamedCode(code)) << code << " " << qov->input->keyNames[code];
  }
}

}  // namespace

// Every number of the configuration (QZ5.cfg, and QZ5.cfg.static) that feeds arithmetic is kept
// within a range by the service that reads it: a hostile value is clamped, or, not a number, takes
// the key's default, with one WARNING naming the key, and the user configuration is saved with the
// value used. Each row starts the full engine with every such key set to one hostile text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/QovAudio.h"
#include "engine/MemoryIniFile.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "graphics/FontQuad.h"
#include "graphics/QovGraphics.h"
#include "input/QovInput.h"
#include "support/EditionConfig.h"
#include "support/FullEngine.h"

namespace {

// The value of a key in ini text ("" when it is not there): the first "key=" line after the
// section's header.
std::string savedValue(const std::string& text, const std::string& section, const std::string& key) {
  const size_t header = text.find("[" + section + "]");
  if (header == std::string::npos) return "";
  const size_t line = text.find("\n" + key + "=", header);
  if (line == std::string::npos) return "";
  const size_t begin = line + key.size() + 2;
  return text.substr(begin, text.find_first_of("\r\n", begin) - begin);
}

struct RangedKey {
  const char* section;
  const char* key;
  bool bInteger;
  bool bStatic;  // in QZ5.cfg.static, which the game never writes
  double low, high, fallback;
  // The value the service that reads the key uses, in a running engine.
  std::function<double(Qov&)> used;
};

const std::vector<RangedKey>& rangedKeys() {
  static const std::vector<RangedKey> keys = {
      {"Qov", "maxFrameDuration", false, false, 0.01, 1.0, 0.5, [](Qov& e) { return e.maxFrameDuration; }},
      {"QovGraphics", "texelAlignment.x", false, false, -1.0, 1.0, 0.5,
       [](Qov& e) { return double(e.pQovGraphics->texelAlignment.x); }},
      {"QovGraphics", "texelAlignment.y", false, false, -1.0, 1.0, -0.5,
       [](Qov& e) { return double(e.pQovGraphics->texelAlignment.y); }},
      {"QovGraphics", "texelAlignment.z", false, false, -1.0, 1.0, 0.0,
       [](Qov& e) { return double(e.pQovGraphics->texelAlignment.z); }},
      {"QovInput", "joystickDeadZone", false, false, 0.0, 1.0, 0.2,
       // Handed to the joystick as it opens (there is none here): what the configuration holds.
       [](Qov& e) { return e.config->getDouble("QovInput", "joystickDeadZone"); }},
      {"QovInput", "repeatRate", false, false, 0.01, 5.0, 0.1, [](Qov& e) { return e.input->repeatRate; }},
      {"QovInput", "repeatDelay", false, false, 0.0, 5.0, 0.25, [](Qov& e) { return e.input->repeatDelay; }},
      {"QovAudio", "frequency", true, false, 8000, 192000, 22050, [](Qov& e) { return double(e.audio->frequency); }},
      {"FontQuad", "cacheTTLframes", true, false, 0, 100, 2,
       [](Qov&) { return double(std::make_unique<FontQuad>()->cacheTTLframes); }},
      {"Input", "hardwareMouseScaling", false, true, 0.1, 10.0, 1.0, [](Qov& e) { return e.hardwareMouseScaling; }},
  };
  return keys;
}

enum class Hostile { ABOVE, BELOW, NOT_A_NUMBER };

struct HostileText {
  const char* text;
  Hostile kind;
  std::optional<Hostile> integerKind;  // how an integer key reads it; none: integer keys keep theirs
};

double expectedUse(const RangedKey& key, const HostileText& row) {
  const Hostile kind = key.bInteger ? *row.integerKind : row.kind;
  return kind == Hostile::ABOVE ? key.high : kind == Hostile::BELOW ? key.low : key.fallback;
}

// The log's WARNINGs that a key held the text ("is out of range", "is not a number").
size_t rangeWarnings(const std::string& log, const RangedKey& key, const char* text) {
  const std::string warning = stringFormat("[%s] %s=%s is ", key.section, key.key, text);
  size_t count = 0;
  for (size_t at = log.find(warning); at != std::string::npos; at = log.find(warning, at + 1)) ++count;
  return count;
}

// The configuration texts of one row: each key that takes the row's text set to it.
std::string configText(const HostileText& row, bool bStatic) {
  std::string text = bStatic ? singleLanguageEditionConfig() : std::string(kWindowedGraphicsText);
  for (const RangedKey& key : rangedKeys()) {
    if (key.bStatic != bStatic || (key.bInteger && !row.integerKind)) continue;
    if (bStatic) {
      const std::string line = std::string(key.key) + "=";
      const size_t at = text.find(line);
      text.replace(at, text.find('\r', at) - at, line + row.text);
    } else {
      text += stringFormat("[%s]\r\n%s=%s\r\n", key.section, key.key, row.text);
    }
  }
  return text;
}

// Starts the full engine with every key that takes the row's text set to it, and checks what each
// key's service uses, its one WARNING and the saved value.
void expectEachKeyUsesWarnsAndSaves(const HostileText& row) {
  SCOPED_TRACE(row.text);
  for (const RangedKey& key : rangedKeys()) {
    ASSERT_LE(key.low, key.fallback) << key.key;
    ASSERT_GE(key.high, key.fallback) << key.key;
  }
  FullEngineFolder folder;
  folder.writeUserConfig(configText(row, false));
  folder.writeStaticConfig(configText(row, true));
  {
    FullEngine full(folder);
    for (const RangedKey& key : rangedKeys()) {
      if (key.bInteger && !row.integerKind) continue;
      SCOPED_TRACE(key.key);
      EXPECT_DOUBLE_EQ(key.used(*full.engine), expectedUse(key, row));
    }
  }
  const std::string log = folder.logText();
  const std::string saved = readWholeFile(folder.userConfigPath());
  for (const RangedKey& key : rangedKeys()) {
    if (key.bInteger && !row.integerKind) continue;
    SCOPED_TRACE(key.key);
    EXPECT_EQ(rangeWarnings(log, key, row.text), 1u) << log;
    if (!key.bStatic) {
      EXPECT_DOUBLE_EQ(std::stod(savedValue(saved, key.section, key.key)), expectedUse(key, row)) << saved;
    }
  }
}

}  // namespace

// Numbers out of range, and numbers an integer key cannot hold (those take its default).
TEST(ConfigurationRangeTest, HostileNumbersAreClampedWithOneWarningAndSavedAsUsed) {
  const HostileText rows[] = {
      {"2147483647", Hostile::ABOVE, Hostile::ABOVE},
      {"-2147483648", Hostile::BELOW, Hostile::BELOW},
      {"99999999999999999999", Hostile::ABOVE, Hostile::ABOVE},
      {"-99999999999999999999", Hostile::BELOW, Hostile::BELOW},
      {"1e308", Hostile::ABOVE, Hostile::NOT_A_NUMBER},
      {"-1e308", Hostile::BELOW, Hostile::NOT_A_NUMBER},
      {"1e999", Hostile::ABOVE, Hostile::NOT_A_NUMBER},
      {"inf", Hostile::ABOVE, Hostile::NOT_A_NUMBER},
      {"-inf", Hostile::BELOW, Hostile::NOT_A_NUMBER},
      {"40000.5", Hostile::ABOVE, Hostile::NOT_A_NUMBER},
  };
  for (const HostileText& row : rows) expectEachKeyUsesWarnsAndSaves(row);
}

TEST(ConfigurationRangeTest, NotANumberTakesTheKeysDefaultWithOneWarningAndIsSavedAsUsed) {
  const HostileText rows[] = {
      {"nan", Hostile::NOT_A_NUMBER, Hostile::NOT_A_NUMBER},
      {"-nan", Hostile::NOT_A_NUMBER, Hostile::NOT_A_NUMBER},
      {"NaN", Hostile::NOT_A_NUMBER, Hostile::NOT_A_NUMBER},
      {"", Hostile::NOT_A_NUMBER, Hostile::NOT_A_NUMBER},
      {"twelve", Hostile::NOT_A_NUMBER, Hostile::NOT_A_NUMBER},
      {"3abc", Hostile::NOT_A_NUMBER, Hostile::NOT_A_NUMBER},
      {"2.5e", Hostile::NOT_A_NUMBER, Hostile::NOT_A_NUMBER},
  };
  for (const HostileText& row : rows) expectEachKeyUsesWarnsAndSaves(row);
}

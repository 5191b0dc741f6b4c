// The shipped game (built without the tests) reads no test switch: no "QZ5_TEST_" name is in it.
// Only builds with the tests define QZ5_WITH_TEST_SWITCHES, under which the switches are read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* SWITCH_PREFIX = "QZ5_TEST_";

std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text of a source line without its // comment.
std::string codeOf(const std::string& line) { return line.substr(0, line.find("//")); }

// The lines "path:line" of a source file that name a test switch outside the switches' #ifdef.
std::vector<std::string> unguardedSwitches(const std::filesystem::path& path) {
  static const std::regex opening(R"(^\s*#\s*if(n?def)?\b)"), guard(R"(^\s*#\s*if(def\s+|\s+defined\s*\(?\s*)QZ5_WITH_TEST_SWITCHES\b)");
  static const std::regex otherwise(R"(^\s*#\s*(else|elif)\b)"), closing(R"(^\s*#\s*endif\b)");
  std::vector<std::string> found;
  std::vector<bool> guarded{false};  // per open #if: whether its branch is read in test builds only
  std::ifstream file(path);
  int number = 0;
  for (std::string line; std::getline(file, line);) {
    ++number;
    const size_t first = line.find_first_not_of(" \t");
    const bool directive = first != std::string::npos && line[first] == '#';  // the regexes only there: quicker
    if (directive && std::regex_search(line, guard))
      guarded.push_back(true);
    else if (directive && std::regex_search(line, opening))
      guarded.push_back(guarded.back());
    else if (directive && std::regex_search(line, otherwise) && guarded.size() > 1)
      guarded.back() = guarded[guarded.size() - 2];
    else if (directive && std::regex_search(line, closing) && guarded.size() > 1)
      guarded.pop_back();
    else if (!guarded.back() && codeOf(line).find(SWITCH_PREFIX) != std::string::npos)
      found.push_back(path.string() + ":" + std::to_string(number));
  }
  return found;
}

}  // namespace

// The source that reads the switches, compiled as the shipped build compiles it, names none; the
// test build's game, which the end-to-end tests stop at their steps, does.
TEST(TestSwitchTest, OnlyTheTestBuildsGameHoldsASwitchName) {
  const std::string shipped = contentsOf(QZ5_SHIPPED_SWITCHES_OBJECT);
  ASSERT_FALSE(shipped.empty()) << QZ5_SHIPPED_SWITCHES_OBJECT;
  EXPECT_EQ(shipped.find(SWITCH_PREFIX), std::string::npos) << QZ5_SHIPPED_SWITCHES_OBJECT;
  EXPECT_NE(contentsOf(QZ5_TEST_BUILD_GAME).find("QZ5_TEST_STOP_AT"), std::string::npos) << QZ5_TEST_BUILD_GAME;
}

// Every switch name in the game's and the tools' code lies under the switches' #ifdef.
TEST(TestSwitchTest, EverySwitchIsReadInTestBuildsOnly) {
  const std::filesystem::path source = QZ5_SOURCE_DIR;
  std::vector<std::filesystem::path> files{source / "WMhooks.cpp"};
  for (const char* folder : {"src", "tools"})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source / folder))
      if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h") files.push_back(entry.path());
  std::vector<std::string> unguarded;
  for (const auto& file : files)
    for (const std::string& where : unguardedSwitches(file)) unguarded.push_back(where);
  EXPECT_EQ(unguarded, std::vector<std::string>{}) << "a test switch read outside #ifdef QZ5_WITH_TEST_SWITCHES";
  EXPECT_GT(files.size(), 100u) << "the sources were not found under " << source;
}

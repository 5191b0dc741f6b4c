// Scans the sources for calls the project does not make outside the platform layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rule {
  const char* what;
  std::regex pattern;
  // Files under tools/ get the same exemption, as the scan skips such a rule for either folder.
  bool platformAllowed;  // the platform layer may use it
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Drops // and /* */ comments and string literals so that only code is matched.
std::string codeOnly(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      // The inner loop stopped on the newline, which ++i is about to pass, so it is put back to
      // keep the next line separate.
      out += '\n';
    } else if (text.compare(i, 2, "/*") == 0) {
      size_t end = text.find("*/", i + 2);
      // An unclosed comment swallows the rest of the text.
      i = end == std::string::npos ? text.size() : end + 1;
    } else if (text[i] == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
      out += "\"\"";
    } else {
      out += text[i];
    }
  }
  return out;
}

// The order matters: the filter's test below takes rule 0 for the rand one. That pattern refuses a
// word character, '.', '>' or ':' before the name, so x.rand() does not match, while the \b of the
// second also finds std::strcpy(.
std::vector<Rule> rules() {
  return {
      {"rand()/srand(): use the engine's 15-bit generator", std::regex(R"((^|[^\w.>:])s?rand\s*\()"), false},
      {"sprintf/vsprintf/strcpy/strcat into fixed buffers: use stringFormat", std::regex(R"(\b(v?sprintf|strcpy|strcat)\s*\()"), false},
      {"SDL/GL/curl/socket headers outside the platform layer",
       std::regex(R"(#\s*include\s*[<"](SDL|GL/|EGL/|curl/|sys/socket|netinet/|arpa/inet|vorbis/))"), true},
  };
}

}  // namespace

TEST(ForbiddenCallsTest, SourcesKeepTheHouseRules) {
  const fs::path root = fs::path(QZ5_SOURCE_DIR);
  std::vector<fs::path> files;
  for (const char* folder : {"src", "tools"})
    if (fs::exists(root / folder))
      for (const auto& entry : fs::recursive_directory_iterator(root / folder))
        if (entry.is_regular_file() && (entry.path().extension() == ".cpp" || entry.path().extension() == ".h"))
          files.push_back(entry.path());
  files.push_back(root / "WMhooks.cpp");

  std::vector<std::string> violations;
  for (const auto& file : files) {
    // Only the file added by name can be absent; the others come from the folder walk.
    if (!fs::exists(file)) continue;
    const std::string rel = fs::relative(file, root).string();
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    const bool inPlatform = rel.rfind("src/platform/", 0) == 0;
    const bool isTool = rel.rfind("tools/", 0) == 0;
    const std::string code = codeOnly(readFile(file));
    for (const auto& rule : rules()) {
      if ((inPlatform || isTool) && rule.platformAllowed) continue;
      // A file gives at most one entry per rule, however many calls match.
      if (std::regex_search(code, rule.pattern)) violations.push_back(rel + ": " + rule.what);
    }
  }
  std::string report;
  for (const auto& v : violations) report += v + "\n";
  EXPECT_TRUE(violations.empty()) << report;
}

TEST(ForbiddenCallsTest, CodeFilterKeepsCodeAndDropsCommentsAndStrings) {
  const std::string text = "int a = rand(); // srand(1)\nconst char* s = \"strcpy(\";\n/* sprintf( */ x();";
  const std::string code = codeOnly(text);
  EXPECT_NE(code.find("rand()"), std::string::npos);
  EXPECT_EQ(code.find("srand"), std::string::npos);
  EXPECT_EQ(code.find("strcpy"), std::string::npos);
  EXPECT_EQ(code.find("sprintf"), std::string::npos);
  EXPECT_NE(code.find("x();"), std::string::npos);
  EXPECT_TRUE(std::regex_search(code, rules()[0].pattern));
}

// langgen: converts data/language/*.txt into the program's constant text table.
// Usage: langgen <source folder> <output folder>
// Writes <output>/language/TextKeys.h, TextTable.cpp and symbols-<code page>.txt for the
// escaped languages; exits 1 with every complaint on stderr when the sources are not sound.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "TextTableBuilder.h"

namespace {

bool readFile(const std::filesystem::path& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  content = buffer.str();
  return true;
}

// Writes only when the content changed, so that unchanged outputs do not trigger rebuilds.
bool writeFile(const std::filesystem::path& path, const std::string& content) {
  std::string old;
  if (readFile(path, old) && old == content) return true;
  std::ofstream out(path, std::ios::binary);
  out << content;
  return static_cast<bool>(out);
}

int report(const langgen::TextTableBuilder& builder) {
  for (const std::string& error : builder.errors()) std::cerr << "langgen: error: " << error << "\n";
  std::cerr << "langgen: " << builder.errors().size() << " error(s); the text table was not written\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: langgen <source folder> <output folder>\n";
    return 2;
  }
  std::filesystem::path source = argv[1];
  std::filesystem::path output = std::filesystem::path(argv[2]) / "language";
  langgen::TextTableBuilder builder;
  std::string content;
  if (!readFile(source / "keys.txt", content)) {
    std::cerr << "langgen: error: cannot read " << (source / "keys.txt") << "\n";
    return 1;
  }
  builder.loadKeys(content);
  for (int language = 0; language < langgen::LANGUAGE_MAX; ++language) {
    const char* file = langgen::languageInfos()[language].file;
    if (!readFile(source / file, content)) {
      std::cerr << "langgen: error: cannot read " << (source / file) << "\n";
      return 1;
    }
    builder.loadLanguage(language, content);
  }
  builder.check();
  if (builder.errors().empty()) builder.encode();
  if (!builder.errors().empty()) return report(builder);

  std::filesystem::create_directories(output);
  bool ok = writeFile(output / "TextKeys.h", builder.generateHeader()) &&
            writeFile(output / "TextTable.cpp", builder.generateTable());
  for (int language = 0; language < langgen::LANGUAGE_MAX; ++language) {
    std::string codePage = langgen::languageInfos()[language].codePage;
    if (codePage == "Japanese" || codePage == "Korean")
      ok = ok && writeFile(output / ("symbols-" + codePage + ".txt"), builder.generateSymbolTable(language));
  }
  if (!ok) {
    std::cerr << "langgen: error: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}

#include "frontend/DataFolderNotice.h"

#include <algorithm>
#include <memory>

#include "engine/DataFolder.h"
#include "engine/MemoryIniFile.h"
#include "engine/StringHelpers.h"
#include "language/Language.h"
#include "language/TextKeys.h"

int DataFolderNotice::editionLanguage(const std::string& staticConfigPath) {
  if (!fileExists(staticConfigPath)) return Language::ENGLISH;
  MemoryIniFile edition(staticConfigPath);
  if (!edition.hasKey("Language", "bMultilanguage") || edition.getBool("Language", "bMultilanguage") ||
      !edition.hasKey("Language", "singleLanguage"))
    return Language::ENGLISH;
  const int language = edition.getInt("Language", "singleLanguage");
  return language >= 0 && language < Language::LANGUAGE_MAX ? language : Language::ENGLISH;
}

std::pair<std::string, std::string> DataFolderNotice::compose(const DataFolder& place, int language) {
  const auto texts = std::make_unique<Language>();
  std::string looked;
  for (const DataFolder::Place& each : place.places)
    if (!each.folder.empty()) looked += (looked.empty() ? "" : "\n") + each.folder;
  if (looked.empty()) looked = "$HOME";
  std::string text = Language::utf8(language, texts->get(language, TextId::NODATAFOLDERTEXT));
  std::replace(text.begin(), text.end(), '|', '\n');
  return {Language::utf8(language, texts->get(language, TextId::NODATAFOLDER)),
          stringFormat(text.c_str(), looked.c_str())};
}

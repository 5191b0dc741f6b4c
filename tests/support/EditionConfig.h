#pragma once
// The static configuration (QZ5.cfg.static) of a single-language edition: the game starts in
// that language, with its code page's fonts, straight into the menus.
#include <string>

inline std::string singleLanguageEditionConfig(int language = 0) {
  std::string config = "[Language]\r\nbMultilanguage=No\r\nsingleLanguage=";
  config.append(std::to_string(language))
      .append("\r\n\r\n[Edition]\r\nbHoliday=No\r\n\r\n[Graphics]\r\nditherDepth=16\r\n\r\n[Input]\r\n"
              "hardwareMouseScaling=1.0\r\n");
  return config;
}

#pragma once
// What the player is told when no folder can keep the user's files: a title and a text in UTF-8
// for the desktop, in the edition's language. The player's own choice of language is kept in that
// very folder, so the multilingual edition speaks English here.
#include <cstddef>
#include <string>
#include <utility>

class DataFolder;

class DataFolderNotice {
public:
  // The language of a single-language edition as its static configuration (the file at `path`)
  // names it (out of range: English, as the engine reads it); English for the multilingual
  // edition or a file that names none.
  static int editionLanguage(const std::string& staticConfigPath);
  // Title and text; the text lists the data folder of every place looked at, one a line ("$HOME"
  // when none gave one). Why each place failed, in English, is for standard error
  // (DataFolder::whereLooked). The text's lines are at most kColumns wide (a CJK or Hangul
  // character takes two): broken between words, a folder too long shortened in its middle, so
  // that a desktop's message box fits an 800 x 600 screen.
  static std::pair<std::string, std::string> compose(const DataFolder& place, int language);
  static constexpr size_t kColumns = 60;
};

#pragma once
// Where the user's files are kept (profiles, settings, saves, the log). "U3_APP_DATA_PATH" + "/3.72"
// when that variable is set; else "/Vantreel/QZ5/3.72" under the first usable of $XDG_DATA_HOME,
// $HOME/.local/share and the home folder that the system's user database gives the effective user
// (getpwuid_r), + "/.local/share". A place is usable when its path is absolute, a home folder
// exists as a folder, the data folder's path leaves room for the game's file names, and the data
// folder can be made there (with the rights the umask leaves) and written; one that is not is
// passed over, and why is kept for the log. Where none is usable there is no data folder: nothing
// is made anywhere else (never under the current folder).
#include <cstddef>
#include <string>
#include <vector>

class DataFolder {
public:
  // One place looked at.
  struct Place {
    std::string subject;  // in the player's words: "HOME", "XDG_DATA_HOME '/x'", "the home folder '/h' of ..."
    std::string base;     // the folder the game's folders go under, without a final "/"; "" when none
    std::string folder;   // the data folder it gives, ending in "/"; "" when it gives none
    std::string problem;  // why it cannot be used ("is not set", "is not a folder", ...); "" when it can
  };

  // Looks, making the folders of the place it takes. The answer is kept while the environment
  // and the effective user stay the same, so one run keeps one data folder; each later call makes
  // the folders again should they have gone.
  static DataFolder find();
  // Looks as find does but makes nothing: a place whose folders are missing is taken as usable
  // (find would make them), so folder() is where find would keep the files.
  static DataFolder lookWithoutMaking();

  bool found() const { return !places.empty() && places.back().problem.empty(); }
  // The data folder, ending in "/". Without a usable one, the first place's intended folder (or
  // an unwritable "/dev/null/" when no place gives one), where every write fails.
  std::string folder() const;
  // The folder the game's folders are made under ($XDG_DATA_HOME, ~/.local/share, ...).
  std::string base() const;
  // Why places were passed over and where the files are kept, one line for the log and standard
  // error; "" when the first place was taken.
  std::string passedOverNote() const;
  // Every place looked at with why it cannot be used, one indented line each.
  std::string whereLooked() const;
  // The data folder and those of its parents that do not exist (yet), deepest first: what find
  // makes for this place. Empty without a usable place.
  std::vector<std::string> missingFolders() const;

  // "" when the files a close saves (`files`, named in `folder`) can be saved there, found by
  // trying: a file is made there (and goes with its descriptor) and given the room they take
  // (roomToSave). Else one line for the player saying that this session cannot be saved and why:
  // the folder cannot be written (a read-only or failed file system, its rights), or has not
  // that room left.
  static std::string cannotSaveNote(const std::string& folder, const std::vector<std::string>& files);
  // The room a close takes to save `files` in `folder`, written one at a time in that order: each
  // file's size as it is there, or kNewFileRoom for one not made yet (a new one of the game's takes
  // a few KiB), rounded up to the file system's blocks, and one block more for what the file adds
  // as it is written again. A file written again through a temporary file renamed over the old one
  // frees the old one's blocks; a new one keeps its own: the most taken at once.
  static unsigned long long roomToSave(const std::string& folder, const std::vector<std::string>& files);
  static constexpr unsigned long long kNewFileRoom = 16 * 1024;

  // Room kept in a path for the longest name the game gives a file in the data folder (a
  // screenshot's, with the suffix of its temporary, takes under 50 bytes).
  static constexpr size_t kLongestFileName = 64;

  std::vector<Place> places;  // in the order looked at; when found, the last is the one taken
  bool bOverride = false;     // U3_APP_DATA_PATH is set: it is the only place

  // Tests: the user database's home folder of the effective user and its user name (null: the
  // system's getpwuid_r). Forgets the kept answer.
  struct Account {
    bool bKnown = false;
    std::string user;
    std::string home;
  };
  using AccountLookup = Account (*)();
  static void setUserDatabaseForTests(AccountLookup lookup);
};

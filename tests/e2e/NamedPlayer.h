#pragma once
// A player named on an earlier start: the profile written as the game writes it, into a game's
// data folder, so that its main menu asks for no name (keys typed while the name box opens
// would race its first frame, which takes only what is typed once it is on top).
#include <filesystem>
#include <fstream>
#include <string>

#include "frontend/ProfileManager.h"
#include "support/GameFolder.h"
#include "support/RecordFiles.h"

inline void writeNamedPlayer(const GameFolder& game, const std::string& name) {
  std::string profiles;
  {
    RecordEngine engine;
    ProfileManager().createProfile(name);  // saved as it is made
    profiles = readWholeFile(engine.dataFolder() + "QZ5.pro");
  }
  std::filesystem::create_directories(game.dataPath / "3.72");
  std::ofstream(game.dataPath / "3.72" / "QZ5.pro", std::ios::binary | std::ios::trunc) << profiles;
}

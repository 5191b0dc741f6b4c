/*
 * Two fixed name lists and a builder that turns a frame count into a texture. A fixture can walk
 * the sheet list, pass each count to the builder and register the result under the paired name;
 * the sound list carries names alone. Nothing here registers or frees anything, so that stays with
 * the caller.
 */
#pragma once
// The sprite sheets (name, frames) and sounds that the enemies, their shots, their effects and
// their loot look up by name: fixtures register stand-ins under these names in place of the
// data archive, so waves and bosses run with their real classes.
#include <string>
#include <utility>
#include <vector>

#include "graphics/Quad.h"
#include "graphics/Texture.h"

inline const std::vector<std::pair<std::string, int>>& enemySheets() {
  static const std::vector<std::pair<std::string, int>> sheets = {
      {"didozidBody", 25}, {"didozidWings", 5}, {"didozidBlink", 1}, {"egg", 4}, {"eggBreak", 4}, {"smoke", 1},
      {"feather", 8}, {"present", 2}, {"rocket", 1}, {"didozidBoss", 2}, {"didozidBossHead", 4},
      {"didozidBossWing", 1}, {"bossClothesNaked", 1}, {"bossClothesGloves", 1}, {"bossClothesBoots", 1},
      {"bossClothesScarf", 1}, {"bossClothesCap", 1}, {"bossClothesPants", 1}, {"bossClothesCoat", 1},
      {"bossClothesShirt", 1}, {"bossClothesUnderwear", 1}, {"bossClothesUndershirt", 1}, {"bossClothesGloves_0", 2},
      {"bossClothesBoots_0", 1}, {"bossClothesScarf_0", 1}, {"bossClothesCap_0", 1}, {"bossClothesPants_0", 1},
      {"bossClothesCoat_0", 1}, {"bossClothesShirt_0", 1}, {"bossClothesUnderwear_0", 1},
      {"bossClothesUndershirt_0", 1}, {"bossMotherHen", 2}, {"sphereship", 1}, {"bossUfo", 4}, {"lasergun", 5},
      {"tentacle", 2}, {"zidiSurface", 1}, {"zidiRaygun", 1}, {"zidiWhite", 1}, {"zidiZidi", 1},
      {"taperBeamGreen", 1}, {"taperBeamRed", 1}, {"taperBeamZidi", 1}, {"thickLaser", 1}, {"explosion", 1},
      {"spark", 2}, {"flareBig", 1}, {"flareSmall", 4}, {"ring2", 1}, {"splatWhite", 1}, {"splatZidi", 1},
      {"giftbox", 1}, {"giftbow", 1}, {"atom", 1}, {"coin", 3}, {"food", 9}, {"circleBlur", 2}, {"redherring", 1},
      {"particle1", 1}, {"didozidBalloon", 6}, {"eggShip", 1}, {"flyingSaucer", 5}, {"asteroid", 9},
      {"asteroidLava", 9}, {"comet", 1}, {"cometTail", 1}, {"fryingPan", 4}, {"bugle", 1}, {"bulletZigZag", 1},
      {"bulletPurpleBolt", 1}, {"laserGreen", 1}};
  return sheets;
}

inline const std::vector<std::string>& enemySounds() {
  // Names only, since a sound has no frame count to match.
  static const std::vector<std::string> sounds = {
      "chickPluck1", "chickPluck2", "chickPluck3", "chickPluck4", "chickPluck5", "chickPluck6", "eggDrop",
      "chickBossCry", "chickBossDie", "explosionBoss", "loseClothing", "zidiCrack1", "zidiCrack2", "zidiCrack3",
      "zidiCrack4", "eggShellCrack", "zap2", "zap3", "tubePop", "ricochet1", "ricochet2", "ricochet3", "ufoEngine",
      "greenBeamSound", "redBeamSound", "zidiBeamSound", "zidiBeamCharge", "zidiBubble", "eggSplat", "glassSqueak",
      "eggBreakSound", "coinSound", "powerupWeaponSound", "switchWeaponSound", "balloonPop", "balloonDeflate",
      "chickDie1", "chickDie2", "chickDie3", "chickDie4", "chickDie5", "chickDie6", "saucerEngine", "zigzagZap",
      "explosionSmall", "explosionMedium", "rock1", "rock2", "rock3", "rock4", "bugleBeep", "bugleZap"};
  return sounds;
}

// A texture of `frames` 16 x 16 quads side by side (frame i is quad i).
inline Texture* makeQuadSheet(int frames) {
  // One row, so the width grows with the count: 25 frames give 400 x 16. No pixels are written
  // here.
  auto* texture = new Texture(16 * frames, 16);
  // The list holds raw pointers, so clearing it alone would leak the frames already in it; leaving
  // them there would shift the new quads away from index i.
  for (Skin* frame : texture->frames) delete frame;
  texture->frames.clear();
  for (int i = 0; i < frames; i++) {
    auto* quad = new Quad(texture);
    // The order is left, top, bottom, right: frame 2 gets left 32, top 0, bottom 16, right 48.
    quad->setTextureRect(16 * i, 0, 16, 16 * (i + 1));
    texture->frames.push_back(quad);
  }
  return texture;
}

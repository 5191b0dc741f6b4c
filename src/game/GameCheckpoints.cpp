#include "game/GameCheckpoints.h"

#include <cstring>
#include <memory>

#include "engine/Logger.h"
#include "engine/StringHelpers.h"
#include "frontend/GameApplication.h"
#include "frontend/Global.h"
#include "frontend/HstRecord.h"
#include "frontend/ProfileManager.h"
#include "game/GameController.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/ServerScope.h"
#include "weapons/Weapon.h"

namespace {

constexpr const char* FLOW_METHOD = "GameController::local_onStateChange";
constexpr int32_t MAX_FIREPOWER = 20;

ProfileData* currentProfile() {
  return application && application->profileManager ? &application->profileManager->current() : nullptr;
}

bool isSoloGame() {
  NetRole* role = QovNetwork::getActiveRole();
  return role && role->gameType == NetRole::GAME_LOCAL;
}

// The wave number the flow gives planet p, wave w (0 for the prologue).
int32_t waveNumberOf(int32_t planet, int32_t wave) { return planet == 0 ? 0 : 10 * (planet - 1) + wave + 1; }

// The prologue has one wave, every planet ten.
int32_t wavesOfPlanet(int32_t planet) { return planet == 0 ? 1 : 10; }

}  // namespace

void GameCheckpoints::writeCheckpoint(GameController* gc, int kind, const char* what, int32_t number) {
  MyRootObject* root = MyRootObject::get();
  if (!root) return;
  MyRootObject::consolePrint(FLOW_METHOD, stringFormat("Saving progress: %s (%d)", what, number));
  delete root->savegames[kind];
  Packet* packet = new Packet(Packet::MODE_SKIP1);
  root->savegames[kind] = packet;
  gc->serializeSavegame(kind, packet);
  root->findSoloPlayerInfo()->serializeSavegame(kind, packet);
  ProfileData* profile = currentProfile();
  if (profile && !profile->saveSavegamePacket(kind, packet))
    qovLog("GameCheckpoints::writeCheckpoint", "WARNING: Could not write saved game %s.",
           profile->getSavegameFile(kind).c_str());
}

void GameCheckpoints::saveCheckpoint(GameController* gc, bool planetStart) {
  ServerScope scope;
  if (scope.isClient || !isSoloGame()) return;
  if (planetStart && gc->planet == 1) return;
  writeCheckpoint(gc, WAVE, "WAVE", gc->totalWave);
  if (planetStart) writeCheckpoint(gc, PLANET, "PLANET", gc->planet);
  // The flags and the lives saved with the checkpoint belong to the profile list.
  if (application && application->profileManager) application->profileManager->saveFile();
}

void GameCheckpoints::recordGameEnd(GameController* gc, bool completed) {
  ServerScope scope;
  if (scope.isClient || !isSoloGame()) return;
  gc->waveStats.missionsFlown += 1;
  if (completed) gc->waveStats.missionsCompleted += 1;
  gc->planetStats.add(gc->waveStats);
  gc->gameStats.add(gc->waveStats);
  ProfileData* profile = currentProfile();
  if (!profile) return;
  const bool bClean = gc->cheatCounter == 0;
  if (bClean) profile->careerStats.add(gc->gameStats);
  MyRootObject* root = MyRootObject::get();
  PlayerInfo* pi = root ? root->findSoloPlayerInfo() : nullptr;
  if (application->hstRecord && pi)
    application->profileManager->newestHighScoreRow = application->hstRecord->insertHighScore(
        profile->getName().c_str(), pi->score, gc->totalWave, gc->difficulty, bClean);
  profile->clearSavegameFlags();
  if (completed) profile->savegameExists[PLANET] = 0;
  // The career, the score and the cleared flags are on disk before the old checkpoints go: a
  // kill between the two leaves a save game that no flag points at, never a flag without its file.
  saveUserRecords();
  profile->deleteSavegame(WAVE);
  if (completed) profile->deleteSavegame(PLANET);
}

bool GameCheckpoints::isPlayable(int kind, const uint8_t* bytes, int size) {
  Packet p(Packet::MODE_SKIP1, size > 0 ? size : 1);
  if (size > 0) std::memcpy(p.buffer, bytes, static_cast<size_t>(size));
  p.setReceived(size > 0 ? size : 0);
  // Controller part: totalWave, planet, wave, difficulty, two progress floats, cheat counter,
  // and in a wave checkpoint the planet and game statistics.
  int32_t totalWave = 0, planet = 0, wave = 0, difficulty = 0, cheats = 0;
  float progress[2] = {0.0f, 0.0f};
  p.doInt(totalWave);
  p.doInt(planet);
  p.doInt(wave);
  p.doInt(difficulty);
  p.doBytes(progress, 8);
  p.doInt(cheats);
  if (kind == WAVE) {
    std::unique_ptr<uint8_t[]> stats(new uint8_t[2 * CareerStats::STORED_SIZE]);
    p.doBytes(stats.get(), 2 * CareerStats::STORED_SIZE);
  }
  // Player part (wave checkpoints only): score, lives, food, missiles, extra-life schedule.
  int32_t player[6] = {};
  if (kind == WAVE)
    for (int32_t& v : player) p.doInt(v);
  // Ship part: weapon type and firepower.
  int32_t weaponType = 0, firepower = 0;
  p.doInt(weaponType);
  p.doInt(firepower);
  if (p.hasError()) return false;
  return planet >= 0 && planet < GameController::PLANETS && wave >= 0 && wave < wavesOfPlanet(planet) &&
         totalWave == waveNumberOf(planet, wave) &&
         difficulty >= 0 && difficulty <= 2 && cheats >= 0 && player[1] >= 0 && player[2] >= 0 &&
         player[3] >= 0 && player[3] <= PlayerInfo::MAX_MISSILES &&
         (kind != WAVE || PlayerInfo::isLifeScheduleSound(player[0], player[4], player[5])) && weaponType >= 0 &&
         weaponType < Weapon::TYPE_COUNT && firepower >= 0 && firepower <= MAX_FIREPOWER;
}

Packet* GameCheckpoints::loadSavegame(int kind) {
  ProfileData* profile = currentProfile();
  if (!profile) return nullptr;
  Packet* packet = profile->loadSavegamePacket(kind);
  if (!packet || isPlayable(kind, packet->getBuffer(), packet->getSize())) return packet;
  qovLog("GameCheckpoints::loadSavegame", "WARNING: Corrupted saved game. Discarding.");
  profile->setAsideSavegame(kind);
  delete packet;
  return nullptr;
}

void GameCheckpoints::installHooks() {
  MyRootObject::hooks.loadSavegame = &GameCheckpoints::loadSavegame;
  GameController::hooks.saveCheckpoints = &GameCheckpoints::saveCheckpoint;
  GameController::hooks.recordGameEnd = &GameCheckpoints::recordGameEnd;
}

#pragma once
// The story-scene fixture plus what the late scenes look up (signs, the asteroid sheet, the
// black hole, the blast effects, their sounds and the victory music), each added only when no
// other fixture layer has it yet. The Detail setting is pinned to High.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effects/EffectDetail.h"
#include "effects/IntroSpaceship.h"
#include "effects/StoryScenesFixture.h"
#include "graphics/CameraMover.h"

class LateScenesFixture : public StoryScenesFixture {
protected:
  LateScenesFixture() {
    static const Sheet sheets[] = {
        {"confusingSign", 1, 16, 16}, {"grandOpening", 1, 32, 16}, {"asteroid", 41, 8, 8}, {"blackHole", 1, 32, 32},
        {"explosion", 4, 16, 16},     {"smoke", 5, 16, 16},        {"spark", 2, 16, 4},    {"flareBig", 1, 32, 32},
        {"underConstruction", 1, 32, 16}, {"earth", 1, 64, 64},     {"sun", 1, 32, 32},     {"sunCorona", 1, 32, 32},
        {"starfield", 1, 64, 64},     {"energyPull", 1, 32, 4},
    };
    for (const Sheet& s : sheets)
      if (!has(s.name)) addTexture(s.name, makeGlyphTexture(s.frames, s.width, s.height));
    // The base fixture's ladder sheet has one frame; the scenes ride a tip sprite on the second.
    if (!has("ladder:1")) {
      Texture* tip = makeGlyphTexture(1, 16, 16);
      holder->appendChild(tip);
      qov->resourceManager->addResource("ladder:1", tip->frames[0]);
    }
    for (const char* name : {"zidiBeamSound", "zidiBeamCharge", "loseClothing", "plasmaMiss", "saucerEngine", "doorBell",
                             "explosionPlayer", "bonk", "rock1", "zidiBubble", "explosionSmall", "explosionMedium",
                             "explosionBoss", "skid"})
      if (!has(name)) addSound(name)->lastPlayTime = kNotPlayed;
    win = has("musicWinNoLoop") ? static_cast<SoundStream*>(qov->resourceManager->find("musicWinNoLoop"))
                                : addMusic("musicWinNoLoop");
    EffectDetail::pinForTests(EffectDetail::HIGH);
  }
  ~LateScenesFixture() override { EffectDetail::pinForTests(-1); }

  static bool has(const char* name) { return qov->resourceManager->find(name, false) != nullptr; }
  // Whether the sound was started since the last call (and forgets it).
  bool played(const char* name) { return takeSound(sound(name)); }
  void forgetSounds() {
    for (const char* name : {"speechBeep", "zidiBeamCharge", "loseClothing", "doorBell", "explosionPlayer", "bonk",
                             "rock1", "zidiBubble", "explosionSmall", "explosionMedium", "explosionBoss", "pop"})
      sound(name)->lastPlayTime = kNotPlayed;
  }

  // The children of the stage of class T, in child order.
  template <class T>
  static std::vector<T*> onStage(ContextCutscene& scene) {
    std::vector<T*> found;
    for (BasicLink* link = scene.pStage->firstChild; link; link = link->next)
      if (T* object = dynamic_cast<T*>(QovBase::fromLink(link))) found.push_back(object);
    return found;
  }
  template <class T>
  static int countOnStage(ContextCutscene& scene) {
    return int(onStage<T>(scene).size());
  }
  // A bubble's text as wrapped, without the space the wrap leaves after the last word.
  static std::string bubbleText(const SpeechBubble& bubble) {
    std::string text = joined(bubble);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  static IntroSpaceship* hero(ContextCutscene& scene) { return static_cast<IntroSpaceship*>(scene.pSpeaker); }
  static const Vec3& eye(ContextCutscene& scene) { return scene.getCameraMover()->eye; }

  SoundStream* win = nullptr;
};

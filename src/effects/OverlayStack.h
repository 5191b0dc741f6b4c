#pragma once
// One numbered sequence of cut-scenes, replicated from the server. Each client builds the stack's
// scenes (by class name through the class registry) and plays them in order in place of the game
// world (two players on one machine share the first client's copy); a click or the skip key
// ends the current scene, Escape or the end of the last scene closes the whole stack through
// the server.
//
// Replicated form: QovBase's, then stackId (int).
#include <cstdint>
#include <string>
#include <vector>

#include "effects/ContextOverlay.h"

class ContextCutscene;

class OverlayStack : public ContextOverlay {
  QOV_DECLARE_CLASS(OverlayStack)
public:
  static constexpr int STACKS = 14;

  // One scene of a stack: the class name and, for the map-marker scenes, stage and music.
  struct SceneEntry {
    const char* className;
    int stage;           // 0: the scene takes no arguments
    const char* music;   // null with stage 0
  };

  OverlayStack();
  ~OverlayStack() override;

  void netReplicate(Packet& packet) override;
  void netPostReplicate() override;
  void tickContents(double time, double dt) override;
  void renderContents() override;
  void onEnter(bool bFirstTime) override;
  void onExit(bool bDone) override;

  // Replicated (flags 3): the stack number on every machine. A number without a stack is
  // fatal here; received, it drops the packet.
  void setStack(int32_t id);
  void local_setStack(int32_t id);

  // The scenes of stack id (1..14); empty for any other number.
  static std::vector<SceneEntry> sceneTable(int id);
  static bool isKnownStack(int32_t id) { return id >= 1 && id <= STACKS; }
  // A scene made from its entry (the map marker from its stage and music), or null (one
  // WARNING line) when its class is not built in.
  static ContextCutscene* createScene(const SceneEntry& entry);

  // The current (first) scene, or null.
  ContextCutscene* currentScene() const;
  // Whether the skip key or a mouse button went down this frame; with two players on one
  // machine either player's skip key counts.
  static bool isSkipHit();

  int32_t stackId = 0;
  ContextCutscene* pLastEntered = nullptr;
  QovBase scenes;

private:
  void buildScenes();
};

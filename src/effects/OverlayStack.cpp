/*
 * Plays a numbered list of scenes on a client and discards each one as it ends. setStack sends the
 * number to server and clients, netReplicate carries it with the object, and netPostReplicate
 * builds the scenes from sceneTable. From then on the first child of scenes is the one playing:
 * tickContents enters it, ticks it and deletes it when done, and sets bDone once none is left. The
 * server and the extra local client build nothing.
 */
#include "effects/OverlayStack.h"

#include "audio/QovAudio.h"
#include "audio/SoundStream.h"
#include "effects/ContextCutscene.h"
#include "effects/CutsceneMapMarker.h"
#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/RuntimeClassManager.h"
#include "frontend/GameApplication.h"
#include "frontend/HstRecord.h"
#include "game/ContextNetManager.h"
#include "input/QovInput.h"
#include "net/ClientScope.h"
#include "net/NetRole.h"
#include "net/Packet.h"
#include "net/QovNetwork.h"
#include "net/RPC.h"

QOV_IMPLEMENT_HASHED_CLASS(OverlayStack, ContextOverlay);

namespace {

// Skip keys when no settings record is loaded: Enter, and left Ctrl for the keyboard-only player.
constexpr int DEFAULT_SKIP_KEY = 0x1C;
constexpr int DEFAULT_SECOND_SKIP_KEY = 0x1D;

class OverlayStackSetStack : public RPC {
  QOV_DECLARE_CLASS(OverlayStackSetStack)
public:
  explicit OverlayStackSetStack(OverlayStack* stack = nullptr, int32_t id = 0)
      : RPC(EXECUTE_ON_SERVER | EXECUTE_ON_CLIENT), id(id) {
    target = stack;
  }
  void serializeArgs(Packet& p) override {
    RPC::serializeArgs(p);
    // execute casts target without a check, so a wrong class has to be refused here while reading;
    // the error test comes first because a failed read may leave no usable target.
    if (!p.bWriting && !p.hasError() && !target->getClass()->isDerivedFrom(&OverlayStack::classRecord))
      p.fail("stack call on an object of another kind");
    p.doInt(id);
    // Numbers outside 1 to 14 fail the packet instead of reaching stackId.
    if (!p.bWriting && !p.hasError() && !OverlayStack::isKnownStack(id)) p.fail("unknown overlay stack");
  }
  void execute() override { static_cast<OverlayStack*>(target)->local_setStack(id); }

  int32_t id;
};

// The second client role of a two-player game on one machine: the machine's first client
// plays the stack for both players, so this copy neither builds nor plays scenes.
bool isExtraLocalCopy() {
  NetRole* role = QovNetwork::getActiveRole();
  return role && role->bExtraLocalClient;
}

int skipKeyOf(int player) {
  // The second player's key is the binding right after the first player's KEY_FIRE.
  if (application && application->hstRecord) return application->hstRecord->keyBindings[HstRecord::KEY_FIRE + player];
  return player == 0 ? DEFAULT_SKIP_KEY : DEFAULT_SECOND_SKIP_KEY;
}

// Our own code named a stack that does not exist.
void failUnknownStack(const char* function) {
  ErrorManager::error("Error: %s\n Function: %s()\n File: %s\n Line: %d", "Unknown overlay stack", function,
                      "OverlayStack", __LINE__);
}

}  // namespace

QOV_IMPLEMENT_HASHED_CLASS(OverlayStackSetStack, RPC);


OverlayStack::OverlayStack() = default;

OverlayStack::~OverlayStack() = default;

void OverlayStack::setStack(int32_t id) {
  if (!isKnownStack(id)) failUnknownStack("OverlayStack::setStack");
  OverlayStackSetStack(this, id).call();
}

void OverlayStack::local_setStack(int32_t id) { stackId = id; }

void OverlayStack::netReplicate(Packet& packet) {
  QovBase::netReplicate(packet);
  // Reading goes through a local so that a bad number leaves stackId as it was.
  int32_t id = stackId;
  packet.doInt(id);
  if (packet.bWriting || packet.hasError()) return;
  if (!isKnownStack(id)) return packet.fail("unknown overlay stack");
  stackId = id;
}

std::vector<OverlayStack::SceneEntry> OverlayStack::sceneTable(int id) {
  static const char* const THEME = "musicTheme";
  static const char* const ZIDI = "musicZidi";
  // Stacks 3..12: the map-marker scene of the stage, then the stage's own scene.
  static const struct {
    const char* music;
    const char* scene;
  } BETWEEN[] = {
      {THEME, "CutsceneFoodDetour"}, {ZIDI, "CutsceneMeanwhile1"}, {THEME, "CutsceneLost"},
      {THEME, "CutsceneComets"},     {ZIDI, "CutsceneMeanwhile2"}, {THEME, "CutsceneBillboard"},
      {THEME, "CutsceneEnterprise"}, {ZIDI, "CutsceneMeanwhile3"}, {THEME, "CutsceneMeteors"},
      {THEME, "CutsceneNap"},
  };
  switch (id) {
    case 1: return {{"CutsceneIntro1", 0, nullptr}, {"CutsceneIntro2", 0, nullptr}, {"CutsceneIntro3", 0, nullptr}};
    case 2: return {{"CutsceneIntro4", 0, nullptr}, {"CutsceneIntro5", 0, nullptr}, {"CutsceneIntro6", 0, nullptr}};
    case 13: return {{"CutsceneArrivingAtSol", 0, nullptr}, {"CutsceneMeanwhile4", 0, nullptr}};
    case 14: return {{"CutsceneWin", 0, nullptr}, {"CutsceneTheEnd", 0, nullptr}};
    default: break;
  }
  if (id < 3 || id > 12) return {};
  // Id 5 gives stage 3: the map marker for stage 3 with musicTheme, then CutsceneLost.
  const int stage = id - 2;
  return {{"CutsceneMapMarker", stage, BETWEEN[stage - 1].music}, {BETWEEN[stage - 1].scene, 0, nullptr}};
}

ContextCutscene* OverlayStack::createScene(const SceneEntry& entry) {
  // Only map-marker entries have a stage above 0; they need arguments, which createObject below
  // does not take.
  if (entry.stage > 0) return CutsceneMapMarker::create(entry.stage, entry.music);
  if (RuntimeClass* record = RuntimeClassManager::getInstance()->findByHash(hashString(entry.className))) {
    if (record->isDerivedFrom(&ContextBlender::classRecord) && record->factory)
      return static_cast<ContextCutscene*>(static_cast<QovBase*>(record->createObject()));
  }
  qovLog("OverlayStack::createScene", "WARNING: scene %s is not built in; skipped.", entry.className);
  return nullptr;
}

void OverlayStack::buildScenes() {
  const std::vector<SceneEntry> table = sceneTable(stackId);
  // An unknown number is reported as an error, but a scene whose class is missing is just left out
  // and the rest still play.
  if (table.empty()) failUnknownStack("OverlayStack::netPostReplicate");
  for (const SceneEntry& entry : table)
    if (ContextCutscene* scene = createScene(entry)) scenes.appendChild(scene);
}

void OverlayStack::netPostReplicate() {
  NetRole* role = QovNetwork::getActiveRole();
  if ((role && role->isServer) || isExtraLocalCopy()) return;
  if (stackId == 0) {
    // Told to play before any stack number arrived (received numbers are checked on reading).
    qovLog("OverlayStack::netPostReplicate", "WARNING: overlay stack %d has no number; nothing to play.", objectUID);
    return;
  }
  {
    ClientScope scope;
    buildScenes();
  }
  // The fade starts at 1; tickContents sends it towards 0 when it enters a scene.
  setScreenFade(1.0f, 1.0f);
}

ContextCutscene* OverlayStack::currentScene() const {
  return static_cast<ContextCutscene*>(QovBase::fromLink(scenes.firstChild));
}

bool OverlayStack::isSkipHit() {
  QovInput* input = qov->input;
  if (!input) return false;
  if (input->isMouseButtonHit()) return true;
  NetRole* role = QovNetwork::getActiveRole();
  const bool bSecond = role && role->bExtraLocalClient;
  const bool bBothPlayers = role && role->gameType == ContextNetManager::GAME_DOUBLE;
  for (int player = 0; player < 2; ++player) {
    // In a two-player game on one machine both keys count; otherwise only that of the player this
    // client role stands for.
    if (!bBothPlayers && player != (bSecond ? 1 : 0)) continue;
    const int key = skipKeyOf(player);
    // Bindings of 0 or less, or from KEY_COUNT up, are passed over rather than looked up.
    if (key > 0 && key < QovInput::KEY_COUNT && input->isKeyHit(key)) return true;
  }
  return false;
}

void OverlayStack::tickContents(double time, double dt) {
  ContextOverlay::tickContents(time, dt);
  if (isExtraLocalCopy()) return;  // Escape still asks to close; the scenes play elsewhere
  if (ContextCutscene* scene = currentScene()) {
    // While chat is open, typing and clicks must not skip the scene.
    if (!isChatOpen() && isSkipHit()) scene->bDone = 1;
    if (scene->bDone) {
      scene->onExit(true);
      scenes.removeChild(scene);
      // The pointer is cleared before the delete, so the comparison below does not use a freed
      // scene.
      if (pLastEntered == scene) pLastEntered = nullptr;
      delete scene;
    }
  }
  // Looked up again because the scene may just have been removed; its successor is then entered
  // and ticked in the same call, with no empty tick between.
  ContextCutscene* scene = currentScene();
  if (!scene) {
    // Also reached on the first tick if no scene could be built.
    bDone = 1;
    return;
  }
  if (scene != pLastEntered) {
    scene->onEnter(true);
    setScreenFadeTarget(0.0f);
  }
  scene->frameTick(time, dt);
  pLastEntered = scene;
}

void OverlayStack::renderContents() {
  ContextOverlay::renderContents();
  if (ContextCutscene* scene = currentScene()) scene->frameRender();
}

// Scenes are entered from tickContents, one at a time, so there is nothing to start here.
void OverlayStack::onEnter(bool) {}

void OverlayStack::onExit(bool) {
  // Closing early leaves a scene that tickContents has not ended; after the last scene there is
  // none and only the music fades.
  if (ContextCutscene* scene = currentScene()) scene->onExit(true);
  if (qov->audio) qov->audio->fadeMusic(0.0f, 1.0);
}

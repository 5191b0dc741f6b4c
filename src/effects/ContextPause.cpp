/*
 * Puts two buttons on top of the game and turns their clicks into different exits. Resume sets
 * bDone, which the ContextOverlay base turns into a close request on a network step; Quit bypasses
 * that path and writes a quit reason straight into the active NetRole. Rendering goes from back to
 * front: game, panel and buttons, local pointer, then the remote pointers with their names.
 */
#include "effects/ContextPause.h"

#include "effects/EffectResources.h"
#include "engine/BasicLinkIterator.h"
#include "engine/Qov.h"
#include "input/QovInput.h"
#include "frontend/ContextManager.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/GuiPanel.h"
#include "frontend/MenuItemButton.h"
#include "game/GameController.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "graphics/FontQuad.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextPause, ContextOverlay);

namespace {

constexpr int NAME_ALIGNMENT = 3;
constexpr int GAME_TYPE_LOCAL_POINTERS = 4;

std::string text(int id) { return qov->language->get(id); }

}  // namespace

ContextPause::ContextPause() {
  appendChild(new GuiPanel(0.0f, 0.0f, 0.0f, text(TextId::PAUSED), 384.0f, 256.0f, false));
  pResume = new MenuItemButton(0.0f, 25.0f, 0.0f, text(TextId::RESUME), text(TextId::RESUMEHINT));
  appendChild(pResume);
  pQuit = new MenuItemButton(0.0f, -25.0f, 0.0f, text(TextId::QUITGAME), text(TextId::QUITGAMEHINT));
  appendChild(pQuit);
}

ContextPause::~ContextPause() = default;

void ContextPause::tickContents(double time, double dt) {
  // Set anew on each tick, together with the release of the mouse at the window edge.
  bPointerVisible = 1;
  if (qov->input) qov->input->bReleaseMouseAtEdge = true;
  ContextOverlay::tickContents(time, dt);
  // The base tick has already run, so this click is taken up by the next tick at the earliest.
  if (pResume->wasClicked()) bDone = 1;
  // Quit doesn't pass through the base's grace check and so needs its own; a click in the first
  // 0.75 s is lost, not delayed.
  if (pQuit->wasClicked() && timeInState > GRACE_TIME) {
    if (NetRole* role = QovNetwork::getActiveRole()) role->quitReason = NetRole::QUIT_USER;
  }
}

void ContextPause::renderContents() {
  MyRootObject* root = MyRootObject::get();
  // The game controller is drawn by hand here because the overlay is shown in place of the world.
  if (root && root->gameController) root->gameController->frameRender();
  ContextOverlay::renderContents();
  ContextManager* manager = application ? application->contextManager : nullptr;
  if (manager && manager->pointerLayer && QovInput::isPointerHeld(qov->input)) manager->pointerLayer->frameRender();
  renderRemotePointers();
}

void ContextPause::renderRemotePointers() {
  NetRole* role = QovNetwork::getActiveRole();
  MyRootObject* root = MyRootObject::get();
  // Game types 0 and 1 draw no remote pointers, nor does a root without a player list.
  if (!role || role->gameType == 0 || role->gameType == 1 || !root || !root->playerInfoList) return;
  // One sprite on the stack is moved from player to player and drawn directly, so it never joins
  // the scene tree.
  Renderable sprite;
  sprite.setSkin(EffectResources::skin("mousePointer:0"));
  sprite.bSkipVisibility = 1;
  FontQuad* font = gui::font("fontSmall");
  for (BasicLinkIterator it(root->playerInfoList); !it.bEnd; it.next()) {
    auto* player = static_cast<PlayerInfo*>(QovBase::fromLink(it.current));
    // Local players are left out, except in game type 4, where their pointers are drawn here too.
    if (!player || (player->isLocal() && role->gameType != GAME_TYPE_LOCAL_POINTERS)) continue;
    const Vec3& at = player->pointer;
    sprite.setPosition(at.x, at.y, at.z);
    sprite.render();
    font->print(at.x + 35.0f, at.y - 30.0f, at.z, PlayerInfo::playerID2color(player->playerID), NAME_ALIGNMENT,
                player->name);
  }
}

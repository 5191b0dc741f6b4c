/*
 * Adds a status message list to the client side of a game. The constructor builds a context that
 * holds the message viewer; tick advances that context and render draws it last, over the game and
 * the network status. Connection, disconnection and failure events run the base class handling
 * first and then add a line. Incoming packets go to a static router of the server role.
 */
#include "game/GameClientRole.h"

#include "engine/Context.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "frontend/GuiHelpers.h"
#include "frontend/MessageViewer.h"
#include "game/GameServerRole.h"
#include "input/QovInput.h"
#include "language/Language.h"
#include "language/TextKeys.h"
#include "net/Node.h"

namespace {
constexpr int KEY_F2 = 60;
}

GameClientRole::GameClientRole(const std::string& gameName, double version, const std::string& playerName,
                               int gameType)
    : Client(gameName, version, playerName, gameType, GameServerRole::UPDATE_PERIOD) {
  statusContext = new Context();
  messageViewer = new MessageViewer();
  // As a child of the context, the viewer is ticked and drawn through it. The destructor deletes
  // the context alone and merely clears the viewer pointer.
  statusContext->appendChild(messageViewer);
  messageViewer->setFont(messageFont());
  // On an 800 by 600 screen the anchor is (394, -294), and the wrap width below is 800 - 12 = 788.
  messageViewer->position =
      Vec3(gui::screenWidth() / 2.0f - MESSAGE_MARGIN, -gui::screenHeight() / 2.0f + MESSAGE_MARGIN, 0.0f);
  messageViewer->wrapWidth = gui::screenWidth() - 2 * int(MESSAGE_MARGIN);
  messageViewer->alignment = MESSAGE_ALIGNMENT;
  messageViewer->maxLines = MESSAGE_LINES;
  messageViewer->fadeTime = MESSAGE_HOLD;
  messageViewer->bAnchorBottom = 1;
  messageViewer->bDimOlder = 1;
}

GameClientRole::~GameClientRole() {
  delete statusContext;
  statusContext = nullptr;
  messageViewer = nullptr;
}

FontQuad* GameClientRole::messageFont() { return gui::font("fontSmall"); }

FontQuad* GameClientRole::statusFont() { return gui::font("fontTiny"); }

void GameClientRole::tick(double t, double dt) {
  Client::tick(t, dt);
  statusContext->frameTick(t, dt);
}

void GameClientRole::render() {
  if (!qov->bDebugLocked && qov->input && qov->input->isKeyDown(KEY_F2)) return;
  NetRole::render();
  if (bExtraLocalClient) return;
  if (!qov->pQovGraphics) return;
  if (root) renderStatus(statusPosition, statusFont());
  statusContext->frameRender();
}

void GameClientRole::onConnect(Node* node) {
  Client::onConnect(node);
  // A null node adds no line, because the text needs its address.
  if (node)
    messageViewer->addMessage(
        stringFormat(qov->language->get(TextId::CONNECTEDTO), node->address.toString().c_str()));
}

void GameClientRole::onDisconnect(Node* node) {
  Client::onDisconnect(node);
  if (node)
    messageViewer->addMessage(
        stringFormat(qov->language->get(TextId::DISCONNECTEDFROM), node->address.toString().c_str()));
}

void GameClientRole::onFailure(std::string text) {
  Client::onFailure(text);
  messageViewer->addMessage(text);
  GameServerRole::reportFailure(false, text);
}

void GameClientRole::serviceInPacket(Packet* datagram) { GameServerRole::routeDatagram(this, datagram); }

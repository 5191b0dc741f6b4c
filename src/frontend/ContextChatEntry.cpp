/*
 * Builds a message line at the bottom of the screen over a character buffer that the entry item is
 * given directly. Each tick runs the base class first and then looks for the closing keys; Enter
 * passes the buffer to the local player, who is found through the network role and the root
 * object. Both keys raise bDone, which leaves removal to the owner.
 */
#include "frontend/ContextChatEntry.h"

#include <string>

#include "engine/Logger.h"
#include "frontend/GameApplication.h"
#include "frontend/GuiHelpers.h"
#include "frontend/GuiPanel.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemTextEntry.h"
#include "frontend/OptionPageHelpers.h"
#include "game/MyRootObject.h"
#include "game/PlayerInfo.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextChatEntry, Context);

Context* ContextChatEntry::create() { return new ContextChatEntry; }

// Yields 0 while there is no application or no settings record.
int ContextChatEntry::chatKey() {
  return application && application->hstRecord ? application->hstRecord->keyBindings[HstRecord::KEY_CHAT] : 0;
}

ContextChatEntry::ContextChatEntry() {
  // The buffer has no initializer, so it must be terminated before the entry item receives it.
  message[0] = 0;
  const int w = gui::screenWidth(), halfH = gui::screenHeight() / 2;
  appendChild(new GuiPanel(0.0f, float(-halfH), 0.0f, "", float(w - 100), 140.0f, false));
  entry = new MenuItemTextEntry(75.0f, float(30 - halfH), 0.0f, screens::text(TextId::SENDCHATMESSAGE), "", message,
                                MAX_LENGTH);
  entry->setWidth(w / 2);
  entry->bSelected = 1;
  entry->takeTextFromTheNextKeyPress();  // the chat key's own text is no message
  appendChild(entry);
}

ContextChatEntry::~ContextChatEntry() = default;

void ContextChatEntry::send() {
  NetRole* role = QovNetwork::getActiveRole();
  MyRootObject* root = MyRootObject::get();
  // Only a client has a local player; the serving role's lookup is a fatal check.
  PlayerInfo* player = role && !role->isServer && root ? root->findLocalPlayerInfo() : nullptr;
  if (!player) {
    // The text is dropped here, and the panel closes all the same because tickContents() sets
    // bDone either way.
    qovLog("ContextChatEntry::tickContents", "WARNING: No local player to send the chat message.");
    return;
  }
  player->sendChatMessage(std::string(message));
}

void ContextChatEntry::tickContents(double time, double dt) {
  Context::tickContents(time, dt);
  if (optionPages::isKeyReleased(KEY_RETURN)) {
    if (message[0] != 0) send();
    bDone = 1;
  }
  if (optionPages::isKeyReleased(KEY_ESCAPE)) bDone = 1;
}

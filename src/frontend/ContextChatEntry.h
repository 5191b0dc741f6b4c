#pragma once
// The panel in which a player of a network game types a chat message. The game's root object
// opens it, ticks and draws it, and deletes it once it is done: releasing Enter sends the text
// (when there is one) through the local player's record, releasing Escape only closes it.
#include "engine/Context.h"

class MenuItemTextEntry;

class ContextChatEntry : public Context {
  QOV_DECLARE_CLASS(ContextChatEntry)
public:
  static constexpr int MESSAGE_SIZE = 256;
  static constexpr int MAX_LENGTH = 25;
  static constexpr int KEY_ESCAPE = 1;
  static constexpr int KEY_RETURN = 0x1C;

  ContextChatEntry();
  ~ContextChatEntry() override;

  void tickContents(double time, double dt) override;

  // What the game root's hooks reach: a new entry, and the settings record's chat key.
  static Context* create();
  static int chatKey();

  char message[MESSAGE_SIZE];
  MenuItemTextEntry* entry = nullptr;

private:
  void send();
};

#include "frontend/ContextChatEntry.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/GameWiring.h"
#include "frontend/HstRecord.h"
#include "frontend/MenuItemTextEntry.h"
#include "game/MyRootObject.h"
#include "support/GameHookTables.h"
#include "support/OptionPageFixture.h"

namespace {

// The entry runs here as a screen of the fixture's stack; Escape is left to the entry itself,
// as in a game, where no screen stack sees it.
class ContextChatEntryTest : public OptionPageFixture {
protected:
  ContextChatEntry* openEntry() {
    auto* entry = new ContextChatEntry;
    entry->bEscapeEnds = 0;
    entry->bDeleteWhenDone = 1;
    return open(entry);
  }
  // As the game opens it: within a frame, once the input has taken that frame's events (the chat
  // key's release among them), then ticked with them.
  ContextChatEntry* openEntryInTheFrame() {
    qov->timer.prev = qov->timer.last;
    qov->timer.last += kFrame;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    qov->input->update();
    auto* entry = new ContextChatEntry;
    entry->bEscapeEnds = 0;
    entry->bDeleteWhenDone = 1;
    root->addContext(entry);
    root->frameTick(0.0, 0.0);
    render();
    return entry;
  }
};

// The chat key's own text never reaches the line, however it comes: with its press in the frame
// the entry opens in, repeated while the key is held past its opening, or late from an input
// method; the next key's text does.
TEST_F(ContextChatEntryTest, TheChatKeysOwnTextNeverReachesTheLine) {
  const char* const ways[] = {"pressed, typed and released in one frame", "held past the opening, repeating",
                              "typed late by an input method"};
  for (const std::string way : ways) {
    SCOPED_TRACE(way);
    if (way == ways[0]) {
      pushKey(SDL_SCANCODE_T, true);
      pushText("t");
      pushKey(SDL_SCANCODE_T, false);
    } else {
      key(SDL_SCANCODE_T, true);
      pushText("t");
    }
    ContextChatEntry* entry = openEntryInTheFrame();
    if (way == ways[1]) {
      pushKey(SDL_SCANCODE_T, true, true);
      pushText("t");
      frame();
      key(SDL_SCANCODE_T, false);
    } else if (way == ways[2]) {
      key(SDL_SCANCODE_T, false);
      pushText("t");
      frame();
    }
    EXPECT_EQ(std::string(entry->message), "");
    pushKey(SDL_SCANCODE_H, true);
    pushText("h");
    frame();
    key(SDL_SCANCODE_H, false);
    EXPECT_EQ(std::string(entry->message), "h");
    type(SDL_SCANCODE_ESCAPE);
    frame();
    EXPECT_EQ(top(), screen);
  }
}

TEST_F(ContextChatEntryTest, TypedTextGoesIntoTheMessageUpToItsLimit) {
  ContextChatEntry* entry = openEntry();
  EXPECT_EQ(entry->message[0], 0);
  EXPECT_TRUE(entry->entry->bSelected) << "the entry has the keyboard without the pointer";
  pointAt(300.0f, 250.0f);
  type(SDL_SCANCODE_H);
  type(SDL_SCANCODE_I);
  EXPECT_EQ(std::string(entry->message), "hi");
  for (int i = 0; i < 40; ++i) type(SDL_SCANCODE_A);
  EXPECT_EQ(std::string(entry->message).size(), size_t(ContextChatEntry::MAX_LENGTH));
  EXPECT_FALSE(entry->bDone);
}

// Both keys act on release; Enter with an empty message and Escape close without sending.
TEST_F(ContextChatEntryTest, EnterAndEscapeCloseOnRelease) {
  const struct {
    SDL_Scancode text;  // SDL_SCANCODE_UNKNOWN: nothing typed
    SDL_Scancode closer;
    bool bSendTried;
  } cases[] = {{SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_RETURN, false},
               {SDL_SCANCODE_G, SDL_SCANCODE_ESCAPE, false},
               {SDL_SCANCODE_G, SDL_SCANCODE_RETURN, true}};
  for (const auto& c : cases) {
    const size_t warningsBefore = log().size();
    ContextChatEntry* entry = openEntry();
    if (c.text != SDL_SCANCODE_UNKNOWN) type(c.text);
    key(c.closer, true);
    EXPECT_FALSE(entry->bDone) << "not on the press";
    key(c.closer, false);
    frame();
    EXPECT_EQ(top(), screen) << c.closer;
    // Without a running game the send finds no local player and says so.
    const bool warned =
        log().find("WARNING: No local player to send the chat message.", warningsBefore) != std::string::npos;
    EXPECT_EQ(warned, c.bSendTried) << c.closer;
  }
}

// The game's root object opens the entry through its hooks, on the record's chat key.
TEST_F(ContextChatEntryTest, GameRootHooksMakeTheEntryOnTheRecordsChatKey) {
  GameHookTables saved;
  GameHookTables::clearAll();
  GameWiring::install();
  ASSERT_NE(MyRootObject::hooks.chatKey, nullptr);
  EXPECT_EQ(MyRootObject::hooks.chatKey(), 20) << "T by default";
  settings().keyBindings[HstRecord::KEY_CHAT] = 309;
  EXPECT_EQ(MyRootObject::hooks.chatKey(), 309);
  ASSERT_NE(MyRootObject::hooks.createChatEntry, nullptr);
  Context* made = MyRootObject::hooks.createChatEntry();
  EXPECT_TRUE(made->getClass()->isDerivedFrom(&ContextChatEntry::classRecord));
  delete made;
}

}  // namespace

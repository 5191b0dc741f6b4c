#pragma once
// A one-line text entry over a caller's character buffer of maxLength + 1 bytes. The entry under
// the mouse pointer (or a selected one) takes the keyboard: allowed characters (and the code
// page's letters the font draws) are appended up to maxLength in the order they were typed,
// backspace removes the last one, and the text is copied back every such tick.
#include <cstdint>
#include <string>

#include "frontend/MenuItem.h"

class FontQuad;
class QovInput;

class MenuItemTextEntry : public MenuItem {
public:
  // The text starts as the buffer's contents, at most maxLength characters of them.
  MenuItemTextEntry(float x, float y, float z, std::string caption, std::string hint, char* buffer,
                    int32_t maxLength);
  ~MenuItemTextEntry() override;

  void tick(double t, double dt) override;
  // Opened by a key: takes no text until another key goes down, so that what the opening key
  // typed (its text comes with its press, with the system's repeats while it is held, or late
  // from an input method) never reaches the line.
  void takeTextFromTheNextKeyPress();
  void renderValue(Vec3 position) override;

  // Whether a typed character may join a name or text shown in font: one of fixedSet, or a
  // code page letter beyond ASCII that the font draws.
  static bool accepts(const std::string& fixedSet, const FontQuad* font, char c);
  // The characters an entry takes this frame, in order, into `out`: every character typed
  // since the previous frame, Backspace and Return among them; where the window system sends
  // no text events, the character of `keyHit` instead.
  static void takeTypedCharacters(const QovInput* input, int keyHit, std::string& out);

  std::string allowedCharacters;
  std::string text;
  int32_t maxLength;
  char* buffer;
  uint8_t bCaretVisible = 0;

private:
  void applyKey(char key);

  std::string typedThisFrame;  // kept between ticks, so typing allocates nothing
  bool bWaitingForAKeyPress = false;  // takeTextFromTheNextKeyPress: since this many presses
  uint64_t pressesWhenOpened = 0;

  // The text with the caret and its width, remade only when the text or the font changed.
  std::string caretText = "_";
  const FontQuad* caretFont = nullptr;
  int32_t caretWidth = 0;
};

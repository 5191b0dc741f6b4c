#pragma once
// Shared look-ups of the menu widgets: the application's fonts and sounds by resource name, the
// root screen context of a widget, the shell's text-shadow flag, and small colour helpers.
#include <cstdint>
#include <string>

class ContextManager;
class FontQuad;
class QovBase;

namespace gui {

// Panel and dialog titles: light enough to read on the dark panel frames.
constexpr uint32_t TITLE_COLOUR = 0xFFA0D4FF;

// The application font of that name ("fontTiny", "fontSmall", "fontSmallOutline",
// "fontMedium", "fontLarge"): the application's own once the Loader has set it, else the
// resource of that name; fatal when neither exists.
FontQuad* font(const char* name);
// Plays the sound resource of that name once (random pitch within its range); fatal when missing.
void playSound(const char* name);
// Plays the sound resource of that name once at a fixed frequency factor; fatal when missing.
void playSoundAt(const char* name, float factor);
// The nearest ContextManager above the object; null when it stands in no screen stack.
ContextManager* rootContextOf(QovBase* object);
// The display's integer width and height (800 x 600 without a graphics service).
int screenWidth();
int screenHeight();
// The graphics service's text-shadow flag.
bool shadowsOn();
// Red, green and blue multiplied by the factor and truncated; alpha kept.
uint32_t scaleRGB(uint32_t argb, float factor);
// The colour with its alpha byte replaced.
uint32_t withAlpha(uint32_t argb, uint32_t alpha);
// A one-character text of that code.
std::string glyph(char code);

}  // namespace gui

/*
 * Collects printed lines, edits a command line from key presses and draws both while open. tick
 * handles the toggle first, then typeKey and scroll; Enter passes the typed text to
 * executeCommand, which answers an unknown command through print. scrollLine is the index of the
 * lowest line drawn, -1 before the first print, and is shared by print, scroll and render.
 */
#include "engine/Console.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/ErrorManager.h"
#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/TimeKeeper.h"
#include "graphics/FontGDI.h"
#include "graphics/QovGraphics.h"
#include "input/QovInput.h"

QOV_IMPLEMENT_CLASS(Console, QovBase, "Console");

namespace {
// True only when the key is down now and was up before, so a held key counts once.
bool keyHit(const QovInput* input, int key) { return (input->keys[key] & 0x80) && !(input->prevKeys[key] & 0x80); }
}  // namespace

Console::Console() : bEnabled(qov && !qov->bDebugLocked) { qovLog("Console::Console", "Starting console..."); }

Console::~Console() = default;

void Console::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = stringFormatV(format, args);
  va_end(args);
  // Tested before push_back changes the size: with 3 lines, scrollLine 2 follows to 3, while a
  // view scrolled up to 0 stays there.
  bool bFollow = scrollLine == int32_t(lines.size()) - 1;
  lines.push_back(line);
  if (qov && qov->logger) qov->logger->log("> %s", line.c_str());
  if (bFollow) ++scrollLine;
}

void Console::tick(double, double) {
  const QovInput* input = qov ? qov->input : nullptr;
  if (!input) return;
  if (bEnabled && input->isKeyDown(KEY_LSHIFT) && keyHit(input, KEY_GRAVE)) {
    bOpen = !bOpen;
    // Returning here keeps the toggling key press out of the command line.
    return;
  }
  if (!bOpen) return;
  typeKey();
  scroll();
}

// Takes at most one character per tick, from the lowest-numbered key newly pressed.
void Console::typeKey() {
  const QovInput* input = qov->input;
  int key = 0;
  while (key < QovInput::KEY_COUNT && !keyHit(input, key)) ++key;
  if (key == QovInput::KEY_COUNT) key = 0;
  char c = static_cast<char>(input->key2ascii(key) & 0xFF);
  if (c == 13) {
    executeCommand(std::string(inputLine));
    inputLine.clear();
  } else if (c == 8) {
    if (!inputLine.empty()) inputLine.pop_back();
  } else if (c != 0) {
    inputLine += c;
  }
}

void Console::scroll() {
  const QovInput* input = qov->input;
  if (input->isKeyDown(KEY_PAGEUP)) {
    if (scrollLine > 0) --scrollLine;
  } else if (input->isKeyDown(KEY_PAGEDOWN)) {
    if (scrollLine < int32_t(lines.size()) - 1) ++scrollLine;
  }
}

void Console::render() {
  if (!bOpen || !qov->debugFont || !qov->pQovGraphics) return;
  int y = qov->pQovGraphics->screenHeight - 12;
  // Flips eight times a second: at 0.30 s floor(2.4) is 2 and the cursor shows, at 0.40 s
  // floor(3.2) is 3 and it does not.
  bool bCursor = static_cast<int64_t>(std::floor(qov->getTime() * 8.0)) % 2 == 0;
  qov->debugFont->drawText(0, y, bCursor ? "> %s_" : "> %s", inputLine.c_str());
  y -= 10;
  for (int32_t i = scrollLine, shown = 0; i >= 0 && shown <= visibleLines; --i, ++shown, y -= 10)
    qov->debugFont->drawText(8, y, "%s", lines[i].c_str());
}

// sscanf gives 1 only when a number follows the word, so a bare "debug" is reported as unknown;
// text after the number is ignored.
void Console::executeCommand(const std::string& command) {
  const char* text = command.c_str();
  int number = 0;
  double period = 0.0;
  if (command == "error") {
    QOV_ERROR("Error requested.");
  } else if (std::sscanf(text, "debug %d", &number) == 1) {
    qov->debugLevel = number;
  } else if (std::sscanf(text, "fps %lf", &period) == 1) {
    double now = qov->timeKeeper ? qov->timeKeeper->getTime() : qov->timer.last;
    qov->timer.last = now;
    qov->timer.prev = now;
    qov->timer.period = period;
  } else if (std::sscanf(text, "fontcache %d", &number) == 1) {
    if (qov->pQovGraphics) qov->pQovGraphics->bEnableFontCache = number != 0;
  } else if (std::sscanf(text, "rel %d", &number) == 1) {
    qov->bDebugLocked = number != 0;
  } else if (command == "crash") {
    QOV_ERROR("Crash requested.");
  } else if (!command.empty()) {
    print("Unknown command: %s", text);
  }
}

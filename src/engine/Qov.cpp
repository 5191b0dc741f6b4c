/*
 * Covers what the engine object does without its services: naming its files, publishing itself in
 * `qov`, tearing down and measuring the frame delta. Destruction first runs the service shutdown
 * if the full constructor installed one, then the teardown, which leaves surviving objects
 * unlinked but alive.
 */
#include "engine/Qov.h"

#include "engine/BasicLink.h"
#include "engine/RuntimeClass.h"
#include "engine/StringHelpers.h"
#include "input/QovInput.h"
#include "platform/win32/Win32Event.h"

Qov* qov = nullptr;

QOV_IMPLEMENT_GETCLASS(Qov, void, "Qov");

std::string getGameShortName() { return kGameShortNameText; }
std::string getStaticConfigFileName() { return "./" + getGameShortName() + ".cfg.static"; }
std::string getUserConfigFileName() { return getGameShortName() + ".cfg"; }
std::string getUserConfigFilePath() { return getAppDataFolder() + getUserConfigFileName(); }

Qov::Qov(Bare) { qov = this; }

Qov::~Qov() {
  if (shutdownServices) shutdownServices(*this);
  tearDown();
}

void Qov::tearDown() {
  detachObjectList();
  CloseHandle(static_cast<HANDLE>(timer.event));
  timer.event = nullptr;
  // An engine created later may own the pointer by now, so only its current holder clears it.
  if (qov == this) qov = nullptr;
}

// The entries belong to their objects: unlink them without deleting anything.
void Qov::detachObjectList() {
  for (BasicLink* node = objectList.firstChild; node;) {
    BasicLink* next = node->next;
    node->parent = node->prev = node->next = nullptr;
    node = next;
  }
  objectList.firstChild = objectList.lastChild = nullptr;
}

double Qov::getFrameDelta() const {
  double delta = timer.last - timer.prev;
  if (bDebugLocked || !input) return delta;
  // A 0.02 s step becomes 0.1 s with F11 held and 0.002 s with F10; F11 wins when both are down.
  if (input->isKeyDown(QovInput::KEY_F11)) return delta * 5.0;
  if (input->isKeyDown(QovInput::KEY_F10)) return delta / 10.0;
  return delta;
}

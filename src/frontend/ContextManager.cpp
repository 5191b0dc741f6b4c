#include "frontend/ContextManager.h"

#include "input/QovInput.h"

QOV_IMPLEMENT_CLASS(ContextManager, Context, "ContextManager");

ContextManager::ContextManager() { bEscapeEnds = 0; }

ContextManager::~ContextManager() = default;

void ContextManager::addContext(Context* context) {
  context->bDone = 0;
  appendChild(context);
}

Context* ContextManager::getTopContext() {
  for (BasicLink* node = lastChild; node; node = node->prev) {
    QovBase* object = QovBase::fromLink(node);
    if (object && !object->bDead && object->getClass()->isDerivedFrom(&Context::classRecord))
      return static_cast<Context*>(object);
  }
  return nullptr;
}

void ContextManager::endDoneContexts() {
  bool bEnded = false;
  for (Context* top = getTopContext(); top && top->bDone; top = getTopContext()) {
    removeChild(top);
    if (lastTop == top) lastTop = nullptr;
    top->onExit(true);
    if (top->bDeleteWhenDone) delete top;
    bEnded = true;
  }
  if (bEnded && !getTopContext()) bQuit = true;
}

void ContextManager::followTopContext() {
  Context* top = getTopContext();
  if (top == lastTop) return;
  if (lastTop) lastTop->onExit(false);
  lastTop = top;
  if (!top) return;
  top->onEnter(top->bFirstEnter != 0);
  top->bFirstEnter = 0;
}

void ContextManager::tickContents(double time, double dt) {
  endDoneContexts();
  followTopContext();
  Context* top = getTopContext();
  if (top && top->managerObject) top->managerObject->tick(time, dt);
  Context::tickContents(time, dt);
}

#pragma once
// The root context: a stack of screen contexts, the top one (last child) active.
// Stand-in: ends done contexts and quits after the last one has ended; the key rules
// (Escape, skip keys, confirmation), the pointer drawing and the hover reset come later.
#include "engine/Context.h"

class ContextManager : public Context {
  QOV_DECLARE_CLASS(ContextManager)
public:
  ContextManager();
  ~ContextManager() override;

  void tickContents(double time, double dt) override;
  // Clears the context's bDone and appends it as the last child.
  void addContext(Context* context);
  Context* getTopContext();

  bool bQuit = false;

private:
  void endDoneContexts();
  void followTopContext();

  Context* lastTop = nullptr;
};

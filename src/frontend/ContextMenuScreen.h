#pragma once
// Base of the menu screens: a Context with no behaviour of its own.
#include "engine/Context.h"

class ContextMenuScreen : public Context {
  QOV_DECLARE_CLASS(ContextMenuScreen)
public:
  ContextMenuScreen();
  ~ContextMenuScreen() override;
};

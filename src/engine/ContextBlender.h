#pragma once
// A context whose camera is a CameraMover: the base of cut-scenes and backdrops.
#include "engine/Context.h"

class ContextBlender : public Context {
  QOV_DECLARE_CLASS(ContextBlender)
public:
  ContextBlender();
  ~ContextBlender() override;
};

/*
 * Replaces the Camera made by Context with a CameraMover, which Context's destructor deletes.
 */
#include "engine/ContextBlender.h"

#include "graphics/CameraMover.h"

QOV_IMPLEMENT_CREATABLE_CLASS(ContextBlender, Context, "ContextBlender");

ContextBlender::ContextBlender() {
  delete camera;
  camera = new CameraMover;
}

ContextBlender::~ContextBlender() = default;

/*
 * Defines the menu base class, leaving all behaviour to Context.
 */
#include "frontend/ContextMenuScreen.h"

QOV_IMPLEMENT_HASHED_CLASS(ContextMenuScreen, Context);

ContextMenuScreen::ContextMenuScreen() = default;

ContextMenuScreen::~ContextMenuScreen() = default;

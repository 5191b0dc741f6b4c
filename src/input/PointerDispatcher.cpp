#include "input/PointerDispatcher.h"

QOV_IMPLEMENT_CLASS(PointerDispatcher, QovBase, "PointerDispatcher");

PointerDispatcher::PointerDispatcher() = default;
PointerDispatcher::~PointerDispatcher() = default;

void PointerDispatcher::tick(Context*) {}

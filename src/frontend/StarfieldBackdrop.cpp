/*
 * Adds a plain Starfield and raises the camera's moveStart; a dt of 0.5 adds 8 units.
 */
#include "frontend/StarfieldBackdrop.h"

#include "frontend/Starfield.h"
#include "graphics/CameraMover.h"

StarfieldBackdrop::StarfieldBackdrop() { appendChild(new Starfield(false)); }

void StarfieldBackdrop::tickContents(double, double) {
  QovBase::tick(time, dt);
  static_cast<CameraMover*>(camera)->moveStart.y += float(double(DRIFT_PER_SECOND) * dt);
}

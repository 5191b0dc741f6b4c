#pragma once
// The red tapered beam: "taperBeamRed:0" with the loop sound "redBeamSound".
#include "weapons/TaperBeam.h"

class TaperBeamRed : public TaperBeam {
  QOV_DECLARE_CLASS(TaperBeamRed)
public:
  TaperBeamRed();
  ~TaperBeamRed() override;
};

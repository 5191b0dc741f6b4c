#pragma once
// The green tapered beam: "taperBeamGreen:0" with the loop sound "greenBeamSound".
#include "weapons/TaperBeam.h"

class TaperBeamGreen : public TaperBeam {
  QOV_DECLARE_CLASS(TaperBeamGreen)
public:
  TaperBeamGreen();
  ~TaperBeamGreen() override;
};

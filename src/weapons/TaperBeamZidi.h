#pragma once
// The zidi tapered beam: "taperBeamZidi:0" with the loop sound "zidiBeamSound".
#include "weapons/TaperBeam.h"

class TaperBeamZidi : public TaperBeam {
  QOV_DECLARE_CLASS(TaperBeamZidi)
public:
  TaperBeamZidi();
  ~TaperBeamZidi() override;
};

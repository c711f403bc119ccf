/*
 * Loads its image record on pass 0, without a defaults block, and draws it while the element is
 * visible; state changes and messages are merely reported.
 */
#include "FrontEnd/FEImage.h"

#include "FrontEnd/FEReport.h"

void frontendelement_image::Load(CBlock* block, std::int32_t pass) {
  if (pass == 0) LoadImageAtom(this, block, &Image, nullptr, false);
}

void frontendelement_image::Render() {
  if (!Invisible) Image.Draw(GetFrontEnd());
}

void frontendelement_image::SetState(std::int32_t) { feReport("Can't set state for image"); }

void frontendelement_image::Message(std::int32_t, std::int32_t, std::int32_t, float, std::int32_t) {
  feReportCheck("FrontEnd: an image accepts no message", "false");
}

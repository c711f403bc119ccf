/*
 * Defines the global material system and returns its tables and overlay state to empty.
 */
#include "MatCore8/MatCore.h"

class MatCore MatCore;

void resetMatCore() {
  MatCore.FreeOverlayPages();
  MatCore.RecordOverlayBoxes = false;
  MatCore.OverlayDrawn.clear();
  MatCore.PageMaterialLoader = nullptr;
  MatCore.Lights.Clear();
  MatCore.FreeKeywordMaps();
}

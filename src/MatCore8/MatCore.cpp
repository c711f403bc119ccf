#include "MatCore8/MatCore.h"

class MatCore MatCore;

void resetMatCore() {
  MatCore.FreeOverlayPages();
  MatCore.PageMaterialLoader = nullptr;
  MatCore.Lights.Clear();
  MatCore.FreeKeywordMaps();
}

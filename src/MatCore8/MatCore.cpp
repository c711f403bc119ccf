#include "MatCore8/MatCore.h"

class MatCore MatCore;

void resetMatCore() { MatCore.FreeKeywordMaps(); }

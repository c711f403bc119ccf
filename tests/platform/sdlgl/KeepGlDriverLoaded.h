#pragma once
// Tests that start SDL more than once (or make GL windows without the program's GL
// platform) pin the GL driver as the program does (see platform/d3d8gl/GlDriverPin.h).
#include "platform/d3d8gl/GlDriverPin.h"

namespace testing_support {

inline void keepGlDriverLoaded() { d3d8gl::keepGlDriverLoaded(); }

}  // namespace testing_support

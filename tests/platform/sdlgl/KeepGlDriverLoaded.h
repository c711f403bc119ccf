#pragma once
// Tests that start SDL more than once (or make GL windows without the program's GL
// platform) pin the GL driver as the program does (see platform/sdlgl/GlDriverPin.h).
#include "platform/sdlgl/GlDriverPin.h"

namespace testing_support {

inline void keepGlDriverLoaded() { platform::sdl::keepGlDriverLoaded(); }

}  // namespace testing_support

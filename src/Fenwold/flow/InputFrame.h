#pragma once
// The input frame record: every pad's sample of one logic step (260 bytes), the unit of the
// project data's input queue and of demo files.
#include "utility/InputDevices.h"

#include <cstdint>

struct TInputFrame {
  static constexpr std::uint32_t NUM_PADS = 4;
  JoystickState pads[NUM_PADS];
  std::uint8_t present[NUM_PADS];  // 1: the pad's record holds a sample of this step
};
static_assert(sizeof(TInputFrame) == 260);

// The most recent step's sampled pads, for code that wants the raw pads.
extern TInputFrame g_livePads;

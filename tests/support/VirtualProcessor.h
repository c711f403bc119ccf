#pragma once
// The frame clock (and so the front-end scripts' waits) on a test's virtual clock: the
// processor's counter reads milliseconds, calibrated by a timer that moves the clock on as it
// is read. Hand it to the frame clock's set-up in place of the real processor.
#include "platform/win32/Win32Kernel.h"
#include "utility/CpuInfo.h"

#include <cstdint>

inline ProcessorAccess virtualProcessor() {
  ProcessorAccess access{};
  access.hasCpuid = [] { return true; };
  access.cpuid = [](std::uint32_t, CpuidRegisters& out) { out = CpuidRegisters{}; };
  access.readCounter = [] { return static_cast<std::uint64_t>(timeGetTime()); };
  access.readTimer = [] {
    Sleep(1);
    return timeGetTime();
  };
  return access;
}

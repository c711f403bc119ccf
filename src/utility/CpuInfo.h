#pragma once
// Processor identification and the time-stamp counter.
//
// detectCPU runs once at start-up: it reads the vendor and a few feature bits
// with CPUID and measures the counter's rate against the multimedia timer.
// Afterwards the frame clock and the profiler read the counter through
// readTimeStampCounter and convert with getTimeStampFrequency.
#include <cstdint>

#include "platform/win32/Win32Types.h"

struct CPUInfo {
  char vendor[12];  // CPUID leaf 0 in the order EBX, EDX, ECX; not terminated

  std::uint8_t hasFPU;
  std::uint8_t hasTSC;
  std::uint8_t hasCMOV;
  std::uint8_t hasMMX;
  std::uint8_t hasSSE;
  std::uint8_t hasSSE2;
  std::uint8_t hasAMDMMXExtensions;  // AMD only, extended leaf EDX bit 22
  std::uint8_t hasExtended3DNow;     // AMD only, extended leaf EDX bit 30
  std::uint8_t has3DNow;             // AMD only, extended leaf EDX bit 31

  std::uint8_t isIntel;
  std::uint8_t isAMD;
  std::uint8_t isOther;

  // Counter ticks over the calibration interval (a little over one second).
  // Kept in 64 bits: processors above 4.29 GHz count past 2^32 in that time.
  std::uint64_t ticksPerSecond;
};

extern CPUInfo cpuInfo;
extern std::uint32_t cpuMHz;  // ticksPerSecond / 1,000,000

void detectCPU();
void readTimeStampCounter(std::uint64_t& ticks);
void getTimeStampFrequency(std::uint64_t& ticksPerSecond);

// The processor as detectCPU sees it. Production code uses nativeProcessor();
// tests hand detectCPUWith a scripted one to reach the other vendors, a missing
// CPUID instruction and counters that wrap or stand still.
struct CpuidRegisters {
  std::uint32_t eax, ebx, ecx, edx;
};

struct ProcessorAccess {
  bool (*hasCpuid)();                               // the EFLAGS ID bit can be flipped
  void (*cpuid)(std::uint32_t leaf, CpuidRegisters& out);
  std::uint64_t (*readCounter)();                   // serialised time-stamp read
  DWORD (*readTimer)();                             // milliseconds, wraps at 2^32
  void (*wait)(DWORD milliseconds);                 // may be null: the calibration then spins
};

const ProcessorAccess& nativeProcessor();

// Detection and calibration against the given processor. The counter that
// readTimeStampCounter serves afterwards is the processor's, or the monotonic
// clock (in nanoseconds) when the processor has no usable counter.
void detectCPUWith(const ProcessorAccess& processor);

// The two halves of detectCPUWith; readCpuFeatures reports whether CPUID exists.
bool readCpuFeatures(const ProcessorAccess& processor, CPUInfo& info);
std::uint64_t measureTimeStampFrequency(const ProcessorAccess& processor);

// Back to the state before any detection (counter from the native processor,
// nothing recorded).
void resetCPUInfo();

// Nanoseconds of the monotonic clock: the counter used where the processor has none.
std::uint64_t monotonicNanoseconds();

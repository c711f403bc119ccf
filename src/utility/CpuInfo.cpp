#include "utility/CpuInfo.h"

#include <cstring>
#include <ctime>

#include "platform/win32/Win32Kernel.h"

#if defined(__x86_64__) || defined(__i386__)
#define QUARNEL_HAS_X86_COUNTER 1
#include <cpuid.h>
#include <x86intrin.h>
#else
#define QUARNEL_HAS_X86_COUNTER 0
#endif

namespace {

// Nothing recorded yet: the vendor counts as "other" until CPUID says otherwise.
constexpr CPUInfo initialCpuInfo() {
  CPUInfo info{};
  info.isOther = 1;
  return info;
}

}  // namespace

CPUInfo cpuInfo = initialCpuInfo();
std::uint32_t cpuMHz = 0;

namespace {

constexpr std::uint32_t EFLAGS_ID = 1u << 21;
constexpr std::uint64_t MONOTONIC_TICKS_PER_SECOND = 1000000000ull;

#if QUARNEL_HAS_X86_COUNTER
bool nativeHasCpuid() {
#if defined(__x86_64__)
  const unsigned long long original = __readeflags();
  __writeeflags(original ^ EFLAGS_ID);
  const unsigned long long flipped = __readeflags();
  __writeeflags(original);
#else
  const unsigned int original = __readeflags();
  __writeeflags(original ^ EFLAGS_ID);
  const unsigned int flipped = __readeflags();
  __writeeflags(original);
#endif
  return ((original ^ flipped) & EFLAGS_ID) != 0;
}

void nativeCpuid(std::uint32_t leaf, CpuidRegisters& out) {
  unsigned int a = 0, b = 0, c = 0, d = 0;
  __cpuid(leaf, a, b, c, d);
  out = {a, b, c, d};
}

std::uint64_t nativeReadCounter() { return __rdtsc(); }
#else
bool nativeHasCpuid() { return false; }
void nativeCpuid(std::uint32_t, CpuidRegisters& out) { out = {0, 0, 0, 0}; }
std::uint64_t nativeReadCounter() { return monotonicNanoseconds(); }
#endif

DWORD nativeReadTimer() { return timeGetTime(); }
void nativeWait(DWORD milliseconds) { Sleep(milliseconds); }

const ProcessorAccess s_native = {nativeHasCpuid, nativeCpuid, nativeReadCounter, nativeReadTimer, nativeWait};

// The counter readTimeStampCounter serves, and the rate getTimeStampFrequency reports for it.
std::uint64_t (*s_readCounter)() = nativeReadCounter;

bool edxBit(std::uint32_t edx, int bit) { return (edx >> bit) & 1u; }

// Flags are only ever raised, never cleared, so a second detection cannot lose one.
void raise(std::uint8_t& flag, bool value) {
  if (value) flag = 1;
}

void readCommonFeatures(std::uint32_t edx, CPUInfo& info, bool readSSE2) {
  raise(info.hasFPU, edxBit(edx, 0));
  raise(info.hasTSC, edxBit(edx, 4));
  raise(info.hasCMOV, edxBit(edx, 15));
  raise(info.hasMMX, edxBit(edx, 23));
  raise(info.hasSSE, edxBit(edx, 25));
  if (readSSE2) raise(info.hasSSE2, edxBit(edx, 26));
}

void readAMDExtendedFeatures(const ProcessorAccess& processor, CPUInfo& info) {
  CpuidRegisters regs;
  processor.cpuid(0x80000000u, regs);
  if (regs.eax < 0x80000001u) return;
  processor.cpuid(0x80000001u, regs);
  raise(info.hasAMDMMXExtensions, edxBit(regs.edx, 22));
  raise(info.hasExtended3DNow, edxBit(regs.edx, 30));
  raise(info.has3DNow, edxBit(regs.edx, 31));
}

void useMonotonicCounter() {
  s_readCounter = monotonicNanoseconds;
  cpuInfo.ticksPerSecond = MONOTONIC_TICKS_PER_SECOND;
}

}  // namespace

const ProcessorAccess& nativeProcessor() { return s_native; }

std::uint64_t monotonicNanoseconds() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * MONOTONIC_TICKS_PER_SECOND + static_cast<std::uint64_t>(ts.tv_nsec);
}

bool readCpuFeatures(const ProcessorAccess& processor, CPUInfo& info) {
  if (!processor.hasCpuid()) return false;

  CpuidRegisters regs;
  processor.cpuid(0, regs);
  const std::uint32_t maxLeaf = regs.eax;
  std::memcpy(info.vendor + 0, &regs.ebx, 4);
  std::memcpy(info.vendor + 4, &regs.edx, 4);
  std::memcpy(info.vendor + 8, &regs.ecx, 4);
  if (maxLeaf == 0) return true;

  processor.cpuid(1, regs);
  const std::uint32_t edx = regs.edx;
  if (std::memcmp(info.vendor, "GenuineIntel", 12) == 0) {
    info.isIntel = 1;
    info.isAMD = info.isOther = 0;
    readCommonFeatures(edx, info, true);
  } else if (std::memcmp(info.vendor, "AuthenticAMD", 12) == 0) {
    info.isAMD = 1;
    info.isIntel = info.isOther = 0;
    // SSE2 is left unread for AMD, as the game always recorded it: the flags are only
    // informational and nothing chooses a code path by them.
    readCommonFeatures(edx, info, false);
    readAMDExtendedFeatures(processor, info);
  } else {
    info.isOther = 1;
    info.isIntel = info.isAMD = 0;
    readCommonFeatures(edx, info, true);
  }
  return true;
}

std::uint64_t measureTimeStampFrequency(const ProcessorAccess& processor) {
  // Start just after a timer step so the interval is not cut short by a partial step.
  const DWORD t0 = processor.readTimer();
  DWORD t1;
  do {
    t1 = processor.readTimer();
  } while (static_cast<DWORD>(t1 - t0) <= 1);

  CpuidRegisters serialise;
  processor.cpuid(0, serialise);
  const std::uint64_t start = processor.readCounter();

  // The counter runs on while the thread sleeps: sleeping through most of the second spares a
  // core at every start. The last tenth is spun so that a late wake-up (a busy machine) does
  // not stretch the interval the ticks are counted over.
  constexpr DWORD INTERVAL_MS = 1000;
  constexpr DWORD SPUN_MS = 100;
  if (processor.wait) processor.wait(INTERVAL_MS - SPUN_MS);
  while (static_cast<DWORD>(processor.readTimer() - t1) <= INTERVAL_MS) {
  }

  processor.cpuid(0, serialise);
  const std::uint64_t end = processor.readCounter();
  // Full 64-bit difference: a 32-bit one is wrong for counters above 4.29 GHz.
  return end - start;
}

void detectCPUWith(const ProcessorAccess& processor) {
  s_readCounter = processor.readCounter;
  if (!readCpuFeatures(processor, cpuInfo)) {
    // Without CPUID there is no time-stamp counter either.
    useMonotonicCounter();
    return;
  }
  const std::uint64_t ticks = measureTimeStampFrequency(processor);
  if (ticks == 0) {
    // A counter that stands still would make every later conversion divide by zero.
    useMonotonicCounter();
    return;
  }
  cpuInfo.ticksPerSecond = ticks;
  cpuMHz = static_cast<std::uint32_t>(ticks / 1000000u);
}

void detectCPU() { detectCPUWith(s_native); }

void readTimeStampCounter(std::uint64_t& ticks) { ticks = s_readCounter(); }

void getTimeStampFrequency(std::uint64_t& ticksPerSecond) { ticksPerSecond = cpuInfo.ticksPerSecond; }

void resetCPUInfo() {
  cpuInfo = initialCpuInfo();
  cpuMHz = 0;
  s_readCounter = s_native.readCounter;
}

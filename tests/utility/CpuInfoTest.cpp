#include "utility/CpuInfo.h"
#include "utility/vectormath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace cpu_info_test {

namespace {

// ---- this machine's processor as the kernel describes it ------------------

struct KernelCpu {
  std::string vendor;
  std::set<std::string> flags;
};

KernelCpu readProcCpuinfo() {
  KernelCpu cpu;
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    key.erase(key.find_last_not_of(" \t") + 1);
    const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
    if (key == "vendor_id" && cpu.vendor.empty()) cpu.vendor = value;
    if (key == "flags" && cpu.flags.empty()) {
      std::istringstream words(value);
      std::string word;
      while (words >> word) cpu.flags.insert(word);
    }
  }
  return cpu;
}

CPUInfo freshInfo() {
  CPUInfo info{};
  info.isOther = 1;
  return info;
}

TEST(CpuFeatures, VendorAndFlagsAgreeWithTheKernel) {
  const KernelCpu kernel = readProcCpuinfo();
  if (kernel.vendor.empty()) GTEST_SKIP() << "no vendor_id in /proc/cpuinfo (not an x86 machine)";

  CPUInfo info = freshInfo();
  ASSERT_TRUE(readCpuFeatures(nativeProcessor(), info));
  EXPECT_EQ(std::string(info.vendor, 12), kernel.vendor);

  const bool intel = kernel.vendor == "GenuineIntel";
  const bool amd = kernel.vendor == "AuthenticAMD";
  EXPECT_EQ(info.isIntel != 0, intel);
  EXPECT_EQ(info.isAMD != 0, amd);
  EXPECT_EQ(info.isOther != 0, !intel && !amd);

  const std::map<std::string, std::uint8_t> common = {{"fpu", info.hasFPU}, {"tsc", info.hasTSC},
                                                      {"cmov", info.hasCMOV}, {"mmx", info.hasMMX},
                                                      {"sse", info.hasSSE}};
  for (const auto& [name, flag] : common) EXPECT_EQ(flag != 0, kernel.flags.count(name) != 0) << name;
  // SSE2 is only read for Intel and other vendors; on AMD it stays clear.
  EXPECT_EQ(info.hasSSE2 != 0, !amd && kernel.flags.count("sse2") != 0);

  // The extended leaf is only read for AMD processors.
  const std::map<std::string, std::uint8_t> amdOnly = {
      {"mmxext", info.hasAMDMMXExtensions}, {"3dnowext", info.hasExtended3DNow}, {"3dnow", info.has3DNow}};
  for (const auto& [name, flag] : amdOnly) EXPECT_EQ(flag != 0, amd && kernel.flags.count(name) != 0) << name;
}

// ---- a scripted processor --------------------------------------------------

struct Script {
  bool hasCpuid = true;
  std::map<std::uint32_t, CpuidRegisters> leaves;
  std::uint64_t counterAtZero = 0;
  std::uint64_t ticksPerMillisecond = 0;
  DWORD now = 0;  // the timer advances by 1 ms each time it is read
  DWORD firstTimerReading = 0;
  bool timerRead = false;
};
Script g_script;

bool scriptedHasCpuid() { return g_script.hasCpuid; }
void scriptedCpuid(std::uint32_t leaf, CpuidRegisters& out) {
  const auto it = g_script.leaves.find(leaf);
  out = it != g_script.leaves.end() ? it->second : CpuidRegisters{0, 0, 0, 0};
}
std::uint64_t scriptedCounter() {
  return g_script.counterAtZero + static_cast<DWORD>(g_script.now - g_script.firstTimerReading) * g_script.ticksPerMillisecond;
}
DWORD scriptedTimer() {
  if (!g_script.timerRead) {
    g_script.timerRead = true;
    g_script.firstTimerReading = g_script.now;
  }
  return g_script.now++;
}

const ProcessorAccess kScripted = {scriptedHasCpuid, scriptedCpuid, scriptedCounter, scriptedTimer, nullptr};

CpuidRegisters vendorLeaf(std::uint32_t maxLeaf, const char* vendor) {
  CpuidRegisters r{maxLeaf, 0, 0, 0};
  std::memcpy(&r.ebx, vendor + 0, 4);
  std::memcpy(&r.edx, vendor + 4, 4);
  std::memcpy(&r.ecx, vendor + 8, 4);
  return r;
}

constexpr std::uint32_t ALL_COMMON_BITS = (1u << 0) | (1u << 4) | (1u << 15) | (1u << 23) | (1u << 25) | (1u << 26);
constexpr std::uint32_t ALL_AMD_EXTENDED_BITS = (1u << 22) | (1u << 30) | (1u << 31);

class ScriptedCpu : public ::testing::Test {
 protected:
  void SetUp() override {
    g_script = Script{};
    resetCPUInfo();
  }
  void TearDown() override { resetCPUInfo(); }
};

TEST_F(ScriptedCpu, FlagsByVendor) {
  struct Case {
    const char* vendor;
    std::uint8_t CPUInfo::*vendorFlag;
    bool readsExtendedLeaf;
    bool readsSSE2;
  };
  const Case cases[] = {{"GenuineIntel", &CPUInfo::isIntel, false, true},
                        {"AuthenticAMD", &CPUInfo::isAMD, true, false},
                        {"CyrixInstead", &CPUInfo::isOther, false, true}};
  for (const Case& c : cases) {
    g_script = Script{};
    g_script.leaves[0] = vendorLeaf(1, c.vendor);
    g_script.leaves[1] = {0, 0, 0, ALL_COMMON_BITS};
    g_script.leaves[0x80000000u] = {0x80000001u, 0, 0, 0};
    g_script.leaves[0x80000001u] = {0, 0, 0, ALL_AMD_EXTENDED_BITS};
    CPUInfo info = freshInfo();
    ASSERT_TRUE(readCpuFeatures(kScripted, info));
    EXPECT_EQ(std::string(info.vendor, 12), c.vendor);
    EXPECT_EQ(info.isIntel + info.isAMD + info.isOther, 1) << c.vendor;
    EXPECT_EQ(info.*c.vendorFlag, 1) << c.vendor;
    EXPECT_TRUE(info.hasFPU && info.hasTSC && info.hasCMOV && info.hasMMX && info.hasSSE) << c.vendor;
    EXPECT_EQ(info.hasSSE2, c.readsSSE2 ? 1 : 0) << c.vendor;
    EXPECT_EQ(info.hasAMDMMXExtensions && info.hasExtended3DNow && info.has3DNow, c.readsExtendedLeaf) << c.vendor;
  }
}

TEST_F(ScriptedCpu, SingleBitsLandInTheirFlags) {
  const std::pair<std::uint32_t, std::uint8_t CPUInfo::*> bits[] = {
      {0, &CPUInfo::hasFPU},   {4, &CPUInfo::hasTSC},  {15, &CPUInfo::hasCMOV},
      {23, &CPUInfo::hasMMX}, {25, &CPUInfo::hasSSE}, {26, &CPUInfo::hasSSE2}};
  for (const auto& [bit, flag] : bits) {
    g_script.leaves[0] = vendorLeaf(1, "GenuineIntel");
    g_script.leaves[1] = {0, 0, 0, 1u << bit};
    CPUInfo info = freshInfo();
    readCpuFeatures(kScripted, info);
    EXPECT_EQ(info.*flag, 1) << bit;
    const int raised = info.hasFPU + info.hasTSC + info.hasCMOV + info.hasMMX + info.hasSSE + info.hasSSE2;
    EXPECT_EQ(raised, 1) << bit;
  }
}

TEST_F(ScriptedCpu, AMDWithoutTheExtendedLeafKeepsTheExtendedFlagsClear) {
  g_script.leaves[0] = vendorLeaf(1, "AuthenticAMD");
  g_script.leaves[1] = {0, 0, 0, ALL_COMMON_BITS};
  g_script.leaves[0x80000000u] = {0x80000000u, 0, 0, 0};
  g_script.leaves[0x80000001u] = {0, 0, 0, ALL_AMD_EXTENDED_BITS};
  CPUInfo info = freshInfo();
  readCpuFeatures(kScripted, info);
  EXPECT_EQ(info.has3DNow, 0);
  EXPECT_EQ(info.hasAMDMMXExtensions, 0);
}

TEST_F(ScriptedCpu, Leaf0OnlyRecordsNoFlagsButIsStillCalibrated) {
  g_script.leaves[0] = vendorLeaf(0, "GenuineIntel");
  g_script.leaves[1] = {0, 0, 0, ALL_COMMON_BITS};
  g_script.ticksPerMillisecond = 1000000;  // 1 GHz
  detectCPUWith(kScripted);
  EXPECT_EQ(std::string(cpuInfo.vendor, 12), "GenuineIntel");
  EXPECT_EQ(cpuInfo.hasFPU, 0);
  EXPECT_EQ(cpuInfo.isOther, 1);  // the vendor flags are decided with the feature leaf
  EXPECT_EQ(cpuInfo.ticksPerSecond, 1001u * 1000000u);
  EXPECT_EQ(cpuMHz, 1001u);
}

TEST_F(ScriptedCpu, CalibrationCountsOver1001TimerMillisecondsAfterATimerStep) {
  g_script.leaves[0] = vendorLeaf(1, "GenuineIntel");
  g_script.ticksPerMillisecond = 2000000;
  detectCPUWith(kScripted);
  EXPECT_EQ(cpuInfo.ticksPerSecond, 1001u * 2000000u);
  EXPECT_EQ(cpuMHz, 2002u);
  // The wait for the timer step (2 ms) and the interval itself (1001 ms),
  // with each reading of the timer advancing it: nothing more.
  EXPECT_LE(static_cast<DWORD>(g_script.now - g_script.firstTimerReading), 1004u);
  std::uint64_t frequency = 0;
  getTimeStampFrequency(frequency);
  EXPECT_EQ(frequency, cpuInfo.ticksPerSecond);
}

TEST_F(ScriptedCpu, CountersThatWrapAndCountersAbove4GHz) {
  struct Case {
    const char* name;
    std::uint64_t counterAtZero;
    std::uint64_t ticksPerMillisecond;
    DWORD timerStart;
  };
  const Case cases[] = {
      {"low word wraps during the interval", 0xFFFFFFF0ull - 1000, 3000000, 100},
      {"5 GHz: more than 2^32 ticks in the interval", 0x12345678ull, 5000000, 100},
      {"whole counter wraps", 0xFFFFFFFFFFFFFF00ull, 3000000, 100},
      {"timer wraps at 2^32 during the interval", 0, 2500000, 0xFFFFFE00u},
  };
  for (const Case& c : cases) {
    g_script = Script{};
    g_script.leaves[0] = vendorLeaf(1, "AuthenticAMD");
    g_script.counterAtZero = c.counterAtZero;
    g_script.ticksPerMillisecond = c.ticksPerMillisecond;
    g_script.now = c.timerStart;
    resetCPUInfo();
    detectCPUWith(kScripted);
    EXPECT_EQ(cpuInfo.ticksPerSecond, 1001u * c.ticksPerMillisecond) << c.name;
    EXPECT_EQ(cpuMHz, 1001u * c.ticksPerMillisecond / 1000000u) << c.name;
  }
}

TEST_F(ScriptedCpu, WithoutCpuidNothingIsRecordedAndTheClockServesAsCounter) {
  g_script.hasCpuid = false;
  g_script.ticksPerMillisecond = 1000000;
  detectCPUWith(kScripted);
  EXPECT_EQ(g_script.now, 0u) << "no calibration without CPUID";
  EXPECT_EQ(cpuMHz, 0u);
  EXPECT_EQ(cpuInfo.isOther, 1);
  EXPECT_EQ(cpuInfo.hasTSC, 0);

  // Callers divide by the rate: it is the monotonic clock's, never 0.
  std::uint64_t frequency = 0;
  getTimeStampFrequency(frequency);
  EXPECT_EQ(frequency, 1000000000u);
  std::uint64_t first = 0, second = 0;
  readTimeStampCounter(first);
  const timespec pause = {0, 2000000};
  nanosleep(&pause, nullptr);
  readTimeStampCounter(second);
  EXPECT_GE(second - first, 2000000u);
}

TEST_F(ScriptedCpu, ACounterThatStandsStillFallsBackToTheClock) {
  g_script.leaves[0] = vendorLeaf(1, "GenuineIntel");
  g_script.ticksPerMillisecond = 0;
  detectCPUWith(kScripted);
  std::uint64_t frequency = 0;
  getTimeStampFrequency(frequency);
  EXPECT_EQ(frequency, 1000000000u);
  EXPECT_EQ(cpuMHz, 0u);
  std::uint64_t a = 0, b = 0;
  readTimeStampCounter(a);
  const timespec pause = {0, 1000000};
  nanosleep(&pause, nullptr);
  readTimeStampCounter(b);
  EXPECT_GT(b, a);
}

TEST_F(ScriptedCpu, NothingDetectedYetReportsAZeroRate) {
  std::uint64_t frequency = 1;
  getTimeStampFrequency(frequency);
  EXPECT_EQ(frequency, 0u);
  EXPECT_EQ(cpuInfo.isOther, 1);
  EXPECT_EQ(cpuInfo.isIntel, 0);
}

// ---- the real calibration, once for this test process -----------------------

double secondsOf(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The real processor, with each counter read paired with the kernel's clock read right
// around it, so that every interval below is known from both of its ends.
// The raw clock measures the counter's rate; the timer the calibration waits on runs on
// CLOCK_MONOTONIC, which time synchronisation may slew against the raw clock, so the
// length of the wait is checked on that clock.
struct TimedRead {
  std::uint64_t counter;
  double clockBefore;
  double clockAfter;
  double timerClockBefore;
  double timerClockAfter;
  std::optional<double> timerStepRead;  // the clock before the timer's last read till then
};
std::vector<TimedRead> g_timedReads;

// The monotonic clock just before the last read of the timer the calibration waits on: for
// the first counter read, the timer's step that the wait counts from.
std::optional<double> g_lastTimerRead;

DWORD timedTimerRead() {
  g_lastTimerRead = secondsOf(CLOCK_MONOTONIC);
  return timeGetTime();
}

std::uint64_t timedCounterRead() {
  TimedRead read;
  read.timerStepRead = g_lastTimerRead;
  read.timerClockBefore = secondsOf(CLOCK_MONOTONIC);
  read.clockBefore = secondsOf(CLOCK_MONOTONIC_RAW);
  read.counter = nativeProcessor().readCounter();
  read.clockAfter = secondsOf(CLOCK_MONOTONIC_RAW);
  read.timerClockAfter = secondsOf(CLOCK_MONOTONIC);
  g_timedReads.push_back(read);
  return read.counter;
}

TEST(TimeStampCalibration, CountsTheCounterOverAtLeastOneSecondOfTheTimer) {
  resetCPUInfo();
  g_timedReads.clear();
  ProcessorAccess timed = nativeProcessor();
  timed.readCounter = timedCounterRead;
  g_lastTimerRead.reset();
  timed.readTimer = timedTimerRead;
  const double processorBefore = secondsOf(CLOCK_THREAD_CPUTIME_ID);
  detectCPUWith(timed);
  // Every program start calibrates: it sleeps through most of the second instead of spinning.
  EXPECT_LT(secondsOf(CLOCK_THREAD_CPUTIME_ID) - processorBefore, 0.5);
  ASSERT_EQ(g_timedReads.size(), 2u) << "one read at the start and one at the end";
  const TimedRead start = g_timedReads[0];
  const TimedRead end = g_timedReads[1];

  std::uint64_t frequency = 0;
  getTimeStampFrequency(frequency);
  EXPECT_EQ(frequency, cpuInfo.ticksPerSecond);
  ASSERT_GT(frequency, 0u);
  EXPECT_EQ(frequency, end.counter - start.counter);
  EXPECT_EQ(cpuMHz, static_cast<std::uint32_t>(frequency / 1000000u));

  // More than 1000 ms of the timer lie between the timer's step the wait starts from and the
  // last read; a load can only lengthen it. (A thread held off the processor between that step
  // and the first counter read counts over less: the interval is the timer's, not the reads'.)
  ASSERT_TRUE(start.timerStepRead.has_value()) << "the wait starts from a step of the timer";
  EXPECT_GE(end.timerClockAfter - *start.timerStepRead, 1.0);
  const double longest = end.clockAfter - start.clockBefore;
  const double shortest = end.clockBefore - start.clockAfter;

  // The counted ticks match the counter's own rate over that interval. The rate comes from
  // two more paired reads; every bound is taken from the clock readings around the reads,
  // so a busy machine widens the bounds instead of failing the check.
  g_timedReads.clear();
  timedCounterRead();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  timedCounterRead();
  const TimedRead first = g_timedReads[0];
  const TimedRead last = g_timedReads[1];
  const double ticks = static_cast<double>(last.counter - first.counter);
  const double slowest = ticks / (last.clockAfter - first.clockBefore);
  const double fastest = ticks / (last.clockBefore - first.clockAfter);
  const double tolerance = 0.001;  // clock and counter granularity
  EXPECT_GE(static_cast<double>(frequency), (1 - tolerance) * slowest * shortest)
      << "rate " << slowest << " to " << fastest << " over " << shortest << " to " << longest << " s";
  EXPECT_LE(static_cast<double>(frequency), (1 + tolerance) * fastest * longest)
      << "rate " << slowest << " to " << fastest << " over " << shortest << " to " << longest << " s";

  std::uint64_t a = 0, b = 0;
  readTimeStampCounter(a);
  readTimeStampCounter(b);
  EXPECT_GE(b, a);
  resetCPUInfo();
  g_timedReads.clear();
}

}  // namespace

}  // namespace cpu_info_test

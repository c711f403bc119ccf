#pragma once
// The engine's tests run in a scratch game folder with the scripts of fe_writer.py, the
// recording element kind for every type, a frame clock the test moves by hand, a 640 x 480
// display and an audio manager over the recording back end.
#include "../Audio/RecordingBackEnd.h"
#include "D3DCore8/D3DCore.h"
#include "FrontEnd/FrontEnd.h"
#include "RecordingElement.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/CpuInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace fe_test {

// The device wrapper's frame clock reads the time-stamp counter; the test's counter is its
// own millisecond count.
class ManualFrameClock {
 public:
  static void install() {
    calibrating() = true;
    ProcessorAccess access{[] { return true; },
                           [](std::uint32_t, CpuidRegisters& out) { out = CpuidRegisters{0, 0, 0, 0}; },
                           [] { return calibrating() ? ++calibrationTicks() : now(); },
                           [] { return static_cast<DWORD>(++timer()); },
                           nullptr};
    detectCPUWith(access);
    calibrating() = false;
    cpuInfo.ticksPerSecond = 1000;
    D3DCore.TimeStampStart = 0;
    set(1000);
  }
  static void uninstall() { resetCPUInfo(); }
  // Moves the counter and makes it the frame clock, as a frame start does.
  static void set(std::uint64_t ms) {
    now() = ms;
    D3DCore.UpdateAnimTime();
  }
  static void advance(std::uint64_t ms) { set(now() + ms); }
  static std::uint64_t& now() {
    static std::uint64_t value = 0;
    return value;
  }

 private:
  static bool& calibrating() {
    static bool value = false;
    return value;
  }
  static std::uint64_t& calibrationTicks() {
    static std::uint64_t value = 0;
    return value;
  }
  static std::uint32_t& timer() {
    static std::uint32_t value = 0;
    return value;
  }
};

class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerRecordingKinds();
    messageLog().clear();
    ManualFrameClock::install();
    savedWidth = D3DCore.ScreenWidth;
    savedHeight = D3DCore.ScreenHeight;
    D3DCore.ScreenWidth = 640;
    D3DCore.ScreenHeight = 480;
    writeFixtures();
  }
  void TearDown() override {
    if (fe.IsInitialised()) fe.Unload();
    D3DCore.ScreenWidth = savedWidth;
    D3DCore.ScreenHeight = savedHeight;
    ManualFrameClock::uninstall();
    resetFEElementConstructors();
  }

  void writeFixtures() {
#ifdef QUARNEL_PYTHON3
    const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_FE_WRITER + " " + dir.path();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
#else
    GTEST_SKIP() << "no python3 for the script writer";
#endif
  }

  bool load(const char* path) { return fe.Load(path, &audio); }

  // Every failed assertion's message, joined, for failure output.
  std::string reports() const {
    std::string out;
    for (const auto& f : capture.failures()) out += "[" + f.message + "|" + f.expression + "]\n";
    return out;
  }

  testing_support::ScratchDir dir;
  testing_support::AssertCapture capture;
  CAudioManager audio;
  RecordingBackEnd* backEnd = RecordingBackEnd::install(audio);
  CFrontEnd fe;
  std::uint32_t savedWidth = 0, savedHeight = 0;
};

inline RecordingElement* recording(CFrontEnd& fe, const char* screen, const char* element) {
  std::int32_t s = -1, e = -1;
  if (!fe.FindScreen(screen, &s) || !fe.GetScreen(s)->FindElement(element, &e)) return nullptr;
  return static_cast<RecordingElement*>(fe.GetScreen(s)->GetElement(e));
}

}  // namespace fe_test

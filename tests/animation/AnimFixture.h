#pragma once
// Keyframe animations in a scratch folder: the list-element pool, assertion capture, and
// small animation files written inline.
#include "animation/AnimController.h"
#include "animation/Animation.h"
#include "platform/win32/Win32Clock.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <string>

namespace anim_test {

// A Linear root "root" with one child "child": POS keys at 0, 2400 and 4800 ticks
// (0, 500 and 1000 ms) at x = 0, 5 and 10.
inline const char* kLinearFile =
    "#HIERARCHY\n"
    "\"root-entry\" \"\"\n"
    "\"child\" \"root\"\n"
    "#NAME:\"root\"\n"
    "#TRACK:POS #CONTROLLER:Linear\n"
    "0,[0,0,0],2400,[5,0,0],4800,[10,0,0]\n"
    "#NAME:\"child\"\n"
    "#TRACK:POS #CONTROLLER:Linear\n"
    "0,[1,2,3]\n";

class AnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pElementMem) initListElementPool();
  }
  void TearDown() override { platform::resetClock(); }

  std::string write(const std::string& name, const std::string& text) {
    dir.writeFile(name, text);
    return name;
  }

  testing_support::ScratchDir dir;
  testing_support::AssertCapture asserts;
};

}  // namespace anim_test

/*
 * Before each test the Python writer fills the test's own scratch folder, script() turns a file
 * name into its path there, and two scripted channels stand ready; a failed writer run fails the
 * test, and without a configured writer it is skipped.
 */
#pragma once
// The anim-state scripts of anim_state_writer.py in a scratch folder, and a scripted channel.
#include "ScriptedAnimChannel.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class AnimScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(QUARNEL_ANIM_STATE_WRITER)
    const std::string command = std::string(QUARNEL_ANIM_PYTHON3) + " " + QUARNEL_ANIM_STATE_WRITER + " " + scratch.path();
    ASSERT_EQ(std::system(command.c_str()), 0);
#else
    GTEST_SKIP() << "no Python to write the anim-state scripts";
#endif
  }
  std::string script(const char* name) const { return scratch.path() + "/" + name; }

  testing_support::ScratchDir scratch;
  ScriptedAnimChannel legs, torso;
};

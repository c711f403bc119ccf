#pragma once
// Collects the stripifier's reports for a test; the fixture resets the stripifier.
#include "Stripifier/Stripifier.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace strip_test {

struct ReportLog {
  static std::vector<std::uint32_t> messages;  // codes of kind 0, in order
  static std::vector<float> progress;  // progress / faceCount of kind 1
  static bool cancelAtFirstProgress;
  static void callback(TStripReport* report);
  static std::size_t count(std::uint32_t code);
  static void clear();
};

class StripifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetStripifier();
    ReportLog::clear();
  }
  void TearDown() override { resetStripifier(); }
};

}  // namespace strip_test

/*
 * Test fixtures derive from the world below, which starts each test from reset globals, a group
 * with four body corners and a clock at 1000. A test installs a ground, makes an instance through
 * the group and hands it to a controller, then alternates tick() with the controller's update().
 * The instance keeps what the controller told it, and the group's answer about its animation's
 * motion can hold a body still. Ground heights come from a pure function of the cell, so the
 * loaded map and a map written out for the reference program agree.
 */
#pragma once
// A world for the motion controllers: an AI height map (flat, a plane or a sinusoid), the
// game clock stepped by hand and an animation group whose animation carries the body.
#include "ai/AIMap.h"
#include "ai/Motion.h"
#include "ai/ObjAnim.h"
#include "ai/WorldMgr.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "MatCore8/HWBaseObject.h"
#include "global/ProjectData.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace motion_testing {

// Records what the controller tells its animation.
class RecordingInstance : public CAnimInstance {
 public:
  void hold() override {}
  void playOnce(std::int32_t) override {}
  void playLoop(std::int32_t) override {}
  void animate() override { ++animated; }
  std::int32_t renderInstance(const TCascadedNode* transform) override {
    ++rendered;
    // Copied, because the caller's node may be gone when the test looks; a null transform leaves
    // the previous copy in place.
    if (transform) lastTransform = *transform;
    return renderAnswer;
  }
  void setSpeedProportion(float) override {}
  void setMoveDistance(float d) override { moveDistance = d; }
  void setTurnAngle(float a) override { turnAngle = a; }

  int animated = 0;
  int rendered = 0;
  std::int32_t renderAnswer = 0;
  // -1 marks a value not handed over yet, so a test can tell a missing call from a call with 0.
  float moveDistance = -1.0f;
  float turnAngle = -1.0f;
  TCascadedNode lastTransform;
};

// One animation (id 0) carrying the body when `carries` is set.
class CarryingGroup : public CObjAnimGroup {
 public:
  bool addAnimation(const char*, std::int32_t, const char*) override { return false; }
  CAnimInstance* createInstance() override {
    // The entry is claimed before the instance is made, so a full table returns null with nothing
    // allocated.
    CAnimInstance** slot = allocInstanceSlot();
    if (!slot) return nullptr;
    auto* inst = new RecordingInstance;
    inst->d_pMyGroup = this;
    // Id 0 is the one animation findAnimation knows, so the instance starts on a valid one.
    inst->d_animationParam.currentAnimId = 0;
    *slot = inst;
    return inst;
  }
  std::int32_t findAnimation(std::int32_t id) override { return id == 0 ? 0 : -1; }
  std::int32_t renderInstance(CAnimInstance*, const TCascadedNode*) override { return 0; }
  void animateInstance(CAnimationParam*) override {}
  // Both outputs are written even when the answer is false, so a caller reads 0 and not leftovers.
  bool getAnimMotion(std::int32_t, float* angle, float* distance) override {
    *angle = carries ? 90.0f : 0.0f;
    *distance = carries ? 120.0f : 0.0f;
    return carries;
  }
  RecordingInstance* make() { return static_cast<RecordingInstance*>(createInstance()); }

  // Shared by the group's instances and read at each query: a test may flip it between two steps.
  bool carries = true;
};

enum class Ground { Plane, Sinusoid };

// Cell heights of the two test grounds (tile length 100, 64 cells a side).
inline std::uint16_t groundCell(Ground g, std::uint32_t cx, std::uint32_t cy) {
  // Cell (10, 20) gives 100 + 30 + 40 = 170; the far corner (63, 63) gives 415.
  if (g == Ground::Plane) return static_cast<std::uint16_t>(100 + 3 * cx + 2 * cy);
  // Stays between 100 and 500, so the rounded height fits the unsigned cell.
  const double h = 300.0 + 200.0 * std::sin(cx * 0.4) * std::cos(cy * 0.3);
  return static_cast<std::uint16_t>(std::lround(h));
}

class MotionWorld : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kCells = 64;
  static constexpr std::uint32_t kStepMs = 33;

  void SetUp() override {
    resetProjData();
    resetWorldMgr();
    resetTileLength();
    // The corners go round an 80 by 50 rectangle in order, 5 above the body's origin.
    group.d_staticPhysical.d_numPhysicalPos = 4;
    group.d_staticPhysical.d_positions[0] = Vector3(40.0f, 25.0f, 5.0f);
    group.d_staticPhysical.d_positions[1] = Vector3(40.0f, -25.0f, 5.0f);
    group.d_staticPhysical.d_positions[2] = Vector3(-40.0f, -25.0f, 5.0f);
    group.d_staticPhysical.d_positions[3] = Vector3(-40.0f, 25.0f, 5.0f);
    getProjData()->setTime(1000);
  }
  void TearDown() override {
    resetWorldMgr();
    resetProjData();
  }

  void useGround(Ground g) {
    auto map = std::make_unique<CAIMap>(kCells);
    for (std::uint32_t y = 0; y < kCells; ++y)
      for (std::uint32_t x = 0; x < kCells; ++x) map->setCell(x, y, groundCell(g, x, y));
    getWorldMgr()->setAIMap(std::move(map));
  }
  void flatGround(std::uint16_t height) {
    auto map = std::make_unique<CAIMap>(kCells);
    for (std::uint32_t y = 0; y < kCells; ++y)
      for (std::uint32_t x = 0; x < kCells; ++x) map->setCell(x, y, height);
    getWorldMgr()->setAIMap(std::move(map));
  }
  // Walking controllers take their step length from the clock, so this goes before each update();
  // ten default ticks make 330 ms.
  void tick(std::uint32_t ms = kStepMs) { getProjData()->setTime(getProjData()->getTime() + ms); }

  static bool havePython() {
#ifdef QUARNEL_MOTION_PYTHON
    return true;
#else
    return false;
#endif
  }
  // Runs the motion reference on a folder; its exit code.
  static int reference(const char* command, const std::string& folder) {
#ifdef QUARNEL_MOTION_PYTHON
    const std::string line =
        std::string(QUARNEL_MOTION_PYTHON) + " " + QUARNEL_MOTION_REFERENCE + " " + command + " " + folder;
    return std::system(line.c_str());
#else
    (void)command;
    (void)folder;
    // Not 0, so a test that expects agreement without first asking havePython() fails instead of
    // passing unchecked.
    return -1;
#endif
  }

  // As a fixture member it outlives the controllers a test body declares, which hold instances of
  // this group.
  CarryingGroup group;
  testing_support::ScratchDir scratch;
};

}  // namespace motion_testing

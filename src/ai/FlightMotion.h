#pragma once
// CFlightMotion (motion kind 5): flies a body without physics. Each logic step it turns
// the body towards a wanted direction within a turn limit, keeps it clear of the ground,
// inside the level's flight area and under a ceiling, makes attack runs past a target,
// banks in turns, spins it about its forward axis with its speed, and moves it along its
// forward axis at a speed that rises or falls by fixed steps. Every quantity of the step
// is per logic step; the elapsed time is not read.
//
//   CFlightMotion flier;                      // the flight area from the landscape's size
//   flier.setFlightDef(definition);           // the unit's FLIGHT_PHYSICAL values
//   flier.place(start, angles, scale);
//   each step: flier.steerToPoint(dir, 1.0f, target); flier.update();
#include "ai/FlightDef.h"
#include "ai/Motion.h"

#include <cstdint>

class CFlightMotion : public CObjAnimInstance {
 public:
  CFlightMotion();
  ~CFlightMotion() override;

  bool setMove(std::uint8_t directionFlags, float speed) override;
  bool steerToPoint(const Vector3& direction, float speed, const Vector3& target) override;
  bool steer(const Vector3& direction, float speed) override;
  bool setTurnRates(float, float, float) override { return false; }
  bool stop() override;
  bool update() override;
  void setPosition(const Vector3& position) override { d_physical.position = position; }
  void place(const Vector3& position, const Vector3& angles, const Vector3& scale) override;
  void render() override;
  bool getBoundingSphere(std::int32_t id, std::int32_t ignored, Vector3* centre, float* radius) override;
  void* getVisual() override;

  // Copies the definition and converts its angles to radians (per step for the bank speed).
  void setFlightDef(const CFlightDef& definition);
  void setModelInstance(CModelInst* instance, std::uint32_t handle) {
    d_pModelInst = instance;
    d_modelHandle = handle;
  }

  CModelInst* d_pModelInst = nullptr;
  std::uint32_t d_modelHandle = 0;
  Matrix3x3 d_flightOrientation;  // drawn with; copied into the body every step
  Vector3 d_targetPoint;
  bool d_targetMode = false;
  std::uint32_t d_leaveDeadline = 0;  // ms
  bool d_leaveTimerRunning = false;
  CFlightDef* d_pFlightDef;  // owned
  bool d_attackRun = false;
  float d_spinAngle = 0.0f;  // radians
  float d_bankAngle = 0.0f;  // radians
  float d_areaMin, d_areaMax, d_wallMargin;
  float d_centreX, d_centreY;
  bool d_ceilingEnabled = true;

 private:
  // The point the body aims at in target mode (cruise, attack run, leaving).
  Vector3 aimPoint(float groundBelow, float forwardDotHeading);

  // The ground along the body's track: the least height above it (altitude, the height above
  // the ground below, included) and the steepest way up it asks for, from the slopes there and
  // from keeping the body's height (up to mingroundavoidheight) over each probe.
  struct GroundAhead {
    float clearance;
    Vector3 climb;
  };
  static constexpr float GROUND_PROBE_SPACING = 300.0f;
  static constexpr int GROUND_PROBES = 10;
  GroundAhead groundAhead(float altitude) const;
};

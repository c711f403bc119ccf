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
#include "ai/Motion.h"

#include <cstdint>

// The flight parameters; the defaults are the controller's own until the unit's
// definition replaces them.
struct CFlightDef {
  float cruiseheight = 3500.0f;       // least aim height far from a target; cap of the leave height
  float cruisedistance = 5000.0f;     // beyond this (horizontally) the body cruises to the target
  float approachdistance = 1000.0f;   // an attack run begins within this
  float leavedistance = 3000.0f;      // length of an attack run
  float leaveheight = 1500.0f;        // climb above the target after passing it
  float maxgroundavoidheight = 1200.0f;
  float mingroundavoidheight = 500.0f;
  float minspeed = 40.0f;
  float maxspeed = 80.0f;
  float acceleration = 1.0f;          // per step
  float deceleration = 1.0f;          // per step
  float maxturnspeed = 0.3f;          // degrees per second at 30 steps per second
  float rotationfactor = 0.0015f;     // spin per step per unit of speed, radians
  float fireangle = 0.8f;
  float bankfactor = 0.0f;
  float maxrollangle = 0.0f;          // degrees in a definition, radians once set
  float bankspeed = 45.0f;            // degrees per second in a definition, radians per step once set
  std::uint32_t maxignoretime = 5000; // ms an attack run keeps going with the target behind
  std::uint32_t minchasetime = 6000;  // ms
  float flightCeiling = 6000.0f;
  float cruiseDistanceSq = 0.0f;      // derived by setFlightDef
  float approachDistanceSq = 0.0f;
  float leaveDistanceSq = 0.0f;
};
static_assert(sizeof(CFlightDef) == 92, "the definition record is 23 words");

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
};

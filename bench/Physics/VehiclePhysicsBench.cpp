// One smoothed step (speed and steering demands, integration, the four-corner fit to the AI
// height map, the slerp and the lean) of 500 vehicles, beside a plain loop of the same
// arithmetic in flat arrays that reads no map: its corners stand on ground at height 0.
#include "Fenwold/landscape/LandTileLength.h"
#include "Physics/VehiclePhysics.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Times one update of 500 vehicles through CVehiclePhysics against the same step written out over
// plain structs. Both sides share the limits, starting positions and steering directions made by
// the helpers here, while only the CVehiclePhysics side needs the height map that makeMap
// installs. State carries over between iterations, so the vehicles keep accelerating, turning and
// moving instead of repeating one step.
constexpr std::size_t VEHICLES = 500;
constexpr std::uint32_t MAP_WIDTH = 128;

TVehicleDefinition definition() {
  TVehicleDefinition d;
  // Speeds, accelerations and angles are per step, not per second: the plain loop adds them with
  // no time factor.
  d.topspeed = 12.0f;
  d.maxacceleration = 1.5f;
  d.maxdeceleration = 2.5f;
  d.hoverheight = 20.0f;
  d.skidfactor = 0.5f;
  d.maxangularvelocity = 0.06f;
  d.maxangularacceleration = 0.01f;
  d.maxpitch = 0.2f;
  d.maxpitchchange = 0.02f;
  d.pitchaccelerationfactor = 0.05f;
  d.pitchvelocityfactor = 0.01f;
  d.maxroll = 0.25f;
  d.maxrollchange = 0.03f;
  d.rollfactor = 2.0f;
  d.allowpitching = 1;
  // The order is front left, front right, rear right, rear left, with x forward and y left. The
  // plain loop's fit takes its forward and left directions from these positions in the array.
  d.corners[0] = Vector3(60.0f, 40.0f, 0.0f);
  d.corners[1] = Vector3(60.0f, -40.0f, 0.0f);
  d.corners[2] = Vector3(-60.0f, -40.0f, 0.0f);
  d.corners[3] = Vector3(-60.0f, 40.0f, 0.0f);
  return d;
}

// Rows of 25 vehicles, 400 apart in x and 500 in y; vehicle 30 is in column 5, row 1 and starts at
// 3000, 1500.
Vector3 start(std::size_t i) {
  return Vector3(1000.0f + static_cast<float>(i % 25) * 400.0f, 1000.0f + static_cast<float>(i / 25) * 500.0f, 300.0f);
}

Vector3 steer(std::size_t i) { return Vector3(std::cos(0.37f * static_cast<float>(i)), std::sin(0.37f * static_cast<float>(i)), 0.0f); }

void makeMap() {
  resetTileLength();
  auto map = std::make_unique<CAIMap>(MAP_WIDTH);
  // Heights stay between 170 and 430, so the cast to 16 bits cannot go negative or overflow.
  for (std::uint32_t y = 0; y < MAP_WIDTH; ++y)
    for (std::uint32_t x = 0; x < MAP_WIDTH; ++x)
      map->setCell(x, y, static_cast<std::uint16_t>(300.0f + 80.0f * std::sin(x * 0.5f) + 50.0f * std::cos(y * 0.7f)));
  getWorldMgr()->setAIMap(std::move(map));
}

void BM_VehicleUpdateSmooth(benchmark::State& state) {
  makeMap();
  std::vector<CVehiclePhysics> vehicles(VEHICLES);
  for (std::size_t i = 0; i < VEHICLES; ++i) {
    vehicles[i].setDefinition(definition());
    vehicles[i].setPosition(start(i));
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < VEHICLES; ++i) {
      // Worked out inside the timed loop on both sides, so its sine and cosine cost each of them
      // the same.
      const Vector3 d = steer(i);
      vehicles[i].setTargetSpeed(9.0f);
      vehicles[i].steerTowards(d.x, d.y, d.z);
      vehicles[i].updateSmooth();
    }
  }
  benchmark::DoNotOptimize(vehicles.front().getPosition());
}
BENCHMARK(BM_VehicleUpdateSmooth);

// The same step written out over flat arrays, heading +x, ground 0 everywhere.
struct Plain {
  Vector3 position, velocity;
  // body holds the heading and ground fit and feeds the next step; world adds the lean and is only
  // written.
  Matrix3x3 body, world;
  float speed = 0, acceleration = 0, turn = 0, pitch = 0, roll = 0;
};

float follow(float lean, float target, float rate) {
  if (std::fabs(target - lean) >= rate) return lean + (target > lean ? rate : -rate);
  return target;
}

void BM_PlainStepLoop(benchmark::State& state) {
  const TVehicleDefinition d = definition();
  std::vector<Plain> vehicles(VEHICLES);
  for (std::size_t i = 0; i < VEHICLES; ++i) vehicles[i].position = start(i);
  for (auto _ : state) {
    for (std::size_t i = 0; i < VEHICLES; ++i) {
      Plain& v = vehicles[i];
      const Vector3 target = steer(i);
      // From rest the demand is capped at 1.5, so a speed of 9 is reached after six steps.
      const float demand = std::clamp(9.0f - v.speed, -d.maxdeceleration, d.maxacceleration);
      const Vector3 forward = v.body.getRow(0), left = v.body.getRow(1);
      // Signed angle from the heading to the target direction, positive to the left.
      const float theta = std::atan2(target.dot(left), target.dot(forward));
      const float a = d.maxangularacceleration;
      float turnDemand;
      if (theta > 0.0f) {
        // Asks whether one more step of acceleration still leaves room to brake. From a turn of
        // 0.03, w1 is 0.04 and the angle covered until standstill is 0.04 + 0.03 + 0.02 + 0.01 =
        // 0.1; it speeds up only if that is below theta.
        const float w1 = std::min(v.turn + a, d.maxangularvelocity);
        const float n = std::trunc(w1 / a);
        // Otherwise it brakes just hard enough to stop on the target: turn 0.04 and theta 0.06
        // give -0.01, and the remaining 0.03 + 0.02 + 0.01 is 0.06.
        turnDemand = (n + 1.0f) * w1 - 0.5f * n * (n + 1.0f) * a < theta ? a : std::clamp(-v.turn * v.turn / (2.0f * theta + v.turn + 1e-9f), -a, a);
      } else {
        const float w1 = std::max(v.turn - a, -d.maxangularvelocity);
        const float n = std::trunc(-w1 / a);
        // The mirror case for turning right. It also takes theta 0, where the 1e-9 keeps a vehicle
        // that is not turning from dividing 0 by 0.
        turnDemand = (n + 1.0f) * w1 + 0.5f * n * (n + 1.0f) * a > theta ? -a : std::clamp(-v.turn * v.turn / (2.0f * theta + v.turn - 1e-9f), -a, a);
      }
      const float sideways = v.velocity.dot(left);
      const float speed = std::clamp(v.speed + demand, -d.topspeed, d.topspeed);
      // Measured after the clamp to top speed, so the pitch below follows the change that really
      // happened.
      v.acceleration = speed - v.speed;
      v.speed = speed;
      v.velocity = forward * speed + left * (sideways * d.skidfactor);
      const float z0 = v.position.z;
      v.position += v.velocity;
      v.turn = std::clamp(v.turn + turnDemand, -d.maxangularvelocity, d.maxangularvelocity);
      Matrix3x3 rz;
      rz.setRotationZ(-v.turn);
      v.body = rz.multiply(v.body);
      // Taken after the turn but before the ground fit, as the starting point of the slerp.
      Quaternion q0;
      matrixToQuaternion(v.body, q0);
      Vector3 p[4];
      for (int c = 0; c < 4; ++c) {
        p[c] = v.position + d.corners[c].multiplyByMatrix(v.body);
        p[c].x = std::max(p[c].x, 0.0f);
        p[c].y = std::max(p[c].y, 0.0f);
        float e = p[c].z;
        // A corner below hover height is lifted to it at once; a higher one loses 5% of the
        // excess, so 120 sinks to 115.
        e = e <= d.hoverheight ? d.hoverheight : e - (e - d.hoverheight) * 0.05f;
        p[c].z = e;
      }
      v.position = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
      Vector3 f = (p[0] + p[1]) - (p[2] + p[3]);
      f.normalise();
      Vector3 u = f.cross((p[3] + p[0]) - (p[1] + p[2]));
      u.normalise();
      Matrix3x3 fitted;
      fitted.setRow(0, f);
      // Left is recomputed from up and forward, which keeps the three rows at right angles even
      // when the corners do not lie in one plane.
      fitted.setRow(1, u.cross(f));
      fitted.setRow(2, u);
      Quaternion q1, q;
      matrixToQuaternion(fitted, q1);
      // Only a tenth of the way to the fitted orientation per step, which softens sudden changes
      // of slope.
      quaternionSlerp(q0, q1, 0.1f, q);
      q.normalise();
      quaternionToMatrix(q, v.body);
      v.pitch = follow(v.pitch, std::clamp(v.acceleration * d.pitchaccelerationfactor + v.speed * d.pitchvelocityfactor,
                                           -d.maxpitch, d.maxpitch), d.maxpitchchange);
      v.roll = follow(v.roll, std::clamp(v.turn * d.rollfactor, -d.maxroll, d.maxroll), d.maxrollchange);
      Matrix3x3 rx, ry;
      rx.setRotationX(-v.roll);
      ry.setRotationY(-v.pitch);
      v.world = rx.multiply(ry).multiply(v.body);
      // Keeps half of the height change: a level vehicle at 300 has its corners pulled to 286 and
      // ends at 293.
      v.position.z = z0 + 0.5f * (v.position.z - z0);
    }
  }
  benchmark::DoNotOptimize(vehicles.front().position);
}
BENCHMARK(BM_PlainStepLoop);

}  // namespace

int main(int argc, char** argv) {
  // At 0.7 the class may take about 1.4 times as long as the plain loop.
  bench_support::addRatio("BM_VehicleUpdateSmooth", "BM_PlainStepLoop", 0.7);
  return bench_support::runWithRatios(argc, argv);
}

// The two placements that do not follow the move mode: the start spin that swings a new
// camera round the machine while it holds the player's control, and the death camera that
// stops where it was, turns slowly toward the wreck and shakes with a decaying noise.
#include "Fenwold/camera/GameCameraPlacements.h"

#include "Fenwold/camera/CameraSetup.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/camera/MechCameraState.h"
#include "global/ProjectData.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {
// Both placements fill in a position P, a point L and an orientation M whose rows are view
// direction, side and up, and both keep their progress in the camera's record between calls. The
// start spin counts an angle down and hands over control once it drops below zero. The death
// camera stores its pose on the first call and works from that copy afterwards, so only the turn
// and the shake change the view.
constexpr float DEGREES_TO_RADIANS_PI = 3.1415927f;
constexpr float DEGREES_TO_RADIANS_SCALE = 0.0055555557f;
constexpr float DEATH_TURN_RATE = 0.1f;
constexpr float WALKER_LOOK_HEIGHT = 150.0f;
constexpr float CHANGING_LOOK_HEIGHT = 90.0f;

float radians(float degrees) { return degrees * DEGREES_TO_RADIANS_PI * DEGREES_TO_RADIANS_SCALE; }

// The bits of the float serve as the seed, so feeding each result back in gives a repeatable chain
// of noise without a stored generator.
float noiseOf(float seed) { return shudderNoise(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(seed))); }

float lerpScalar(float a, float b, float x) { return (1.0f - x) * a + x * b; }

Vector3 unit(Vector3 v) { return v.normalise(); }
}  // namespace

float shudderNoise(std::int32_t seed) {
  // Unsigned arithmetic wraps as the 32-bit integer noise expects.
  const std::uint32_t s = static_cast<std::uint32_t>(seed);
  const std::uint32_t n = (s << 13) ^ s;
  const std::uint32_t v = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7fffffffu;
  // v has 31 bits and the factor is 2 to the power of -30, so results run from 1 down to about -1.
  // Seed 0 gives v = 1376312589 and a result of about -0.28.
  return 1.0f - static_cast<float>(v) * 9.3132257e-10f;
}

void placeStartSpinCamera(TPlacementContext& c, Vector3& /*T*/, TCameraPlacement& out) {
  const TCameraSetup& s = cameraSetup();
  CMechCameraState& r = c.record;
  const Vector3 Pm = oldestMachinePosition(c.camera);
  const Matrix3x3 On = newestMachineOrientation(c.camera);
  const float a = r.spinAngle;
  const float a0 = radians(s.startspinangle);
  // At angle 0 this is the machine's own front, so the spin ends with the camera behind the
  // machine.
  const Vector3 w = On.getRow(0) * std::cos(a) - On.getRow(1) * std::sin(a);
  // Goes from startspindist at the full angle to endspindist at 0. With distances 400 and 200 and
  // a quarter of the angle left, it is 400 - 200 * 0.75 = 250. startspinangle must not be 0, as it
  // is the divisor.
  const float distance = s.startspindist + (s.endspindist - s.startspindist) * (1.0f - a / a0);
  // The angle is lowered after w and distance were taken from it, so the change shows in the next
  // call.
  if (r.startSpin) r.spinAngle -= static_cast<float>(c.dt) * radians(s.spinspeed);
  out.L = Pm + w * s.walkercollisiondistance + Vector3(0.0f, 0.0f, s.walkercollisionheight);
  out.P = Pm - w * distance + Vector3(0.0f, 0.0f, s.walkerrestheight);
  const Vector3 f = unit(w);
  const Vector3 up(0.0f, 0.0f, 1.0f);
  out.M.setRow(0, f);
  out.M.setRow(1, up.cross(f));
  out.M.setRow(2, up);
  if (r.spinAngle < 0.0f) {
    r.startSpin = false;
    c.camera.m_holdsControl = false;
    r.zoomRateOut = s.freeaimtweenspeedout;
  }
}

void placeDeathCamera(TPlacementContext& c, Vector3& /*T*/, TCameraPlacement& out) {
  const TCameraSetup& s = cameraSetup();
  CMechCameraState& r = c.record;
  CMechCameraState::TDeathRecord& d = r.death;
  // Runs once per death. The mode is copied too, so the look height below cannot change if r.mode
  // does.
  if (!r.deathStarted) {
    // The machine is gone: the level's units hold still from now on.
    getProjData()->d_unitsMayMove = 0;
    d.position = c.camera.m_position;
    d.direction = c.camera.m_orientation.getRow(0);
    d.side = c.camera.m_orientation.getRow(1);
    d.amplitude = s.deathcamshudderinitialamplitude;
    d.q0 = noiseOf(d.direction.x);
    d.r0 = noiseOf(d.direction.y);
    d.q1 = noiseOf(d.q0);
    d.r1 = noiseOf(d.r0);
    d.blend = 0.0f;
    d.pause = s.deathcamshudderpause;
    r.modeAtDeath = r.mode;
    r.deathStarted = true;
  }
  Vector3 K = oldestMachinePosition(c.camera);
  if (r.modeAtDeath == CMechCameraState::MODE_WALKER) K.z += WALKER_LOOK_HEIGHT;
  if (r.modeAtDeath == CMechCameraState::MODE_TO_PLANE || r.modeAtDeath == CMechCameraState::MODE_TO_WALKER)
    K.z += CHANGING_LOOK_HEIGHT;

  float sx = 0.0f, sy = 0.0f;
  const float dt = static_cast<float>(c.dt);
  // The shake waits until the pause reaches exactly 0, which the clamp in the else branch
  // guarantees. A pause of 50 with steps of 20 goes 30, 10, 0, and the fourth call shakes.
  if (d.pause == 0) {
    if (d.blend > 1.0f) {
      const float q1 = d.q1, r1 = d.r1;
      // The old target becomes the new start, so the offset goes on from where it was instead of
      // jumping.
      d.q0 = q1;
      d.r0 = r1;
      d.q1 = noiseOf(q1);
      d.r1 = noiseOf(r1);
      d.blend = 0.0f;
    }
    // The decay below can take the amplitude under zero, and a negative value would bring the
    // shake back, mirrored and growing.
    if (d.amplitude < 0.0f) d.amplitude = 0.0f;
    sx = lerpScalar(d.q0, d.q1, d.blend) * d.amplitude;
    sy = lerpScalar(d.r0, d.r1, d.blend) * d.amplitude;
    d.blend += dt * s.deathcamshudderspeed;
    d.amplitude -= dt * s.deathcamshudderdecay;
  } else {
    d.pause = std::max(0, d.pause - static_cast<std::int32_t>(c.dt));
  }

  // Covers a tenth of the remaining difference per call, whatever the step length, so the turn
  // slows as it nears the wreck. From (1, 0, 0) toward (0, 1, 0) the first result is (0.9, 0.1, 0)
  // before normalising.
  const Vector3 turned = d.direction + (unit(K - d.position) - d.direction) * DEATH_TURN_RATE;
  const Vector3 f = unit(turned);
  // Neither is normalised again: their lengths drift slowly with the turn.
  const Vector3 up = f.cross(d.side);
  const Vector3 side = up.cross(f);
  d.side = side;
  out.M.setRow(0, f);
  out.M.setRow(1, side);
  out.M.setRow(2, up);
  // The shake is added to the output only; d.position stays put, so offsets never build up.
  out.P = d.position + side * sx + up * sy;
  out.L = out.P;
  d.direction = f;
  r.frozen = true;
}

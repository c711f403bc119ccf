/*
 * Writes one trace line from the position and orientation in a machine's motion, which it reaches
 * through the brain and only reads.
 */
#include "Fenwold/flow/MachinePoseTrace.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "utility/Log.h"
#include "utility/vectormath.h"

#include <cmath>

namespace {
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;
}

void traceMachinePose(AnimalVadad* machine, std::uint32_t gameTime) {
  CVadadBrain* brain = machine ? machine->GetVadadBrain() : nullptr;
  if (!brain || !brain->motion) return;
  const CVadadMotion& motion = *brain->motion;
  const Vector3& at = motion.d_physical.position;
  const Matrix3x3& turned = motion.d_physical.orientation;  // rows front, side, up
  // The heading comes from the front row's y and x, within -180 to 180 degrees: a front of (0, 1,
  // 0) gives 90, (0, -1, 0) gives -90.
  trace("machine at %.0f %.0f %.0f heading %.1f time %u", static_cast<double>(at.x), static_cast<double>(at.y),
        static_cast<double>(at.z),
        std::atan2(static_cast<double>(turned(0, 1)), static_cast<double>(turned(0, 0))) * DEGREES_PER_RADIAN,
        static_cast<unsigned>(gameTime));
}

// The knock-back trace (see the header).
#include "GameManagement/KnockbackTrace.h"

#include "ai/KillTrace.h"
#include "utility/Log.h"

// Formats one line for each knock-back that respond applies, called after the velocity has been
// changed; bodies it leaves alone produce none.
void traceKnockback(const KnockbackSeen& seen, const CGameObject* body, const CGameObject* other) {
  // Leaves before any name string is built.
  if (!traceEnabled()) return;
  auto d = [](float v) { return static_cast<double>(v); };
  // Even for "imposed" the first three numbers are the velocity change, not the velocity set.
  trace("knock-back %s %.4f %.4f %.4f at %.3f %.3f %.3f contact %.3f %.3f %.3f normal %.5f %.5f %.5f "
        "moving %.4f %.4f %.4f other %.4f %.4f %.4f on %s by %s",
        seen.imposed ? "imposed" : "push", d(seen.change.x), d(seen.change.y), d(seen.change.z), d(seen.at.x),
        d(seen.at.y), d(seen.at.z), d(seen.point.x), d(seen.point.y), d(seen.point.z), d(seen.normal.x),
        d(seen.normal.y), d(seen.normal.z), d(seen.moving.x), d(seen.moving.y), d(seen.moving.z),
        d(seen.otherMoving.x), d(seen.otherMoving.y), d(seen.otherMoving.z), traceNameOf(body).c_str(),
        traceNameOf(other).c_str());
}

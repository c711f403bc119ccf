/*
 * Registers the fields of a turret definition with the ini manager under the TURRET section, and
 * checks the loaded values afterwards. registerItems hands over the addresses of the object's own
 * fields, so the object has to stay in place until the manager has finished with them. validate
 * belongs after loading: it reports bad values through assertions and changes none of them.
 */
#include "ai/TurretDef.h"

#include "utility/Assert.h"
#include "utility/iniManager.h"

namespace {
constexpr float EPSILON = 1e-6f;
// Angles are unsigned: ten degrees below zero is written 350, and -10 fails. The small margin lets
// a rounding error such as -0.0000005 pass as zero.
bool inTurn(float degrees) { return degrees > -EPSILON && degrees < 360.0f + EPSILON; }
}  // namespace

void CTurretDef::registerItems(CIniManager* pIniMgr) {
  ASSERT_TEXT(pIniMgr, "pIniMgr");
  if (!pIniMgr) return;
  // An animation name cut short would name another animation: refused whole.
  pIniMgr->setKeepOverlongStrings(true);
  // The void pointer drops the field's type, so each type constant must match its member:
  // INITYPE_INT for the int32 fields, INITYPE_FLOAT for the floats.
  const struct {
    const char* key;
    void* value;
    std::uint32_t type;
  } items[] = {{"yawspeed", &d_yawSpeed, INITYPE_FLOAT},
               {"pitchspeed", &d_pitchSpeed, INITYPE_FLOAT},
               {"constrainedyaw", &d_constrainedYaw, INITYPE_INT},
               {"constrainedpitch", &d_constrainedPitch, INITYPE_INT},
               {"minyaw", &d_minYaw, INITYPE_FLOAT},
               {"maxyaw", &d_maxYaw, INITYPE_FLOAT},
               {"minpitch", &d_minPitch, INITYPE_FLOAT},
               {"maxpitch", &d_maxPitch, INITYPE_FLOAT},
               {"defaultyaw", &d_defaultYaw, INITYPE_FLOAT},
               {"defaultpitch", &d_defaultPitch, INITYPE_FLOAT},
               {"aimtolerance", &d_aimTolerance, INITYPE_FLOAT},
               {"loopedanim", &d_loopedAnim, INITYPE_INT},
               {"animduration", &d_animDuration, INITYPE_FLOAT},
               {"holdfireoutsideconstraints", &d_holdFireOutsideConstraints, INITYPE_INT}};
  for (const auto& item : items) ASSERT_TEXT(pIniMgr->registerItem("TURRET", item.key, item.value, item.type), "0");
  ASSERT_TEXT(pIniMgr->registerItem("TURRET", "animname", d_animName, INITYPE_STRING), "0");
}

void CTurretDef::validate() const {
  ASSERT_TEXT(d_yawSpeed > 0.0f, "d_yawSpeed > 0.0f");
  ASSERT_TEXT(d_pitchSpeed > 0.0f, "d_pitchSpeed > 0.0f");
  // Minimum and maximum are checked singly, not against each other, so an arc from 350 to 10
  // passes.
  ASSERT_TEXT(inTurn(d_minYaw), "(d_minYaw > -EPSILON) && (d_minYaw < 360.0f+EPSILON)");
  ASSERT_TEXT(inTurn(d_maxYaw), "(d_maxYaw > -EPSILON) && (d_maxYaw < 360.0f+EPSILON)");
  ASSERT_TEXT(inTurn(d_minPitch), "(d_minPitch > -EPSILON) && (d_minPitch < 360.0f+EPSILON)");
  ASSERT_TEXT(inTurn(d_maxPitch), "(d_maxPitch > -EPSILON) && (d_maxPitch < 360.0f+EPSILON)");
  ASSERT_TEXT(inTurn(d_defaultPitch), "(d_defaultPitch > -EPSILON) && (d_defaultPitch < 360.0f+EPSILON)");
  ASSERT_TEXT(inTurn(d_defaultYaw), "(d_defaultYaw > -EPSILON) && (d_defaultYaw < 360.0f+EPSILON)");
  ASSERT_TEXT(d_aimTolerance > -EPSILON && d_aimTolerance < 90.0f + EPSILON,
              "(d_aimTolerance > -EPSILON) && (d_aimTolerance < 90.0f+EPSILON)");
}

// The boned channel of the player machine's animation: an id its group does not hold never
// reaches the instance, whose unknown id would stop the program.
#include "Fenwold/vadad/AnimAccess.h"
#include "animation/BonedAnim.h"
#include "global/ProjectData.h"

#include <gtest/gtest.h>

namespace anim_access_test {

TEST(BonedAnimAccessTest, IdsTheGroupLacksAreIgnoredAndAnsweredWithNothing) {
  resetProjData();
  CBonedAnimGroup group;  // no animations at all
  CBonedAnimInstance instance(&group);
  for (CBonedAnimInstance* inst : {&instance, static_cast<CBonedAnimInstance*>(nullptr)}) {
    CBonedAnimAccess access(inst);
    EXPECT_FALSE(access.hasAnim(0));
    TCurrentAnim current;
    EXPECT_FALSE(access.GetCurrentAnim(&current));
    EXPECT_EQ(access.currentAnimId(), -1);
    access.SetAnimSpeed(77, 2.0f);
    access.SetAnimTimeMs(77, 10.0f);
    access.SetAnimPlayTime(77, 10.0f);
    access.SetAnimDirection(77, 1);
    access.JumpToAnimEnd(77);
    access.play(77);
    access.blend(77);
    access.resume();
    EXPECT_FALSE(access.IsAnimFinished(77));
    EXPECT_EQ(access.GetAnimDuration(77), 0.0f);
    EXPECT_EQ(access.GetAnimTimeMs(77), 0.0f);
    EXPECT_EQ(access.GetAnimPosition(77), 0.0f);
    EXPECT_FALSE(access.isSettled());
  }
  EXPECT_EQ(instance.d_animationParam.desiredAnimId, -1) << "nothing was asked of the instance";
  resetProjData();
}

}  // namespace anim_access_test

// The machine's gun in the picture: the sample level drawn through EGL, the world held still
// once the machine stands on the ground, and the view moved beside the machine's right
// weapon mount. Three frames of the same moment (everything drawn; the guns left out; the
// waiting shell left out) show the gun and the lancer's waiting shell: the gun's steel grey
// along the barrel from the mount to the muzzle and nowhere else, the shell's orange at the
// muzzle, where it will leave.
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/GameStartup.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/weapons/VadadWeaponMachine.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "LevelPictureFixture.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/SceneCore.h"
#include "utility/blockFile.h"
#include "weapons/ShotRecord.h"
#include "weapons/WeaponDesc.h"
#include "weapons/WeaponElementDef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace machine_gun_shot_test {

namespace {

using testing_support::Rgb;
using testing_support::TgaPixels;

// A rectangle of the picture.
struct Box {
  int x0, y0, x1, y1;
};

// The pixels of the box that pass a test: how many and their mean place.
struct Found {
  int count = 0;
  float x = 0.0f, y = 0.0f;
};

template <typename Test>
Found pixelsWhere(const Box& box, Test test) {
  Found f;
  double sx = 0.0, sy = 0.0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) {
      if (!test(x, y)) continue;
      ++f.count;
      sx += x;
      sy += y;
    }
  if (f.count > 0) {
    f.x = static_cast<float>(sx / f.count);
    f.y = static_cast<float>(sy / f.count);
  }
  return f;
}

bool differ(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) >= 24; }
// The gun's dark steel, lit: grey, not coloured.
bool steel(const Rgb& p) { return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 40 && p.r < 200; }
// The shell's bright orange.
bool orange(const Rgb& p) { return p.r > p.g + 40 && p.g > p.b + 30; }

// Distance in the picture from a point to the segment a-b.
float distanceToSegment(float px, float py, const Vector3& a, const Vector3& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0.0f ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0.0f;
  t = std::fmax(0.0f, std::fmin(1.0f, t));
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

class MachineGunShotTest : public LevelPictureTest {};

TEST_F(MachineGunShotTest, TheGunIsDrawnAtTheMachinesMountWithItsShellWaitingAtTheMuzzle) {
  // The machine's weapon lists as start-up reads them with the sample world's bypassed
  // front end: from the settings block of data\gameconfig.txt.
  readSettingsBlock();
  getProjData()->readLevelSettings(feLink().FELinkBlock);
  loadLevel();
  if (HasFatalFailure()) return;
  ASSERT_NE(camera()->m_pMyVadad, nullptr);
  CVadadBrain* brain = camera()->m_pMyVadad->GetVadadBrain();
  ASSERT_NE(brain, nullptr);
  // Down from the spawn and standing as a walker, the lancer in hand.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(frame());
  ASSERT_EQ(brain->moveMode, 0);
  CVadadWeaponSet* weapons = brain->d_pWeaponSet;
  ASSERT_NE(weapons, nullptr);
  WeaponDesc* gun = weapons->currentMechWeapon();
  ASSERT_NE(gun, nullptr);
  ASSERT_NE(gun->gunModel, nullptr) << "the lancer has no gun model";
  WeaponElementDef* element = gun->getElement(0);
  ASSERT_NE(element, nullptr);
  ASSERT_TRUE(element->VisibleBeforeLaunch) << "the lancer's shell is not shown before it is fired";
  ShotRecord* waiting = element->getShot(0);
  ASSERT_NE(waiting, nullptr);
  ASSERT_NE(waiting->modelInstance, nullptr) << "the lancer's shell has no model (type " << element->modelTypeId << ")";
  // The secondary (the swarm launcher) is mounted at the same right mount with the same gun
  // model: left out with the lancer's, or the gun stays in the picture without the lancer's.
  WeaponDesc* secondary = weapons->mechSecondary;
  ASSERT_NE(secondary, nullptr);

  holdStill();
  hideDebugText();

  // The view from above the machine's right, a little ahead of the gun, looking down at the
  // middle of the barrel (the gun points along the aim's front): the body stays behind it.
  TVadadWeaponPose pose;
  weapons->getMachine()->readPose(&pose);
  const Vector3 mount = pose.rightMount;
  const Vector3 front = pose.aimRotation.getRow(0);
  const Vector3 muzzle = mount + gun->muzzleOffset.multiplyByMatrix(pose.aimRotation);
  ASSERT_GT((muzzle - mount).length(), 30.0f) << "the gun has no muzzle ahead of its mount";
  Vector3 side(-front.y, front.x, 0.0f);
  side.normalise();
  const Vector3 middle = (mount + muzzle) * 0.5f;
  lookAt(middle - side * 110.0f + front * 40.0f + Vector3(0.0f, 0.0f, 80.0f), middle);

  const TgaPixels all = settledShot();
  CModelInst* const gunModels[] = {gun->gunModel, secondary->gunModel};
  gun->gunModel = secondary->gunModel = nullptr;
  const TgaPixels noGun = settledShot();
  gun->gunModel = gunModels[0];
  secondary->gunModel = gunModels[1];
  element->VisibleBeforeLaunch = 0;
  const TgaPixels noShell = settledShot();
  element->VisibleBeforeLaunch = 1;
  ASSERT_TRUE(all.ok() && noGun.ok() && noShell.ok());
  // The guns were drawn where the step mounted them, with the aim's turn.
  const TCascadedNode& placed = gun->gunModel->transform;
  EXPECT_LT((placed.translation - mount).length(), 0.01f);
  for (int row = 0; row < 3; ++row)
    EXPECT_LT((placed.rotation.getRow(row) - pose.aimRotation.getRow(row)).length(), 1e-5f) << "row " << row;

  const int w = static_cast<int>(GetScreenWidth()), h = static_cast<int>(GetScreenHeight());
  ASSERT_GE(all.width, w);
  ASSERT_GE(all.height, h);
  // Where the mount and the muzzle are in the picture (the view as the frames drew it).
  camera()->applyView();
  Vector3 mountOnScreen, muzzleOnScreen;
  ASSERT_TRUE(WorldToScreen(mount, &mountOnScreen));
  ASSERT_TRUE(WorldToScreen(muzzle, &muzzleOnScreen));
  const float barrelOnScreen = std::hypot(muzzleOnScreen.x - mountOnScreen.x, muzzleOnScreen.y - mountOnScreen.y);
  ASSERT_GT(barrelOnScreen, 40.0f) << "the barrel is too small in the picture to be looked at";

  // The gun: steel pixels that are not there without it. The world held still, nothing
  // else changes: all of them lie along the barrel, where the body does not hide it.
  const Box screen{0, 0, w, h};
  const Found gunPixels =
      pixelsWhere(screen, [&](int x, int y) { return differ(all.at(x, y), noGun.at(x, y)) && steel(all.at(x, y)); });
  const Found offTheBarrel = pixelsWhere(screen, [&](int x, int y) {
    return differ(all.at(x, y), noGun.at(x, y)) &&
           distanceToSegment(static_cast<float>(x), static_cast<float>(y), mountOnScreen, muzzleOnScreen) >
               barrelOnScreen * 0.3f;
  });
  EXPECT_GT(gunPixels.count, 1000) << "the gun model is not drawn at the mount";
  EXPECT_LT(offTheBarrel.count, gunPixels.count / 50)
      << "without the guns the picture changes away from the barrel, about (" << offTheBarrel.x << ", "
      << offTheBarrel.y << ")";
  EXPECT_LT(distanceToSegment(gunPixels.x, gunPixels.y, mountOnScreen, muzzleOnScreen), barrelOnScreen * 0.1f)
      << "the gun is drawn at (" << gunPixels.x << ", " << gunPixels.y << "), its barrel runs from ("
      << mountOnScreen.x << ", " << mountOnScreen.y << ") to (" << muzzleOnScreen.x << ", " << muzzleOnScreen.y << ")";

  // The waiting shell: orange at the muzzle, where it will leave, and gone without it.
  const int margin = static_cast<int>(std::max(20.0f, barrelOnScreen * 0.4f));
  const Box around{std::max(0, static_cast<int>(std::min(mountOnScreen.x, muzzleOnScreen.x)) - margin),
                   std::max(0, static_cast<int>(std::min(mountOnScreen.y, muzzleOnScreen.y)) - margin),
                   std::min(w, static_cast<int>(std::max(mountOnScreen.x, muzzleOnScreen.x)) + margin),
                   std::min(h, static_cast<int>(std::max(mountOnScreen.y, muzzleOnScreen.y)) + margin)};
  const Found shellPixels = pixelsWhere(around, [&](int x, int y) { return orange(all.at(x, y)); });
  const Found withoutShell = pixelsWhere(around, [&](int x, int y) { return orange(noShell.at(x, y)); });
  EXPECT_GT(shellPixels.count, 60) << "no waiting shell is drawn at the gun";
  EXPECT_LT(withoutShell.count, 5);
  const float toMount = std::hypot(shellPixels.x - mountOnScreen.x, shellPixels.y - mountOnScreen.y);
  const float toMuzzle = std::hypot(shellPixels.x - muzzleOnScreen.x, shellPixels.y - muzzleOnScreen.y);
  EXPECT_LT(toMuzzle, toMount) << "the shell is drawn at (" << shellPixels.x << ", " << shellPixels.y << ")";
  EXPECT_LT(toMuzzle, barrelOnScreen * 0.5f);
  UnloadLevel();
}

}  // namespace

}  // namespace machine_gun_shot_test

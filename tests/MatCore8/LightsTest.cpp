// The hardware light table against the headless device: bookkeeping against a model
// under random use (misuse included), the conversion of a light description, the limit
// of lights on at once, and a device loss and reset.
#include "support/AssertCapture.h"
#include "MatCoreFixture.h"

#include <random>
#include <set>

namespace lights_test {

namespace {

class LightTable : public MatCoreTest {
 protected:
  // The light table is shared, and a slot left in use would change the handles the next test is
  // given. The lights go before the base tear-down, which resets the material system.
  void TearDown() override {
    for (std::uint32_t i = 0; i < MAXLIGHTS; ++i)
      if (MatCore.Lights.Used[i]) {
        if (MatCore.Lights.Active[i]) MatCore.Lights.Enable(i, false);
        MatCore.Lights.Free(i);
      }
    MatCoreTest::TearDown();
  }

  // Fields not set here keep what CLight starts with; a test that needs direction, falloff or cone
  // angles fills them in itself.
  static CLight pointLight(float r, float g, float b) {
    CLight l;
    l.Type = D3DLIGHT_POINT;
    l.Colour[0] = r, l.Colour[1] = g, l.Colour[2] = b;
    l.AmbientColour[0] = 0.1f, l.AmbientColour[1] = 0.2f, l.AmbientColour[2] = 0.3f;
    l.Position[0] = 1, l.Position[1] = 2, l.Position[2] = 3;
    l.Range = 50, l.Attenuation0 = 1;
    return l;
  }

  // Asks the device, not the table, so that the two can be compared. A failed call counts as off.
  static bool deviceEnabled(std::uint32_t i) {
    BOOL on = FALSE;
    return DXInterface.ID3DDevice->GetLightEnable(i, &on) == D3D_OK && on;
  }
};

TEST_F(LightTable, FollowsAModelUnderRandomUseAndMisuse) {
  testing_support::AssertCapture asserts;
  // A fixed seed makes a failing step come back at the same number on the next run.
  std::mt19937 rng(22);  // 32-bit results
  auto next = [&rng](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  // The model: two plain sets that take every operation in the simplest way, against which the
  // table's counters and bounds are compared after each step.
  std::set<std::uint32_t> used, active;
  const std::uint32_t maxActive = Lights::GetMaxActiveLights();
  ASSERT_EQ(maxActive, 8u);
  Lights& L = MatCore.Lights;

  for (int step = 0; step < 1500; ++step) {
    // Handles near the table, outside it and far outside it.
    const std::uint32_t pick[] = {next(140), 128u, 0xFFFFFFFFu, next(8)};
    // 128 is the first handle past the table, and next(140) also reaches a few beyond it. next(8)
    // favours low slots, which are the ones most often in use.
    const std::uint32_t h = pick[rng() % 4];
    switch (rng() % 6) {
      case 0:
      case 1: {
        // Fill phases now and then, so that a full table is met often.
        const int times = (rng() % 10 == 0) ? 140 : 1;
        for (int t = 0; t < times; ++t) {
          const std::uint32_t got = L.Allocate();
          if (used.size() == MAXLIGHTS) {
            ASSERT_EQ(got, NO_LIGHT);
          } else {
            // Allocation must give the lowest free slot: with 0, 1 and 3 in use, the answer is 2.
            std::uint32_t lowest = 0;
            while (used.count(lowest)) ++lowest;
            ASSERT_EQ(got, lowest);
            used.insert(got);
          }
        }
        break;
      }
      case 2:
        // Freeing also switches the light off. For a handle not in use both erases do nothing, so
        // the table must stay unchanged as well.
        L.Free(h);
        used.erase(h);
        active.erase(h);
        break;
      case 3:
        // A description changes no bookkeeping, whether the handle is in use or not, so the model
        // is left alone.
        L.Set(h, pointLight(0.5f, 0.5f, 0.5f));
        break;
      case 4:
      case 5: {
        const bool on = rng() % 2;
        L.Enable(h, on);
        if (used.count(h)) {
          // With eight lights on, enabling a ninth has no effect; enabling one that is already on
          // changes nothing either.
          if (on && active.size() < maxActive) active.insert(h);
          if (!on) active.erase(h);
        }
        break;
      }
    }
    ASSERT_EQ(L.SlotsUsed, used.size()) << step;
    ASSERT_EQ(L.ActiveLights, active.size()) << step;
    // An empty table has FirstUsed at 127 and LastUsed at 0, so a loop from one to the other does
    // not run.
    ASSERT_EQ(L.FirstUsed, used.empty() ? MAXLIGHTS - 1 : *used.begin()) << step;
    ASSERT_EQ(L.LastUsed, used.empty() ? 0u : *used.rbegin()) << step;
    std::uint32_t firstFree = 0;
    while (used.count(firstFree)) ++firstFree;
    // In a full table this is 128, one past the last slot.
    ASSERT_EQ(L.FirstFree, firstFree) << step;
    for (std::uint32_t i = 0; i < MAXLIGHTS; ++i) {
      ASSERT_EQ(L.Used[i] != 0, used.count(i) == 1) << step << " slot " << i;
      ASSERT_EQ(L.Active[i] != 0, active.count(i) == 1) << step << " slot " << i;
      ASSERT_EQ(deviceEnabled(i), active.count(i) == 1) << step << " slot " << i;
    }
  }
  // Shows that the run really did reach misused handles and the limit on active lights.
  EXPECT_TRUE(asserts.sawExpression("Used[Light]"));
  EXPECT_TRUE(asserts.sawExpression("ActiveLights < D3DCore.CurrentDevice->MaxActiveLights"));
}

TEST_F(LightTable, ADescriptionIsConvertedAndSent) {
  Lights& L = MatCore.Lights;
  const std::uint32_t h = L.Allocate();
  CLight in = pointLight(1.0f, 0.5f, 0.0f);
  // The added values differ from one another, so two exchanged fields would be noticed.
  in.Direction[2] = -1, in.Falloff = 2, in.Attenuation1 = 0.25f, in.Attenuation2 = 0.125f, in.Theta = 0.5f,
  in.Phi = 1.0f;
  L.Set(h, in);
  D3DLIGHT8 out{};
  ASSERT_EQ(DXInterface.ID3DDevice->GetLight(h, &out), D3D_OK);
  // The device's copy and the one kept in the table must both hold the converted light. Specular
  // is half the diffuse colour, 1, 0.5, 0 giving 0.5, 0.25, 0, with alpha 0, while diffuse and
  // ambient get alpha 1.
  for (const D3DLIGHT8* l : {&out, &L.Light[h]}) {
    EXPECT_EQ(l->Type, D3DLIGHT_POINT);
    EXPECT_EQ((std::vector<float>{l->Diffuse.r, l->Diffuse.g, l->Diffuse.b, l->Diffuse.a}),
              (std::vector<float>{1, 0.5f, 0, 1}));
    EXPECT_EQ((std::vector<float>{l->Specular.r, l->Specular.g, l->Specular.b, l->Specular.a}),
              (std::vector<float>{0.5f, 0.25f, 0, 0}));
    EXPECT_EQ((std::vector<float>{l->Ambient.r, l->Ambient.g, l->Ambient.b, l->Ambient.a}),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ((std::vector<float>{l->Position.x, l->Position.y, l->Position.z, l->Direction.z}),
              (std::vector<float>{1, 2, 3, -1}));
    EXPECT_EQ((std::vector<float>{l->Range, l->Falloff, l->Attenuation0, l->Attenuation1, l->Attenuation2, l->Theta,
                                  l->Phi}),
              (std::vector<float>{50, 2, 1, 0.25f, 0.125f, 0.5f, 1.0f}));
  }
}

TEST_F(LightTable, TheActiveLimitIsTheDevicesAtMost128) {
  EXPECT_EQ(Lights::GetMaxLights(), 128u);
  EXPECT_EQ(Lights::GetMaxActiveLights(), 8u);
  D3DCore.CurrentDevice->MaxActiveLights = 1000;
  EXPECT_EQ(Lights::GetMaxActiveLights(), 128u);
  // Puts back the limit of 8 that the other tests expect.
  D3DCore.CurrentDevice->MaxActiveLights = 8;
}

TEST_F(LightTable, ALossAndResetBringBackExactlyTheEnabledLightsWithTheirDescriptions) {
  // As the material system registers them.
  D3DCoreHandle release, restore;
  // The release step switches the lights off, yet the restore step must know which were on, so
  // DisableAll has to leave that knowledge in the table.
  D3DCore.AddCallback(&release, D3DCORE_RELEASE, [] { MatCore.Lights.DisableAll(); });
  D3DCore.AddCallback(&restore, D3DCORE_RESTORE, [] { MatCore.Lights.Restore(); });
  Lights& L = MatCore.Lights;
  for (std::uint32_t i = 0; i < 5; ++i) {
    ASSERT_EQ(L.Allocate(), i);
    L.Set(i, pointLight(0.1f * static_cast<float>(i), 1, 1));
    // Lights 0, 2 and 4 are on, hence the count of 3 at the end.
    if (i % 2 == 0) L.Enable(i, true);
  }
  L.Set(2, pointLight(0.75f, 0, 0));  // the last description is what comes back

  device()->loseDevice(1);
  // The first check finds the device lost and the second brings it back; the assertions below rely
  // on both having run.
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  for (std::uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(deviceEnabled(i), i % 2 == 0) << i;
    EXPECT_EQ(L.IsEnabled(i), i % 2 == 0) << i;
    D3DLIGHT8 out{};
    // Lights 1 and 3 are read as well: a light that is off must also get its description back.
    ASSERT_EQ(DXInterface.ID3DDevice->GetLight(i, &out), D3D_OK) << i;
    EXPECT_FLOAT_EQ(out.Diffuse.r, i == 2 ? 0.75f : 0.1f * static_cast<float>(i)) << i;
  }
  EXPECT_EQ(L.ActiveLights, 3u);
  // The callbacks are held by the shared D3DCore and would otherwise stay registered after the
  // test.
  D3DCore.RemoveCallback(release);
  D3DCore.RemoveCallback(restore);
}

}  // namespace

}  // namespace lights_test

// The light manager on the headless device: which lights reach a sphere and in what
// order, the room of the caller's list, the slot count, the device's limit on lights
// switched on, and the hardware slots as the device records them.
#include "R3Adudez/LightManager.h"
#include "support/AssertCapture.h"
#include "MatCoreFixture.h"

#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

namespace light_manager_test {

namespace {

class LightManagerTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    lm = CLightManager::GetInstance();
    ASSERT_TRUE(lm->Init(32, 0));
    lm->EnableLighting(true);
  }

  void TearDown() override {
    CLightManager::ResetInstance();
    MatCoreTest::TearDown();
  }

  // An active point light at (x, 0, 0) with the given range and an even colour.
  CSceneLight* point(float x, float range, float grey = 0.5f, std::uint32_t type = 1) {
    CSceneLight* l = lm->CreateLight();
    EXPECT_NE(l, nullptr);
    if (!l) return nullptr;
    CLight d;
    d.Type = type;
    for (int i = 0; i < 3; ++i) d.Colour[i] = d.AmbientColour[i] = grey;
    d.Position[0] = x;
    d.Direction[0] = -1;  // towards the origin
    d.Range = range;
    d.Phi = 0.5f;
    l->SetDesc(d);
    lm->SetLightActive(l, true);
    return l;
  }

  std::vector<CSceneLight*> select(float radius, std::uint32_t room = 32, const float* centre = nullptr) {
    static const float origin[3] = {0, 0, 0};
    std::vector<CSceneLight*> list(room + 1, nullptr);
    std::uint32_t n = room;
    EXPECT_TRUE(lm->GetLightsForSphere(centre ? centre : origin, radius, list.data(), &n));
    EXPECT_LE(n, room);
    list.resize(n);
    return list;
  }

  static bool deviceOn(const CSceneLight* l) {
    BOOL on = FALSE;
    return DXInterface.ID3DDevice->GetLightEnable(l->hardwareIndex, &on) == D3D_OK && on;
  }

  CLightManager* lm = nullptr;
};

TEST_F(LightManagerTest, ComparesSquaredDistanceLessSquaredRadiusWithSquaredRange) {
  // At 10 units from a sphere of radius 5: 100 - 25 = 75 against the squared range.
  const struct {
    float range;
    bool reached;
  } cases[] = {{9, true}, {8, false}, {6, false}};
  for (const auto& c : cases) {
    CSceneLight* l = point(10, c.range);
    EXPECT_EQ(select(5).size(), c.reached ? 1u : 0u) << "range " << c.range;
    lm->DestroyLight(l);
  }
}

TEST_F(LightManagerTest, OrdersPriorityThenFullBrightnessThenNearest) {
  CSceneLight* far = point(20, 100);
  CSceneLight* near = point(10, 100);
  std::vector<CSceneLight*> got = select(1);
  ASSERT_EQ(got, (std::vector<CSceneLight*>{near, far}));

  CSceneLight* bright = point(50, 100, 1.0f);  // key 0 at any distance
  got = select(1);
  ASSERT_EQ(got, (std::vector<CSceneLight*>{bright, near, far}));

  far->priority = true;  // written directly, as the light effects do
  got = select(1);
  ASSERT_EQ(got, (std::vector<CSceneLight*>{far, bright, near}));
  EXPECT_EQ(far->sortKey, -1.0f);
}

TEST_F(LightManagerTest, FillsOnlyTheRoomGivenWithTheSmallestKeys) {
  std::vector<CSceneLight*> lights;
  for (float x : {30.f, 10.f, 50.f, 20.f, 40.f}) lights.push_back(point(x, 100));
  std::vector<CSceneLight*> got = select(1, 2);
  EXPECT_EQ(got, (std::vector<CSceneLight*>{lights[1], lights[3]}));
}

TEST_F(LightManagerTest, LightingOffLeavesTheListAndSizeAlone) {
  point(1, 100);
  lm->EnableLighting(false);
  CSceneLight* marker = reinterpret_cast<CSceneLight*>(this);
  CSceneLight* list[2] = {marker, marker};
  std::uint32_t n = 2;
  const float c[3] = {0, 0, 0};
  EXPECT_TRUE(lm->GetLightsForSphere(c, 1, list, &n));
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(list[0], marker);
}

TEST_F(LightManagerTest, SpotOnTheLightOrBesideItsAxisIsNotDroppedForANaNAngle) {
  CSceneLight* spot = point(10, 100, 0.5f, 2);
  // Centred on the light: no direction towards the sphere, so it is inside.
  const float onLight[3] = {10, 0, 0};
  EXPECT_EQ(select(1, 32, onLight), std::vector<CSceneLight*>{spot});
  // Straight along an axis whose length rounds above 1: the cosine is clamped, angle 0.
  CLight d = *spot->GetDescPtr();
  d.Direction[0] = -1.0000001f;
  spot->SetDesc(d);
  EXPECT_EQ(select(1).size(), 1u);
  // Behind the light: outside the cone.
  const float behind[3] = {20, 0, 0};
  EXPECT_TRUE(select(1, 32, behind).empty());
}

TEST_F(LightManagerTest, The33rdLightIsNullWithoutAMessage) {
  std::vector<CSceneLight*> made;
  for (int i = 0; i < 32; ++i) made.push_back(lm->CreateLight());
  for (CSceneLight* l : made) EXPECT_NE(l, nullptr);
  testing_support::AssertCapture asserts;
  EXPECT_EQ(lm->CreateLight(), nullptr);
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_TRUE(lm->DestroyLight(made[5]));
  EXPECT_NE(lm->CreateLight(), nullptr);
}

TEST_F(LightManagerTest, EnableLightsSwitchesExactlyTheListOnWithinTheDeviceMaximum) {
  const std::uint32_t maxOn = Lights::GetMaxActiveLights();
  ASSERT_EQ(lm->GetMaxVisibleLights(), maxOn);
  std::vector<CSceneLight*> lights;
  for (std::uint32_t i = 0; i < maxOn + 4; ++i) lights.push_back(point(10.0f + static_cast<float>(i), 100));

  testing_support::AssertCapture asserts;
  EXPECT_TRUE(lm->EnableLights(lights.data() + 4, maxOn));
  for (std::uint32_t i = 0; i < lights.size(); ++i) EXPECT_EQ(deviceOn(lights[i]), i >= 4) << i;

  // Above the maximum, and lower slots coming on while higher ones go off: the old ones
  // must go off first or the device's limit refuses the new.
  EXPECT_TRUE(lm->EnableLights(lights.data(), static_cast<std::uint32_t>(lights.size())));
  for (std::uint32_t i = 0; i < lights.size(); ++i) EXPECT_EQ(deviceOn(lights[i]), i < maxOn) << i;
  EXPECT_EQ(asserts.count(), 0u);

  // Deactivating an enabled light switches its slot off at once; so does lighting off.
  lm->SetLightActive(lights[0], false);
  EXPECT_FALSE(deviceOn(lights[0]));
  EXPECT_TRUE(deviceOn(lights[1]));
  lm->EnableLighting(false);
  for (CSceneLight* l : lights) EXPECT_FALSE(deviceOn(l));
}

TEST_F(LightManagerTest, SecondInitIsRefusedAndKeepsTheLitSlots) {
  CSceneLight* l = point(1, 100);
  ASSERT_TRUE(lm->EnableLights(&l, 1));
  testing_support::AssertCapture asserts;
  EXPECT_FALSE(lm->Init(32, 0));
  EXPECT_TRUE(asserts.sawMessage("Light manager initialised twice"));
  EXPECT_EQ(lm->GetNumLights(), 1u);
  EXPECT_TRUE(deviceOn(l));
  // Shutting down gives every hardware slot back.
  lm->Shutdown();
  EXPECT_EQ(MatCore.Lights.SlotsUsed, 0u);
  EXPECT_EQ(MatCore.Lights.ActiveLights, 0u);
}

TEST_F(LightManagerTest, DestroyingAnUnknownLightIsReported) {
  CSceneLight stranger;
  testing_support::AssertCapture asserts;
  EXPECT_FALSE(lm->DestroyLight(&stranger));
  EXPECT_TRUE(asserts.sawMessage("Tried to destroy non-existent light"));
}

#ifdef QUARNEL_LIGHT_ORACLE
TEST_F(LightManagerTest, RandomLightSetsAreOrderedAsTheReferenceOrdersThem) {
  std::mt19937 rng(26);
  auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
  std::ostringstream file;
  std::vector<std::string> got;
  for (int set = 0; set < 200; ++set) {
    // Whole-number places and eighths of colour: both sides compute the same floats.
    const float centre[3] = {float(pick(-20, 20)), float(pick(-20, 20)), float(pick(-20, 20))};
    const float radius = float(pick(0, 8));
    const std::uint32_t room = static_cast<std::uint32_t>(pick(1, 10));
    file << "set " << centre[0] << ' ' << centre[1] << ' ' << centre[2] << ' ' << radius << ' ' << room << '\n';
    std::vector<CSceneLight*> made;
    const int count = pick(0, 32);
    for (int i = 0; i < count; ++i) {
      CSceneLight* l = lm->CreateLight();
      ASSERT_NE(l, nullptr);
      made.push_back(l);
      CLight d;
      const int kinds[] = {1, 1, 1, 3, 2, 5};
      d.Type = static_cast<std::uint32_t>(kinds[pick(0, 5)]);
      for (int k = 0; k < 3; ++k) {
        d.Position[k] = float(pick(-30, 30));
        d.Colour[k] = float(pick(0, 8)) / 8;
        d.AmbientColour[k] = float(pick(0, 8)) / 8;
      }
      d.Range = float(pick(0, 40));
      // Spots reach no sphere here: a cone narrower than nothing, off the whole-number places.
      if (d.Type == 2) {
        for (float& p : d.Position) p += 0.5f;
        d.Phi = -1;
      }
      l->SetDesc(d);
      l->priority = pick(0, 9) == 0;
      const bool active = pick(0, 4) != 0;
      lm->SetLightActive(l, active);
      file << "light " << i << ' ' << (d.Type == 2 ? 5 : d.Type);
      for (float v : {d.Position[0], d.Position[1], d.Position[2], d.Range, d.Colour[0], d.Colour[1], d.Colour[2],
                      d.AmbientColour[0], d.AmbientColour[1], d.AmbientColour[2]})
        file << ' ' << v;
      file << ' ' << int(l->priority) << ' ' << int(active) << '\n';
    }
    file << "end\n";
    std::vector<CSceneLight*> chosen = select(radius, room, centre);
    std::string line;
    for (CSceneLight* c : chosen) {
      std::size_t slot = 0;
      while (slot < made.size() && made[slot] != c) ++slot;
      line += (line.empty() ? "" : " ") + std::to_string(slot);
    }
    got.push_back(line);
    for (CSceneLight* l : made) lm->DestroyLight(l);
  }
  const std::string path = dir.path() + "/lights.txt";
  dir.writeFile("lights.txt", file.str());
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_LIGHT_ORACLE + " " + path;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0);
  std::istringstream lines(output);
  std::size_t i = 0;
  for (std::string line; std::getline(lines, line); ++i) {
    ASSERT_LT(i, got.size());
    EXPECT_EQ(got[i], line) << "set " << i;
  }
  EXPECT_EQ(i, got.size());
}
#endif

}  // namespace

}  // namespace light_manager_test

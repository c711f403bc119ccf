// State blocks: sharing on acquire, the slot bounds against a model that scans the table,
// look-ups, texture matrices and their handles, recording.
#include "CoreFixture.h"
#include "MaterialFixture.h"
#include "D3DCore8/StateBlocks.h"

#include <map>
#include <tuple>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace state_blocks_test {

using testing_support::AssertCapture;

class StateBlocksTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(640, 480, 32, false));
  }
  void TearDown() override {
    materials::releaseAll();
    EXPECT_EQ(D3DCore.GenericMaterials, 0u);
    CoreTest::TearDown();
  }
  static class StateBlocks& table() { return D3DCore.StateBlocks; }
};

TEST_F(StateBlocksTest, AcquireSharesHandlesAndMaterials) {
  const TextureNames rock = materials::textureNames({"data\\textures\\rock.tga", "data\\textures\\moss.tga"});
  const std::uint32_t first = materials::acquire("Rock", rock);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(table().FirstFree, 1u);
  EXPECT_EQ(table().FirstUsed, 0u);
  EXPECT_EQ(table().LastUsed, 0u);

  // The same name (any case) and the same textures (any case): the same handle.
  const std::uint32_t again = materials::acquire("ROCK", materials::textureNames({"DATA\\textures\\Rock.tga",
                                                                                   "data\\textures\\moss.tga"}));
  EXPECT_EQ(again, first);
  EXPECT_EQ(GetSB(first)->RefCount, 2u);

  // Other textures: a new handle on the same compiled material.
  const std::uint32_t other = materials::acquire("rock", materials::textureNames({"data\\textures\\sand.tga"}));
  EXPECT_NE(other, first);
  EXPECT_EQ(materials::material(other), materials::material(first));
  EXPECT_EQ(materials::material(first)->RefCount, 2);

  // Textures in another order are other textures.
  const std::uint32_t swapped =
      materials::acquire("rock", materials::textureNames({"data\\textures\\moss.tga", "data\\textures\\rock.tga"}));
  EXPECT_NE(swapped, first);
  EXPECT_EQ(D3DCore.GenericMaterials, 1u);

  // Releasing once keeps it; twice frees it and gives back its texture names.
  const ::DiskTexture* moss = D3DCore.Textures.GetDiskTexture(GetSB(first)->DiskTextures[1]);
  ASSERT_NE(moss, nullptr);
  EXPECT_EQ(moss->RefCount, 2u);  // first and swapped
  EXPECT_TRUE(table().Release(first));
  EXPECT_NE(GetSB(first), nullptr);
  EXPECT_TRUE(table().Release(first));
  EXPECT_EQ(GetSB(first), nullptr);
  EXPECT_EQ(moss->RefCount, 1u);
  EXPECT_EQ(materials::material(other)->RefCount, 2);  // other and swapped
  EXPECT_EQ(table().FirstFree, first);
  // The freed handle is the next one given out.
  EXPECT_EQ(materials::acquire("grass"), first);
}

TEST_F(StateBlocksTest, LitMaterialsShareOnlyWithTheSameColours) {
  const TextureNames names = materials::textureNames({"a.tga"});
  const float ambient[3] = {0.5f, 0.5f, 0.5f}, diffuse[3] = {1, 1, 1};
  const std::uint32_t lit = materials::acquire("metal", names, 1, 1, ambient, diffuse);
  GMaterial* gm = materials::material(lit);
  gm->Lighting = 1;  // both colours from the model: the material itself holds no colour
  // The block keeps the colours its user asked for.
  EXPECT_EQ(std::vector<float>(GetSB(lit)->Ambient, GetSB(lit)->Ambient + 3),
            std::vector<float>(ambient, ambient + 3));
  EXPECT_EQ(std::vector<float>(GetSB(lit)->Diffuse, GetSB(lit)->Diffuse + 3),
            std::vector<float>(diffuse, diffuse + 3));

  const float otherAmbient[3] = {0.5f, 0.5f, 0.25f};
  struct Case {
    const char* what;
    const float* ambient;
    const float* diffuse;
    float materialAmbientRed;  // -1: the ambient colour comes from the vertex
    bool same;
  } cases[] = {
      {"same colours", ambient, diffuse, 0.0f, true},
      {"another ambient", otherAmbient, diffuse, 0.0f, false},
      {"another ambient, ignored", otherAmbient, diffuse, -1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gm->Ambient[0] = c.materialAmbientRed;
    const int before = gm->RefCount;
    const std::uint32_t h = materials::acquire("metal", names, 1, 1, c.ambient, c.diffuse);
    EXPECT_EQ(h == lit, c.same);
    EXPECT_EQ(materials::material(h), gm);
    EXPECT_EQ(gm->RefCount, c.same ? before : before + 1);
    EXPECT_EQ(GetSB(h)->Ambient[2], c.same ? ambient[2] : c.ambient[2]);
    table().Release(h);
  }
  // Unlit materials ignore the colours.
  gm->Lighting = 0;
  gm->Ambient[0] = 0.0f;
  EXPECT_EQ(materials::acquire("metal", names, 1, 1, otherAmbient, diffuse), lit);
}

// The four counters always equal what a scan of the table gives, and handles are shared
// exactly when the model says they must be.
TEST_F(StateBlocksTest, RandomAcquireAndReleaseKeepTheCountersTrue) {
  std::mt19937 rng(1234);
  const char* names[] = {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7"};
  const char* textures[] = {"t0.tga", "t1.tga", "t2.tga"};
  struct Live {
    std::string name;
    std::vector<std::string> textures;
  };
  std::map<std::uint32_t, std::pair<Live, std::uint32_t>> model;  // handle -> (key, references)
  std::vector<std::uint32_t> held;                                 // one entry per reference

  auto check = [&](int step) {
    SCOPED_TRACE(step);
    std::uint32_t used = 0, firstUsed = MAXSTATEBLOCKS - 1, lastUsed = 0, firstFree = MAXSTATEBLOCKS;
    for (std::uint32_t h = 0; h < MAXSTATEBLOCKS; ++h) {
      if (table().Block[h].RefCount != 0) {
        ++used;
        firstUsed = std::min(firstUsed, h);
        lastUsed = std::max(lastUsed, h);
      } else if (firstFree == MAXSTATEBLOCKS) {
        firstFree = h;
      }
    }
    ASSERT_EQ(table().SlotsUsed, used);
    ASSERT_EQ(table().FirstUsed, firstUsed);
    ASSERT_EQ(table().LastUsed, lastUsed);
    ASSERT_EQ(table().FirstFree, firstFree);
    for (const auto& [h, entry] : model) ASSERT_EQ(table().Block[h].RefCount, entry.second);
    // Every name alive has one compiled material, referenced by each of its blocks.
    std::map<std::string, std::set<const GMaterial*>> byName;
    std::map<const GMaterial*, int> blocks;
    for (const auto& [h, entry] : model) {
      byName[entry.first.name].insert(table().Block[h].GMaterial);
      ++blocks[table().Block[h].GMaterial];
    }
    for (const auto& [name, set] : byName) ASSERT_EQ(set.size(), 1u) << name;
    for (const auto& [gm, count] : blocks) ASSERT_EQ(gm->RefCount, count);
    ASSERT_EQ(D3DCore.GenericMaterials, byName.size());
  };

  for (int step = 0; step < 3000; ++step) {
    const bool acquire = held.empty() || (rng() % 100) < (held.size() < 300 ? 60u : 40u);
    if (acquire) {
      Live key{names[rng() % 8], {}};
      const std::uint32_t n = rng() % 3;
      for (std::uint32_t i = 0; i < n; ++i) key.textures.push_back(textures[rng() % 3]);
      TextureNames tn;
      for (const std::string& t : key.textures) boundedCopy(tn.Name[tn.TotalNames++], MAXTEXTURENAME, t.c_str());
      std::uint32_t expected = MAXSTATEBLOCKS;
      for (const auto& [h, entry] : model)
        if (entry.first.name == key.name && entry.first.textures == key.textures) {
          expected = h;
          break;
        }
      if (expected == MAXSTATEBLOCKS)
        for (std::uint32_t h = 0; h < MAXSTATEBLOCKS; ++h)
          if (model.find(h) == model.end()) {
            expected = h;
            break;
          }
      const std::uint32_t h = materials::acquire(key.name.c_str(), tn);
      ASSERT_EQ(h, expected) << "step " << step;
      auto& entry = model[h];
      entry.first = key;
      ++entry.second;
      held.push_back(h);
    } else {
      const std::size_t i = rng() % held.size();
      const std::uint32_t h = held[i];
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
      ASSERT_TRUE(table().Release(h));
      if (--model[h].second == 0) model.erase(h);
    }
    check(step);
  }
}

TEST_F(StateBlocksTest, AFullTableRefusesAndBadHandlesChangeNothing) {
  AssertCapture asserts;
  char name[16];
  for (std::uint32_t i = 0; i < MAXSTATEBLOCKS; ++i) {
    std::snprintf(name, sizeof name, "n%u", i);
    ASSERT_EQ(materials::acquire(name), i);
  }
  EXPECT_EQ(table().FirstFree, MAXSTATEBLOCKS);
  EXPECT_EQ(materials::acquire("one more"), NO_STATEBLOCK_HANDLE);
  EXPECT_TRUE(asserts.sawExpression("FirstFree < MAXSTATEBLOCKS"));
  EXPECT_TRUE(asserts.sawExpression("SlotsUsed < MAXSTATEBLOCKS"));
  // Bad releases: out of range, never used, already freed.
  EXPECT_FALSE(table().Release(NO_STATEBLOCK_HANDLE));
  EXPECT_FALSE(table().Release(MAXSTATEBLOCKS));
  EXPECT_TRUE(table().Release(100));
  EXPECT_FALSE(table().Release(100));
  EXPECT_EQ(table().SlotsUsed, MAXSTATEBLOCKS - 1);
  EXPECT_EQ(table().FirstFree, 100u);
  // Releasing the last and first slots moves the used bounds inwards.
  EXPECT_TRUE(table().Release(MAXSTATEBLOCKS - 1));
  EXPECT_TRUE(table().Release(0));
  EXPECT_EQ(table().FirstUsed, 1u);
  EXPECT_EQ(table().LastUsed, MAXSTATEBLOCKS - 2);
}

TEST_F(StateBlocksTest, RecordsWithoutAMaterialAndLongNameListsAreHandledSafely) {
  AssertCapture asserts;
  // A load abandoned before compiling leaves a block without a material.
  std::uint32_t bare = 0;
  const float zero[3] = {};
  ASSERT_TRUE(table().Acquire("abandoned", TextureNames{}, zero, zero, &bare));
  ASSERT_EQ(GetSB(bare)->GMaterial, nullptr);
  // Other acquires search over it and look-ups pass it by.
  const std::uint32_t named = materials::acquire("abandoned");
  EXPECT_NE(named, bare);
  EXPECT_FALSE(table().FindGMaterial("nothing", nullptr));
  EXPECT_EQ(table().FindByMatID("x"), NO_STATEBLOCK_HANDLE);
  EXPECT_TRUE(table().Release(bare));
  EXPECT_TRUE(asserts.sawExpression("StateBlock[Handle].GMaterial->Name != NULL"));

  // The record holds eight names; a ninth is refused.
  TextureNames nine;
  nine.TotalNames = 9;
  std::uint32_t h = 12345;
  EXPECT_FALSE(table().Acquire("nine", nine, zero, zero, &h));
  EXPECT_EQ(h, 12345u);
  EXPECT_EQ(table().SlotsUsed, 1u);
}

TEST_F(StateBlocksTest, LookUpsByNameAndMaterialID) {
  const std::uint32_t a = materials::acquire("Alpha");
  const std::uint32_t b = materials::acquire("beta");
  const std::uint32_t c = materials::acquire("gamma");
  const std::uint32_t b2 = materials::acquire("beta", materials::textureNames({"x.tga"}));
  materials::material(b)->MatID = heapCopy("Door");
  materials::material(c)->MatID = heapCopy("door");

  GMaterial* found = nullptr;
  EXPECT_TRUE(table().FindGMaterial("ALPHA", &found));
  EXPECT_EQ(found, materials::material(a));
  EXPECT_TRUE(table().FindGMaterial("alpha", nullptr));
  EXPECT_FALSE(table().FindGMaterial("delta", &found));

  EXPECT_EQ(table().FindByMatID("DOOR"), b);
  EXPECT_EQ(table().FindByMatID("window"), NO_STATEBLOCK_HANDLE);

  std::uint32_t handles[4] = {};
  std::uint32_t count = 0;
  EXPECT_TRUE(table().FindMaterialsByMatID("door", handles, 4, &count));
  EXPECT_EQ(count, 3u);  // b, c, and b2 which shares b's material
  EXPECT_EQ((std::vector<std::uint32_t>(handles, handles + 3)), (std::vector<std::uint32_t>{b, c, b2}));

  AssertCapture asserts;
  EXPECT_FALSE(table().FindMaterialsByMatID("door", handles, 2, &count));
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(asserts.sawMessage("Multiple materials with MatID:door found, but not enough slots"));
  EXPECT_TRUE(asserts.sawExpression("*NumFound != ArraySize"));
}

TEST_F(StateBlocksTest, TextureMatricesKeepTheirOffsetsInTheUnitRange) {
  const std::uint32_t h = materials::acquire("water", {}, 2, 3);
  GMaterial* gm = materials::material(h);
  gm->StageID[1][2] = heapCopy("Ripple");
  gm->StageID[0][1] = heapCopy("base");
  StateBlock* sb = GetSB(h);
  EXPECT_EQ(sb->GetIDHandle("ripple"), 0x0102u);
  EXPECT_EQ(sb->GetIDHandle("BASE"), 0x0001u);
  EXPECT_EQ(sb->GetIDHandle("none"), NO_IDHANDLE);

  Matrix3x3 m;
  m(0, 0) = 2.0f;
  m(1, 1) = 3.0f;
  m(2, 0) = 2.75f;
  m(2, 1) = -0.25f;
  sb->SetTextureMatrix(0x0102, m);
  const Matrix4x4* stored = gm->TexMatrix[1][2];
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(gm->NumTexMatrices, 1u);
  const float expected[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0.75f, 0.75f, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(stored->M[i], expected[i]) << i;
  // A second store reuses the matrix.
  m(2, 0) = -1e-9f;  // would round to 1.0 in float
  sb->SetTextureMatrix(0x0102, m);
  EXPECT_EQ(gm->NumTexMatrices, 1u);
  EXPECT_GE((*stored)(2, 0), 0.0f);
  EXPECT_LT((*stored)(2, 0), 1.0f);

  // Handles of an unknown stage name, another pass or stage: nothing changes.
  AssertCapture asserts;
  for (std::uint32_t bad : {NO_IDHANDLE, 0x0200u, 0x0003u, 0x01FFu, sb->GetIDHandle("unknown")})
    sb->SetTextureMatrix(bad, m);
  EXPECT_EQ(gm->NumTexMatrices, 1u);
  for (std::uint32_t p = 0; p < MAXPASSES; ++p)
    for (std::uint32_t s = 0; s < MAXSTAGES; ++s)
      if (!(p == 1 && s == 2)) {
        EXPECT_EQ(gm->TexMatrix[p][s], nullptr);
      }
  EXPECT_EQ(asserts.count(), 5u);  // one per bad handle
}

TEST_F(StateBlocksTest, RecordingAppendsInOrderAndNeverOutlivesItsMaterial) {
  const std::uint32_t h = materials::acquire("glass", {}, 2, 1);
  GMaterial* gm = materials::material(h);
  EXPECT_TRUE(table().BeginRecordPass(gm, 1));
  table().RecordRenderState(D3DRS_ALPHABLENDENABLE, 1);
  table().RecordTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  table().RecordRenderState(D3DRS_ALPHABLENDENABLE, 1);  // duplicates are kept
  EXPECT_TRUE(table().EndRecord());
  EXPECT_TRUE(table().BeginRecordEndStates(gm));
  table().RecordRenderState(D3DRS_ALPHABLENDENABLE, 0);
  table().EndRecord();

  const StateList& pass = gm->PassStates[1];
  ASSERT_EQ(pass.Objects, 3u);
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>> got;
  for (const StateRecord* r = pass.First; r; r = r->Next) got.emplace_back(r->Type, r->Stage, r->State, r->Value);
  EXPECT_EQ(got, (decltype(got){{0, 0, D3DRS_ALPHABLENDENABLE, 1}, {1, 0, D3DTSS_COLOROP, D3DTOP_MODULATE},
                                 {0, 0, D3DRS_ALPHABLENDENABLE, 1}}));
  EXPECT_EQ(pass.Last->Prev->Prev, pass.First);
  EXPECT_EQ(gm->EndStates.Objects, 1u);
  EXPECT_EQ(gm->PassStates[0].Objects, 0u);

  // Out of order: a record after the end still goes to the last list, and is reported.
  AssertCapture asserts;
  table().RecordRenderState(D3DRS_ZENABLE, 1);
  EXPECT_EQ(gm->EndStates.Objects, 2u);
  EXPECT_TRUE(asserts.sawExpression("RecordStarted"));
  // Once the material is gone, a stray record has no list to go to.
  ASSERT_TRUE(table().Release(h));
  table().RecordRenderState(D3DRS_ZENABLE, 1);
  EXPECT_EQ(table().RecRenderStates, nullptr);
}

TEST_F(StateBlocksTest, TheOtherMaterialOfATextureIsTheFirstBlockOfAnotherName) {
  materials::acquire("first", materials::textureNames({"a.tga", "shared.tga"}));
  materials::acquire("second", materials::textureNames({"SHARED.tga"}));
  EXPECT_STREQ(table().OtherMaterialUsing("shared.tga", "third"), "first");
  EXPECT_STREQ(table().OtherMaterialUsing("shared.tga", "FIRST"), "second");
  EXPECT_EQ(table().OtherMaterialUsing("a.tga", "first"), nullptr);
  EXPECT_EQ(table().OtherMaterialUsing("b.tga", "first"), nullptr);
}

TEST_F(StateBlocksTest, MismatchReportsNameTheOtherMaterialFromTheTable) {
  materials::acquire("first", materials::textureNames({"rock.tga"}));
  TextureFormat one, two;
  std::uint32_t a = 0, b = 0;
  ASSERT_TRUE(D3DCore.Textures.AddTexture("rock.tga", &one, 0, 0, false, false, &a, "first"));
  AssertCapture asserts;
  ASSERT_TRUE(D3DCore.Textures.AddTexture("rock.tga", &two, 0, 0, false, false, &b, "second"));
  EXPECT_TRUE(asserts.sawMessage("Error: rock.tga used with differing texture formats\n1: first\n2: second"));
  D3DCore.Textures.ReleaseTexture(a);
  D3DCore.Textures.ReleaseTexture(b);
}

}  // namespace state_blocks_test

// The usage-class operations on hand-made materials.
#include "MatCoreFixture.h"
#include "platform/d3d8/D3D8StateValues.h"
#include "utility/Strings.h"

#include <gtest/gtest.h>

namespace state_usage_test {

namespace {

// Checks how MatCore cleans up, restores and replaces the states in a material's passes. Each test
// builds a material here with the same stage count in every pass, fills its pass lists through
// add(), runs one operation and compares the resulting lists. The comparison includes the order of
// the records, so where an operation puts a record matters as much as its value.
GMaterial* handMade(std::uint32_t passes, std::uint32_t stages) {
  auto* gm = new GMaterial;
  gm->Name = heapCopy("hand");
  gm->Passes = passes;
  for (std::uint32_t p = 0; p < passes; ++p) gm->Stages[p] = stages;
  return gm;
}

// Type 0 is a render state, for which the tests pass stage 0, and type 1 a texture stage state.
// The stage is not checked against the pass's stage count, which lets a test add a record for a
// stage that is not there.
void add(GMaterial* gm, std::uint32_t pass, std::uint32_t type, std::uint32_t stage, std::uint32_t state,
         std::uint32_t value) {
  gm->PassStates[pass].Append(new StateRecord{type, stage, state, value, nullptr, nullptr});
}

}  // namespace

class StateUsageTest : public MatCoreTest {};

TEST_F(StateUsageTest, ValidatingTouchesOnlyTheFirstPass) {
  GMaterial* gm = handMade(2, 1);
  compiled.push_back(gm);
  add(gm, 1, 0, 0, D3DRS_SRCBLEND, 5);
  const auto before = records(gm->PassStates[1]);
  MatCore.ValidateStates(gm, 1);
  EXPECT_EQ(records(gm->PassStates[1]), before);
  EXPECT_EQ(gm->PassStates[0].Objects, 0u);

  // Pass 0: duplicates of an always state keep the last; the alwaysw ones are added.
  add(gm, 0, 0, 0, D3DRS_ALPHABLENDENABLE, 1);
  add(gm, 0, 1, 0, D3DTSS_COLOROP, D3DTOP_ADD);
  add(gm, 0, 0, 0, D3DRS_ALPHABLENDENABLE, 0);
  add(gm, 0, 0, 0, D3DRS_LIGHTING, 0);
  add(gm, 0, 1, 0, D3DTSS_COLOROP, D3DTOP_SUBTRACT);
  D3DCore.StateBlocks.BeginRecordPass(gm, 0);
  MatCore.ValidateStates(gm, 0);
  D3DCore.StateBlocks.EndRecord();
  // The five records shrink to three, each in the place of its last duplicate: blending 0,
  // lighting 0, then SUBTRACT. The three states that were not set follow at the end with their
  // defaults.
  const std::vector<Rec> expected = {
      {0, 0, D3DRS_ALPHABLENDENABLE, 0},   {0, 0, D3DRS_LIGHTING, 0},
      {1, 0, D3DTSS_COLOROP, D3DTOP_SUBTRACT}, {0, 0, D3DRS_ZENABLE, D3DZB_TRUE},
      {0, 0, D3DRS_CULLMODE, D3DCULL_CCW}, {1, 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
  };
  EXPECT_EQ(records(gm->PassStates[0]), expected);
  EXPECT_EQ(gm->PassStates[0].Objects, expected.size());
  EXPECT_TRUE(warned("Warning: Duplicate state <alphablendenable> removed from material hand"));
  EXPECT_TRUE(warned("Warning: Duplicate stagestate 0 <colorop> removed from material hand"));
}

TEST_F(StateUsageTest, EndStatesRestoreOnlyChangedRareStates) {
  GMaterial* gm = handMade(2, 2);
  compiled.push_back(gm);
  add(gm, 0, 0, 0, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  add(gm, 1, 0, 0, D3DRS_SRCBLEND, D3DBLEND_ONE);        // last value is the default: nothing
  add(gm, 1, 0, 0, D3DRS_DESTBLEND, D3DBLEND_ONE);       // changed in pass 1
  add(gm, 0, 0, 0, D3DRS_CULLMODE, D3DCULL_NONE);        // alwaysw: never restored
  add(gm, 0, 1, 1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  add(gm, 1, 1, 3, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);    // a stage the pass does not have
  MatCore.BuildEndStates(gm);
  // What counts is the value left after the last pass, and the record written holds the default:
  // DESTBLEND goes from ONE back to ZERO.
  EXPECT_EQ(records(gm->EndStates),
            (std::vector<Rec>{{0, 0, D3DRS_DESTBLEND, D3DBLEND_ZERO}, {1, 1, D3DTSS_MAGFILTER, D3DTEXF_POINT}}));
}

TEST_F(StateUsageTest, ReplacingAStageStateReachesEveryStageOfEveryPass) {
  GMaterial* gm = handMade(2, 2);
  compiled.push_back(gm);
  // With one stage in pass 1 and two in pass 0, the result shows that each pass is filled by its
  // own stage count.
  gm->Stages[1] = 1;
  add(gm, 0, 1, 1, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  add(gm, 0, 0, 0, D3DRS_SRCBLEND, D3DBLEND_ONE);
  add(gm, 1, 1, 0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  MatCore.ReplaceStageState(gm, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  // The old record is removed and the new ones go to the end, one for each stage, including stage
  // 0 which had none. The count goes 2 - 1 + 2 = 3.
  EXPECT_EQ(records(gm->PassStates[0]),
            (std::vector<Rec>{{0, 0, D3DRS_SRCBLEND, D3DBLEND_ONE},
                              {1, 0, D3DTSS_MIPFILTER, D3DTEXF_POINT},
                              {1, 1, D3DTSS_MIPFILTER, D3DTEXF_POINT}}));
  EXPECT_EQ(records(gm->PassStates[1]), (std::vector<Rec>{{1, 0, D3DTSS_MIPFILTER, D3DTEXF_POINT}}));
  EXPECT_EQ(gm->PassStates[0].Objects, 3u);
  // The rare default is in force already: only removed.
  MatCore.ReplaceStageState(gm, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  EXPECT_EQ(records(gm->PassStates[0]), (std::vector<Rec>{{0, 0, D3DRS_SRCBLEND, D3DBLEND_ONE}}));
  EXPECT_EQ(gm->PassStates[1].Objects, 0u);
  // An emptied list must clear both ends, as a Last left behind would still point at the removed
  // record.
  EXPECT_EQ(gm->PassStates[1].First, nullptr);
  EXPECT_EQ(gm->PassStates[1].Last, nullptr);
}

}  // namespace state_usage_test

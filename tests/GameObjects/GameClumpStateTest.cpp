// Tree clumps' saved level states and the level restart: round trips of fallen, burnt and
// shot elements, hostile saved entries, the restart putting everything back, and the
// burning count across levels.
#include "GameClumpFixture.h"

#include "MatCore8/HWDynamicSubMesh.h"
#include "utility/blockFile.h"
#include "ai/AnimalTypes.h"

#include <cmath>
#include <cstring>
#include <string>

namespace game_clump_state_test {

using testing_support::AssertCapture;

namespace {

std::string entry(CBlock* block, const char* key) {
  char value[300] = {};
  if (!block || !block->parseString(key, value, sizeof value)) return "-";
  return value;
}

// The diffuse colour of vertex 0 of an element's merged copy (format xyz | diffuse).
std::uint32_t mergedColour(const CClumpElement& e) {
  const CClumpElementData* d = e.GetData();
  if (!d || !d->pMesh) return 0xDEADBEEF;
  const auto* bytes = static_cast<const std::uint8_t*>(d->pMesh->LockVertices(DSM_LOCK_READ));
  std::uint32_t colour = 0xDEADBEEF;
  if (bytes) std::memcpy(&colour, bytes + d->vertexOffset * d->pMesh->GetVertexSize() + 12, 4);
  d->pMesh->UnlockVertices(0, 0);
  return colour;
}

class GameClumpState : public GameClumpLoad {
 protected:
  // Tree 0 fallen, tree 1 shot once; prop 0 burnt out (1 hit point), prop 1 untouched.
  void damageTheLevel() {
    CGameClump* trees = clumpOfType(TREES);
    CGameClump* props = clumpOfType(PROPS);
    bump(trees, 0, 0x03000001, Vector3(-1.5f, 0.0f, 0.0f));
    shoot(trees, 1, 60);
    shoot(props, 0, 0, 1.0f);
    advance(2001);
    trees->updateActions();
    props->updateActions();
  }
};

TEST_F(GameClumpState, SavedElementsComeBackAfterTheLevelIsLoadedAgain) {
  ASSERT_TRUE(load());
  damageTheLevel();
  CBlock* treeState = clumpOfType(TREES)->saveState();
  CBlock* propState = clumpOfType(PROPS)->saveState();
  // Intact clumps save nothing, ghosts have no elements.
  EXPECT_EQ(clumpOfType(PLAIN)->saveState(), nullptr);
  EXPECT_EQ(clumpOfType(EMBERS)->saveState(), nullptr);
  EXPECT_EQ(clumpOfType(GHOST)->saveState(), nullptr);
  ASSERT_NE(treeState, nullptr);
  ASSERT_NE(propState, nullptr);
  EXPECT_EQ(treeState->getNumParameters(), 2u);
  EXPECT_EQ(entry(treeState, "Elem0000"), "200 1 0");  // fallen, hit points and state intact
  EXPECT_EQ(entry(treeState, "Elem0001"), "140 0 2");
  EXPECT_EQ(entry(propState, "Elem0000"), "1 0 4");
  // 150 differs from 150.6 rounded: an untouched element of that type is written too.
  EXPECT_EQ(entry(propState, "Elem0001"), "150 0 0");

  reload();
  CGameClump* trees = clumpOfType(TREES);
  CGameClump* props = clumpOfType(PROPS);
  EXPECT_TRUE(trees->loadState(treeState));
  EXPECT_TRUE(props->loadState(propState));
  EXPECT_TRUE(trees->d_pTreeElements[0].fallen);
  EXPECT_FALSE(trees->d_pTreeElements[1].fallen);
  // A fallen tree lies on the ground, in some direction: its up axis is level.
  const Matrix3x3& down = instanceOf(trees, 0)->transform.rotation;
  EXPECT_NEAR(down.M[8], 0.0f, 1e-5f);
  EXPECT_NEAR(down.M[6] * down.M[6] + down.M[7] * down.M[7], 1.0f, 1e-4f);
  EXPECT_EQ(stateOf(trees, 1), SHOT_ONCE);
  EXPECT_EQ(trees->d_pElements[1].hitPoints, 140);
  EXPECT_EQ(stateOf(props, 0), BURNT);
  EXPECT_EQ(props->d_pElements[0].hitPoints, 1);
  EXPECT_EQ(props->d_pElements[1].hitPoints, 150);
  // Loading spawns no effects and starts no action.
  EXPECT_TRUE(spawnedStates().empty());
  EXPECT_EQ(trees->d_actionList.getNumItems(), 0u);

  // Saving again gives the same entries.
  CBlock* again = trees->saveState();
  EXPECT_EQ(entry(again, "Elem0000"), "200 1 0");
  EXPECT_EQ(entry(again, "Elem0001"), "140 0 2");
  delete again;
  delete treeState;
  delete propState;
}

TEST_F(GameClumpState, TrunksLoadWithoutTheirShapes) {
  ASSERT_TRUE(load());
  CBlock block;
  block.addString("Elem0000", "0 0 1");  // trunk
  block.addString("Elem0001", "-20 0 5");  // burnt trunk
  CGameClump* plain = clumpOfType(PLAIN);
  plain->loadState(&block);
  EXPECT_EQ(stateOf(plain, 0), TRUNK);
  EXPECT_EQ(stateOf(plain, 1), BURNT_TRUNK);
  EXPECT_FALSE(shapeOn(plain, 0));
  EXPECT_FALSE(shapeOn(plain, 1));
  EXPECT_EQ(plain->d_pElements[1].hitPoints, -20);
}

TEST_F(GameClumpState, HostileEntriesAreRefusedAndLeaveTheElementAsItWas) {
  ASSERT_TRUE(load());
  // A valid start that would be read if the length were not checked: 65 characters.
  const std::string longValue = "100 0 2" + std::string(58, 'x');
  const struct {
    const char* name;
    std::string value;
    const char* message;     // a reported message, or null
    const char* expression;  // or a reported expression
  } cases[] = {
      {"a value over 64 characters", longValue, "Clump state string too long", nullptr},
      {"state 6 has no model slot", "200 0 6", nullptr,
       "hitPoints <= full && (fallen == 0 || fallen == 1) && state < MAX_CLUMP_ELEMENT_STATES"},
      {"a huge state", "200 0 4294967297", nullptr,
       "hitPoints <= full && (fallen == 0 || fallen == 1) && state < MAX_CLUMP_ELEMENT_STATES"},
      {"a negative state", "200 0 -1", nullptr,
       "hitPoints <= full && (fallen == 0 || fallen == 1) && state < MAX_CLUMP_ELEMENT_STATES"},
      {"a fallen flag of 2", "200 2 0", nullptr,
       "hitPoints <= full && (fallen == 0 || fallen == 1) && state < MAX_CLUMP_ELEMENT_STATES"},
      {"more than full hit points", "201 0 2", nullptr,
       "hitPoints <= full && (fallen == 0 || fallen == 1) && state < MAX_CLUMP_ELEMENT_STATES"},
      {"fewer than three values", "12 1", nullptr, "sscanf(value, \"%d %d %d\", &hitPoints, &fallen, &state) == 3"},
  };
  CGameClump* trees = clumpOfType(TREES);
  const Matrix3x3 upright = instanceOf(trees, 0)->transform.rotation;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CBlock block;
    block.addString("Elem0000", c.value.c_str());
    ASSERT_EQ(entry(&block, "Elem0000"), c.value);
    AssertCapture asserts;
    EXPECT_TRUE(trees->loadState(&block));
    if (c.message) {
      EXPECT_TRUE(asserts.sawMessage(c.message));
    }
    if (c.expression) {
      EXPECT_TRUE(asserts.sawExpression(c.expression));
    }
    EXPECT_EQ(stateOf(trees, 0), NORMAL);
    EXPECT_EQ(trees->d_pElements[0].hitPoints, 200);
    EXPECT_FALSE(trees->d_pTreeElements[0].fallen);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(instanceOf(trees, 0)->transform.rotation.M[k], upright.M[k]);
  }
  // Entries past the element count are never looked at; other names are ignored.
  CBlock block;
  block.addString("Elem0003", "0 1 1");
  block.addString("Elem9999", "0 1 1");
  block.addString("Elem", "0 1 1");
  AssertCapture asserts;
  EXPECT_TRUE(trees->loadState(&block));
  EXPECT_EQ(asserts.count(), 0u);
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(stateOf(trees, i), NORMAL);
  // A prop's fallen flag has nothing to turn.
  CGameClump* plain = clumpOfType(PLAIN);
  const Matrix3x3 before = instanceOf(plain, 0)->transform.rotation;
  CBlock propBlock;
  propBlock.addString("Elem0000", "50 1 3");
  plain->loadState(&propBlock);
  EXPECT_EQ(stateOf(plain, 0), SHOT_TWICE);
  EXPECT_EQ(plain->d_pElements[0].hitPoints, 50);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(instanceOf(plain, 0)->transform.rotation.M[k], before.M[k]);
}

TEST_F(GameClumpState, RestartPutsEveryElementBack) {
  ASSERT_TRUE(load());
  CGameClump* trees = clumpOfType(TREES);
  CGameClump* props = clumpOfType(PROPS);
  CGameClump* plain = clumpOfType(PLAIN);
  const Matrix3x3 upright = instanceOf(trees, 0)->transform.rotation;
  const std::uint32_t tinted = mergedColour(plain->d_pClump->d_pClump->pElementList[0]);
  ASSERT_EQ(tinted & 0xFF, 0u) << "0xFF8000 leaves no blue";

  damageTheLevel();
  bump(trees, 2, 0x03000001);   // falling now
  shoot(props, 1, 0, 1.0f);     // burning now
  shoot(plain, 0, 500);         // trunk
  bump(plain, 1, ANIMAL_VADAD);  // dying
  ASSERT_EQ(CGameClump::s_numBurning, 1);
  ASSERT_FALSE(spawnedStates().empty());

  resetGameClumps();
  EXPECT_EQ(CGameClump::s_numBurning, 0);
  EXPECT_TRUE(spawnedStates().empty());  // the effect ring is released
  EXPECT_EQ(getGameClumpManager()->getEffectCursor(), 0u);
  for (CGameClump* c : {trees, props, plain}) {
    EXPECT_EQ(c->d_actionList.getNumItems(), 0u);
    const std::int32_t full = static_cast<std::int32_t>(c->getClumpType()->hitPoints);
    for (std::uint32_t i = 0; i < c->d_pClump->d_numInstances; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(stateOf(c, i), NORMAL);
      EXPECT_EQ(c->d_pElements[i].hitPoints, full);
      EXPECT_EQ(c->d_pElements[i].action, CGameClumpElement::ACTION_NONE);
      EXPECT_TRUE(shapeOn(c, i));
      // The colours were rewritten from the model and tinted again.
      EXPECT_EQ(mergedColour(c->d_pClump->d_pClump->pElementList[i]), tinted);
    }
    // Nothing left to save (the props' fractional hit points aside).
    if (c != props) {
      EXPECT_EQ(c->saveState(), nullptr);
    }
  }
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(trees->d_pTreeElements[i].fallen);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(instanceOf(trees, i)->transform.rotation.M[k], upright.M[k], 1e-6f);
  }
  // The old actions are gone: time passing changes nothing.
  advance(5000);
  trees->updateActions();
  EXPECT_NEAR(instanceOf(trees, 2)->transform.rotation.M[8], 1.0f, 1e-6f);
}

TEST_F(GameClumpState, ALevelLeftBurningDoesNotTakeFiresFromTheNext) {
  ASSERT_TRUE(load());
  CGameClump* props = clumpOfType(PROPS);
  shoot(props, 0, 0, 1.0f);
  shoot(props, 1, 0, 1.0f);
  ASSERT_EQ(CGameClump::s_numBurning, 2);
  // The level ends with the fires burning and the next one is loaded.
  freeGameClumps();
  EXPECT_EQ(CGameClump::s_numBurning, 0);
  CGameClump::s_numBurning = 24;  // left over however it came about
  reload();
  EXPECT_EQ(CGameClump::s_numBurning, 0);
  props = clumpOfType(PROPS);
  shoot(props, 0, 0, 1.0f);
  EXPECT_EQ(props->d_pElements[0].action, CGameClumpElement::ACTION_BURNING);
}

}  // namespace

}  // namespace game_clump_state_test

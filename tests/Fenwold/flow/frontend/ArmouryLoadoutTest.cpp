// The armoury's choice in the machine's hands: the main menu's script, a row of its armoury
// moved as a player's Right moves it, exports the chosen weapons into the settings; the sample
// level's machine, loaded after, carries them in its lists, the HUD names the current one and
// a pull of the trigger fires its shots.
#include "SampleLevelFixture.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadControls.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "FrontEnd/FEMessages.h"
#include "GameManagement/GameObjectManager.h"
#include "weapons/WeaponDesc.h"
#include "weapons/WeaponElement.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace armoury_loadout_test {

namespace {

// The level loaded after the main menu's script has left its armoury's choices in the
// settings, as leaving the front end leaves them.
class ArmouryLoadoutTest : public SampleLevelFlowTest {
 protected:
  void TearDown() override {
    if (main.IsInitialised()) main.Unload();
    SampleLevelFlowTest::TearDown();
  }

  // Right on each group's row `times[g]` times, then the script's values exported.
  void chooseInTheArmoury(const std::vector<int>& times) {
    ASSERT_TRUE(main.Load("data\\frontend\\main_frontend\\DE5frontend.fe", nullptr));
    std::int32_t armoury = -1;
    ASSERT_TRUE(main.FindScreen("Armoury", &armoury));
    CFEScreen* screen = main.GetScreen(armoury);
    for (std::size_t g = 0; g < times.size(); ++g) {
      std::int32_t choice = -1;
      ASSERT_TRUE(screen->FindElement(("Armoury" + std::to_string(g + 1) + "Choice").c_str(), &choice));
      for (int i = 0; i < times[g]; ++i) screen->GetElement(choice)->Message(FE_INCREMENT, -1, -1, 0.0f, 0);
    }
    main.FlushCommandQueue();
    CFEGameLink& link = feLink();
    link.FELinkBlock = main.ExportSettings(link.FELinkBlock);
    main.Unload();
  }

  void loadLevel() {
    ASSERT_NO_FATAL_FAILURE(loadSampleLevel());
    machine = logic->playerMachine(0);
    ASSERT_NE(machine, nullptr);
  }
  void step() {
    clock.advance(proj->getFrameTime());
    proj->advanceGameTime();
    proj->peekWorldMgr()->update();
    logic->update();
    logic->applyCurrentPlayerCamera();
  }

  // The trigger pulled once, then the steps after: the machine's weapon elements that came
  // into the level.
  std::set<std::uint32_t> elementsOfOnePull(int steps) {
    std::set<std::uint32_t> seen;
    CVadadBrain* brain = machine->GetVadadBrain();
    if (!brain) return seen;
    CInputMap trigger;
    const std::uint32_t fire = brain->d_controls.mask[VC_FIRE_PRIMARY];
    brain->d_inputMap = &trigger;
    for (int i = 0; i < steps; ++i) {
      trigger.m_pressed0 = i == 0 ? fire : 0;
      trigger.m_held0 = 0;
      step();
      CGameObjectManager& objects = *logic->theObjectManager;
      for (std::uint32_t k = 0; k < objects.GetNumObjects(); ++k) {
        CGameObject* object = objects.getObject(k);
        if (object && object->GetType() == WeaponElement::TYPE_ID &&
            object->d_ownerHandle == machine->getResourceHandle())
          seen.insert(object->getResourceHandle());
      }
    }
    brain->d_inputMap = nullptr;
    return seen;
  }

  CFrontEnd main;
  AnimalVadad* machine = nullptr;
};

// The first row's second weapon, the lancer volley (two shells a shot), and the second row's,
// the swarm battery: the machine holds them first and second in its walker's list, the HUD
// names the volley, and one pull of the trigger sends out the volley's two shells.
TEST_F(ArmouryLoadoutTest, TheWeaponChosenInTheArmouryIsTheOneTheMachineFires) {
  ASSERT_NO_FATAL_FAILURE(chooseInTheArmoury({1, 1}));
  ASSERT_NO_FATAL_FAILURE(loadLevel());
  CVadadBrain* brain = machine->GetVadadBrain();
  ASSERT_NE(brain, nullptr);
  ASSERT_NE(brain->d_pWeaponSet, nullptr);
  const CVadadWeaponList& walker = brain->d_pWeaponSet->mechList;
  ASSERT_GE(walker.count, 2);
  EXPECT_STREQ(walker.weapons[0]->name, "PlayerLancerVolley");
  EXPECT_STREQ(walker.weapons[1]->name, "PlayerSwarmBattery");
  WeaponDesc* current = brain->d_pWeaponSet->currentMechWeapon();
  ASSERT_EQ(current, walker.weapons[0]);
  EXPECT_STREQ(current->getWeaponName(), "Lancer Volley");

  for (int i = 0; i < 10; ++i) step();
  std::int32_t before = 0, after = 0;
  ASSERT_TRUE(current->getShotsLeft(&before));
  const std::set<std::uint32_t> shells = elementsOfOnePull(40);
  ASSERT_TRUE(current->getShotsLeft(&after));
  EXPECT_EQ(shells.size(), 2u) << "the volley's two shells";
  EXPECT_EQ(before - after, 2) << "the magazine counts each shell";
}

// Without a choice the machine carries a new campaign's armoury: the lancer first, one shell
// a shot.
TEST_F(ArmouryLoadoutTest, TheArmourysFirstWeaponsAreTheMachinesWithoutAChoice) {
  ASSERT_NO_FATAL_FAILURE(chooseInTheArmoury({}));
  ASSERT_NO_FATAL_FAILURE(loadLevel());
  CVadadBrain* brain = machine->GetVadadBrain();
  ASSERT_NE(brain, nullptr);
  WeaponDesc* current = brain->d_pWeaponSet ? brain->d_pWeaponSet->currentMechWeapon() : nullptr;
  ASSERT_NE(current, nullptr);
  EXPECT_STREQ(current->getWeaponName(), "Lock-on Lancer");
  for (int i = 0; i < 10; ++i) step();
  EXPECT_EQ(elementsOfOnePull(40).size(), 1u);
}

}  // namespace

}  // namespace armoury_loadout_test

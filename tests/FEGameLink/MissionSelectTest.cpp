// Mission select and armoury on the fixture main script: which missions are open and where
// the arrows and the start lead, the best-time texts, each group's weapons by the campaign's
// progress, and the weapons a mission unlocks presented in turn and chosen.
#include "MainScriptFixture.h"

#include "FrontEnd/FEMultiText.h"
#include "FrontEnd/FEText.h"
#include "FrontEnd/FEValueImage.h"

namespace mission_select_test {

using namespace fe_test;
using namespace main_script;

namespace {

// Test base whose helpers address the loaded main script's elements by screen and element name. A
// test sets the campaign's fields, lets the link refresh a screen or handle a posted message, and
// reads the elements back.
class MissionSelectTest : public MainScriptTest {
 protected:
  // Writes the two fields directly and refreshes nothing, so the elements keep their old states
  // until the test calls a refresh or runs a frame. It also accepts pairs the game rejects, such
  // as a next mission beyond the completed count.
  void setCampaign(std::int32_t completed, std::int32_t next) {
    link->Semi.CurrentGame.TotalMissionsCompleted = completed;
    link->Semi.CurrentGame.NextMission = next;
  }
  std::string completionTime() {
    const FETextAtom& atom = elementOf("NewMissionSelect", "CompletionTime")->AsText()->Atom;
    // A text element that holds no string yet gives an empty result here, so a failed comparison
    // is reported instead of an index past the end.
    return atom.Text.empty() ? "" : atom.Text[0].c_str();
  }
  bool visible(const char* screenName, const char* name) { return !elementOf(screenName, name)->Invisible; }
  bool inhibited(const char* screenName, const char* name, std::int32_t event) {
    return elementOf(screenName, name)->AsButton()->EventInhibit[event];
  }
  // Tests that post a message call this before they check, since the link's menu update handles
  // it.
  void runFrame() { link->UpdateMainMenu(&main, false); }
};

TEST_F(MissionSelectTest, OpenMissionsArrowsAndStartFollowTheCampaign) {
  writeTables(5);
  ASSERT_TRUE(setUp({5, {}})) << reports();
  // The arrow columns hold states: -1 where there is no mission on that side, 0 where there is
  // one. With 3 completed, next 3 is the last open mission and has a left arrow alone, next 0 has
  // a right arrow alone, and next 2 of 5 has both.
  const struct {
    std::int32_t completed, next;
    const char* start;
    std::int32_t left, right;
  } cases[] = {
      {0, 0, "FirstMissionOnly", -1, -1},
      {3, 3, "Mission4Button", 0, -1},
      {3, 0, "Mission1Button", -1, 0},
      {5, 2, "Mission3Button", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.completed << " " << c.next);
    setCampaign(c.completed, c.next);
    capture.clear();
    link->RefreshMissionSelect(&main);
    // Five missions give six rows, because the campaign as a whole follows the last mission. Index
    // 5 is therefore open only in the case with all 5 completed.
    for (std::int32_t i = 0; i <= 5; ++i) {
      const std::string button = "Mission" + std::to_string(i + 1) + "Button";
      // The completed count is also the index of the last open row: with 3 completed, buttons 1 to
      // 4 are enabled and 5 and 6 disabled.
      EXPECT_EQ(disabled("NewMissionSelect", button.c_str()), i > c.completed) << button;
      const std::string image = "Mission" + std::to_string(i + 1) + "Image";
      EXPECT_EQ(stateOf("NewMissionSelect", image.c_str()), i == c.next ? 0 : -1) << image;
    }
    EXPECT_EQ(gotoName("NewMissionSelect", "PreStartButton", FE_SELECT), c.start);
    EXPECT_EQ(stateOf("NewMissionSelect", "LeftArrow"), c.left);
    EXPECT_EQ(stateOf("NewMissionSelect", "RightArrow"), c.right);
    EXPECT_EQ(stateOf("NewMissionSelect", "MissionNames"), c.next);
    // The first and last open buttons must block the step that would leave the open range. The
    // second button is the last one only when a single mission is completed; with 3 or 5 completed
    // it must let the right step through. With none completed there is no range to walk.
    if (c.completed > 0) {
      const std::string last = "Mission" + std::to_string(c.completed + 1) + "Button";
      EXPECT_TRUE(inhibited("NewMissionSelect", last.c_str(), FE_RIGHT));
      EXPECT_TRUE(inhibited("NewMissionSelect", "Mission1Button", FE_LEFT));
      EXPECT_EQ(inhibited("NewMissionSelect", "Mission2Button", FE_RIGHT), c.completed == 1);
    }
    EXPECT_FALSE(reported("Semi.CurrentGame")) << reports();
  }
  setCampaign(2, 3);  // a next mission past the completed ones
  link->RefreshMissionSelect(&main);
  // The refresh checks its own precondition, that the next mission is not above the completed
  // count, and reports the pair 3 over 2.
  EXPECT_TRUE(reported("Semi.CurrentGame.NextMission <= Semi.CurrentGame.TotalMissionsCompleted")) << reports();
}

TEST_F(MissionSelectTest, BestTimesOfEachMissionAndOfTheCampaign) {
  writeTables(3);
  ASSERT_TRUE(setUp({3, {}})) << reports();
  std::int32_t* best = link->Semi.CurrentGame.BestTime;
  best[0] = 61;
  best[1] = 3599;
  best[2] = NO_BEST_TIME;
  // Index 3 is the campaign row behind the three missions. A row shows its time when its index
  // lies below the completed count, so mission index 1 with 1 completed shows none; the campaign
  // row shows its own once all three are completed.
  const struct {
    std::int32_t completed, shown;
    bool timeVisible;
    const char* text;
  } cases[] = {
      {3, 0, true, "1:01"}, {3, 1, true, "59:59"}, {3, 2, true, "--:--"},
      {1, 1, false, nullptr},   // not completed yet: no time
      {3, 3, true, "--:--"},    // the campaign, one mission without a time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // The next mission stays 0 in every case, so the time shown has to follow the row in
    // MissionNames and not the campaign's choice.
    setCampaign(c.completed, 0);
    // The state goes in before the change message is posted, because the handler works out the
    // time for the row the element then holds.
    elementOf("NewMissionSelect", "MissionNames")->SetState(c.shown);
    post("NewMissionSelect", "MissionNames", FE_CHANGE);
    runFrame();
    EXPECT_EQ(visible("NewMissionSelect", "CompletionTime"), c.timeVisible);
    EXPECT_EQ(visible("NewMissionSelect", "TextBox3R"), c.timeVisible);
    EXPECT_FALSE(visible("NewMissionSelect", "CompletionCheat"));
    EXPECT_EQ(visible("NewMissionSelect", "MissionText"), c.shown < 3);
    if (c.text) {
      EXPECT_EQ(completionTime(), c.text);
    }
  }
  // MissionNames still stands on the campaign row from the last case. With the missing time filled
  // in, the sum is 3760 seconds, 62 minutes and 40 seconds: minutes run past 59 and are not turned
  // into hours.
  best[2] = 100;
  link->ShowMissionTime(&main);
  EXPECT_EQ(completionTime(), "62:40");  // 61 + 3599 + 100 seconds
}

TEST_F(MissionSelectTest, MissionButtonsChooseTheNextMissionAndTheStartLeadsOnToTheArmoury) {
  writeTables(5);
  ASSERT_TRUE(setUp({5, {}})) << reports();
  // Four completed missions open the first five rows, so both buttons used below belong to open
  // missions.
  setCampaign(4, 0);
  post("NewMissionSelect", "Mission3Button", FE_PRESS);
  runFrame();
  EXPECT_EQ(link->Semi.CurrentGame.NextMission, 2);
  // Merely selecting a mission's button chooses it just as pressing does, and the screen's start
  // target follows, so the highlight comes back to the same mission.
  post("NewMissionSelect", "Mission2Button", FE_SELECT);
  runFrame();
  EXPECT_EQ(link->Semi.CurrentGame.NextMission, 1);
  EXPECT_EQ(gotoName("NewMissionSelect", "PreStartButton", FE_SELECT), "Mission2Button");

  // Points the armoury's start at another entry first; otherwise the check below could pass on a
  // target that was there before the message.
  elementOf("Armoury", "PreStartButton")->AsButton()->SetGotoTarget(FE_SELECT, elementIndex("Armoury", "Armoury4Entry"));
  post("NewMissionSelect", "PreStartButton", FE_SELECT);
  runFrame();
  EXPECT_EQ(gotoName("Armoury", "PreStartButton", FE_SELECT), "NormalEntry");
}

TEST_F(MissionSelectTest, MainGameOpensItsIntroductionOnlyOnce) {
  ASSERT_TRUE(setUp()) << reports();
  // The first press must find the flag clear and set it. The test does not touch it again, so
  // state 0 after the second press shows that the link remembered.
  link->Semi.CurrentGame.MainGameEntered = 0;
  post("MainMenu", "MainGameButton", FE_PRESS);
  runFrame();
  EXPECT_EQ(stateOf("MainMenu", "MainMenuIndirector"), 1);
  post("MainMenu", "MainGameButton", FE_PRESS);
  runFrame();
  EXPECT_EQ(stateOf("MainMenu", "MainMenuIndirector"), 0);
}

TEST_F(MissionSelectTest, ArrowsFollowTheHighlightedMissionButLeaveAPushedOneAlone) {
  writeTables(5);
  ASSERT_TRUE(setUp({5, {}})) << reports();
  // The frame update adjusts the arrows while this screen is the current one; no message is posted
  // here. The flush runs whatever entering the screen queued before the cases set their own arrow
  // states.
  main.GotoScreen(screen("NewMissionSelect"));
  main.FlushCommandQueue();
  // In the last case the left arrow starts in state 2, pushed, and must keep it, while the right
  // arrow is still set to 0. The other two start at 0 and end as the mission's place in the open
  // range 0 to 3 demands.
  const struct {
    std::int32_t next, leftBefore, left, right;
  } cases[] = {{0, 0, -1, 0}, {3, 0, 0, -1}, {1, 2, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next);
    setCampaign(3, c.next);
    elementOf("NewMissionSelect", "LeftArrow")->SetState(c.leftBefore);
    runFrame();
    EXPECT_EQ(stateOf("NewMissionSelect", "LeftArrow"), c.left);
    EXPECT_EQ(stateOf("NewMissionSelect", "RightArrow"), c.right);
  }
}

// ---- armoury ----

class ArmouryTest : public MissionSelectTest {
 protected:
  // Two weapons a group: weapon w of group g is number 2g + w.
  void unlockAt(std::int32_t group, std::int32_t first, std::int32_t second) {
    // The value is the completed count from which the weapon is available: a weapon with 2 is
    // offered at 2 and above, not at 1.
    link->WeaponUnlock[2 * group] = first;
    link->WeaponUnlock[2 * group + 1] = second;
  }
  // Groups count from 0 in the link and from 1 in the element names, so group 0 is
  // "Armoury1Button".
  std::string name(const char* format, std::int32_t group) { return numbered(format, group + 1); }
};

TEST_F(ArmouryTest, EachGroupOffersTheWeaponsItsMissionsUnlocked) {
  ASSERT_TRUE(setUp()) << reports();
  unlockAt(0, 0, 1);
  unlockAt(1, 2, 3);
  // Group 0 unlocks at 0 and 1, group 1 at 2 and 3. One completed mission therefore gives group 0
  // both weapons and group 1 none; the second and third mission add group 1's weapons one by one.
  const struct {
    std::int32_t completed, group, available;
  } cases[] = {{1, 0, 2}, {1, 1, 0}, {2, 1, 1}, {3, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "completed " << c.completed << " group " << c.group);
    link->Semi.CurrentGame.TotalMissionsCompleted = c.completed;
    // The stored choice has to suit the case: 0 is the group's first weapon, 2 the entry behind
    // its two weapons that stands for none. The range check at the end of the loop expects no
    // complaint about it.
    link->Semi.CurrentGame.WeaponChoice[c.group] = c.available > 0 ? 0 : 2;
    capture.clear();
    link->RefreshArmoury(&main);
    EXPECT_EQ(link->CountAvailableWeapons(c.group), c.available);
    const std::string button = name("Armoury%dButton", c.group);
    EXPECT_EQ(disabled("Armoury", button.c_str()), c.available == 0);
    EXPECT_EQ(visible("Armoury", name("Armoury%dIcon", c.group).c_str()), c.available > 0);
    const bool arrows = c.available > 1;
    EXPECT_EQ(visible("Armoury", name("Armoury%dLeft", c.group).c_str()), arrows);
    EXPECT_EQ(visible("Armoury", name("Armoury%dRight", c.group).c_str()), arrows);
    EXPECT_EQ(inhibited("Armoury", button.c_str(), FE_LEFT), !arrows);
    EXPECT_EQ(inhibited("Armoury", button.c_str(), FE_RIGHT), !arrows);
    auto* choice = elementOf("Armoury", name("Armoury%dChoice", c.group).c_str())->AsMultiText();
    auto* value = elementOf("Armoury", name("Armoury%dValue", c.group).c_str())->AsValueImage();
    if (c.available > 0) {
      // The choice counts within the group, the value image over the weapons of every group. Group
      // 1 with both weapons thus has choices 0 to 1 but values 2 to 3, and with one weapon both
      // ends of the value range are 2.
      EXPECT_EQ(choice->MaxClamp, c.available - 1);
      EXPECT_EQ(value->MinClamp, 2 * c.group);
      EXPECT_EQ(value->MaxClamp, 2 * c.group + c.available - 1);
      EXPECT_EQ(value->GetState(), 2 * c.group);
    } else {
      EXPECT_EQ(choice->GetState(), 2);  // the "no weapon" entry after the group's two
    }
    EXPECT_FALSE(reported("out of range")) << reports();
  }
  // Ten groups have indices 0 to 9. An index past them counts as no weapons and raises a report
  // instead of reading beyond the unlock table.
  EXPECT_EQ(link->CountAvailableWeapons(10), 0);
  EXPECT_TRUE(reported("false"));
}

TEST_F(ArmouryTest, WeaponsOfOneMissionArePresentedInTurnAndChosen) {
  ASSERT_TRUE(setUp()) << reports();
  // A weapon is new when its unlock number equals the completed count, here 2. The values 0 and 5
  // keep the other groups out: their first weapons are old, their second not yet reached. Groups 0
  // and 3 add weapons 1 and 7.
  for (std::int32_t g = 0; g < 10; ++g) unlockAt(g, 0, 5);
  unlockAt(0, 0, 2);
  unlockAt(3, 0, 2);
  link->Semi.CurrentGame.TotalMissionsCompleted = 2;
  link->Semi.CurrentGame.NewWeaponsToShow = 1;
  link->RefreshArmoury(&main);
  EXPECT_EQ(link->NewWeaponCount, 2);
  EXPECT_EQ(stateOf("ArmouryIndirector", "ArmouryIndirector"), 1);
  EXPECT_EQ(stateOf("NewWeapon", "CurrentWeapon"), 1);
  // The new weapon also becomes the group's choice, as an index within the group: weapon 7 is 2 *
  // 3 + 1, so group 3 gets 1.
  EXPECT_EQ(link->Semi.CurrentGame.WeaponChoice[0], 1);
  EXPECT_EQ(link->Semi.CurrentGame.WeaponChoice[3], 1);
  EXPECT_EQ(stateOf("Armoury", "Armoury4Choice"), 1);
  EXPECT_EQ(stateOf("Armoury", "Armoury4Value"), 7);

  // Each select message presents one weapon of the list. The flag stays set while another is
  // waiting and is cleared with the last, where TopText also changes to 1.
  const struct {
    std::int32_t topText, weapon;
    bool stillShowing;
  } turns[] = {{0, 1, true}, {1, 7, false}};
  for (const auto& t : turns) {
    SCOPED_TRACE(t.weapon);
    post("NewWeapon", "CurrentWeapon", FE_SELECT);
    runFrame();
    EXPECT_EQ(stateOf("NewWeapon", "TopText"), t.topText);
    EXPECT_EQ(stateOf("NewWeapon", "CurrentWeaponRSM"), t.weapon);
    EXPECT_EQ(link->Semi.CurrentGame.NewWeaponsToShow != 0, t.stillShowing);
  }
  EXPECT_EQ(stateOf("ArmouryIndirector", "ArmouryIndirector"), 0);
  // Once all are shown, the armoury opens at the group the script last showed.
  elementOf("Armoury", "ArmouryGroup")->SetState(4);
  // With the flag already clear, the same message presents nothing and sets the armoury's start
  // target instead. The state 4 goes into the entry's name unchanged.
  post("NewWeapon", "CurrentWeapon", FE_SELECT);
  runFrame();
  EXPECT_EQ(gotoName("Armoury", "PreStartButton", FE_SELECT), "Armoury4Entry");
}

TEST_F(ArmouryTest, NoNewWeaponsClearsTheFlagAndMoreThanEightAreCutWithAReport) {
  ASSERT_TRUE(setUp()) << reports();
  // Unlock numbers 0 and 3 leave nothing that becomes available at exactly 2, so the refresh has
  // an empty list and must clear the flag itself; no presentation follows that could do it.
  for (std::int32_t g = 0; g < 10; ++g) unlockAt(g, 0, 3);
  link->Semi.CurrentGame.TotalMissionsCompleted = 2;
  link->Semi.CurrentGame.NewWeaponsToShow = 1;
  link->RefreshArmoury(&main);
  EXPECT_EQ(link->Semi.CurrentGame.NewWeaponsToShow, 0);
  EXPECT_EQ(stateOf("ArmouryIndirector", "ArmouryIndirector"), 0);

  link->Semi.CurrentGame.TotalMissionsCompleted = 3;  // ten weapons at once
  capture.clear();
  link->ListNewWeapons();
  EXPECT_EQ(link->NewWeaponCount, 8);
  // The second weapon of each group is new, numbers 1, 3, 5 and so on to 19. The list keeps the
  // first eight in group order, so its last entry is 2 * 7 + 1 = 15, and weapons 17 and 19 are
  // dropped.
  EXPECT_EQ(link->NewWeaponList[7], 15);
  EXPECT_TRUE(reported("More than 8 weapons")) << reports();
}

}  // namespace

}  // namespace mission_select_test

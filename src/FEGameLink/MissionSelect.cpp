// Mission select and armoury: the screens take their states from the campaign record (which
// missions are open, which weapons are unlocked, the best times) and give the player's
// choices back to it (NextMission, and the weapon choices when the front end is left).
#include "FEGameLink/FEGameLink.h"

#include "FrontEnd/FEButton.h"
#include "FrontEnd/FEMultiText.h"
#include "FrontEnd/FEValueImage.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* ARMOURY = "Armoury";
constexpr const char* NEW_WEAPON = "NewWeapon";
constexpr const char* MISSIONS = "NewMissionSelect";
constexpr const char* SAVE = "Save";
constexpr std::int32_t ARROW_PRESSED = 2;  // the script's own state while an arrow is pushed
// Caps the last pass of RefreshArmoury, the one that sends FE_CHANGE, however many groups there
// are.
constexpr std::int32_t CHANGED_GROUPS = 9;

// Keeps loops over the groups inside the per-group arrays; a negative count becomes 0, so they run
// no pass.
std::int32_t groupCount(std::int32_t groups) { return std::clamp(groups, 0, static_cast<std::int32_t>(MAX_WEAPON_GROUPS)); }

// Minutes are not carried into hours: 125 gives "2:05" and 3725 gives "62:05". The text is plain
// ASCII, so widening it character by character is exact.
std::u16string minutesAndSeconds(std::int32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace

// The weapons table is flat, each group's weapons following those of the groups before it.
// RefreshArmoury uses the count as a range from the group's first weapon, so within a group the
// weapons must be ordered by the mission count that unlocks them. A group out of range asserts and
// counts as empty.
std::int32_t CFEGameLink::CountAvailableWeapons(std::int32_t group) const {
  if (group < 0 || group >= groupCount(WeaponGroups)) {
    ASSERT_TEXT(false, "false");
    return 0;
  }
  // With group sizes 3 and 4, group 1 starts at table index 3 and covers 3 to 6.
  std::int32_t first = 0;
  for (std::int32_t g = 0; g < group; ++g) first += WeaponGroupSize[g];
  std::int32_t count = 0;
  for (std::int32_t w = 0; w < WeaponGroupSize[group]; ++w) {
    const std::int32_t index = first + w;
    if (index >= 0 && index < static_cast<std::int32_t>(MAXSELECTABLEWEAPONS) &&
        WeaponUnlock[index] <= Semi.CurrentGame.TotalMissionsCompleted)
      ++count;
  }
  return count;
}

// Collects the weapons whose unlock value equals the completed count exactly, those earned by the
// latest mission, into three parallel lists: table index, group, and place within the group.
// PresentNextNewWeapon later steps through them, and RefreshArmoury turns them into the player's
// choices.
void CFEGameLink::ListNewWeapons() {
  const std::int32_t completed = Semi.CurrentGame.TotalMissionsCompleted;
  // At zero the match would pick up the weapons available from the start as if they had just been
  // earned.
  ASSERT_TEXT(completed > 0, "Semi.CurrentGame.TotalMissionsCompleted > 0");
  NewWeaponCount = 0;
  const std::int32_t total = std::clamp(TotalWeapons, 0, static_cast<std::int32_t>(MAXSELECTABLEWEAPONS));
  for (std::int32_t w = 0; w < total; ++w) {
    if (WeaponUnlock[w] != completed) continue;
    std::int32_t group = -1, index = 0, first = 0;
    // Finds the group whose range holds the weapon. With sizes 3 and 4, weapon 5 is past group 0,
    // first moves to 3, and it lands in group 1 at index 2.
    for (std::int32_t g = 0; g < groupCount(WeaponGroups); ++g) {
      if (w >= first && w < first + WeaponGroupSize[g]) {
        group = g;
        index = w - first;
        break;
      }
      first += WeaponGroupSize[g];
    }
    ASSERT_TEXT(group >= 0, "Found");
    // A weapon outside the ranges of all groups has no choice to set, so it is left off the lists.
    if (group < 0) continue;
    if (NewWeaponCount == MAX_NEW_WEAPONS) {
      // The lists hold eight; the weapons table must not unlock more at once.
      assertFailedMsg("More than 8 weapons unlocked by one mission; the rest are not presented",
                      "NewWeaponCount < MAX_NEW_WEAPONS", __FILE__, __LINE__);
      break;
    }
    NewWeaponList[NewWeaponCount] = w;
    NewWeaponGroup[NewWeaponCount] = group;
    NewWeaponIndex[NewWeaponCount] = index;
    ++NewWeaponCount;
  }
}

// Works in passes whose order matters: limits and arrows for each group, then the newly earned
// weapons, then the recorded choices put on the elements, then a change message to each. The new
// weapons are written into WeaponChoice before the third pass, so the armoury opens with them
// chosen.
void CFEGameLink::RefreshArmoury(CFrontEnd* engine) {
  const std::int32_t groups = groupCount(WeaponGroups);
  std::int32_t firstWeapon = 0;
  for (std::int32_t g = 0; g < groups; ++g) {
    const std::int32_t size = WeaponGroupSize[g], available = CountAvailableWeapons(g);
    const std::string choice = numbered("Armoury%dChoice", g + 1), value = numbered("Armoury%dValue", g + 1);
    const std::string button = numbered("Armoury%dButton", g + 1), save = numbered("Armoury%dSave", g + 1);
    const std::string icon = numbered("Armoury%dIcon", g + 1);
    if (available == 0) {
      SetMainState(engine, ARMOURY, choice, size);  // the "no weapon" entry
      SetMainState(engine, ARMOURY, save, size);
      EnableMainButton(engine, ARMOURY, button, false);
      ShowMainElement(engine, ARMOURY, icon, false);
    } else {
      ShowMainElement(engine, ARMOURY, choice, true);
      SetMainState(engine, ARMOURY, choice, 0);
      if (frontendelement* e = MainElement(engine, ARMOURY, choice); e && e->GetType() == ET_MULTITEXT) {
        e->AsMultiText()->MinClamp = 0;
        // The choice element counts within its own group: three available weapons allow states 0
        // to 2.
        e->AsMultiText()->MaxClamp = available - 1;
      }
      SetMainState(engine, ARMOURY, save, 0);
      if (frontendelement* e = MainElement(engine, ARMOURY, value); e && e->GetType() == ET_VALUEIMAGE) {
        // The value element counts through the whole table instead. A group starting at 3 with two
        // available weapons is held to 3 and 4.
        e->AsValueImage()->MinClamp = firstWeapon;
        e->AsValueImage()->MaxClamp = firstWeapon + available - 1;
        e->SetState(firstWeapon);
      }
      EnableMainButton(engine, ARMOURY, button, true);
      ShowMainElement(engine, ARMOURY, icon, true);
    }
    // A group whose left arrow the script lacks is passed over entirely, so its button's left and
    // right events stay as they were.
    if (Main.Element(ARMOURY, numbered("Armoury%dLeft", g + 1)) >= 0) {
      // With one weapon or none there is nothing to step through.
      const bool arrows = available > 1;
      ShowMainElement(engine, ARMOURY, numbered("Armoury%dLeft", g + 1), arrows);
      ShowMainElement(engine, ARMOURY, numbered("Armoury%dRight", g + 1), arrows);
      InhibitMainEvent(engine, ARMOURY, button, FE_LEFT, !arrows);
      InhibitMainEvent(engine, ARMOURY, button, FE_RIGHT, !arrows);
    }
    // Advances by the group's full size, not by the available count, because locked weapons keep
    // their places in the table.
    firstWeapon += size;
  }

  TCampaignGame& game = Semi.CurrentGame;
  if (game.NewWeaponsToShow) {
    SetMainState(engine, "ArmouryIndirector", "ArmouryIndirector", 1);
    ListNewWeapons();
    // The flag was raised but no weapon unlocks at this count, so it is dropped and the indirector
    // goes back to its ordinary state.
    if (NewWeaponCount == 0) {
      game.NewWeaponsToShow = 0;
      SetMainState(engine, "ArmouryIndirector", "ArmouryIndirector", 0);
    } else {
      // The first new weapon is put on display now, but the position stays at 0, so the first call
      // of PresentNextNewWeapon shows it again and only then moves on.
      NewWeaponShown = 0;
      for (const char* shown : {"CurrentWeapon", "CurrentWeaponIcon", "CurrentWeaponDesc", "CurrentWeaponRSM"})
        SetMainState(engine, NEW_WEAPON, shown, NewWeaponList[0]);
      SetMainState(engine, NEW_WEAPON, "WeaponIndirector", 0);
    }
  } else {
    SetMainState(engine, "ArmouryIndirector", "ArmouryIndirector", 0);
  }
  // Tested again because the block above may have cleared the flag. If two new weapons share a
  // group, the later one in the table becomes the choice.
  if (game.NewWeaponsToShow)
    for (std::int32_t n = 0; n < NewWeaponCount; ++n) game.WeaponChoice[NewWeaponGroup[n]] = NewWeaponIndex[n];

  firstWeapon = 0;
  for (std::int32_t g = 0; g < groups; ++g) {
    SetMainState(engine, ARMOURY, numbered("Armoury%dChoice", g + 1), game.WeaponChoice[g]);
    // A group starting at table index 3 with choice 1 shows value 4.
    SetMainState(engine, ARMOURY, numbered("Armoury%dValue", g + 1), firstWeapon + game.WeaponChoice[g]);
    firstWeapon += WeaponGroupSize[g];
  }
  for (std::int32_t g = 0; g < std::min(groups, CHANGED_GROUPS); ++g) {
    frontendelement* choice = MainElement(engine, ARMOURY, numbered("Armoury%dChoice", g + 1));
    if (!choice) continue;
    // Sent after the choice has its final state; the save and icon elements then copy the state
    // the choice element reports, not the record.
    choice->Message(FE_CHANGE, -1, -1, 0.0f, 0);
    SetMainState(engine, ARMOURY, numbered("Armoury%dSave", g + 1), choice->GetState());
    SetMainState(engine, ARMOURY, numbered("Armoury%dIcon", g + 1), choice->GetState());
  }
}

// Takes one step for each FE_SELECT from the new weapon screen. With two new weapons, the first
// call shows weapon 0 and the second shows weapon 1 and clears the flag, so a third call falls
// through to choosing the armoury's entry point.
void CFEGameLink::PresentNextNewWeapon(CFrontEnd* engine) {
  TCampaignGame& game = Semi.CurrentGame;
  if (game.NewWeaponsToShow) {
    engine->PlaySample("Cheat");
    // The first weapon gets text 0, and each one after it text 1.
    SetMainState(engine, NEW_WEAPON, "TopText", NewWeaponShown == 0 ? 0 : 1);
    if (NewWeaponShown >= 0 && NewWeaponShown < NewWeaponCount)
      for (const char* shown : {"CurrentWeapon", "CurrentWeaponIcon", "CurrentWeaponDesc", "CurrentWeaponRSM"})
        SetMainState(engine, NEW_WEAPON, shown, NewWeaponList[NewWeaponShown]);
    ++NewWeaponShown;
    // The flag falls as the last weapon goes on display, not one step later. Empty lists also end
    // here at once, so the flag cannot stay up for want of weapons.
    if (NewWeaponShown >= NewWeaponCount) {
      game.NewWeaponsToShow = 0;
      SetMainState(engine, "ArmouryIndirector", "ArmouryIndirector", 0);
    }
    return;
  }
  const std::int32_t group = MainState(engine, ARMOURY, "ArmouryGroup", 0);
  RetargetMain(engine, ARMOURY, "PreStartButton", FE_SELECT, numbered("Armoury%dEntry", group));
}

// Expects 0 <= next <= completed <= total. Missions count from 0 in the record but from 1 in the
// element names, and there is one button more than there are missions: the last is the campaign
// entry, which opens when every mission is completed.
void CFEGameLink::RefreshMissionSelect(CFrontEnd* engine) {
  const std::int32_t total = Semi.TotalMissions;
  const std::int32_t completed = Semi.CurrentGame.TotalMissionsCompleted, next = Semi.CurrentGame.NextMission;
  ASSERT_TEXT(completed >= 0, "Semi.CurrentGame.TotalMissionsCompleted >= 0");
  ASSERT_TEXT(completed <= total, "Semi.CurrentGame.TotalMissionsCompleted <= Semi.TotalMissions");
  ASSERT_TEXT(next <= completed, "Semi.CurrentGame.NextMission <= Semi.CurrentGame.TotalMissionsCompleted");
  ASSERT_TEXT(next >= 0, "Semi.CurrentGame.NextMission >= 0");

  // With ten missions and four completed, Mission1Button to Mission5Button are enabled and
  // Mission6Button to Mission11Button disabled.
  for (std::int32_t i = 0; i <= total; ++i)
    EnableMainButton(engine, MISSIONS, numbered("Mission%dButton", i + 1), i <= completed);
  if (completed > 0) {
    RetargetMain(engine, MISSIONS, "PreStartButton", FE_SELECT, numbered("Mission%dButton", next + 1));
    SetMainState(engine, MISSIONS, "LeftArrow", 0);
    SetMainState(engine, MISSIONS, "RightArrow", 0);
    // Blocks left by an earlier refresh are lifted before the ends are set again; otherwise the
    // button that used to be the last open one would still refuse to move right once another
    // mission opens.
    for (std::int32_t i = 0; i < total; ++i) {
      InhibitMainEvent(engine, MISSIONS, numbered("Mission%dButton", i + 1), FE_LEFT, false);
      InhibitMainEvent(engine, MISSIONS, numbered("Mission%dButton", i + 1), FE_RIGHT, false);
    }
    InhibitMainEvent(engine, MISSIONS, numbered("Mission%dButton", 1), FE_LEFT, true);
    // The last open button is the mission after the completed ones: with four completed,
    // Mission5Button.
    InhibitMainEvent(engine, MISSIONS, numbered("Mission%dButton", completed + 1), FE_RIGHT, true);
    SetMainState(engine, MISSIONS, "LeftArrow", next == 0 ? STATE_DISABLED : 0);
    SetMainState(engine, MISSIONS, "RightArrow", next == completed ? STATE_DISABLED : 0);
  } else {
    // Only the first mission is open, so there is nothing to step to and the screen starts from
    // its own entry for that case.
    RetargetMain(engine, MISSIONS, "PreStartButton", FE_SELECT, "FirstMissionOnly");
    SetMainState(engine, MISSIONS, "LeftArrow", STATE_DISABLED);
    SetMainState(engine, MISSIONS, "RightArrow", STATE_DISABLED);
  }
  for (const char* follows : {"MissionNames", "MissionLocations", "SmallPlanet"}) SetMainState(engine, MISSIONS, follows, next);
  for (const char* follows : {"LevelPath", "WorldPath", "Mission", "GameMusic", "LocationIdx", "SubMissionIdx"})
    SetMainState(engine, SAVE, follows, next);
  // Exactly one image is left enabled, that of the chosen mission.
  for (std::int32_t i = 0; i <= total; ++i)
    SetMainState(engine, MISSIONS, numbered("Mission%dImage", i + 1), i == next ? 0 : STATE_DISABLED);
}

// Goes by the state of MissionNames, the entry on display, not by NextMission. An entry below the
// total is a mission, one equal to it is the whole campaign, and any other value changes nothing.
void CFEGameLink::ShowMissionTime(CFrontEnd* engine) {
  const std::int32_t total = Semi.TotalMissions, completed = Semi.CurrentGame.TotalMissionsCompleted;
  const std::int32_t k = MainState(engine, MISSIONS, "MissionNames", 0);
  const char* const timeElements[] = {"CompletionTime", "CompletedText", "TextBox3L", "TextBox3R"};
  const char* const missionElements[] = {"TextBox1L", "TextBox1R", "TextBox2L", "TextBox2R",
                                         "MissionText", "LocationText", "MissionNames", "MissionLocations"};
  const std::int32_t* best = Semi.CurrentGame.BestTime;
  if (k >= 0 && k < total) {
    // With four missions completed, entries 0 to 3 show a time and entry 4, open but not yet won,
    // does not.
    const bool done = k < completed;
    for (const char* e : timeElements) ShowMainElement(engine, MISSIONS, e, done);
    ShowMainElement(engine, MISSIONS, "CompletionCheat", false);
    if (done && k < static_cast<std::int32_t>(MAXMISSIONS))
      SetMainText(engine, MISSIONS, "CompletionTime", best[k] == NO_BEST_TIME ? u"--:--" : minutesAndSeconds(best[k]));
    for (const char* e : missionElements) ShowMainElement(engine, MISSIONS, e, true);
  } else if (k == total) {
    // The campaign entry: the sum of every mission's best time.
    for (const char* e : missionElements) ShowMainElement(engine, MISSIONS, e, false);
    std::int32_t sum = 0;
    bool missing = false;
    // One mission without a time turns the whole sum into dashes, and the marker value itself is
    // never added. Times of 90 and 75 seconds alone would give "2:45".
    for (std::int32_t m = 0; m < std::min(total, static_cast<std::int32_t>(MAXMISSIONS)); ++m) {
      if (best[m] == NO_BEST_TIME) missing = true;
      else sum += best[m];
    }
    SetMainText(engine, MISSIONS, "CompletionTime", missing ? u"--:--" : minutesAndSeconds(sum));
    for (const char* e : timeElements) ShowMainElement(engine, MISSIONS, e, true);
    ShowMainElement(engine, MISSIONS, "CompletionCheat", false);
  }
}

// Can write to the record as well as read it: the armoury half may clear NewWeaponsToShow or put
// new weapons into WeaponChoice.
void CFEGameLink::RefreshCampaignScreens(CFrontEnd* engine) {
  // A loaded campaign is the save's own: its missions, best times and weapons as saved. The
  // show-every-mission switch shapes new campaigns only (a reset here made every load a new
  // campaign, which the next autosave then wrote over the save).
  RefreshArmoury(engine);
  RefreshMissionSelect(engine);
}

void CFEGameLink::EnterMainGame(CFrontEnd* engine) {
  // Read before the next line sets the flag, so the indirector gets 1 on a campaign's first entry
  // and 0 on later ones.
  SetMainState(engine, "MainMenu", "MainMenuIndirector", Semi.CurrentGame.MainGameEntered ? 0 : 1);
  Semi.CurrentGame.MainGameEntered = 1;
  // The campaign starts here as a demo game starts at its button: the machine is set up from
  // these bindings, and without them it would answer to no key at all.
  BuildBindings();
}

void CFEGameLink::OnMissionMessage(CFrontEnd* engine, const FEGameMessage& m) {
  const std::int32_t missions = Main.Screen(MISSIONS);
  if (missions >= 0 && m.ScreenID == missions) {
    // Runs for every message from this screen, whichever element sent it, so the time keeps up as
    // the player moves along the missions.
    ShowMissionTime(engine);
    for (std::int32_t i = 0; i <= Semi.TotalMissions; ++i) {
      const std::string button = numbered("Mission%dButton", i + 1);
      if (m.ElementID != Main.Element(MISSIONS, button)) continue;
      // Both codes choose the mission: Mission3Button sets NextMission to 2. Only FE_SELECT also
      // moves the screen's entry point to that button.
      if (m.Code == FE_PRESS || m.Code == FE_SELECT) Semi.CurrentGame.NextMission = i;
      if (m.Code == FE_SELECT) RetargetMain(engine, MISSIONS, "PreStartButton", FE_SELECT, button);
    }
    // Entering mission select puts the armoury back to its normal entry, undoing a group entry
    // that PresentNextNewWeapon may have set.
    if (m.ElementID == Main.Element(MISSIONS, "PreStartButton") && m.Code == FE_SELECT)
      RetargetMain(engine, ARMOURY, "PreStartButton", FE_SELECT, "NormalEntry");
  }
  const std::int32_t newWeapon = Main.Screen(NEW_WEAPON);
  if (newWeapon >= 0 && m.ScreenID == newWeapon && m.Code == FE_SELECT) PresentNextNewWeapon(engine);
}

// Called on each pass of UpdateMainMenu, because OnMissionMessage changes NextMission without
// touching the arrows. It runs before that pass reads its messages, so a new choice reaches the
// arrows on the next pass.
void CFEGameLink::UpdateMissionArrows(CFrontEnd* engine) {
  const std::int32_t missions = Main.Screen(MISSIONS);
  const std::int32_t completed = Semi.CurrentGame.TotalMissionsCompleted, next = Semi.CurrentGame.NextMission;
  // With no mission completed, both arrows stay disabled as RefreshMissionSelect left them.
  if (!engine || missions < 0 || engine->CurrentScreen != missions || completed <= 0) return;
  const std::int32_t left = next == 0 ? STATE_DISABLED : 0, right = next == completed ? STATE_DISABLED : 0;
  // An arrow being pushed is left alone, or this would wipe out its pressed state within a frame.
  if (MainState(engine, MISSIONS, "LeftArrow") != ARROW_PRESSED) SetMainState(engine, MISSIONS, "LeftArrow", left);
  if (MainState(engine, MISSIONS, "RightArrow") != ARROW_PRESSED) SetMainState(engine, MISSIONS, "RightArrow", right);
}

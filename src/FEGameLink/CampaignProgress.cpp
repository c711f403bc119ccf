// The campaign record's resets: a new campaign, the progress a build starts from
// (CreateFinishedGameSave, a demo's whole campaign) and the saved level states a campaign
// leaves behind.
#include "FEGameLink/FEGameLink.h"

#include "utility/Assert.h"
#include "winfile/BaseFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::int32_t STATE_PARTS = 5;

// Runs up to MAXMISSIONS rather than the campaign's own count, so no later slot keeps an old time.
void clearBestTimes(TCampaignGame& game, std::int32_t first) {
  for (std::int32_t m = first; m < static_cast<std::int32_t>(MAXMISSIONS); ++m) {
    game.BestTime[m] = NO_BEST_TIME;
    game.BestTimeFlag[m] = 0;
  }
}

}  // namespace

// Clamped because the result bounds indexes into WeaponChoice, which has MAX_WEAPON_GROUPS
// entries.
static std::int32_t weaponGroupCount(const CFEGameLink& link) {
  return std::clamp(link.WeaponGroups, 0, static_cast<std::int32_t>(MAX_WEAPON_GROUPS));
}

// Sets the starting progress, but clears best times only as firstMission asks: -1 clears all, a
// mission of the campaign clears from it onward, and other values leave them alone.
void CFEGameLink::ResetProgress(std::int32_t firstMission) {
  TCampaignGame& game = Semi.CurrentGame;
  if (GameDemo) {
    game.TotalMissionsCompleted = Semi.TotalMissions;
    game.NextMission = 0;
    game.NewWeaponsToShow = 0;
  } else {
    if (CreateFinishedGameSave < 0 || CreateFinishedGameSave > Semi.TotalMissions) {
      char message[128];
      std::snprintf(message, sizeof message, "Can't create game save for mission %d\nFix CreateFinishedSaveGame in gamevars",
                    CreateFinishedGameSave);
      assertFailedMsg(message, "CreateFinishedGameSave >= 0 && CreateFinishedGameSave <= Semi.TotalMissions", __FILE__,
                      __LINE__);
    }
    game.TotalMissionsCompleted = CreateFinishedGameSave;
    game.NextMission = CreateFinishedGameSave;
    // The flag is set only for a start partway through: with 10 missions, 1..9 give 1, while 0 and
    // 10 give 0.
    game.NewWeaponsToShow = CreateFinishedGameSave != 0 && CreateFinishedGameSave != Semi.TotalMissions ? 1 : 0;
  }
  for (std::int32_t g = 0; g < weaponGroupCount(*this); ++g) {
    const std::int32_t count = CountAvailableWeapons(g);
    // Picks the last available weapon, so 3 available give choice 2; StartNewCampaign picks the
    // first instead.
    game.WeaponChoice[g] = count > 0 ? count - 1 : WeaponGroupSize[g];
  }
  if (firstMission == -1)
    clearBestTimes(game, 0);
  else if (firstMission >= 0 && firstMission < std::min(Semi.TotalMissions, static_cast<std::int32_t>(MAXMISSIONS)))
    clearBestTimes(game, firstMission);
  game.MainGameEntered = 1;
}

void CFEGameLink::DeleteSavedStates() {
  for (std::int32_t c = 0; c < static_cast<std::int32_t>(MAXMISSIONS); ++c) {
    // Goes through 20 x 5 names, C00M1.pst to C19M5.pst, without asking which exist.
    for (std::int32_t m = 1; m <= STATE_PARTS; ++m) {
      char name[FILE_NAME_SIZE];
      std::snprintf(name, sizeof name, "data\\savedstates\\C%02dM%1d.pst", c, m);
      CBaseFile::RemoveFile(name);
    }
  }
}

void CFEGameLink::StartNewCampaign(CFrontEnd* frontEnd) {
  DeleteSavedStates();
  TCampaignGame& game = Semi.CurrentGame;
  // Zeroes Magic and MainGameEntered too; of these two only the latter is set again here, and only
  // through ResetProgress.
  std::memset(&game, 0, sizeof game);
  if (XBoxShowAllMissions) {
    ResetProgress(-1);
  } else {
    // A group with nothing unlocked shows its "no weapon" entry, the group's size, as the
    // progress reset and the armoury do.
    for (std::int32_t g = 0; g < weaponGroupCount(*this); ++g)
      game.WeaponChoice[g] = CountAvailableWeapons(g) > 0 ? 0 : WeaponGroupSize[g];
  }
  // Needed after the memset, since a zeroed BestTime is not NO_BEST_TIME.
  clearBestTimes(game, 0);
  // A null front end, or one other than MainEngine, gets the new record but no screen refresh.
  if (frontEnd && frontEnd->IsInitialised() && frontEnd == MainEngine) {
    RefreshArmoury(frontEnd);
    RefreshMissionSelect(frontEnd);
  }
}

// Opening and closing the level pack by the link's pack mode, and the auto-pack run's steps.
//
// A pack being built is written under a temporary name and renamed over the old pack only
// when the build has finished: a build that fails or is interrupted leaves the old pack.
#include "Fenwold/flow/LevelPack.h"

#include "D3DCore8/D3DCore.h"
#include "FEGameLink/FEGameLink.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"
#include "winfile/PackFile.h"
#include "winfile/PackLookups.h"

#include <cstdio>
#include <string>

namespace {

constexpr std::int32_t BUILD_MAX_FILES = 5000;
constexpr const char* BUILDING_SUFFIX = ".building";

bool g_levelPackOpen = false;
char g_packName[256] = {};
char g_buildName[272] = {};

bool everyStepDone(const CFEGameLink& link) {
  for (std::uint8_t step : link.autoPackSteps)
    if (step != 0) return false;
  return true;
}

// Advances the auto-pack run to its next load and sets the pack mode that load uses.
void advanceAutoPack(CFEGameLink& link) {
  for (std::uint32_t i = 0; i < CFEGameLink::MAXMISSIONSPACK; ++i) {
    std::uint8_t& step = link.autoPackSteps[i];
    if (step == 0) continue;
    if (step == 1) ++link.levelsStarted;
    link.Level = step == 3 ? 2 : 0;
    link.currentAutoPackStep = step;
    step = static_cast<std::uint8_t>(step + 1 == 4 ? 0 : step + 1);
    return;
  }
  ASSERTMSG(false, "false");
}

// Added to a fatal stop while the level reads from its pack: a file that came from the pack
// is named with the pack, since the loose file of that name (if any) is not what was read.
std::string levelPackNote(const std::string& reason) {
  if (!g_levelPackOpen || CBaseFile::s_packMode != PACKMODE_READ) return "";
  const std::vector<PackFile::LookedUpName> named = PackFile::LookupsNamedIn(reason);
  std::string note;
  for (const PackFile::LookedUpName& entry : named) {
    if (!note.empty()) note += "; ";
    note += entry.name + (entry.found ? " was read from the level pack " : " is not in the level pack ") + g_packName;
  }
  if (!note.empty()) return note;
  const std::string last = PackFile::LastFoundLookup();
  note = std::string("while reading the level pack ") + g_packName;
  if (!last.empty()) note += ", last entry read " + last;
  return note;
}

// A pack that is there but cannot be read is no reason to play other files: it is named.
void refuseUnreadablePack() {
  if (GetFileAttributesA(g_packName) == INVALID_FILE_ATTRIBUTES) return;
  const std::string reason = std::string("level pack ") + g_packName + " cannot be read: " + PackFile::OpenProblem();
  fatalStop(reason.c_str());
}

void finishAutoPackRun() {
  MessageBoxA(nullptr, "Finished building pack-files", "Quarnel", MB_OK);
  ASSERTMSG(false, "FINISHED BUILDING PACKFILES");
  fatalStop("auto-pack run finished");
}

}  // namespace

void OpenLevelPack() {
  if (g_levelPackOpen) return;
  CFEGameLink& link = feLink();
  if (link.AutoPack) advanceAutoPack(link);
  D3DCore.ClearMBlocks();
  if (link.Level != 0)
    std::snprintf(g_packName, sizeof g_packName, "data\\Level_%u_%u.pck", link.campaign, link.mission);

  switch (link.Level) {
    case 0:
      return;
    case 1: {
      PackFile::Initialise(1);
      if (link.UseCompositeLevelPack) std::snprintf(g_packName, sizeof g_packName, "%s", "data\\level.pck");
      const bool OK = PackFile::Open(g_packName, PackFile::MODE_READ, 0);
      ASSERTMSG(OK, concatStrings("Failed to open ", g_packName, " for reading"));
      // A pack that is not there reads nothing: the files come from the disk as without one.
      if (!OK) {
        PackFile::Shutdown();
        refuseUnreadablePack();
        return;
      }
      CBaseFile::s_packMode = PACKMODE_READ;
      g_levelPackOpen = true;
      setFatalNote(levelPackNote);
      return;
    }
    case 2: {
      PackFile::Initialise(1);
      std::snprintf(g_buildName, sizeof g_buildName, "%s%s", g_packName, BUILDING_SUFFIX);
      const bool OK = PackFile::Open(g_buildName, PackFile::MODE_WRITE, BUILD_MAX_FILES);
      ASSERTMSG(OK, concatStrings("Failed to open ", g_packName, " for writing"));
      if (!OK) {
        PackFile::Shutdown();
        return;
      }
      CBaseFile::s_packMode = PACKMODE_BUILD;
      g_levelPackOpen = true;
      return;
    }
    default:
      ASSERTMSG(false, "Invalid pack mode");
      return;
  }
}

void CloseLevelPack() {
  if (!g_levelPackOpen) return;
  CFEGameLink& link = feLink();
  switch (link.Level) {
    case 0:
      break;
    case 1:
      setFatalNote(nullptr);
      PackFile::Close(nullptr);
      PackFile::Shutdown();
      CBaseFile::s_packMode = PACKMODE_OFF;
      break;
    case 2: {
      char logName[256];
      std::snprintf(logName, sizeof logName, "data\\Level_%u_%u.txt", link.campaign, link.mission);
      PackFile::Close(logName);
      PackFile::Shutdown();
      CBaseFile::s_packMode = PACKMODE_OFF;
      // The build removes its file when it fails; only a finished pack replaces the old one.
      if (CBaseFile::FileExists(g_buildName, FILE_NOPACK)) {
        const bool renamed = MoveFileExA(g_buildName, g_packName, MOVEFILE_REPLACE_EXISTING) != FALSE;
        ASSERTMSG(renamed, concatStrings("Failed to replace ", g_packName));
      }
      if (link.AutoPack && everyStepDone(link)) finishAutoPackRun();
      break;
    }
    default:
      ASSERTMSG(false, "Invalid pack mode");
      break;
  }
  g_levelPackOpen = false;
}

bool isLevelPackOpen() { return g_levelPackOpen; }

const char* levelPackName() { return g_packName; }

void resetLevelPack() {
  setFatalNote(nullptr);
  g_levelPackOpen = false;
  g_packName[0] = 0;
  g_buildName[0] = 0;
}

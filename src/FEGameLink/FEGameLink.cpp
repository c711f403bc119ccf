/*
 * Creates, resets and destroys the link object held in the project data, and switches the file
 * layer between loose files on disk and pack files. feLink() builds the link on first use and
 * clears its run record; its destructor ends the workers before it frees what they may use. The
 * init, front-end and Coms packs share one PackFile and one CBaseFile::s_packMode, while an open
 * flag per pack makes a repeated open or close do nothing. The rest polls for a key press, adds
 * fallback materials to packs being built and picks the language.
 */
#include "FEGameLink/FEGameLink.h"

#include "Audio/AudioManager.h"
#include "D3DCore8/D3DCore.h"
#include "FrontEnd/FEText.h"
#include "WinCore/WinCore.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Sync.h"
#include "utility/Assert.h"
#include "utility/InputDevices.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"
#include "winfile/BaseFile.h"
#include "winfile/PackFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>

CFrontEnd DoorsFE;
CFrontEnd IngameFE;

void unloadFrontEndEngines() {
  if (DoorsFE.IsInitialised()) DoorsFE.Unload();
  if (IngameFE.IsInitialised()) IngameFE.Unload();
  // Read straight from the project data, because feLink() would build a new link during shut-down
  // if there were none.
  CFEGameLink* link = getProjData()->FELink;
  if (link && link->OwnFE.IsInitialised()) link->OwnFE.Unload();
}
std::int32_t AxisLatch[16] = {};

namespace {

constexpr const char* INIT_PACK = "data\\Init.pck";
constexpr const char* INIT_PACK_LOG = "data\\init.txt";
constexpr const char* MAIN_FE_PACK = "data\\MainFE.pck";
constexpr const char* MAIN_FE_PACK_LOG = "data\\mainfe.txt";
// The capacities matter only when a pack is built; openPack passes 0 when it opens one for
// reading.
constexpr std::int32_t INIT_PACK_CAPACITY = 5000;
constexpr std::int32_t MAIN_FE_PACK_CAPACITY = 5000;
constexpr std::uint32_t CRC_POLYNOMIAL = 0x04C11DB7;

// The front-end and init packs: the same steps with their own mode, name, scrambling,
// messages and list of the files packed.
struct LinkPack {
  // Handed to PackFile::Initialise before the pack opens. The Coms pack, which has no LinkPack,
  // uses 0.
  std::uint32_t scramble;
  const char* name;
  const char* list;
  const char* readFailure;
  const char* writeFailure;
};

const LinkPack MAIN_FE{1, MAIN_FE_PACK, MAIN_FE_PACK_LOG, "Failed to open MainFE pack file for reading",
                       "Failed to open MainFE pack file for writing"};
const LinkPack INIT{2, INIT_PACK, INIT_PACK_LOG, "Failed to open Init pack file for reading",
                    "Failed to open Init pack file for writing"};

// True when the pack opened; a pack that did not open is left closed and the file layer
// keeps reading from the disk.
bool openPack(const LinkPack& pack, std::int32_t mode, std::int32_t capacity) {
  // Mode 0 means packs are off, so PackFile and s_packMode are left exactly as they were.
  if (mode == 0) return false;
  if (mode != 1 && mode != 2) {
    assertFailedMsg("Invalid pack mode", "false", __FILE__, __LINE__);
    return false;
  }
  // PackFile is a single shared state, so an earlier session ends before the new scramble value is
  // set.
  if (PackFile::IsInitialised()) PackFile::Shutdown();
  PackFile::Initialise(pack.scramble);
  const bool reading = mode == 1;
  const bool OK = reading ? PackFile::Open(pack.name, PackFile::MODE_READ, 0)
                          : PackFile::Open(pack.name, PackFile::MODE_WRITE, capacity);
  if (!OK) {
    assertFailedMsg(reading ? pack.readFailure : pack.writeFailure, "OK", __FILE__, __LINE__);
    PackFile::Shutdown();
    CBaseFile::s_packMode = PACKMODE_OFF;
    return false;
  }
  // Set only once the open has succeeded, so the file layer is not sent to a pack that is not
  // there.
  CBaseFile::s_packMode = reading ? PACKMODE_READ : PACKMODE_BUILD;
  return true;
}

// mode must still be the value the pack was opened with: it decides whether PackFile::Close gets
// the list name (a build, 2) or null (a read, 1).
void closePack(const LinkPack& pack, std::int32_t mode) {
  if (mode != 1 && mode != 2) {
    assertFailedMsg("Invalid pack mode", "false", __FILE__, __LINE__);
    return;
  }
  PackFile::Close(mode == 2 ? pack.list : nullptr);
  PackFile::Shutdown();
  CBaseFile::s_packMode = PACKMODE_OFF;
}

void lowerInPlace(char* text) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 127 can be.
  for (char* c = text; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
}

}  // namespace

// One row per hardware class: width, height, antialiasing. Row 3, for example, is 800 x 600 with
// antialiasing 2.
const TVideoDefaults CFEGameLink::videoDefaults[HARDWARE_CLASSES] = {
    {640, 480, 0}, {640, 480, 0}, {800, 600, 0}, {800, 600, 2}, {1024, 768, 4}};

CFEGameLink::CFEGameLink() {
  // Each entry is the CRC-32 remainder of one byte, highest bit first. For i = 1, r starts at
  // 0x01000000, seven shifts bring it to 0x80000000, and the eighth drops that bit and XORs in the
  // polynomial, so CrcTable[1] is 0x04C11DB7. Entry 0 stays 0.
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    for (int step = 0; step < 8; ++step) r = (r & 0x80000000u) ? (r << 1) ^ CRC_POLYNOMIAL : r << 1;
    CrcTable[i] = r;
  }
  SetMultisampleNames(nullptr);
}

CFEGameLink::~CFEGameLink() {
  // The main script's name check points at this link.
  setTextAppendFilter(nullptr, nullptr);
  // A worker still running uses the link: it ends first.
  for (HANDLE* worker : {&loadThread, &saveThread}) {
    if (!*worker) continue;
    WaitForSingleObject(*worker, INFINITE);
    CloseHandle(*worker);
    *worker = nullptr;
  }
  if (ComsPackOpen) CloseComsPack();
  if (FEPackOpen) CloseMainFEPack();
  if (InitPackOpen) CloseInitPack();
  // Cells without an entry hold null, which delete[] accepts.
  for (std::uint32_t i = 0; i < SAVE_CELLS; ++i) {
    delete[] SaveName[i];
    delete[] SaveTimeText[i];
  }
  delete FELinkBlock;
  if (AudioManager) {
    AudioManager->freeAllResources();
    delete AudioManager;
  }
  // The game's manager belongs to the project data, so the pointer is dropped and nothing is
  // deleted.
  GameAudioManager = nullptr;
}

// Frees and closes nothing: the pack flags, key tables and owned pointers keep their values.
// SoundtrackID and SoundtrackIndex are cleared although they are declared among the settings, so a
// call after the settings were read would lose them.
void CFEGameLink::ResetRunRecord() {
  FrontEndReturnCode = 0;
  autoPackPasses = 0;
  std::memset(autoPackSteps, 0, sizeof autoPackSteps);
  currentAutoPackStep = 0;
  levelsStarted = 0;
  autoPackListRead = false;
  PackProgress = false;
  PackProgressLevel = PackProgressPass = 0;
  campaign = mission = 0;
  saveStateAtPosition = false;
  SoundtrackID = 0;
  SoundtrackIndex = 0;
  musicKind = 0;
  musicHandle = -1;
  levelLensFlare = levelSunGlare = levelCloudShadows = false;
  glareValues[0] = glareValues[1] = glareValues[2] = 0.0f;
  LoadScreenMode = SaveDialogueState = SaveToSlotMode = CurrentDialogue = 0;
  Semi = TCampaignState{};
  std::memset(SaveGameName, 0, sizeof SaveGameName);
  std::memset(LoadedSaveName, 0, sizeof LoadedSaveName);
  LoadedSaveTime = SYSTEMTIME{};
  CurrentPort = CurrentSlot = CurrentSaveSlot = 0;
  SaveTargetPort = SaveTargetSlot = SaveTargetNumber = 0;
}

// ---------------------------------------------------------------- packs

void CFEGameLink::OpenInitPack() {
  if (InitPackOpen) return;
  D3DCore.ClearMBlocks();
  // The flag takes the result, so a pack that is off or failed to open stays marked closed,
  // CloseInitPack skips it and a later call tries again.
  InitPackOpen = openPack(INIT, Init, INIT_PACK_CAPACITY);
}

void CFEGameLink::CloseInitPack() {
  if (!InitPackOpen) return;
  closePack(INIT, Init);
  InitPackOpen = false;
}

void CFEGameLink::OpenMainFEPack() {
  if (FEPackOpen) return;
  D3DCore.ClearMBlocks();
  // An automatic pack build makes its own packs: the front end always reads from the disk.
  if (AutoPack) FrontEnd = 0;
  // With FrontEnd forced to 0 this returns false. The value stays 0 afterwards, so
  // PreloadFrontEndFallbackMaterials adds nothing either.
  FEPackOpen = openPack(MAIN_FE, FrontEnd, MAIN_FE_PACK_CAPACITY);
}

void CFEGameLink::CloseMainFEPack() {
  if (!FEPackOpen) return;
  closePack(MAIN_FE, FrontEnd);
  FEPackOpen = false;
}

void CFEGameLink::OpenComsPack() {
  if (ComsPackOpen || Coms == 0) return;
  // This pack can only be read: build mode 2, which the other two packs accept, is reported here
  // and nothing opens.
  if (Coms != 1) {
    assertFailedMsg("Invalid pack mode", "0", __FILE__, __LINE__);
    return;
  }
  PackFile::Initialise(0);
  char name[300];
  // One pack per language, named from the project data's Language and not the link's own: "french"
  // gives data\Comsfrench.pck.
  std::snprintf(name, sizeof name, "data\\Coms%s.pck", getProjData()->Language);
  if (!PackFile::Open(name, PackFile::MODE_READ, 0)) {
    assertFailedMsg("Failed to open Coms pack file for reading", "0", __FILE__, __LINE__);
    // Not recorded as open: the file layer keeps reading from the disk.
    PackFile::Shutdown();
    CBaseFile::s_packMode = PACKMODE_OFF;
    return;
  }
  CBaseFile::s_packMode = PACKMODE_READ;
  ComsPackOpen = true;
}

void CFEGameLink::CloseComsPack() {
  if (!ComsPackOpen) return;
  if (Coms == 1) {
    PackFile::Close(nullptr);
    PackFile::Shutdown();
    CBaseFile::s_packMode = PACKMODE_OFF;
  } else if (Coms != 0) {
    assertFailedMsg("Invalid pack mode", "0", __FILE__, __LINE__);
  }
  ComsPackOpen = false;
}

// ---------------------------------------------------------------- keys

void CFEGameLink::clearKeyPresses() { WinCore.clearCharCounts(); }

bool CFEGameLink::anyKeyPressed() {
  if (WinCore.anyCharTyped()) {
    // Typed characters are used up here, so one keystroke is reported once. A mouse or pad button
    // is not: it gives true on each call while it is held down.
    WinCore.clearCharCounts();
    return true;
  }
  if (mousePoll()) {
    for (int b = 0; b < 8; ++b)
      if (mouseState.rgbButtons[b] & 0x80) return true;
  }
  JoystickState pad{};
  // Only pad 0 is asked. In its button bytes, as in the mouse's, the high bit 0x80 means down.
  if (joystickPoll(0, &pad)) {
    for (int b = 0; b < 16; ++b)
      if (pad.rgbButtons[b] & 0x80) return true;
  }
  return false;
}

// ---------------------------------------------------------------- material preloads

void CFEGameLink::PreloadFallbackMaterials() {
  // Files are added only while the level pack is being built (mode 2); reading or running without
  // a pack needs no list.
  if (Level != 2) return;
  PackFile::AddFile("data\\particles\\mecheffects\\shield_2.txt", 0);
  PackFile::AddFile("data\\models\\weapons\\dispersion\\dispersionexplosion_2tex.txt", 0);
  // A world may lack either sky folder, so each file is tested before it is added. The formats put
  // no separator after the path, so currentworldpath has to end with one.
  for (const char* format : {"%sskysystem\\clouds_shader2.txt", "%sskysystem_thunderous\\clouds_shader2.txt"}) {
    char name[300];
    std::snprintf(name, sizeof name, format, getProjData()->currentworldpath);
    if (CBaseFile::FileExists(name)) PackFile::AddFile(name, 0);
  }
  PackFile::AddFile("data\\models\\prototype\\materials\\cubics1.txt", 0);
  PackFile::AddFile("data\\fallbackmaterials\\t1.mtl", 0);
  PackFile::AddFile("data\\fallbackmaterials\\t1_vc.mtl", 0);
  PackFile::AddFile("data\\fallbackmaterials\\vc.mtl", 0);
}

void CFEGameLink::PreloadFrontEndFallbackMaterials() {
  if (FrontEnd != 2) return;
  PackFile::AddFile("data\\frontend\\main_frontend\\mech\\mechtransform_skin_A\\cubics1.txt", 0);
  PackFile::AddFile("data\\frontend\\main_frontend\\weapons\\materials\\cubics2.txt", 0);
  PackFile::AddFile("data\\fallbackmaterials\\t1.mtl", 0);
  PackFile::AddFile("data\\fallbackmaterials\\t1_vc.mtl", 0);
  PackFile::AddFile("data\\fallbackmaterials\\vc.mtl", 0);
}

// ---------------------------------------------------------------- languages, audio, display

void CFEGameLink::ReadLanguages(const char* language) {
  // The table comes first, since the search below runs over the names and the count it fills in.
  readLanguagesTable();
  char wanted[LANGUAGE_NAME_SIZE] = "";
  boundedCopy(wanted, sizeof wanted, language ? language : "");
  lowerInPlace(wanted);
  for (std::uint32_t i = 0; i < SupportedLanguages; ++i) {
    if (crt::stricmp(LanguageNames[i], wanted) == 0) {
      // The lower-cased request is stored, not the table's spelling: "FRENCH" matches a listed
      // "French" and Language becomes "french". A null request is treated as an empty name.
      boundedCopy(Language, sizeof Language, wanted);
      return;
    }
  }
  // Not listed: the first language of the list stands in.
  boundedCopy(Language, sizeof Language, SupportedLanguages ? LanguageNames[0] : "");
  // The table's own spelling may have capitals, so it is lowered too; with an empty table Language
  // is simply "".
  lowerInPlace(Language);
}

// ---------------------------------------------------------------- the program's link

CFEGameLink& feLink() {
  CGlobal* global = getProjData();
  if (!global->FELink) {
    // FELink is still null while the constructor runs, so nothing the constructor calls may use
    // feLink(): it would start building another link.
    global->FELink = new CFEGameLink;
    global->FELink->ResetRunRecord();
  }
  return *global->FELink;
}

void resetFELink() {
  CGlobal* global = getProjData();
  // The destructor waits for a running worker and closes open packs, so this call can block.
  // References obtained earlier from feLink() are invalid afterwards.
  delete global->FELink;
  global->FELink = nullptr;
  feLink();
}

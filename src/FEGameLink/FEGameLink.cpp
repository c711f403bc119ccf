#include "FEGameLink/FEGameLink.h"

#include "Audio/AudioManager.h"
#include "D3DCore8/D3DCore.h"
#include "FEGameLink/LineTokens.h"
#include "WinCore/WinCore.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/InputDevices.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"
#include "winfile/BaseFile.h"
#include "winfile/PackFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

CFrontEnd DoorsFE;

void unloadFrontEndEngines() {
  if (DoorsFE.IsInitialised()) DoorsFE.Unload();
  CFEGameLink* link = getProjData()->FELink;
  if (link && link->OwnFE.IsInitialised()) link->OwnFE.Unload();
}
std::int32_t AxisLatch[16] = {};

namespace {

constexpr const char* INIT_PACK = "data\\Init.pck";
constexpr const char* INIT_PACK_LOG = "data\\init.txt";
constexpr const char* MAIN_FE_PACK = "data\\MainFE.pck";
constexpr const char* MAIN_FE_PACK_LOG = "data\\mainfe.txt";
constexpr std::int32_t INIT_PACK_CAPACITY = 5000;
constexpr std::int32_t MAIN_FE_PACK_CAPACITY = 5000;
constexpr std::uint32_t CRC_POLYNOMIAL = 0x04C11DB7;

// Opens a pack by a link mode (1 read, 2 build) and sets the file layer's mode to match.
bool openPack(const char* name, std::int32_t mode, std::int32_t capacity) {
  if (mode == 0) return false;
  if (!PackFile::IsInitialised()) PackFile::Initialise(0);
  if (mode == 1) {
    if (!PackFile::Open(name, PackFile::MODE_READ, 0)) {
      assertFailedMsg(concatStrings("Failed to open pack file for reading: ", name), "0", __FILE__, __LINE__);
      return false;
    }
    CBaseFile::s_packMode = PACKMODE_READ;
    return true;
  }
  if (mode == 2) {
    if (!PackFile::Open(name, PackFile::MODE_WRITE, capacity)) {
      assertFailedMsg(concatStrings("Failed to open pack file for writing: ", name), "0", __FILE__, __LINE__);
      return false;
    }
    CBaseFile::s_packMode = PACKMODE_BUILD;
    return true;
  }
  assertFailedMsg("Invalid pack mode", "0", __FILE__, __LINE__);
  return false;
}

void closePack(std::int32_t mode, const char* logName) {
  PackFile::Close(mode == 2 ? logName : nullptr);
  CBaseFile::s_packMode = PACKMODE_OFF;
}

void lowerInPlace(char* text) {
  for (char* c = text; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
}

}  // namespace

const TVideoDefaults CFEGameLink::videoDefaults[HARDWARE_CLASSES] = {
    {640, 480, 0}, {640, 480, 0}, {800, 600, 0}, {800, 600, 2}, {1024, 768, 4}};

CFEGameLink::CFEGameLink() {
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    for (int step = 0; step < 8; ++step) r = (r & 0x80000000u) ? (r << 1) ^ CRC_POLYNOMIAL : r << 1;
    CrcTable[i] = r;
  }
  SetMultisampleNames(nullptr);
}

CFEGameLink::~CFEGameLink() {
  if (ComsPackOpen) CloseComsPack();
  if (FEPackOpen) CloseMainFEPack();
  if (InitPackOpen) CloseInitPack();
  for (std::uint32_t i = 0; i < SAVE_CELLS; ++i) {
    delete[] SaveName[i];
    delete[] SaveTimeText[i];
  }
  delete FELinkBlock;
  if (AudioManager) {
    AudioManager->freeAllResources();
    delete AudioManager;
  }
  GameAudioManager = nullptr;
}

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
}

// ---------------------------------------------------------------- packs

void CFEGameLink::OpenInitPack() { InitPackOpen = openPack(INIT_PACK, Init, INIT_PACK_CAPACITY); }

void CFEGameLink::CloseInitPack() {
  if (!InitPackOpen) return;
  closePack(Init, INIT_PACK_LOG);
  InitPackOpen = false;
}

void CFEGameLink::OpenMainFEPack() { FEPackOpen = openPack(MAIN_FE_PACK, FrontEnd, MAIN_FE_PACK_CAPACITY); }

void CFEGameLink::CloseMainFEPack() {
  if (!FEPackOpen) return;
  closePack(FrontEnd, MAIN_FE_PACK_LOG);
  FEPackOpen = false;
}

void CFEGameLink::OpenComsPack() {
  if (ComsPackOpen || Coms == 0) return;
  if (Coms != 1) {
    assertFailedMsg("Invalid pack mode", "0", __FILE__, __LINE__);
    return;
  }
  PackFile::Initialise(0);
  char name[300];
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

void CFEGameLink::ReadAutoPackList() {
  if (!AutoPack || autoPackListRead) return;
  CBaseFile::SetPackFileMode(true);
  CBaseFile file;
  bool foundLevel = false;
  if (file.Open("data\\autopack.txt", FILE_READ)) {
    char line[512];
    char token[64];
    bool passesRead = false;
    std::uint8_t startingPass = 0;
    while (file.ReadLine(line, sizeof line)) {
      if (!firstLineToken(line, token, sizeof token)) continue;
      const int value = crt::atoi(token);
      if (!passesRead) {
        passesRead = true;
        const bool validPasses = value >= 1 && value <= 3;
        ASSERTMSG(validPasses, "AutoPack.txt\nNumber of passes can only be 1,2 or 3");
        autoPackPasses = value;
        // An invalid count gives no pass to run, so the listed missions stay untouched.
        startingPass = validPasses ? static_cast<std::uint8_t>(4 - value) : 0;
        continue;
      }
      const bool inRange = value >= 0 && value < static_cast<int>(MAXMISSIONSPACK);
      ASSERTMSG(inRange, "Value1 >= 0 && Value1 < MAXMISSIONSPACK");
      if (!inRange) continue;
      autoPackSteps[value] = startingPass;
      foundLevel = true;
    }
    file.Close();
  } else {
    ASSERTMSG(false, "Failed to open data\\autopack.txt");
  }
  autoPackListRead = true;
  currentAutoPackStep = 0;
  CBaseFile::SetPackFileMode(false);
  ASSERTMSG(foundLevel, "You must specify at least 1 level in autopack.txt");
}

// ---------------------------------------------------------------- keys

void CFEGameLink::clearKeyPresses() { WinCore.clearCharCounts(); }

bool CFEGameLink::anyKeyPressed() {
  if (WinCore.anyCharTyped()) {
    WinCore.clearCharCounts();
    return true;
  }
  if (mousePoll()) {
    for (int b = 0; b < 8; ++b)
      if (mouseState.rgbButtons[b] & 0x80) return true;
  }
  JoystickState pad{};
  if (joystickPoll(0, &pad)) {
    for (int b = 0; b < 16; ++b)
      if (pad.rgbButtons[b] & 0x80) return true;
  }
  return false;
}

// ---------------------------------------------------------------- material preloads

void CFEGameLink::PreloadFallbackMaterials() {
  if (Level != 2) return;
  PackFile::AddFile("data\\particles\\mecheffects\\shield_2.txt", 0);
  PackFile::AddFile("data\\models\\weapons\\dispersion\\dispersionexplosion_2tex.txt", 0);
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
  const char* list = GameDemo ? "data\\demolanguages.txt" : "data\\languages.txt";
  SupportedLanguages = 0;
  CBaseFile file;
  if (file.Open(list, FILE_READ)) {
    std::vector<char> text(file.GetSize() + 1, '\0');
    std::uint32_t got = 0;
    file.Read(text.data(), file.GetSize(), &got);
    text[got] = '\0';
    const char* p = text.data();
    while (*p && SupportedLanguages < MAX_LANGUAGES) {
      while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
      const char* start = p;
      while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
      const std::size_t length = static_cast<std::size_t>(p - start);
      if (length == 0) break;
      if (length < LANGUAGE_NAME_SIZE) {
        std::memcpy(LanguageNames[SupportedLanguages], start, length);
        LanguageNames[SupportedLanguages][length] = '\0';
        ++SupportedLanguages;
      }
    }
  } else {
    assertFailedMsg(concatStrings(list, " missing"), "0", __FILE__, __LINE__);
  }
  char wanted[LANGUAGE_NAME_SIZE] = "";
  boundedCopy(wanted, sizeof wanted, language ? language : "");
  lowerInPlace(wanted);
  for (std::uint32_t i = 0; i < SupportedLanguages; ++i) {
    if (crt::stricmp(LanguageNames[i], wanted) == 0) {
      boundedCopy(Language, sizeof Language, wanted);
      return;
    }
  }
  // Not listed: the first language of the list stands in.
  boundedCopy(Language, sizeof Language, SupportedLanguages ? LanguageNames[0] : "");
  lowerInPlace(Language);
}

void CFEGameLink::InitAudio(CAudioManager* gameAudio, std::int32_t music, const char* music1, const char* music2) {
  GameAudioManager = gameAudio;
  playMusic = music;
  boundedCopy(musicFiles[0], sizeof musicFiles[0], music1 ? music1 : "");
  boundedCopy(musicFiles[1], sizeof musicFiles[1], music2 ? music2 : "");
}

// ---------------------------------------------------------------- the program's link

CFEGameLink& feLink() {
  CGlobal* global = getProjData();
  if (!global->FELink) {
    global->FELink = new CFEGameLink;
    global->FELink->ResetRunRecord();
  }
  return *global->FELink;
}

void resetFELink() {
  CGlobal* global = getProjData();
  delete global->FELink;
  global->FELink = nullptr;
  feLink();
}

// STAND-IN: see FrontEndSettingsStandIn.h.
#include "Fenwold/FrontEndSettingsStandIn.h"

#include "D3DCore8/D3DCore.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Process.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"
#include "winfile/BaseFile.h"
#include "winfile/PackFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The first whitespace-separated token of a line into token; false for a line without one
// or a comment line (";" or "//").
bool firstToken(const char* line, char* token, std::size_t capacity) {
  while (*line == ' ' || *line == '\t') ++line;
  // Counts the token's length up to a blank, a tab or the line's end. Comment marks count only at
  // the token's start, so "12;x" is one whole token.
  std::size_t n = 0;
  while (line[n] && line[n] != ' ' && line[n] != '\t' && line[n] != '\r' && line[n] != '\n') ++n;
  if (n == 0) return false;
  if (line[0] == ';' || (line[0] == '/' && n > 1 && line[1] == '/')) return false;
  // A token that is too long is cut, not refused: a buffer of 64 keeps 63 characters and the
  // terminator.
  if (n >= capacity) n = capacity - 1;
  std::memcpy(token, line, n);
  token[n] = 0;
  return true;
}

FELinkSettings g_settings;

constexpr const char* INIT_PACK = "data\\Init.pck";
constexpr const char* INIT_PACK_LOG = "data\\init.txt";
constexpr const char* MAIN_FE_PACK = "data\\MainFE.pck";
constexpr const char* MAIN_FE_PACK_LOG = "data\\mainfe.txt";
constexpr const char* GAMECONFIG = "data\\gameconfig.txt";
constexpr const char* PERSIST_SAVE_FILE = "data\\Persist2.txt";
constexpr std::int32_t INIT_PACK_CAPACITY = 5000;
constexpr std::int32_t MAIN_FE_PACK_CAPACITY = 5000;
constexpr std::uint32_t SETTINGS_NESTING = 64;

// Opens a pack by a link mode (1 read, 2 build) and sets the file layer's mode to match.
bool openPack(const char* name, std::int32_t mode, std::int32_t capacity) {
  // Mode 0 means working without a pack. It is not an error, so it returns false without the
  // assertion that other unknown modes raise.
  if (mode == 0) return false;
  if (!PackFile::IsInitialised()) PackFile::Initialise(0);
  if (mode == 1) {
    if (!PackFile::Open(name, PackFile::MODE_READ, 0)) {
      assertFailedMsg("Failed to open Init pack file for reading", "0", __FILE__, __LINE__);
      return false;
    }
    // The file layer's mode changes only once the pack is open, so a failed open leaves it as it
    // was.
    CBaseFile::s_packMode = PACKMODE_READ;
    return true;
  }
  if (mode == 2) {
    if (!PackFile::Open(name, PackFile::MODE_WRITE, capacity)) {
      assertFailedMsg("Failed to open Init pack file for writing", "0", __FILE__, __LINE__);
      return false;
    }
    CBaseFile::s_packMode = PACKMODE_BUILD;
    return true;
  }
  assertFailedMsg("Invalid pack mode", "0", __FILE__, __LINE__);
  return false;
}

// The mode must be the one the pack was opened with, because only a build (2) passes the log name
// on to PackFile::Close.
void closePack(std::int32_t mode, const char* logName) {
  PackFile::Close(mode == 2 ? logName : nullptr);
  CBaseFile::s_packMode = PACKMODE_OFF;
}

// Copies data\gameconfig.txt (from the open pack when there is one) to data\persist2.txt on disk.
bool makePersistFromGameConfig() {
  // With false the configuration may come out of the open pack; the switch to true further down
  // sends the copy to the disk. Returns before that switch need no restoring, as the mode is still
  // false.
  CBaseFile::SetPackFileMode(false);
  CBaseFile in;
  if (!in.Open(GAMECONFIG, FILE_READ)) {
    assertFailedMsg(concatStrings(GAMECONFIG, " cannot be read"), "OK", __FILE__, __LINE__);
    return false;
  }
  std::vector<char> buffer(in.GetSize());
  std::uint32_t got = 0;
  // A short read counts as a failure, so a truncated copy never becomes the player's settings
  // file.
  const bool read = in.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &got) && got == buffer.size();
  in.Close();
  ASSERT_TEXT(read, "Num == (unsigned long) Size");
  if (!read) return false;
  CBaseFile::SetPackFileMode(true);
  CBaseFile out;
  bool written = out.Open(PERSIST_FILE, FILE_WRITE);
  ASSERT_TEXT(written, "OK");
  std::uint32_t put = 0;
  written = written && out.Write(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &put) && put == buffer.size();
  out.Close();
  // Reached whether or not the write succeeded, so later file access finds the mode at false
  // again.
  CBaseFile::SetPackFileMode(false);
  return written;
}

}  // namespace

FELinkSettings& feLinkSettings() { return g_settings; }

// The relaunch flag is a static member of CFEGameLink and not part of FELinkSettings, so it has to
// be cleared separately.
void resetFELinkSettings() {
  g_settings = FELinkSettings{};
  CFEGameLink::relaunchRequested = false;
}

bool CFEGameLink::relaunchRequested = false;

// Width, height and multisample type for each graphics class. The sizes must not shrink from one
// row to the next, because stepWindowDownToFit searches from the last row down and takes the first
// smaller size that fits.
const TVideoDefaults CFEGameLink::videoDefaults[HARDWARE_CLASSES] = {
    {640, 480, 0}, {640, 480, 0}, {800, 600, 0}, {800, 600, 2}, {1024, 768, 4}};

// The link owns FELinkBlock. Packs still open are closed here, so that a pack being built also
// gets its log name passed on.
CFEGameLink::~CFEGameLink() {
  if (m_mainFEPackOpen) CloseMainFEPack();
  if (m_initPackOpen) CloseInitPack();
  delete FELinkBlock;
}

// ---------------------------------------------------------------- packs

void CFEGameLink::OpenInitPack() { m_initPackOpen = openPack(INIT_PACK, Init, INIT_PACK_CAPACITY); }

// The flag makes a second call do nothing. Init must not change between opening and closing, since
// closePack decides by it whether the log name is passed on.
void CFEGameLink::CloseInitPack() {
  if (!m_initPackOpen) return;
  closePack(Init, INIT_PACK_LOG);
  m_initPackOpen = false;
}

void CFEGameLink::OpenMainFEPack() { m_mainFEPackOpen = openPack(MAIN_FE_PACK, FrontEnd, MAIN_FE_PACK_CAPACITY); }

// Follows the same rule as CloseInitPack, with FrontEnd as the mode that must stay unchanged while
// the pack is open.
void CFEGameLink::CloseMainFEPack() {
  if (!m_mainFEPackOpen) return;
  closePack(FrontEnd, MAIN_FE_PACK_LOG);
  m_mainFEPackOpen = false;
}

// ---------------------------------------------------------------- the settings block

void CFEGameLink::LoadSettingsFiles(std::int32_t) {
  // The check has to look at the disk, where the player's file lives, and not into an open pack.
  CBaseFile::SetPackFileMode(true);
  const bool exists = CBaseFile::FileExists(PERSIST_FILE);
  CBaseFile::SetPackFileMode(false);
  if (!exists) {
    FirstRun = true;
    makePersistFromGameConfig();
  } else if (Init == 2 && m_initPackOpen) {
    // When the player's file exists, nothing here reads gameconfig.txt, so a pack being built is
    // given it explicitly.
    PackFile::AddFile(GAMECONFIG, 0);
  }
  CBaseFile::SetPackFileMode(true);
  bool loaded = false;
  // Checked a second time because the file may have just been created by the copy above, or the
  // copy may have failed.
  if (CBaseFile::FileExists(PERSIST_FILE)) {
    delete FELinkBlock;
    // The pointer is cleared before loading, so a failed load cannot leave it pointing at the
    // deleted block.
    FELinkBlock = nullptr;
    loaded = loadFirstBlock(PERSIST_FILE, &FELinkBlock, SETTINGS_NESTING) && FELinkBlock;
    if (!loaded) {
      // A file that cannot be parsed is removed, so the next start finds none and makes a new one
      // from gameconfig.txt.
      CBaseFile::RemoveFile(PERSIST_FILE);
      ASSERT_TEXT(loaded, "PersistLoaded");
    }
  }
  CBaseFile::SetPackFileMode(false);
  // Without a loaded block, the members keep the values they had before the call.
  if (loaded) ReadSettings(FELinkBlock, 1);
}

void CFEGameLink::ReadSettings(CBlock* block, std::int32_t quiet) {
  if (!block) return;
  CBlock* video = nullptr;
  if (block->findSubBlock("video", &video) && video) {
    video->parseInt("ResolutionIdx", &ResolutionIdx);
    video->parseInt("AntialiasingIdx", &AntialiasingIdx);
    std::int32_t quality = -1;
    // A stored -1 means no choice was made and leaves VideoQuality as it was.
    if (video->parseInt("VideoQuality", &quality) && quality != -1) VideoQuality = quality;
    // Parsed into a local first, so a value outside 0 to 1 never reaches BitDepthIdx. A stored 3,
    // for example, raises the assertion and the old index stays.
    std::int32_t depth = BitDepthIdx;
    if (video->parseInt("BitDepthIdx", &depth)) {
      ASSERT_TEXT(depth >= 0 && depth <= 1, "Temp >= 0 && Temp <= 1");
      if (depth >= 0 && depth <= 1) BitDepthIdx = depth;
    }
  } else if (!quiet) {
    assertFailedMsg("Missing video block", "0", __FILE__, __LINE__);
  }
  // The level's music: which soundtrack, its file and its volume.
  CBlock* audio = nullptr;
  if (block->findSubBlock("audio", &audio) && audio) {
    FELinkSettings& link = feLinkSettings();
    audio->parseInt("SoundtrackIndex", &link.soundtrackIndex);
    audio->parseInt("MusicVolume", &link.musicVolume);
    audio->parseString("InGameMusic", link.inGameMusic, sizeof link.inGameMusic);
  } else {
    assertFailedMsg("Missing audio block", "OK || Quiet", __FILE__, __LINE__);
  }
}

// Writes the block as it stands in memory. Values reach it through the Store methods, so those
// have to be called before this one.
bool CFEGameLink::SavePersist() {
  ASSERT_TEXT(FELinkBlock, "FELinkBlock != NULL");
  if (!FELinkBlock) return false;
  return writeBlockToFile(PERSIST_SAVE_FILE, FELinkBlock, true);
}

namespace {
// Changes the block in memory only; SavePersist is what puts it on disk.
void storeVideoValue(CBlock* settings, const char* key, std::int32_t value) {
  CBlock* video = nullptr;
  if (!settings || !settings->findSubBlock("video", &video) || !video) {
    assertFailedMsg("Missing video block", "0", __FILE__, __LINE__);
    return;
  }
  // setInt serves a key the block already has. Where it fails, addInt creates the key, so settings
  // files without it gain it here.
  if (!video->setInt(key, value) && !video->addInt(key, value)) assertFailedMsg(key, "0", __FILE__, __LINE__);
}
}  // namespace

void CFEGameLink::StoreResolutionIdx(std::int32_t value) {
  // The member is set first and regardless of the block, so this run uses the value even when
  // there is no video block to store it in. The two Store methods below work the same way.
  ResolutionIdx = value;
  storeVideoValue(FELinkBlock, "ResolutionIdx", value);
}

void CFEGameLink::StoreVideoQuality(std::int32_t value) {
  VideoQuality = value;
  storeVideoValue(FELinkBlock, "VideoQuality", value);
}

void CFEGameLink::StoreAntialiasingIdx(std::int32_t value) {
  AntialiasingIdx = value;
  storeVideoValue(FELinkBlock, "AntialiasingIdx", value);
}

// ---------------------------------------------------------------- display

void CFEGameLink::ClassifyHardware() {
  // The stand-in goes by the largest mode of adapter 0, device 0: the front end's own
  // classification weighs the card's features as well.
  hardwareClass = 0;
  // The false asks for the full list, without the limit of 1600 x 1200.
  const std::int32_t modes = D3DCore.GetModeCount(0, 0, false);
  std::uint32_t largest = 0;
  for (std::int32_t i = 0; i < modes; ++i) {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    D3DCore.GetModeSize(0, 0, i, &w, &h);
    // Sizes are compared by their number of pixels, so the shape of a mode does not matter: 1280 x
    // 720 is 921600, above the 786432 of 1024 x 768, and leads to class 4.
    if (w * h > largest) largest = w * h;
  }
  // Only classes 0, 2 and 4 can result. A largest mode of 640 x 480 has 307200 pixels, below the
  // 480000 of 800 x 600, and stays at class 0.
  if (largest >= 1024u * 768u) hardwareClass = 4;
  else if (largest >= 800u * 600u) hardwareClass = 2;
  // Level 0 alone is marked as supported, whatever the device offers.
  for (std::uint32_t level = 0; level < ANTIALIAS_LEVELS; ++level) antialiasSupported[level] = level == 0;
}

// ---------------------------------------------------------------- languages

void CFEGameLink::ReadLanguages(const char* language) {
  const char* list = GameDemo ? "data\\demolanguages.txt" : "data\\languages.txt";
  languageCount = 0;
  CBaseFile file;
  if (file.Open(list, FILE_READ)) {
    // One byte more than the file, so that the terminator fits behind the last character and the
    // scan below always meets an end.
    std::vector<char> text(file.GetSize() + 1, '\0');
    std::uint32_t got = 0;
    file.Read(text.data(), file.GetSize(), &got);
    text[got] = '\0';
    const char* p = text.data();
    while (*p && languageCount < MAX_LANGUAGES) {
      while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
      const char* start = p;
      while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
      const std::size_t length = static_cast<std::size_t>(p - start);
      // An empty name arises only when white space ran to the end of the text, so the list is
      // finished.
      if (length == 0) break;
      // A name that does not fit with its terminator is left out, not cut, and takes no place in
      // the list.
      if (length < LANGUAGE_NAME_SIZE) {
        std::memcpy(languages[languageCount], start, length);
        languages[languageCount][length] = '\0';
        ++languageCount;
      }
    }
  } else {
    assertFailedMsg(concatStrings(list, " missing"), "0", __FILE__, __LINE__);
  }
  char wanted[LANGUAGE_NAME_SIZE] = "";
  boundedCopy(wanted, sizeof wanted, language ? language : "");
  // Lower case is the form currentLanguage is kept in, however the caller or the list spells the
  // name.
  for (char* c = wanted; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  for (std::uint32_t i = 0; i < languageCount; ++i) {
    // Case is ignored because the list's entries keep the spelling of the file. What is copied is
    // the lower-case name, not the entry.
    if (crt::stricmp(languages[i], wanted) == 0) {
      boundedCopy(currentLanguage, sizeof currentLanguage, wanted);
      return;
    }
  }
  // Not listed: the first language of the list stands in.
  boundedCopy(currentLanguage, sizeof currentLanguage, languageCount ? languages[0] : "");
  // The entry copied from the list may have capitals, so it is brought to the same lower-case form
  // as a match.
  for (char* c = currentLanguage; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
}

// ---------------------------------------------------------------- audio and relaunch

void CFEGameLink::InitAudio(CAudioManager* gameAudio, std::int32_t music, const char* music1, const char* music2) {
  // Only the pointer is kept, and the destructor does not delete it, so the audio manager stays
  // the caller's to free.
  GameAudioManager = gameAudio;
  playMusic = music;
  boundedCopy(musicFiles[0], sizeof musicFiles[0], music1 ? music1 : "");
  boundedCopy(musicFiles[1], sizeof musicFiles[1], music2 ? music2 : "");
}

void CFEGameLink::Relaunch() {
  if (!relaunchRequested) return;
  STARTUPINFOA startup;
  // The new process gets this one's startup information, such as its window settings.
  GetStartupInfoA(&startup);
  PROCESS_INFORMATION process{};
  char program[] = "quarnel.exe";
  // Without a command line, the new process does not receive this one's arguments. The call
  // returns as soon as the process is created, so both run side by side until this one ends.
  if (!CreateProcessA(program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    writeLogEntry("relaunch failed: quarnel.exe could not be started");
}

// Reads the list at most once, and only when autoPack is set. The first line with a token gives
// the number of passes; each later one names a mission by its index.
void readAutoPackList() {
  FELinkSettings& link = g_settings;
  if (!link.autoPack || link.autoPackListRead) return;
  CBaseFile::SetPackFileMode(true);
  CBaseFile file;
  bool foundLevel = false;
  if (file.Open("data\\autopack.txt", FILE_READ)) {
    char line[512];
    char token[64];
    bool passesRead = false;
    std::uint8_t startingPass = 0;
    while (file.ReadLine(line, sizeof line)) {
      if (!firstToken(line, token, sizeof token)) continue;
      const int value = crt::atoi(token);
      if (!passesRead) {
        passesRead = true;
        // The count decides the step at which the listed missions start, 4 - value: 3 passes start
        // at 1, 2 at 2 and 1 at 3.
        const bool validPasses = value >= 1 && value <= 3;
        ASSERTMSG(validPasses, "AutoPack.txt\nNumber of passes can only be 1,2 or 3");
        link.autoPackPasses = value;
        // An invalid count gives no pass to run, so the listed missions stay untouched.
        startingPass = validPasses ? static_cast<std::uint8_t>(4 - value) : 0;
        continue;
      }
      const bool inRange = value >= 0 && value < static_cast<int>(FELinkSettings::MAXMISSIONSPACK);
      ASSERTMSG(inRange, "Value1 >= 0 && Value1 < MAXMISSIONSPACK");
      // An index outside the table is skipped before it can be used to write into autoPackSteps,
      // and it does not count as a level found.
      if (!inRange) continue;
      link.autoPackSteps[value] = startingPass;
      foundLevel = true;
    }
    file.Close();
  } else {
    ASSERTMSG(false, "Failed to open data\\autopack.txt");
  }
  // Set even when the file could not be opened, so later calls neither try again nor repeat the
  // assertions.
  link.autoPackListRead = true;
  link.currentAutoPackStep = 0;
  CBaseFile::SetPackFileMode(false);
  ASSERTMSG(foundLevel, "You must specify at least 1 level in autopack.txt");
}

// The file is read by position: lens flare, sun glare and cloud shadows as switches, then three
// glare values. Blank and comment lines do not count as positions.
void readLevelExtras() {
  FELinkSettings& link = g_settings;
  char name[300];
  std::snprintf(name, sizeof name, "%sextras\\setup.txt", getProjData()->getCurrentLevelPath());
  CBaseFile file;
  if (!file.Open(name, FILE_READ)) {
    ASSERTMSG(false, concatStrings("Failed to open ", name));
  } else {
    char line[512];
    char token[64];
    int index = 0;
    while (file.ReadLine(line, sizeof line)) {
      if (!firstToken(line, token, sizeof token)) continue;
      // Lines past the sixth value are read but ignored, which keeps the index into glareValues
      // within 0 to 2.
      if (index >= 6) {
        ASSERTMSG(false, "Index < 6");
        continue;
      }
      // Only whole numbers are taken: a glare value written as 2.7 is stored as 2.0.
      const int value = crt::atoi(token);
      if (index == 0) link.levelLensFlare = value != 0;
      else if (index == 1) link.levelSunGlare = value != 0;
      else if (index == 2) link.levelCloudShadows = value != 0;
      else link.glareValues[index - 3] = static_cast<float>(value);
      ++index;
    }
    // In a file with too few values, the positions not reached keep what they held before the
    // call.
    ASSERTMSG(index == 6, "Index == 6");
    file.Close();
  }
  // The player's settings can only switch an effect off, never on where the level has none. They
  // are applied even when the level's file could not be opened.
  if (!link.cloudShadowsSetting) link.levelCloudShadows = false;
  if (!link.lensFlareSetting) link.levelLensFlare = false;
  if (!link.sunGlareSetting) link.levelSunGlare = false;
}

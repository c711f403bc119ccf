// The user's settings: data\persist2.txt (first made as a copy of data\gameconfig.txt), the
// settings block read into the link and applied, the video writers, and the per-level
// extras file. User values that index tables or feed the audio are clamped as read.
#include "FEGameLink/FEGameLink.h"

#include "Audio/AudioManager.h"
#include "D3DCore8/D3DCore.h"
#include "FEGameLink/LineTokens.h"
#include "FEGameLink/SettingsWriteReport.h"
#include "FEGameLink/VideoModes.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"
#include "winfile/BaseFile.h"
#include "winfile/TemporaryWrite.h"
#include "winfile/PackFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The real load in LoadSettingsFiles and the test load in settingsFileDamaged pass the same value,
// so both judge a file alike.
constexpr std::uint32_t SETTINGS_NESTING = 64;
constexpr std::int32_t EFFECTS_CATEGORY_A = 0;
constexpr std::int32_t EFFECTS_CATEGORY_B = 1;
constexpr std::int32_t SPEECH_CATEGORY = 3;
// ReadLevelExtras stores the first three values as on/off flags and the rest at glareValues[index
// - 3], so raising this count also needs room in glareValues.
constexpr std::uint32_t EXTRAS_VALUES = 6;

bool realDisplayExists() { return D3DCore.DeviceActive != 0; }
void realSetGammaOffset(std::int32_t shift) { D3DCore.SetBrightness(shift); }

// ReadSettings and ApplyBrightness reach the display through these two pointers and call them
// without a null check, so a replacement set must fill in both.
LinkOutputs g_outputs = {realDisplayExists, realSetGammaOffset};

// A missing block or key. Quiet-gated reports are left out while reading quietly.
void reportMissing(const char* message, bool quietGated, std::int32_t quiet) {
  if (quietGated) {
    if (!quiet) assertFailedMsg(message, "OK || Quiet", __FILE__, __LINE__);
  } else {
    assertFailedMsg(message, "OK", __FILE__, __LINE__);
  }
}

// Reads a key into value; a missing key is reported and leaves value as it was.
bool readInt(CBlock* block, const char* key, std::int32_t* value, const char* message, bool quietGated,
             std::int32_t quiet) {
  // Parsing goes into a local, so a failed parse cannot disturb the caller's value. ReadSettings
  // relies on this: the members it passes in directly keep their earlier setting when a key is
  // absent.
  std::int32_t read = 0;
  if (!block->parseInt(key, &read)) {
    reportMissing(message, quietGated, quiet);
    return false;
  }
  *value = read;
  return true;
}

// A user value outside what the program can use is brought inside and reported.
std::int32_t clampReported(const char* key, std::int32_t value, std::int32_t low, std::int32_t high) {
  // With a range of 0 to 10, 7 comes back unreported, while 14 becomes 10 and -3 becomes 0, each
  // with a report. The report does not depend on quiet reading.
  if (value >= low && value <= high) return value;
  assertFailedMsg(concatStrings("settings value out of range, clamped: ", key), "Value in range", __FILE__, __LINE__);
  return value < low ? low : high;
}

// Null stands for a missing block; ReadSettings and setVideoKey branch on it to report the block
// by name.
CBlock* subBlock(CBlock* block, const char* name) {
  CBlock* found = nullptr;
  return block->findSubBlock(name, &found) ? found : nullptr;
}

// Copies data\gameconfig.txt (from the open pack when there is one) to data\persist2.txt on
// disk through a temporary file, so that a failed or interrupted copy never leaves a short
// settings file behind.
bool copyGameConfigToPersist() {
  // With the mode off, the read can find the file in an open pack; it is switched on below so that
  // the write goes to disk. Each way out of this function leaves it off again.
  CBaseFile::SetPackFileMode(false);
  std::vector<char> buffer;
  {
    CBaseFile in;
    const bool opened = in.Open(GAMECONFIG_FILE_NAME, FILE_READ);
    ASSERT_TEXT(opened, "OK");
    if (!opened) return false;
    buffer.resize(in.GetSize());
    std::uint32_t got = 0;
    // A read that succeeds but delivers fewer bytes than the file's size counts as a failure, so a
    // partial buffer is never written out as the user's settings.
    const bool read = in.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &got) && got == buffer.size();
    in.Close();
    ASSERT_TEXT(read, "Num == (unsigned long) Size");
    if (!read) return false;
  }
  CBaseFile::SetPackFileMode(true);
  const bool written = writeThroughTemporary(PERSIST_FILE, 0, [&buffer](CBaseFile& out) {
    std::uint32_t put = 0;
    return out.Write(buffer.data(), static_cast<std::uint32_t>(buffer.size()), &put) && put == buffer.size();
  });
  ASSERT_TEXT(written, "OK");
  CBaseFile::SetPackFileMode(false);
  return written;
}

constexpr const char* RETURN_CODE_KEY = "FrontEndReturnCode";

// Kept aside rather than deleted or overwritten, so the user's settings can still be looked
// at; said once, on the terminal and in the log.
void keepDamagedSettingsAside() {
  // The move replaces an earlier kept file, so just the latest damaged one remains. Once the file
  // is moved away, the next LoadSettingsFiles finds none and copies the defaults.
  MoveFileExA(PERSIST_FILE, PERSIST_BAD_FILE, MOVEFILE_REPLACE_EXISTING);
  sayAndLog(concatStrings("settings file ", PERSIST_FILE, " does not load: kept as ", PERSIST_BAD_FILE,
                          ", the defaults are used"));
}

// A settings file on disk that does not load; a start that never read it (the front end
// bypassed) must not write over it unseen. Called with the pack bypassed.
bool settingsFileDamaged() {
  // A file that is not there is not damaged: there is nothing to keep aside, and the write simply
  // creates it.
  if (!CBaseFile::FileExists(PERSIST_FILE)) return false;
  CBlock* block = nullptr;
  // The file is loaded just to see whether it can be, and the block is thrown away. A load that
  // reports success but yields no block counts as damaged too.
  const bool loads = loadFirstBlock(PERSIST_FILE, &block, SETTINGS_NESTING) && block;
  delete block;
  return !loads;
}

// Shared by SaveSettings and TakeSavedReturnCode. The pack is bypassed for both the damage check
// and the write, and the damaged file has to be moved before the write, which could otherwise
// replace it.
bool writeSettings(CBlock* settings) {
  CBaseFile::SetPackFileMode(true);
  if (settingsFileDamaged()) keepDamagedSettingsAside();
  // Cleared first so that an old error code is not reported as this write's. The code is fetched
  // straight after the write, before another call can change it.
  SetLastError(0);
  const bool written = writeBlockToFile(PERSIST_SAVE_FILE, settings, true);
  const DWORD error = GetLastError();
  CBaseFile::SetPackFileMode(false);
  reportSettingsWrite(PERSIST_SAVE_FILE, written, error);
  return written;
}

// Changes the block in memory only; the value reaches the disk with the next SaveSettings. A null
// settings block is reported in the same way as a missing video block.
void setVideoKey(CBlock* settings, const char* key, std::int32_t value) {
  CBlock* video = settings ? subBlock(settings, "video") : nullptr;
  if (!video) {
    assertFailedMsg("Missing video block", "0", __FILE__, __LINE__);
    return;
  }
  // setInt is tried first so that an existing key is changed in place; addInt follows for a key
  // the block does not have yet. Only when both fail is the key reported.
  if (!video->setInt(key, value) && !video->addInt(key, value)) assertFailedMsg(key, "0", __FILE__, __LINE__);
}

}  // namespace

// The pair of pointers is copied, so the caller's struct need not outlive the call, but the
// functions it names are used until resetLinkOutputs or another call here.
void setLinkOutputs(const LinkOutputs& outputs) { g_outputs = outputs; }

void resetLinkOutputs() { g_outputs = LinkOutputs{realDisplayExists, realSetGammaOffset}; }

// The pack is bypassed while looking for and loading the settings file, so only one on disk
// counts. A first run makes that file from the defaults and then loads it like any other. If
// nothing loads, ReadSettings is not called and the members keep the values they had.
void CFEGameLink::LoadSettingsFiles(std::int32_t) {
  CBaseFile::SetPackFileMode(true);
  const bool exists = CBaseFile::FileExists(PERSIST_FILE);
  CBaseFile::SetPackFileMode(false);
  if (!exists) {
    FirstRun = true;
    copyGameConfigToPersist();
  } else if (Init == 2 && InitPackOpen) {
    // On the first-run path the copy opens this file itself. Here nothing reads it, so it has to
    // be added to the pack by name.
    PackFile::AddFile(GAMECONFIG_FILE_NAME, 0);
  }
  CBaseFile::SetPackFileMode(true);
  bool loaded = false;
  if (CBaseFile::FileExists(PERSIST_FILE)) {
    // The old block is freed and the pointer cleared before loading, so a failed load leaves null
    // rather than a dangling pointer. SaveSettings and TakeSavedReturnCode both check for that
    // null.
    delete FELinkBlock;
    FELinkBlock = nullptr;
    loaded = loadFirstBlock(PERSIST_FILE, &FELinkBlock, SETTINGS_NESTING) && FELinkBlock;
    if (!loaded) {
      delete FELinkBlock;
      FELinkBlock = nullptr;
      // The next start copies the defaults again.
      keepDamagedSettingsAside();
      ASSERT_TEXT(loaded, "PersistLoaded");
    }
  }
  CBaseFile::SetPackFileMode(false);
  if (loaded) ReadSettings(FELinkBlock, 1);
}

// The return code goes into the file only when a reboot is under way and the code is not 0.
// Otherwise the key is removed, so that the next start cannot pick up a stale code through
// TakeSavedReturnCode.
bool CFEGameLink::SaveSettings() {
  ASSERT_TEXT(FELinkBlock, "FELinkBlock != NULL");
  if (!FELinkBlock) return false;
  if (Reboot && FrontEndReturnCode != 0) {
    if (!FELinkBlock->setInt(RETURN_CODE_KEY, FrontEndReturnCode)) FELinkBlock->addInt(RETURN_CODE_KEY, FrontEndReturnCode);
  } else {
    FELinkBlock->removeParameter(RETURN_CODE_KEY);
  }
  return writeSettings(FELinkBlock);
}

// Needs the block from LoadSettingsFiles and does nothing without it. It calls writeSettings
// directly because SaveSettings would put the key back if Reboot were set and the code not 0.
void CFEGameLink::TakeSavedReturnCode() {
  std::int32_t code = 0;
  if (!FELinkBlock || !FELinkBlock->parseInt(RETURN_CODE_KEY, &code)) return;
  FELinkBlock->removeParameter(RETURN_CODE_KEY);
  FrontEndReturnCode = code;
  // Cleared in the file at once: a later start that is not a relaunch begins as usual.
  writeSettings(FELinkBlock);
}

// Copies the block's values into the members, block by block. A missing key mostly leaves its
// member alone, so values from an earlier read survive. Brightness and volumes are compared with
// the old member before it is replaced, and only a change is sent to the display or the audio
// managers. A nonzero quiet silences only the reports marked as quiet-gated.
void CFEGameLink::ReadSettings(CBlock* block, std::int32_t quiet) {
  if (!block) return;

  if (CBlock* info = subBlock(block, "gameinfo")) {
    readInt(info, "mousesensitivity", &mousesensitivity, "missing gameinfo/mousesensitivity", true, quiet);
    readInt(info, "numplayers", &numplayers, "missing gameinfo/numplayers", true, quiet);
    readInt(info, "timelimit", &timelimit, "missing gameinfo/timelimit", true, quiet);
    readInt(info, "fraglimit", &fraglimit, "missing gameinfo/fraglimit", true, quiet);
    readInt(info, "gametype", &gametype, "missing gameinfo/gametype", true, quiet);
    readInt(info, "pickuprespawndelay", &pickuprespawndelay, "missing gameinfo/pickuprespawndelay", true, quiet);
    readInt(info, "Player0ControlStyleIdx", &Player0ControlStyleIdx, "missing gameinfo/Player0ControlStyleIdx", true,
            quiet);
    for (std::uint32_t p = 0; p < LINK_PLAYERS; ++p) {
      struct Key {
        const char* format;
        std::int32_t* value;
      };
      const Key keys[] = {{"Player%dControlStyle", &PlayerControlStyle[p]},
                          {"Player%dInvertAim", &PlayerInvertAim[p]},
                          {"Player%dController", &PlayerController[p]},
                          {"Player%dTeam", &PlayerTeam[p]},
                          {"Player%dRumble", &PlayerRumble[p]}};
      for (const Key& k : keys) {
        char key[64];
        // The player number is filled into each format, so for p = 0 the second entry reads
        // "Player0InvertAim" into PlayerInvertAim[0].
        std::snprintf(key, sizeof key, k.format, static_cast<int>(p));
        readInt(info, key, k.value, concatStrings("missing gameinfo/", key), true, quiet);
      }
      // A controller indexes the four pads; -1 (none) is kept.
      if (PlayerController[p] != -1) PlayerController[p] = clampReported("PlayerController", PlayerController[p], 0, 3);
    }
  } else {
    reportMissing("Missing gameinfo block", false, quiet);
  }

  if (CBlock* mech = subBlock(block, "Mech")) {
    readInt(mech, "SkinIndex", &SkinIndex, "Missing mech/skinindexk", true, quiet);
  } else {
    reportMissing("Missing mech block", true, quiet);
  }

  if (CBlock* level = subBlock(block, "level")) {
    readInt(level, "levelindex", &levelindex, "missing level/levelindex", true, quiet);
    // Unlike the other keys, these two fall back to -1 without a report, so a location or
    // sub-mission from an earlier read does not linger when the level block omits it.
    if (!level->parseInt("LocationIdx", &LocationIdx)) LocationIdx = -1;
    if (!level->parseInt("SubMissionIdx", &SubMissionIdx)) SubMissionIdx = -1;
  } else {
    reportMissing("Missing level block", true, quiet);
  }

  if (CBlock* video = subBlock(block, "video")) {
    readInt(video, "DisplayType", &DisplayType, "missing video/displaytype", true, quiet);
    std::int32_t aspect = 0;
    if (readInt(video, "AspectRatio", &aspect, "missing video/AspectRatio", true, quiet)) {
      // The file counts from 0 and the member from 1: a stored 0 gives AspectRatio 1 and
      // AspectMode 1, a stored 2 gives AspectRatio 3 and AspectMode 2.
      AspectRatio = aspect + 1;
      AspectMode = aspect == 0 ? 1 : 2;
    }
    std::int32_t brightness = Brightness;
    if (readInt(video, "Brightness", &brightness, "missing video/brightness", true, quiet) &&
        brightness != Brightness) {
      // Must be stored before ApplyBrightness, which works from the member. With no display yet,
      // the value is just kept for a later ApplyBrightness.
      Brightness = brightness;
      if (g_outputs.displayExists()) ApplyBrightness(0);
    }
    // -1 is "not chosen yet"; the options screens bound the top by the modes the display has.
    if (readInt(video, "ResolutionIdx", &ResolutionIdx, "missing resolutionidx", true, quiet))
      ResolutionIdx = clampReported("ResolutionIdx", ResolutionIdx, -1, INT32_MAX);
    // Optional: a file from before the size was stored beside the index has none.
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Width and height count only as a pair: a file with a width of 1024 and no height, or a
    // height of 0, leaves both members at 0.
    const bool sized = video->parseInt("ResolutionWidth", &width) && video->parseInt("ResolutionHeight", &height) &&
                       width > 0 && height > 0;
    ResolutionWidth = sized ? static_cast<std::uint32_t>(width) : 0;
    ResolutionHeight = sized ? static_cast<std::uint32_t>(height) : 0;
    if (readInt(video, "AntialiasingIdx", &AntialiasingIdx, "missing antialiasingidx", true, quiet))
      AntialiasingIdx = clampReported("AntialiasingIdx", AntialiasingIdx, 0, static_cast<std::int32_t>(MULTISAMPLE_TYPES) - 1);
    // A stored -1 leaves VideoQuality as it was, and so does a missing key. Other values are
    // clamped, so 5 becomes 1.
    std::int32_t quality = -1;
    if (readInt(video, "VideoQuality", &quality, "missing resolutionquality", true, quiet) && quality != -1)
      VideoQuality = clampReported("VideoQuality", quality, 0, 1);  // a state of a two-state choice
    std::int32_t depth = BitDepthIdx;
    if (readInt(video, "BitDepthIdx", &depth, "missing bitdepthidx", true, quiet)) {
      // An out-of-range depth is dropped rather than clamped: a stored 3 leaves BitDepthIdx at its
      // earlier value.
      ASSERT_TEXT(depth >= 0 && depth <= 1, "Temp >= 0 && Temp <= 1");
      if (depth >= 0 && depth <= 1) BitDepthIdx = depth;
    }
    readInt(video, "Subtitles", &Subtitles, "missing video/subtitles", true, quiet);
    readInt(video, "2PlayerSplit", &TwoPlayerSplit, "missing video/2playersplit", true, quiet);
    readInt(video, "TerrainDetail", &TerrainDetail, "missing video/TerrainDetail", true, quiet);
    readInt(video, "DrawDistance", &DrawDistance, "missing video/DrawDistance", true, quiet);
    readInt(video, "CloudShadows", &CloudShadows, "missing video/cloudshadows", true, quiet);
    readInt(video, "LensFlare", &LensFlare, "missing video/lensflare", true, quiet);
    readInt(video, "SunGlare", &SunGlare, "missing video/sunglare", true, quiet);
  } else {
    reportMissing("Missing video block", true, quiet);
  }

  if (CBlock* audio = subBlock(block, "audio")) {
    // Both halves start from the current ID, so if one key is missing, that half keeps its old
    // bits.
    std::int32_t high = static_cast<std::int32_t>(SoundtrackID >> 16);
    std::int32_t low = static_cast<std::int32_t>(SoundtrackID & 0xFFFF);
    readInt(audio, "SoundtrackIDHI", &high, "missing audio/soundtrackidhi", true, quiet);
    readInt(audio, "SoundtrackIDLO", &low, "missing audio/soundtrackidlo", true, quiet);
    // The halves are joined in unsigned arithmetic: a high of 3 and a low of 5 give 3 * 65536 + 5
    // = 196613.
    SoundtrackID = static_cast<std::uint32_t>(high) * 65536u + static_cast<std::uint32_t>(low);
    readInt(audio, "SoundtrackIndex", &SoundtrackIndex, "missing audio/soundtrackindex", true, quiet);

    std::int32_t volume = 0;
    if (readInt(audio, "MusicVolume", &volume, "missing audio/musicvolume", true, quiet)) {
      volume = clampReported("MusicVolume", volume, 0, 10);
      // The stream is touched only if it is open, MusicState is not 0 and the volume changed.
      // Steps of 0 to 10 become 0.0 to 1.0, so 7 is sent as about 0.7. Otherwise the value is only
      // stored, and ApplyAudioVolumes can send it later.
      if (AudioManager && volume != MusicVolume && MusicStreamOpen && MusicState != 0) {
        AudioManager->setStreamVolume(MusicStream, static_cast<float>(volume) * 0.1f);
        ASSERT_TEXT(GameAudioManager, "GameAudioManager");
        if (GameAudioManager) GameAudioManager->setStreamVolume(MusicStream, static_cast<float>(volume) * 0.1f);
      }
      MusicVolume = volume;
    }
    if (readInt(audio, "EffectsVolume", &volume, "missing audio/effectsvolume", true, quiet)) {
      volume = clampReported("EffectsVolume", volume, 0, 10);
      if (AudioManager && volume != EffectsVolume) {
        // Both managers get the new volume in both effects categories. GameAudioManager may be
        // null here; that is reported, and ApplyVolume then skips it.
        for (CAudioManager* manager : {AudioManager, GameAudioManager}) {
          ASSERT_TEXT(manager, "GameAudioManager");
          ApplyVolume(manager, EFFECTS_CATEGORY_A, volume);
          ApplyVolume(manager, EFFECTS_CATEGORY_B, volume);
        }
      }
      EffectsVolume = volume;
    }
    if (readInt(audio, "SpeechVolume", &volume, "missing audio/speechvolume", true, quiet)) {
      volume = clampReported("SpeechVolume", volume, 0, 10);
      if (AudioManager && volume != SpeechVolume) {
        for (CAudioManager* manager : {AudioManager, GameAudioManager}) {
          ASSERT_TEXT(manager, "GameAudioManager");
          ApplyVolume(manager, SPEECH_CATEGORY, volume);
        }
      }
      SpeechVolume = volume;
    }
    char music[256] = "";
    if (audio->parseString("InGameMusic", music, sizeof music)) InGameMusic = music;
    else reportMissing("missing audio/InGameMusic", true, quiet);
  } else {
    reportMissing("Missing audio block", false, quiet);
  }

  if (CBlock* weapons = subBlock(block, "FEWeapons")) {
    // Key numbers start at 1 and the array at 0, so "plane1index" fills planeIndex[0]; the mech
    // keys below work the same way. These reports are not quiet-gated, so a missing key is
    // reported even in a quiet read.
    for (std::int32_t i = 1; i <= 3; ++i) {
      char key[32];
      std::snprintf(key, sizeof key, "plane%dindex", i);
      readInt(weapons, key, &planeIndex[i - 1], concatStrings("missing FEWeapons/", key), false, quiet);
    }
    for (std::int32_t i = 1; i <= 4; ++i) {
      char key[32];
      std::snprintf(key, sizeof key, "mech%dindex", i);
      readInt(weapons, key, &mechIndex[i - 1], concatStrings("missing FEWeapons/", key), false, quiet);
    }
  } else {
    reportMissing("Missing FEWeapons block", false, quiet);
  }
}

// A null manager is accepted, which lets the callers loop over both managers without testing each
// one.
void CFEGameLink::ApplyVolume(CAudioManager* manager, std::int32_t category, std::int32_t volume) {
  if (manager) manager->setCategoryVolume(category, static_cast<float>(volume) * 0.1f);
}

// A Brightness of 5 is neutral and each step away from it shifts by 10: 7 with an offset of 0
// sends 20, and with an offset of -30 sends -10. The range check covers the offset alone, not the
// sum.
void CFEGameLink::ApplyBrightness(std::int32_t offset) {
  ASSERT_TEXT(offset >= -256 && offset <= 256, "Value >= -256 && Value <= 256");
  g_outputs.setGammaOffset(offset + (Brightness - 5) * 10);
}

// Sends the stored volumes whether or not they changed. ReadSettings passes on changes only, so a
// manager that did not exist when the settings were read gets its levels from here.
void CFEGameLink::ApplyAudioVolumes() {
  ASSERT_TEXT(AudioManager, "AudioManager");
  ASSERT_TEXT(GameAudioManager, "GameAudioManager");
  const float music = static_cast<float>(MusicVolume) * 0.1f;
  if (MusicStreamOpen && MusicState != 0) {
    if (AudioManager) AudioManager->setStreamVolume(MusicStream, music);
    if (GameAudioManager) GameAudioManager->setStreamVolume(MusicStream, music);
  }
  for (CAudioManager* manager : {AudioManager, GameAudioManager}) {
    ApplyVolume(manager, EFFECTS_CATEGORY_A, EffectsVolume);
    ApplyVolume(manager, EFFECTS_CATEGORY_B, EffectsVolume);
    ApplyVolume(manager, SPEECH_CATEGORY, SpeechVolume);
  }
}

// Keeps the index and the size of the mode it stands for in step, in the members and in the block.
// An index outside the mode list, such as -1, or a mode with a zero size stores the index alone
// and leaves the recorded size untouched.
void CFEGameLink::WriteResolutionIdx(std::int32_t value) {
  ResolutionIdx = value;
  setVideoKey(FELinkBlock, "ResolutionIdx", value);
  if (value < 0 || value >= ModeCount()) return;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  videoModes().modeSize(value, &width, &height);
  if (width == 0 || height == 0) return;
  ResolutionWidth = width;
  ResolutionHeight = height;
  setVideoKey(FELinkBlock, "ResolutionWidth", static_cast<std::int32_t>(width));
  setVideoKey(FELinkBlock, "ResolutionHeight", static_cast<std::int32_t>(height));
}

// Member and block change together; were the block left behind, the next ReadSettings would bring
// the old value back. The other single-value writers follow the same pattern, and none of them
// clamps or saves to disk.
void CFEGameLink::WriteVideoQuality(std::int32_t value) {
  VideoQuality = value;
  setVideoKey(FELinkBlock, "VideoQuality", value);
}

void CFEGameLink::WriteAntialiasingIdx(std::int32_t value) {
  AntialiasingIdx = value;
  setVideoKey(FELinkBlock, "AntialiasingIdx", value);
}

void CFEGameLink::WriteBitDepthIdx(std::int32_t value) {
  BitDepthIdx = value;
  setVideoKey(FELinkBlock, "BitDepthIdx", value);
}

// The name is built with no separator before "extras", so the level path has to end in one. Each
// line's first token is a value, and its position among the lines that have one decides where it
// goes.
void CFEGameLink::ReadLevelExtras() {
  char name[300];
  std::snprintf(name, sizeof name, "%sextras\\setup.txt", getProjData()->getCurrentLevelPath());
  CBaseFile file;
  if (!file.Open(name, FILE_READ)) {
    assertFailedMsg(concatStrings("Failed to open ", name), "0", __FILE__, __LINE__);
  } else {
    char line[512];
    char token[64];
    std::uint32_t index = 0;
    while (file.ReadLine(line, sizeof line)) {
      // Lines without a token are skipped and do not advance the index, so blank lines do not
      // shift the values.
      if (!firstLineToken(line, token, sizeof token)) continue;
      // Surplus values are reported and dropped; storing them would run past the places meant for
      // the six.
      if (index >= EXTRAS_VALUES) {
        assertFailedMsg(concatStrings(name, ": Index < 6"), "false", __FILE__, __LINE__);
        continue;
      }
      const int value = crt::atoi(token);
      // Values of 1, 0, 1, 40, 50, 60 turn the lens flare on, the sun glare off and the cloud
      // shadows on, and put 40, 50 and 60 into glareValues[0] to [2].
      if (index == 0) levelLensFlare = value != 0;
      else if (index == 1) levelSunGlare = value != 0;
      else if (index == 2) levelCloudShadows = value != 0;
      else glareValues[index - 3] = static_cast<float>(value);
      ++index;
    }
    // Too few values are reported but not filled in: the places not reached keep what they held
    // before.
    if (index != EXTRAS_VALUES) assertFailedMsg(concatStrings(name, ": Index == 6"), "Index == 6", __FILE__, __LINE__);
    file.Close();
  }
  // The user's settings can switch a level's effect off but never on. This runs last, and also
  // when the file could not be opened, so a value left from before is still masked.
  if (!CloudShadows) levelCloudShadows = false;
  if (!LensFlare) levelLensFlare = false;
  if (!SunGlare) levelSunGlare = false;
}

// The engine's choices are exported into the block first, then read back so that the members and
// the changed volumes and brightness follow, and finally saved. Reading comes with quiet at 0, so
// missing keys are reported. Without an engine, the current block is reread and saved as it
// stands.
void CFEGameLink::CommitSettings(CFrontEnd* engine) {
  if (engine) FELinkBlock = engine->ExportSettings(FELinkBlock);
  ReadSettings(FELinkBlock, 0);
  SaveSettings();
}

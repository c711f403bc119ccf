// The level's sound precache (see the header).
#include "ai/AudioCache.h"

#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/SimpleList.h"
#include "utility/blockFile.h"
#include "winfile/PackFile.h"

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Holds one handle per successful load, 2D and 3D together. A sample loaded twice is listed twice,
// so releaseAll() matches each load with one release.
std::vector<AudioFileHandle> s_precached;

// Per-language speech samples stay out of a pack being built: each language ships its own.
constexpr const char* SPEECH_FOLDER = "data\\coms\\samples";
std::int32_t keepOutOfPack(std::uintptr_t, char*) { return 0; }

// Compares a lower-case copy, so SPEECH_FOLDER must itself stay lower case. The folder may stand
// anywhere in the name, but with backslashes: the same path with forward slashes does not match.
bool isSpeechSample(const std::string& name) {
  std::string lowered = name;
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered.find(SPEECH_FOLDER) != std::string::npos;
}

// The value with its first "%s" replaced by the folder. The value is data, not a format: any
// other '%' is kept as written, and the result is bounded by the audio manager's name field.
std::string withFolder(const char* value, const char* folder) {
  std::string name(value);
  if (folder) {
    // "%s\hit.wav" with the folder "jungle" becomes "jungle\hit.wav". Without a folder the mark
    // stays in the name.
    const std::size_t at = name.find("%s");
    if (at != std::string::npos) name.replace(at, 2, folder);
  }
  // Cuts to one less than the field size, which leaves room for the terminating zero.
  if (name.size() >= AUDIO_FILE_NAME_SIZE) name.resize(AUDIO_FILE_NAME_SIZE - 1);
  return name;
}

CAudioManager* audioCacheAudio() { return getProjData()->getAudioManager(); }

}  // namespace

// A null or unknown name falls into category 1, so an entry is never refused because of its
// category.
std::int32_t CAudioCache::categoryOf(const char* name) {
  if (!name) return 1;
  if (strcasecmp(name, "gui") == 0) return 0;
  if (strcasecmp(name, "music") == 0) return 2;
  if (strcasecmp(name, "voice") == 0) return 3;
  return 1;
}

bool CAudioCache::precache2d(const char* pWavName, std::int32_t category) {
  ASSERT(pWavName);
  CAudioManager* manager = audioCacheAudio();
  if (!pWavName || !manager) return false;
  const AudioFileHandle handle = manager->loadSample(pWavName, category);
  // A failed load is not recorded, which keeps null handles out of the list that releaseAll()
  // walks.
  if (!handle) return false;
  s_precached.push_back(handle);
  return true;
}

// Differs from precache2d() in the loader alone; the handle joins the same list and is released in
// the same way.
bool CAudioCache::precache3d(const char* pWavName, std::int32_t category) {
  ASSERT(pWavName);
  CAudioManager* manager = audioCacheAudio();
  if (!pWavName || !manager) return false;
  const AudioFileHandle handle = manager->loadSample3D(pWavName, category);
  if (!handle) return false;
  s_precached.push_back(handle);
  return true;
}

void CAudioCache::load(const char* fileName, const char* folder) {
  SimpleList<CBlock*> blocks;
  if (!fileName || !loadBlockFile(fileName, blocks, 64)) {
    // The list holds pointers to blocks that must be deleted here, including those a failed read
    // may have left behind.
    blocks.deleteAllItems();
    return;
  }
  bool callbackSet = false;
  blocks.rewind();
  for (CBlock* pBlock = nullptr; blocks.getCurrentListItem(&pBlock); blocks.advanceListCursor()) {
    ASSERT(pBlock);
    if (!pBlock) continue;
    const bool is3d = strcasecmp(pBlock->getName(), "precache3d") == 0;
    const bool is2d = strcasecmp(pBlock->getName(), "precache2d") == 0;
    // Blocks of other names are skipped without complaint.
    if (!is3d && !is2d) continue;
    for (std::uint32_t p = 0; p < pBlock->getNumParameters(); ++p) {
      CParameter* pParam = nullptr;
      const bool found = pBlock->getParameter(p, &pParam);
      ASSERT_TEXT(found, "pBlock->getParameter(p, pParam)");
      if (!found || !pParam) continue;
      const bool actual = pParam->getType() == PARAMETER_ACTUAL;
      ASSERT_TEXT(actual, "pParam->getType() == CParameter::PARAMETER_ACTUAL");
      if (!actual) continue;
      // The parameter's name selects the category and its value is the sample file.
      const std::int32_t category = categoryOf(pParam->getName());
      const std::string name = withFolder(static_cast<CActualParameter*>(pParam)->getValue(), folder);
      if (is3d) {
        if (!precache3d(name.c_str(), category)) ASSERTMSG(false, ("Failed to cache 3D sound: " + name).c_str());
      } else {
        // Registered once per load, at the first 2D sample, and only when a folder is given. A
        // file with nothing but 3D blocks never sets it.
        if (folder && !callbackSet) {
          PackFile::SetAddCallback(SPEECH_FOLDER, 0, &keepOutOfPack);
          callbackSet = true;
        }
        // Kept out of the level pack, they are not in it when it is read: they come from the disk.
        const bool bypassed = CBaseFile::s_bypassPack;
        if (callbackSet && isSpeechSample(name)) CBaseFile::SetBypassPackFile(true);
        const bool cached = precache2d(name.c_str(), category);
        // The bypass switch is shared by all file reading, so the value found before the load is
        // put back whether the load worked or not; otherwise later files would also skip the pack.
        CBaseFile::SetBypassPackFile(bypassed);
        if (!cached) ASSERTMSG(false, ("Failed to cache 2D sound: " + name).c_str());
      }
    }
  }
  // Cleared only if this call set it, so a load without speech handling leaves the pack's callback
  // alone.
  if (callbackSet) PackFile::ClearAddCallback();
  blocks.deleteAllItems();
}

void CAudioCache::releaseAll() {
  CAudioManager* manager = audioCacheAudio();
  // Without an audio manager the handles are just forgotten.
  if (manager)
    for (AudioFileHandle handle : s_precached) manager->releaseSample(handle);
  s_precached.clear();
}

std::uint32_t CAudioCache::getCount() { return static_cast<std::uint32_t>(s_precached.size()); }

void CAudioCache::reset() { s_precached.clear(); }

// The camera settings file: "data\camera_setup.txt", the first block's keys.
#include "Fenwold/camera/CameraSetup.h"

#include "global/ProjectData.h"
#include "utility/Log.h"
#include "utility/SimpleList.h"
#include "utility/blockFile.h"
#include "winfile/BaseFile.h"

#include <cstdio>

namespace {
// Handed out by reference, so code that reads through cameraSetup() sees the values of the latest
// load without asking again.
TCameraSetup g_setup;
// A file without a block keeps the values of the last read that found one; before any such
// read there is nothing to keep, and the built-in set stands in rather than all zeros.
bool g_blockRead = false;

constexpr const char* CAMERA_SETUP_FILE = "data\\camera_setup.txt";
// The second factor is 1/180, so 30 degrees become about 0.5236.
constexpr float DEGREES_TO_RADIANS = 3.1415927f * 0.0055555557f;
constexpr std::uint32_t BLOCK_NESTING = 0x40;

// What a camera uses when there is no file at all.
void applyBuiltInSet(TCameraSetup& s) {
  // These values are not the same as the defaults for missing keys in readBlock. For example,
  // freeaimheight is 160 here and 150 there, and zoomednearplaneh is 6 here and 28.44 there, so a
  // change to one set does not carry over to the other. Angles are written directly in radians:
  // planecameramaxroll is 30 degrees here, against 10 in readBlock.
  s.firstpersonfreeaim = 1;
  s.freeAimDistance = 0.0f;
  s.freeaimheight = 160.0f;
  s.freeaimoffset = 0.0f;
  s.walkerrestdistance = 150.0f;
  s.walkerrestheight = 150.0f;
  s.walkerrestoffset = -50.0f;
  s.walkercollisiondistance = 150.0f;
  s.walkercollisionheight = 150.0f;
  s.walkercollisionoffset = 0.0f;
  s.freeaimtweenspeedin = 0.002f;
  s.freeaimtweenspeedout = 0.002f;
  s.freecamspringcoeff = 0.9f;
  s.mechcamspringcoeff = 0.9f;
  s.mechcamelevationspringcoeff = 0.7f;
  s.planecamerabanking = 1;
  s.planecameramaxroll = 0.52359879f;
  s.heightaboveland = 120.0f;
  s.zoomednearplaneh = 6.0f;
  s.collisiontweenspeedin = 0.002f;
  s.collisiontweenspeedout = 0.002f;
  s.planecollisiondistance = 40.0f;
  s.planecollisionoffset = 0.0f;
  s.planecollisionheight = 0.0f;
  s.planerestdistance = 200.0f;
  s.planerestheight = 100.0f;
  s.planecameradampening = 0.9f;
  s.planespringcoeff = 0.8f;
  s.spinspeed = 0.06981317f;
  s.mechaimdownzadjust = 225.0f;
  s.mechaimupzadjust = -225.0f;
  s.mechaimdowndistadjust = 0.0f;
  s.mechaimupdistadjust = 0.0f;
  s.freeaimdownzadjust = 225.0f;
  s.freeaimdowndistadjust = -225.0f;
  s.freeaimupzadjust = 0.0f;
  s.freeaimupdistadjust = 0.0f;
  s.heightcheckrange = 15.0f;
  s.startspinangle = 3.1415927f;
  s.startfov = 6.0f;
  s.startfovtweenspeedout = 0.002f;
  s.planemodenearplaneh = 28.4f;
  s.startspindist = 150.0f;
  s.endspindist = 150.0f;
  s.deathcamshudderspeed = 1.2f;
  s.deathcamshudderdecay = 0.1f;
  s.deathcamshudderpause = 500;
  s.deathcamshudderinitialamplitude = 5.0f;
}

// Parses into a local, so the setting receives either a fully parsed value or the default,
// whatever a failed parse leaves behind.
float readFloat(const CBlock* block, const char* key, float missing) {
  float value = 0.0f;
  return block->parseFloat(key, &value) ? value : missing;
}

// Integer twin of readFloat; the on/off settings also pass through it and are reduced to 0 or 1 by
// the caller.
std::int32_t readInt(const CBlock* block, const char* key, std::int32_t missing) {
  std::int32_t value = 0;
  return block->parseInt(key, &value) ? value : missing;
}

// An angle given in degrees; the default is already in radians.
float readDegrees(const CBlock* block, const char* key, float missingRadians) {
  // Only a value from the file is scaled. Passing a default in degrees would store it unconverted,
  // so callers must give radians.
  float value = 0.0f;
  return block->parseFloat(key, &value) ? value * DEGREES_TO_RADIANS : missingRadians;
}

// A per-step value turned into a per-millisecond one. A step of 0 would make it infinite,
// so it then stays as given.
float perMillisecond(float value, std::uint32_t stepMs) {
  // With a step of 40 ms, a value of 1.2 becomes 0.03.
  return stepMs == 0 ? value : value / static_cast<float>(stepMs);
}

// An empty file counts as no file; one that holds only comments is read (and changes nothing).
bool hasContent(const char* path) {
  // Keeps an empty file out of the branch for files without a block, which may leave earlier
  // settings standing; an empty file gives the built-in set instead. The size is only asked for
  // once the file has opened.
  CBaseFile file;
  return file.Open(path, FILE_READ) && file.GetSize() > 0;
}

// Assigns each setting except modeBlendRate, whether its key is present or not. A key deleted from
// the file therefore falls back to its default at the next read and does not keep its earlier
// value. A new member needs a line here as well as in applyBuiltInSet.
void readBlock(const CBlock* b, TCameraSetup& s) {
  // Any non-zero number counts as on and is stored as 1, so a 5 in the file reads back as 1.
  s.firstpersonfreeaim = readInt(b, "firstpersonfreeaim", 0) != 0 ? 1 : 0;
  s.freeAimDistance = readFloat(b, "freeAimDistance", 150.0f);
  s.freeaimheight = readFloat(b, "freeaimheight", 150.0f);
  s.freeaimoffset = readFloat(b, "freeaimoffset", 0.0f);
  s.walkerrestdistance = readFloat(b, "walkerrestdistance", 150.0f);
  s.walkerrestheight = readFloat(b, "walkerrestheight", 150.0f);
  s.walkerrestoffset = readFloat(b, "walkerrestoffset", -50.0f);
  s.walkercollisiondistance = readFloat(b, "walkercollisiondistance", 150.0f);
  s.walkercollisionheight = readFloat(b, "walkercollisionheight", 150.0f);
  s.walkercollisionoffset = readFloat(b, "walkercollisionoffset", 0.0f);
  s.freeaimtweenspeedin = readFloat(b, "freeaimtweenspeedin", 0.002f);
  s.freeaimtweenspeedout = readFloat(b, "freeaimtweenspeedout", 0.01f);
  s.freecamspringcoeff = readFloat(b, "freecamspringcoeff", 0.9f);
  s.mechcamspringcoeff = readFloat(b, "mechcamspringcoeff", 0.9f);
  s.mechcamelevationspringcoeff = readFloat(b, "mechcamelevationspringcoeff", 0.7f);
  s.planecamerabanking = readInt(b, "planecamerabanking", 1) != 0 ? 1 : 0;
  // Given in degrees in the file: 30 is stored as about 0.5236, while a missing key gives 0.1745,
  // which is 10 degrees.
  s.planecameramaxroll = readDegrees(b, "planecameramaxroll", 0.17453294f);
  s.heightaboveland = readFloat(b, "heightaboveland", 120.0f);
  s.zoomednearplaneh = readFloat(b, "zoomednearplaneh", 28.44f);
  s.collisiontweenspeedin = readFloat(b, "collisiontweenspeedin", 0.002f);
  s.collisiontweenspeedout = readFloat(b, "collisiontweenspeedout", 0.002f);
  s.planecollisiondistance = readFloat(b, "planecollisiondistance", 40.0f);
  s.planecollisionoffset = readFloat(b, "planecollisionoffset", 0.0f);
  s.planecollisionheight = readFloat(b, "planecollisionheight", 0.0f);
  s.planerestdistance = readFloat(b, "planerestdistance", 200.0f);
  s.planerestheight = readFloat(b, "planerestheight", 100.0f);
  s.planecameradampening = readFloat(b, "planecameradampening", 0.9f);
  s.planespringcoeff = readFloat(b, "planespringcoeff", 0.8f);
  // Also in degrees in the file; the default equals 4 degrees.
  s.spinspeed = readDegrees(b, "spinspeed", 0.06981317f);
  s.mechaimdownzadjust = readFloat(b, "mechaimdownzadjust", 225.0f);
  s.mechaimupzadjust = readFloat(b, "mechaimupzadjust", -225.0f);
  s.mechaimdowndistadjust = readFloat(b, "mechaimdowndistadjust", 0.0f);
  s.mechaimupdistadjust = readFloat(b, "mechaimupdistadjust", 0.0f);
  s.freeaimdownzadjust = readFloat(b, "freeaimdownzadjust", 225.0f);
  s.freeaimdowndistadjust = readFloat(b, "freeaimdowndistadjust", -225.0f);
  s.freeaimupzadjust = readFloat(b, "freeaimupzadjust", 0.0f);
  s.freeaimupdistadjust = readFloat(b, "freeaimupdistadjust", 0.0f);
  s.heightcheckrange = readFloat(b, "heightcheckrange", 15.0f);
  s.startspinangle = readFloat(b, "startspinangle", 3.1415927f);
  s.startfov = readFloat(b, "startfov", 6.0f);
  s.startfovtweenspeedout = readFloat(b, "startfovtweenspeedout", 0.002f);
  s.planemodenearplaneh = readFloat(b, "planemodenearplaneh", 28.4f);
  s.startspindist = readFloat(b, "startspindist", 150.0f);
  s.endspindist = readFloat(b, "endspindist", 150.0f);
  // The step time is taken once, at load. If it changes later, the two shudder rates below keep
  // the old scale until the settings are read again.
  const std::uint32_t stepMs = getProjData()->getFrameTime();
  s.deathcamshudderspeed = perMillisecond(readFloat(b, "deathcamshudderspeed", 1.2f), stepMs);
  s.deathcamshudderdecay = perMillisecond(readFloat(b, "deathcamshudderdecay", 0.1f), stepMs);
  // The pause and the starting amplitude are not rates, so they are stored as given and not
  // divided by the step.
  s.deathcamshudderpause = readInt(b, "deathcamshudderpause", 500);
  s.deathcamshudderinitialamplitude = readFloat(b, "deathcamshudderinitialamplitude", 5.0f);
}
}  // namespace

TCameraSetup& cameraSetup() { return g_setup; }

// The flag has to be cleared together with the values; otherwise a following file without a block
// would leave the settings at zero instead of bringing in the built-in set.
void resetCameraSetup() {
  g_setup = TCameraSetup{};
  g_blockRead = false;
}

void loadCameraSetup() { loadCameraSetupFrom(CAMERA_SETUP_FILE); }

void loadCameraSetupFrom(const char* path) {
  // Set before anything is read because neither applyBuiltInSet nor readBlock touches it, so it
  // holds on each route below, including after a reset to zero.
  g_setup.modeBlendRate = 0.002f;
  SimpleList<CBlock*> blocks;
  // The content test comes first, so the block loader is not run on a file that is missing or
  // empty.
  if (!hasContent(path) || !loadBlockFile(path, blocks, BLOCK_NESTING)) {
    char text[320];
    // The buffer is bounded: an overlong path is cut off in the log entry and cannot overrun it.
    std::snprintf(text, sizeof text, "Camera settings file %s not read: built-in camera settings used", path);
    writeLogEntry(text);
    // Replaces whatever an earlier read had set, so a reload that finds no file does not keep the
    // previous tuning.
    applyBuiltInSet(g_setup);
  } else {
    blocks.rewind();
    CBlock* first = nullptr;
    // Only the first block counts; further blocks in the file are loaded but not read.
    if (blocks.getCurrentListItem(&first) && first) {
      readBlock(first, g_setup);
      // From now on a file without a block leaves the settings untouched instead of bringing in
      // the built-in set.
      g_blockRead = true;
    } else if (!g_blockRead) {
      char text[320];
      std::snprintf(text, sizeof text,
                    "Camera settings file %s holds no settings block and none was read before: built-in camera "
                    "settings used",
                    path);
      writeLogEntry(text);
      applyBuiltInSet(g_setup);
    }
  }
  // Runs on each route, after a failed load too. The settings were copied into g_setup by value,
  // so nothing refers to the blocks any more.
  blocks.deleteAllItems();
}

#pragma once
// The tuning values shared by every game camera and its placements, read from
// "data\camera_setup.txt" (one block of key-value pairs). The members carry the file's key
// names. Values that running cameras read change at their next step when the file is read
// again; the start values copied into a new camera's record only reach cameras made later.
//
//   loadCameraSetup();                       // level load and the debug key
//   float d = cameraSetup().walkerrestdistance;
#include <cstdint>

struct TCameraSetup {
  // Progress per millisecond of a blend between two placements; set on every read.
  float modeBlendRate = 0.0f;

  std::int32_t firstpersonfreeaim = 0;  // free aim follows the newest history items
  float freeAimDistance = 0.0f;
  float freeaimheight = 0.0f;
  float freeaimoffset = 0.0f;
  float walkerrestdistance = 0.0f;
  float walkerrestheight = 0.0f;
  float walkerrestoffset = 0.0f;
  float walkercollisiondistance = 0.0f;
  float walkercollisionheight = 0.0f;
  float walkercollisionoffset = 0.0f;
  float freeaimtweenspeedin = 0.0f;
  float freeaimtweenspeedout = 0.0f;
  float freecamspringcoeff = 0.0f;
  float mechcamspringcoeff = 0.0f;
  float mechcamelevationspringcoeff = 0.0f;
  std::int32_t planecamerabanking = 0;
  float planecameramaxroll = 0.0f;  // radians
  float heightaboveland = 0.0f;
  float zoomednearplaneh = 0.0f;
  float collisiontweenspeedin = 0.0f;
  float collisiontweenspeedout = 0.0f;
  float planecollisiondistance = 0.0f;
  float planecollisionoffset = 0.0f;
  float planecollisionheight = 0.0f;
  float planerestdistance = 0.0f;
  float planerestheight = 0.0f;
  float planecameradampening = 0.0f;
  float planespringcoeff = 0.0f;
  float spinspeed = 0.0f;  // radians per millisecond
  float mechaimdownzadjust = 0.0f;
  float mechaimupzadjust = 0.0f;
  float mechaimdowndistadjust = 0.0f;
  float mechaimupdistadjust = 0.0f;
  float freeaimdownzadjust = 0.0f;
  float freeaimdowndistadjust = 0.0f;
  float freeaimupzadjust = 0.0f;
  float freeaimupdistadjust = 0.0f;
  float heightcheckrange = 0.0f;
  float startspinangle = 0.0f;  // degrees
  float startfov = 0.0f;
  float startfovtweenspeedout = 0.0f;
  float planemodenearplaneh = 0.0f;
  float startspindist = 0.0f;
  float endspindist = 0.0f;
  float deathcamshudderspeed = 0.0f;  // per millisecond once read from a file
  float deathcamshudderdecay = 0.0f;  // per millisecond once read from a file
  std::int32_t deathcamshudderpause = 0;
  float deathcamshudderinitialamplitude = 0.0f;
};

// The program-wide settings (all 0 until the first read).
TCameraSetup& cameraSetup();
// Back to all 0, for test fixtures.
void resetCameraSetup();

// Reads "data\camera_setup.txt". A missing or unreadable file gives the built-in set (and is
// logged by name); a file without blocks changes nothing; a block's missing keys take their
// defaults.
void loadCameraSetup();
// The same from another file (tests and tools).
void loadCameraSetupFrom(const char* path);

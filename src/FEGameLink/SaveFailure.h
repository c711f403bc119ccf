#pragma once
// Why a save was not written. The save-error panels of the main script show the reason on
// their line Blue4Line2Text, whose states are these values; the log says it in words.
#include "platform/win32/Win32Types.h"

#include <cstdint>

enum SaveFailure : std::int32_t {
  SAVE_FAILURE_NONE = 0,
  SAVE_FAILURE_WRITE = 1,          // any write failure not named below
  SAVE_FAILURE_DISK_FULL = 2,
  SAVE_FAILURE_READ_ONLY = 3,      // the save folder takes no new file
  SAVE_FAILURE_SLOT_TAKEN = 4,     // a folder stands in the save file's place
  SAVE_FAILURE_MORE_PROGRESS = 5,  // an autosave refused: its slot holds more progress
  SAVE_FAILURE_NO_ROOM = 6,        // the space check before the write failed
};

// A failed write of the save file `target` ("data\..."), from GetLastError() after it.
SaveFailure saveWriteFailure(DWORD error, const char* target);
// The reason in words, for the log.
const char* saveFailureText(SaveFailure failure);

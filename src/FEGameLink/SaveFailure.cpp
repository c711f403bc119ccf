#include "FEGameLink/SaveFailure.h"

#include "platform/win32/Win32Kernel.h"

SaveFailure saveWriteFailure(DWORD error, const char* target) {
  // A folder in the file's place refuses the move over it as a read-only folder would: look.
  const DWORD attributes = target ? GetFileAttributesA(target) : INVALID_FILE_ATTRIBUTES;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return SAVE_FAILURE_SLOT_TAKEN;
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_FILE_TOO_LARGE: return SAVE_FAILURE_DISK_FULL;  // no room for the save, whichever limit was met
    case ERROR_ACCESS_DENIED: return SAVE_FAILURE_READ_ONLY;
    default: return SAVE_FAILURE_WRITE;
  }
}

const char* saveFailureText(SaveFailure failure) {
  switch (failure) {
    case SAVE_FAILURE_NONE: return "saved";
    case SAVE_FAILURE_DISK_FULL: return "the disk is full";
    case SAVE_FAILURE_READ_ONLY: return "the save folder cannot be written to";
    case SAVE_FAILURE_SLOT_TAKEN: return "a folder stands in the save file's place";
    case SAVE_FAILURE_MORE_PROGRESS: return "the slot holds a save with more progress, which is kept";
    case SAVE_FAILURE_NO_ROOM: return "not enough room for a save";
    case SAVE_FAILURE_WRITE: break;
  }
  return "the file could not be written";
}

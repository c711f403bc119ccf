// The load and save workers: one short-lived thread per request runs LoadSaveGame or
// WriteSaveGame while the front end keeps drawing its "loading" or "saving" screen, and
// holds its end back to about a second so that the message can be read. The main thread
// polls the status once a frame; the end of a worker is reported exactly once.
//
// The worker's result word is stored with release order and read with acquire order, so the
// record, names and time the worker wrote are visible to the main thread once it sees the
// result; until then the main thread touches none of them.
#include "FEGameLink/FEGameLink.h"

#include "platform/win32/Win32Sync.h"
#include "utility/Assert.h"
#include "utility/Log.h"

namespace {

constexpr DWORD LOAD_MINIMUM_MS = 1000;
constexpr DWORD SAVE_MINIMUM_MS = 1001;
constexpr DWORD HOLD_STEP_MS = 100;

// Result words of the workers.
constexpr std::int32_t RESULT_RUNNING = 0;
constexpr std::int32_t RESULT_SUCCESS = 1;
constexpr std::int32_t RESULT_FAILED = 2;
constexpr std::int32_t RESULT_UNUSABLE_OR_NOSPACE = 3;

void holdUntil(DWORD start, DWORD minimum) {
  while (timeGetTime() - start < minimum) Sleep(HOLD_STEP_MS);
}

// The space check before a save; the disk of this platform always has room for one.
bool enoughSpaceForSave() { return true; }

}  // namespace

DWORD CFEGameLink::AsyncLoadThread(LPVOID parameter) {
  auto* link = static_cast<CFEGameLink*>(parameter);
  const DWORD start = timeGetTime();
  std::int32_t failType = 0;
  if (!link->LoadSaveGame(link->requestFrontEnd, link->requestPort, link->requestSlot, link->requestNumber, &failType)) {
    link->loadResult.store(failType != 0 ? RESULT_UNUSABLE_OR_NOSPACE : RESULT_FAILED, std::memory_order_release);
    return 0;
  }
  holdUntil(start, LOAD_MINIMUM_MS);
  link->loadResult.store(RESULT_SUCCESS, std::memory_order_release);
  return 0;
}

DWORD CFEGameLink::AsyncSaveThread(LPVOID parameter) {
  auto* link = static_cast<CFEGameLink*>(parameter);
  const DWORD start = timeGetTime();
  bool room = true;
  if (link->requestSpaceCheck) room = enoughSpaceForSave();
  if (link->NewCampaignSpaceCheck) {
    room = enoughSpaceForSave() && room;
    link->NewCampaignSpaceCheck = false;
  }
  if (!room) {
    link->LastSaveFailure = SAVE_FAILURE_NO_ROOM;
    writeLogEntry("the save was not written: not enough room for it");
    link->saveResult.store(RESULT_UNUSABLE_OR_NOSPACE, std::memory_order_release);
    return 0;
  }
  const bool keepProgress = link->AutosaveKeepsProgress;
  link->AutosaveKeepsProgress = false;
  if (keepProgress && link->SaveHoldsMoreProgress(link->SaveTargetNumber)) {
    link->LastSaveFailure = SAVE_FAILURE_MORE_PROGRESS;
    link->saveResult.store(RESULT_FAILED, std::memory_order_release);
    return 0;
  }
  // WriteSaveGame says why it failed (LastSaveFailure) and logs it.
  if (!link->WriteSaveGame(link->requestPort, link->requestSlot, link->requestNumber)) {
    link->saveResult.store(RESULT_FAILED, std::memory_order_release);
    return 0;
  }
  holdUntil(start, SAVE_MINIMUM_MS);
  link->saveResult.store(RESULT_SUCCESS, std::memory_order_release);
  return 0;
}

bool CFEGameLink::StartAsyncLoad(CFrontEnd* frontEnd, std::int32_t port, std::int32_t slot, std::int32_t number) {
  ASSERT_TEXT(GetAsyncLoadStatus() == AL_NOTRUNNING, "GetAsyncLoadStatus() == AL_NOTRUNNING");
  requestFrontEnd = frontEnd;
  requestPort = port;
  requestSlot = slot;
  requestNumber = number;
  loadResult.store(RESULT_RUNNING, std::memory_order_relaxed);
  workerRunning.store(1, std::memory_order_relaxed);
  loadThread = CreateThread(nullptr, 0, &CFEGameLink::AsyncLoadThread, this, 0, &workerThreadId);
  // A worker that cannot start ends at once as a failed load, so the dialogue moves on.
  if (!loadThread) loadResult.store(RESULT_FAILED, std::memory_order_release);
  return true;
}

bool CFEGameLink::StartAsyncSave(CFrontEnd* frontEnd, std::int32_t port, std::int32_t slot, std::int32_t number,
                                 bool checkSpace) {
  ASSERT_TEXT(GetAsyncSaveStatus() == AL_NOTRUNNING, "GetAsyncSaveStatus() == AL_NOTRUNNING");
  requestFrontEnd = frontEnd;
  requestPort = port;
  requestSlot = slot;
  requestNumber = number;
  requestSpaceCheck = checkSpace;
  saveResult.store(RESULT_RUNNING, std::memory_order_relaxed);
  workerRunning.store(1, std::memory_order_relaxed);
  LastSaveFailure = SAVE_FAILURE_NONE;
  saveThread = CreateThread(nullptr, 0, &CFEGameLink::AsyncSaveThread, this, 0, &workerThreadId);
  if (!saveThread) {
    LastSaveFailure = SAVE_FAILURE_WRITE;
    writeLogEntry("the save was not written: its worker could not start");
    saveResult.store(RESULT_FAILED, std::memory_order_release);
  }
  return true;
}

std::int32_t CFEGameLink::reportWorkerEnd(std::atomic<std::int32_t>& result, HANDLE& thread,
                                          const std::int32_t (&statuses)[4]) {
  if (!workerRunning.load(std::memory_order_relaxed)) return AL_NOTRUNNING;
  const std::int32_t word = result.load(std::memory_order_acquire);
  if (word == RESULT_RUNNING) return AL_RUNNING;
  if (word < RESULT_SUCCESS || word > RESULT_UNUSABLE_OR_NOSPACE) {
    ASSERT(false);
    return AL_INVALID;
  }
  if (thread) {
    // The thread has stored its last word; waiting for its end keeps the link alive under it.
    WaitForSingleObject(thread, INFINITE);
    const BOOL WOK = CloseHandle(thread);
    ASSERT(WOK);
    thread = nullptr;
  }
  workerRunning.store(0, std::memory_order_relaxed);
  // A campaign saved or loaded has a save of its own: from now on a won mission's progress
  // is offered to it by the autosave screen instead of being lost when the program ends.
  if (statuses[word] == AL_DONE) SaveRequestOff = false;
  return statuses[word];
}

std::int32_t CFEGameLink::GetAsyncLoadStatus() {
  static constexpr std::int32_t statuses[4] = {AL_RUNNING, AL_DONE, AL_FAILED, AL_UNUSABLE};
  return reportWorkerEnd(loadResult, loadThread, statuses);
}

std::int32_t CFEGameLink::GetAsyncSaveStatus() {
  static constexpr std::int32_t statuses[4] = {AL_RUNNING, AL_DONE, AL_FAILED, AL_NOSPACE};
  return reportWorkerEnd(saveResult, saveThread, statuses);
}

#pragma once
// A worker thread that runs a start callback, then waits on a stop event and up to
// MAX_USER_EVENTS user events, calling the event callback with the index of each user
// event that is signalled, and runs a stop callback when it leaves. Audio streams build,
// feed and release their buffers on one. The events are the only synchronisation.
//
//   configure(start, event, stop, context); registerEvents(n, events); start(); ... stop();
#include "platform/win32/Win32Kernel.h"

#include <cstdint>

constexpr std::uint32_t MAX_USER_EVENTS = 5;

class CEventThread {
 public:
  using StartCallback = bool (*)(void* context);              // false ends the thread at once
  using EventCallback = bool (*)(void* context, int index);   // true ends the wait loop
  using StopCallback = bool (*)(void* context);               // result ignored

  CEventThread() = default;
  ~CEventThread();
  CEventThread(const CEventThread&) = delete;
  CEventThread& operator=(const CEventThread&) = delete;

  bool configure(StartCallback onStart, EventCallback onEvent, StopCallback onStop, void* context);
  // Before processing begins only (the start callback may register them). False, with
  // nothing registered, for more than MAX_USER_EVENTS events or a missing list.
  bool registerEvents(std::uint32_t numEvents, const HANDLE* pEventList);
  // Starts the thread and returns once it has begun (or already ended); once per object.
  bool start();
  bool isRunning();
  bool isProcessing();
  // Waits for the thread function's end when it runs; false when it was not running.
  bool waitForFinish();
  void stop();

 private:
  static DWORD threadProc(LPVOID parameter);
  void run();
  bool eventSet(HANDLE event);

  HANDLE m_hThread = nullptr;
  HANDLE m_waitHandles[1 + MAX_USER_EVENTS] = {};  // the stop event first
  HANDLE m_hRunning = nullptr;
  HANDLE m_hProcessing = nullptr;
  HANDLE m_hFinished = nullptr;
  std::uint32_t m_numUserEvents = 0;
  void* m_pContext = nullptr;
  bool m_configured = false;
  StartCallback m_onStart = nullptr;
  StopCallback m_onStop = nullptr;
  EventCallback m_onEvent = nullptr;
};

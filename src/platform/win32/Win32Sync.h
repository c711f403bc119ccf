#pragma once
// Win32 synchronisation subset: events, threads, waits and yielding. Every handle here
// is a waitable object (WaitableObject.h) and is closed with CloseHandle like a file.
//
// Waits: a handle that names no open waitable gives WAIT_FAILED (ERROR_INVALID_HANDLE);
// WaitForMultipleObjects returns the lowest signalled index, consumes only that object
// (an auto-reset event clears, a manual-reset one stays set) and does not offer
// wait-all. Timeouts are real time, whatever clock timeGetTime reads.
#include "platform/win32/Win32Types.h"

#include <cstddef>

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// CreateThread flags; suspended creation is not offered and fails.
constexpr DWORD CREATE_SUSPENDED = 0x4;

struct SECURITY_ATTRIBUTES;
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

// Names are not shared between calls: every call makes a new event.
HANDLE CreateEventA(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// The handle becomes signalled when the start routine has returned.
HANDLE CreateThread(SECURITY_ATTRIBUTES* security, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);

BOOL SwitchToThread();

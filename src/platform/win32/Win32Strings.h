#pragma once
// Code-page conversion and the current directory, as the audio streams and movies use them.
#include "platform/win32/Win32Types.h"

constexpr UINT CP_ACP = 0;

// CP_ACP is Latin-1 here: each byte becomes the 16-bit code unit of the same value.
// Other code pages are not offered (ERROR_INVALID_PARAMETER). A source length of -1 converts through the terminator and counts
// it. A destination size of 0 returns the units needed; a destination too small fails
// (ERROR_INSUFFICIENT_BUFFER) with 0.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, WCHAR* destination,
                        int destinationSize);

// The reverse through CP_ACP (Latin-1): units up to 255 become the byte of the same value,
// others the default character ('?' unless one is given), which sets *usedDefaultChar. The
// lengths behave as in MultiByteToWideChar.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* source, int sourceLength, LPSTR destination,
                        int destinationSize, LPCSTR defaultChar, BOOL* usedDefaultChar);

// The process's current directory; when it does not fit (with its terminator) the size
// needed is returned and nothing is written.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);

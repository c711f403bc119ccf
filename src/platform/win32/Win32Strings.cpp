/*
 * Converts between bytes and 16-bit units one for one, and reports the working directory. Both
 * conversions take the same steps: check the arguments, settle the length, answer a size query,
 * refuse a short buffer, then copy. One byte always matches one unit, so the size needed is the
 * source length itself.
 */
#include "platform/win32/Win32Strings.h"

#include "platform/win32/Win32Kernel.h"

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr DWORD ERROR_INSUFFICIENT_BUFFER_CODE = 122;
constexpr DWORD ERROR_INVALID_PARAMETER_CODE = 87;

// The bytes must be unsigned: through a signed char, 0xE9 would widen to 0xFFE9 instead of 0x00E9.
std::u16string latin1(const unsigned char* s, std::size_t n) {
  std::u16string out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char16_t>(s[i]));
  return out;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR source, int sourceLength, WCHAR* destination,
                        int destinationSize) {
  if (codePage != CP_ACP || !source || sourceLength < -1 || destinationSize < 0 || (destinationSize > 0 && !destination)) {
    SetLastError(ERROR_INVALID_PARAMETER_CODE);
    return 0;
  }
  // With -1, "abc" gives 4 units, terminator included. An explicit length adds no terminator of
  // its own.
  const std::size_t n = sourceLength == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceLength);
  const std::u16string wide = latin1(reinterpret_cast<const unsigned char*>(source), n);
  if (destinationSize == 0) return static_cast<int>(wide.size());
  if (wide.size() > static_cast<std::size_t>(destinationSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER_CODE);
    return 0;
  }
  std::memcpy(destination, wide.data(), wide.size() * sizeof(WCHAR));
  return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* source, int sourceLength, LPSTR destination,
                        int destinationSize, LPCSTR defaultChar, BOOL* usedDefaultChar) {
  if (codePage != CP_ACP || !source || sourceLength < -1 || destinationSize < 0 || (destinationSize > 0 && !destination)) {
    SetLastError(ERROR_INVALID_PARAMETER_CODE);
    return 0;
  }
  std::size_t n = 0;
  if (sourceLength == -1) {
    while (source[n]) ++n;
    ++n;
  } else {
    n = static_cast<std::size_t>(sourceLength);
  }
  // Cleared before the size query returns, so the loop below only has to raise it.
  if (usedDefaultChar) *usedDefaultChar = FALSE;
  if (destinationSize == 0) return static_cast<int>(n);
  if (n > static_cast<std::size_t>(destinationSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER_CODE);
    return 0;
  }
  const char fallback = defaultChar ? defaultChar[0] : '?';
  for (std::size_t i = 0; i < n; ++i) {
    if (source[i] <= 0xFF) {
      destination[i] = static_cast<char>(source[i]);
    } else {
      destination[i] = fallback;
      if (usedDefaultChar) *usedDefaultChar = TRUE;
    }
  }
  return static_cast<int>(n);
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
  std::vector<char> path(4096);
  if (!getcwd(path.data(), path.size())) return 0;
  const std::size_t length = std::strlen(path.data());
  // The result counts the terminator only when nothing is written: for "/home" a buffer of 6
  // returns 5, a buffer of 5 returns 6.
  if (!buffer || length + 1 > bufferLength) return static_cast<DWORD>(length + 1);
  std::memcpy(buffer, path.data(), length + 1);
  return static_cast<DWORD>(length);
}

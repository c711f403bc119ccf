#pragma once
// Shared inside the material system only.
#include "utility/Strings.h"

#include <cstdint>

class CBaseFile;

// Logs text and ends the program as a fatal error does (through the fatal handler).
[[noreturn]] void matCoreFatalLogged(const char* text);


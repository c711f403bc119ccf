#pragma once
// Shared inside the material system only.
#include <cstdint>

class CBaseFile;

// Logs text and ends the program as a fatal error does (through the fatal handler).
[[noreturn]] void matCoreFatalLogged(const char* text);

// Lower-cases text in place (ASCII letters only).
void lowerCase(char* text);

#pragma once
// The few C-runtime behaviours the game depends on, with Windows semantics.
// Game code calls these instead of the host C library wherever the result must
// match the original runtime: the random sequence, number parsing and
// case-insensitive comparison.
#include <cstddef>

namespace crt {

constexpr int kRandMax = 32767;  // the Windows runtime's RAND_MAX

// Linear congruential generator of the Windows runtime: same seed, same sequence.
void srand(unsigned int seed);
int rand();  // 0 .. kRandMax

// Decimal-only conversions: no hex floats, no "inf"/"nan", no locale.
// Accepted: [spaces][+|-]digits[.digits][(e|E)[+|-]digits] (digits on one side of the
// point at least). Anything else stops the scan; *end points past what was used.
double strtod(const char* text, char** end);
float strtof(const char* text, char** end);
double atof(const char* text);
// Integers: [spaces][+|-]digits in base 10 (base 16 and 0 as the runtime allows).
// Out-of-range values saturate like the runtime's strtol.
long strtol(const char* text, char** end, int base);
unsigned long strtoul(const char* text, char** end, int base);
int atoi(const char* text);

// ASCII case-insensitive comparison (only A-Z/a-z fold), like _stricmp.
int stricmp(const char* a, const char* b);
int strnicmp(const char* a, const char* b, std::size_t count);

}  // namespace crt

#include "platform/crt/Crt.h"
#include "platform/crt/RandSequence.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <climits>

namespace crt {

namespace {
RandSequence g_rand;

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int foldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
}  // namespace

void srand(unsigned int seed) { g_rand.seed(seed); }

int rand() { return g_rand.next(); }

double strtod(const char* text, char** end) {
  const char* p = text;
  while (isSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  const char* numberStart = p;
  const char* q = p;
  std::size_t mantissaDigits = 0;
  while (isDigit(*q)) { ++q; ++mantissaDigits; }
  if (*q == '.') {
    ++q;
    while (isDigit(*q)) { ++q; ++mantissaDigits; }
  }
  if (mantissaDigits == 0) {
    if (end) *end = const_cast<char*>(text);
    return 0.0;
  }
  // An exponent counts only when digits follow it.
  if (*q == 'e' || *q == 'E') {
    const char* e = q + 1;
    if (*e == '+' || *e == '-') ++e;
    if (isDigit(*e)) {
      while (isDigit(*e)) ++e;
      q = e;
    }
  }
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(numberStart, q, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Overflow gives HUGE_VAL, underflow 0, as the runtime does. Tell them apart by the exponent sign.
    const char* e = numberStart;
    while (e < q && *e != 'e' && *e != 'E') ++e;
    bool negativeExponent = (e < q && e[1] == '-');
    value = negativeExponent ? 0.0 : HUGE_VAL;
    ptr = q;
  }
  if (end) *end = const_cast<char*>(ptr);
  return negative ? -value : value;
}

float strtof(const char* text, char** end) { return static_cast<float>(strtod(text, end)); }

double atof(const char* text) { return strtod(text, nullptr); }

unsigned long strtoul(const char* text, char** end, int base) {
  // 32-bit unsigned long as on Windows: saturates at 2^32 - 1, a minus sign negates modulo 2^32.
  char* stop = nullptr;
  unsigned long long v = std::strtoull(text, &stop, base);
  if (end) *end = stop;
  const char* p = text;
  while (isSpace(*p)) ++p;
  bool negative = (*p == '-');
  // strtoull already negated a minus value in 64 bits; its low 32 bits are the runtime's answer.
  if (!negative && v > UINT32_MAX) return UINT32_MAX;
  return static_cast<unsigned long>(static_cast<std::uint32_t>(v));
}

long strtol(const char* text, char** end, int base) {
  // The Windows runtime's long is 32 bits: saturate there, not at 64.
  char* stop = nullptr;
  long long v = std::strtoll(text, &stop, base);
  if (end) *end = stop;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<long>(v);
}

int atoi(const char* text) {
  return static_cast<int>(strtol(text, nullptr, 10));
}

int stricmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = foldCase(static_cast<unsigned char>(*a));
    int cb = foldCase(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

int strnicmp(const char* a, const char* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, ++a, ++b) {
    int ca = foldCase(static_cast<unsigned char>(*a));
    int cb = foldCase(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
  return 0;
}

}  // namespace crt

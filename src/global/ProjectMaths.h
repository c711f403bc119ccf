#pragma once
// Small numeric and text helpers of the project data's module: distance tests, number lists
// of settings texts and the key-binding masks of the control configuration.
// (roundToInt and fractionalPart live in utility/vectormath.h.)
#include "utility/vectormath.h"

#include <cstddef>
#include <cstdint>

// True when a and b are at most r apart (compared squared).
bool isWithinDistance(const Vector3& a, const Vector3& b, float r);

// Longest text the number-list parsers take, terminator excluded; longer ones are refused.
constexpr std::size_t MAX_NUMBER_LIST_TEXT = 511;

// Splits text at any of the delimiter characters and converts the leading number of each
// token into values, which holds `capacity` entries. With *count 0 every token is stored
// and *count becomes the number stored; more tokens than the capacity is a failure. With
// *count n > 0 at most n are stored and the result is true only when exactly n were found.
// False for a null, empty or over-long text, no token, a negative count or one above the
// capacity.
bool parseIntList(const char* text, std::int32_t* values, std::size_t capacity, std::int32_t* count,
                  const char* delimiters);
bool parseFloatList(const char* text, float* values, std::size_t capacity, std::int32_t* count,
                    const char* delimiters);

// A key-assignment code as a binding value: keyboard codes (below 256) stay as they are,
// mouse codes (256 to 286) become their bit, pad codes (287 to 317) their bit with the top
// bit set. A code beyond 317 reads as 311, nothing assigned.
std::uint32_t keyCodeToBindingMask(std::uint32_t code);

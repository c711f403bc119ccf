#pragma once
// Small string helpers that never allocate and never write past their buffers.
#include <cstddef>
#include <cstdint>

// Copies source into dest (capacity bytes, terminator included), cutting what does not fit.
// Returns false when the text was cut.
bool boundedCopy(char* dest, std::size_t capacity, const char* source);
// Appends source to the text already in dest, cutting what does not fit. False when cut.
bool boundedAppend(char* dest, std::size_t capacity, const char* source);

// Lowers the ASCII letters of text in place; null does nothing. Names of files, materials
// and definitions are compared this way.
void lowerCase(char* text);

// A new[]-allocated copy of text with its terminator (the caller delete[]s it).
char* heapCopy(const char* text);

constexpr std::size_t CONCAT_BUFFER_SIZE = 1024;

// Joins up to twelve texts into one static 1024-byte buffer (null arguments after the
// first are skipped; the joined text is cut at the buffer's end). The next call overwrites it.
const char* concatStrings(const char* s1, const char* s2 = nullptr, const char* s3 = nullptr,
                          const char* s4 = nullptr, const char* s5 = nullptr, const char* s6 = nullptr,
                          const char* s7 = nullptr, const char* s8 = nullptr, const char* s9 = nullptr,
                          const char* s10 = nullptr, const char* s11 = nullptr, const char* s12 = nullptr);

// Decimal text of value in one of 8 rotating static buffers: a result stays valid for 7 more calls.
const char* intToString(std::int32_t value);

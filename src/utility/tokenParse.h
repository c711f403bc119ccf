#pragma once
// Readers of the next token of a text line, for simple whitespace- and comma-separated
// files. Like the C tokenizer they share one position: the first call for a line passes
// the line (which is modified in place), later calls pass null to go on in that line.
// Use from one thread, and read one line to its end before starting another.
#include <cstddef>
#include <cstdint>

// Next token as a decimal integer; false when there is no token or it holds anything but '0'-'9'.
bool parseTokenInt(std::int32_t* value, char* line);
// Next token as a float; false when there is no token or it holds anything but digits, '-' and '.'.
bool parseTokenFloat(float* value, char* line);
// Next token copied into buffer (capacity bytes with the terminator); false when there is
// none or it starts with "//" (the rest of the line is a comment). A longer token is cut and reported.
bool parseTokenString(char* buffer, std::size_t capacity, char* line);

template <std::size_t N>
bool parseTokenString(char (&buffer)[N], char* line) {
  return parseTokenString(buffer, N, line);
}

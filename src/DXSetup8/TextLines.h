#pragma once
// Reads a game text file line by line through the buffered file (so from the open pack
// file when pack mode is on), as the enumeration and the buffer configuration do.
#include <cstddef>
#include <string>
#include <vector>

// False when the file cannot be opened. Each entry is what one ReadLine of maxLength
// bytes gives, without its line end; a longer line goes on in the next entry.
bool readTextLines(const char* fileName, std::vector<std::string>& lines, std::size_t maxLength = 512);

// Splits a line into tokens at spaces, tabs, CR and LF (the separators of the game's text files).
std::vector<std::string> splitTokens(const std::string& line, const char* separators = " \t\r\n");

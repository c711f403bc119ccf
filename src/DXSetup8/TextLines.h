#pragma once
// Reads a whole text file of the game into lines. This is the one place where the
// enumeration and the buffer configuration touch files.
#include <cstddef>
#include <string>
#include <vector>

// False when the file cannot be opened. Line ends are LF or CR LF; a line longer than
// maxLength - 1 characters is cut there and its rest dropped.
bool readTextLines(const char* fileName, std::vector<std::string>& lines, std::size_t maxLength = 512);

// Splits a line into tokens at spaces, tabs, CR and LF (the separators of the game's text files).
std::vector<std::string> splitTokens(const std::string& line, const char* separators = " \t\r\n");

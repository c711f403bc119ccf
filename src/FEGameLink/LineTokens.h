#pragma once
// The first whitespace-separated token of a text line, for the link's small list files
// (autopack.txt, a level's extras\setup.txt). False for a line without one or a comment
// line (";" or "//"). A token longer than the buffer is cut.
#include <cstddef>

bool firstLineToken(const char* line, char* token, std::size_t capacity);

#pragma once
// Text rules of model class files: how one line is cleaned and how a name is taken from it.

#include <cstddef>

constexpr std::size_t CLASSDEF_LINE_SIZE = 256;   // lines are read 255 characters at a time
constexpr std::size_t CLASSDEF_TOKEN_MAX = 127;   // characters a name keeps
constexpr std::size_t CLASSDEF_TOKEN_SIZE = CLASSDEF_TOKEN_MAX + 1;

// Lower-cases the ASCII letters of line and ends it at its first ';' (the comment).
void cleanClassDefLine(char* line);

// Copies the token at text into out (CLASSDEF_TOKEN_SIZE bytes): leading spaces and tabs
// are skipped; a space or tab outside double quotes, CR, LF or the end of the text ends it;
// quotes toggle quoting and are dropped; characters past CLASSDEF_TOKEN_MAX are dropped.
// Returns the length written.
std::size_t copyClassDefToken(const char* text, char* out);

// Where the class name of a "class" line starts: six characters after the word, or at
// the line's end when the word is the last thing on it (the name is then empty).
const char* classNameStart(const char* word);

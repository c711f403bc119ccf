#pragma once
// The displayable texts of one language: named tables of numbered lines, loaded from
// 8-bit text files whose entry lines read
//
//   WAVID_12 "Target destroyed"     // comment
//
// Texts are kept as 16-bit wide strings; the pointers handed out stay valid until the
// table is reloaded or removed.
#include <cstdint>

constexpr std::uint32_t MAX_TEXT_ID_STRING = 20;  // table names are shorter than this

namespace TextDB {

// Replaces the table of that name with one read from the file (empty when it does not open).
void loadTable(const char* path, const char* tableName);
// Adds a table read from the file after the list's current table, without replacing one.
void createTable(const char* path, const char* tableName);
// Text number `number` of the table; null below 1, above the highest number or where missing.
const char16_t* getText(const char* tableName, std::int32_t number);
// Number of the first entry, in file order, whose text begins the given text (A-Z case ignored).
bool findId(const char* tableName, const char16_t* text, std::uint32_t* number);
void removeAll();

}  // namespace TextDB

/*
 * Formats times like 09:05:07 and dates like 9/5/2004 into buffers of SAVE_TIME_TEXT_SIZE
 * characters, cutting longer text.
 */
#include "FEGameLink/SaveTimeText.h"

#include <cstdio>

void FormatSaveTime(std::int32_t hour, std::int32_t minute, std::int32_t second, char* out) {
  std::snprintf(out, SAVE_TIME_TEXT_SIZE, "%.2i:%.2i:%.2i", hour, minute, second);
}

void FormatSaveDate(std::int32_t day, std::int32_t month, std::int32_t year, char* out) {
  std::snprintf(out, SAVE_TIME_TEXT_SIZE, "%i/%i/%i", day, month, year);
}

#pragma once
// The save list's time texts: "hh:mm:ss" and "day/month/year" without leading zeros. The
// list joins them as time, two spaces, date. out must hold at least SAVE_TIME_TEXT_SIZE.
#include <cstdint>

constexpr std::uint32_t SAVE_TIME_TEXT_SIZE = 32;

void FormatSaveTime(std::int32_t hour, std::int32_t minute, std::int32_t second, char* out);
void FormatSaveDate(std::int32_t day, std::int32_t month, std::int32_t year, char* out);

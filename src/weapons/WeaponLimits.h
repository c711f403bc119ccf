/*
 * Compile-time limits for the weapon code; MAX_TRAIL_POINTS, for one, also sets the TRAIL_BUFFER
 * block size in the element pool.
 */
#pragma once
// Fixed sizes of the weapon records' arrays.
#include <cstdint>

constexpr std::int32_t MAX_WEAPON_ELEMENTS = 5;
constexpr std::int32_t MAX_ELEMENT_PROJECTILES = 10;
constexpr std::int32_t MAX_WEAPON_PARTICLES = 18;
constexpr std::int32_t MAX_TRAIL_POINTS = 8;
constexpr std::int32_t MAX_AIMED_AT_OBJECTS = 10;
constexpr std::int32_t MAX_TARGET_OBJECTS_BUFFER = 50;
constexpr std::uint16_t NO_LIGHT_EFFECT = 0xFFFF;

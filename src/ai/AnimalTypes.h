#pragma once
// The animal type ids: manager id 0x02 in the top byte, the type number below it. Every
// AI-driven unit and the player machine is an "animal" of one of these types; the animal
// resource manager (ai/AnimalResourceManager.h) builds the class of each. Several level
// names share one id (their definitions tell them apart); no name builds a raptor.
#include <cstdint>

constexpr std::uint32_t ANIMAL_STEG = 0x02000000;
constexpr std::uint32_t ANIMAL_BLOKE_ISC = 0x02000001;
constexpr std::uint32_t ANIMAL_VADAD = 0x02000002;  // the player machine
constexpr std::uint32_t ANIMAL_RAPTOR = 0x02000003;  // refused at creation
constexpr std::uint32_t ANIMAL_BLOKE_EF = 0x02000004;
constexpr std::uint32_t ANIMAL_LANDVEHICLE_EF = 0x02000005;
constexpr std::uint32_t ANIMAL_LANDVEHICLE_ISC = 0x02000006;
constexpr std::uint32_t ANIMAL_AIRVEHICLE_EF = 0x02000007;
constexpr std::uint32_t ANIMAL_AIRVEHICLE_ISC = 0x02000008;
constexpr std::uint32_t ANIMAL_DOODLEBUG = 0x02000009;
constexpr std::uint32_t ANIMAL_CIVILIAN = 0x0200000A;
constexpr std::uint32_t ANIMAL_CIVILIAN_CAR = 0x0200000B;
constexpr std::uint32_t ANIMAL_ISCVADAD = 0x0200000C;  // an AI-driven player machine, allied
constexpr std::uint32_t ANIMAL_EFVADAD = 0x0200000D;   // an AI-driven player machine, enemy
constexpr std::uint32_t ANIMAL_TYPE_FIRST = ANIMAL_STEG;
constexpr std::uint32_t ANIMAL_TYPE_LAST = ANIMAL_EFVADAD;

// The animal id range, silent for every other id (CAnimal::isAnimal reports ids it does not
// know): for code that meets made-up kinds, such as the path follower and the radar list.
constexpr bool isAnimalType(std::uint32_t typeId) { return typeId >= ANIMAL_TYPE_FIRST && typeId <= ANIMAL_TYPE_LAST; }

// Teams of the game objects.
constexpr std::int32_t UNIT_TEAM_EF = 0;  // the enemy side: counted while alive in the level
constexpr std::int32_t UNIT_TEAM_ISC = 1;
constexpr std::int32_t UNIT_TEAM_NEUTRAL = 2;
constexpr std::int32_t UNIT_TEAM_PLAYER = 3;
constexpr std::int32_t UNIT_TEAM_CIVILIAN = 7;

constexpr std::uint32_t COMPONENT_GENERIC_STATIC = 0x04000000;

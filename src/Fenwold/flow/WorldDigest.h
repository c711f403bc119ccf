#pragma once
// The world digest: one 64-bit FNV-1a hash over every game object's type id, resource
// handle, position and orientation bits, health and state flags, in the object manager's
// order. Two runs that step the same world with the same input give the same digests, so a
// replay can be checked against its recording step by step. The game logic logs it as
// "world digest <hex> at step <n>".
//
// Bytes hashed per object, little-endian: type id u32, handle u32, position 3 x f32 (zero
// when the object has none), orientation 9 x f32 row by row (zero when it has none),
// health i32, state u32 (bit 0 enabled, 1 queued for deletion, 2 collidable, 3 updated while
// active, 4 always moving, 5 in the dynamic tree). Objects are taken from the active list,
// then the partial, update-last, sleeping and script lists.
#include <cstdint>

class CGameObjectManager;
class CGameObject;

constexpr std::uint64_t FNV1A64_OFFSET = 0xcbf29ce484222325ull;
constexpr std::uint64_t FNV1A64_PRIME = 0x100000001b3ull;

std::uint64_t fnv1a64(std::uint64_t hash, const void* bytes, std::uint32_t count);
// Continues the hash with one object's record.
std::uint64_t hashObjectRecord(std::uint64_t hash, CGameObject& object);
std::uint64_t worldDigest(CGameObjectManager& objects);
// The digest of a world without objects (the offset basis).
inline std::uint64_t worldDigestOfNothing() { return FNV1A64_OFFSET; }
// Writes "world digest <16 hex digits> at step <n>" to the log.
void logWorldDigestLine(std::uint64_t digest, std::uint32_t step);

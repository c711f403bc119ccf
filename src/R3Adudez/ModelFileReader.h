#pragma once
// Typed reads of a model file, each refusing what the rest of the file cannot hold.
#include "utility/vectormath.h"

#include <cstdint>

class CBaseFile;

namespace ModelFile {
bool ReadU32(CBaseFile* file, std::uint32_t* value);
bool ReadFloat(CBaseFile* file, float* value);
bool ReadVector(CBaseFile* file, Vector3* v);
bool ReadMatrix(CBaseFile* file, Matrix3x3* m);
// Bytes left after the position.
std::uint32_t Remaining(const CBaseFile* file);
// A u32 length, then that many bytes, of which at most room - 1 are kept (terminated); the
// rest is skipped. extraZero: one more zero byte follows the bytes when there are any (class
// names of 101 to 103).
bool ReadName(CBaseFile* file, char* name, std::uint32_t room, bool extraZero);
bool Skip(CBaseFile* file, std::uint32_t bytes);
// A chunk block skipped: count, then {id, size, data} per chunk.
bool SkipChunkBlock(CBaseFile* file);
}  // namespace ModelFile

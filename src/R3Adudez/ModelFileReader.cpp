/*
 * Reads numbers, vectors, matrices and names from a model file and skips what is not wanted,
 * reporting failure through the return value. Names and skips are checked against Remaining first,
 * so a bad length is refused before the position moves past the end.
 */
#include "R3Adudez/ModelFileReader.h"

#include "utility/Assert.h"
#include "winfile/BaseFile.h"

#include <bit>

namespace ModelFile {

std::uint32_t Remaining(const CBaseFile* file) {
  // The comparison keeps the unsigned subtraction from wrapping when the position is at or past
  // the end.
  return file->GetSize() > file->GetPosition() ? file->GetSize() - file->GetPosition() : 0;
}

bool ReadU32(CBaseFile* file, std::uint32_t* value) { return file->ReadU32(value); }

bool ReadFloat(CBaseFile* file, float* value) {
  std::uint32_t bits = 0;
  if (!file->ReadU32(&bits)) return false;
  *value = std::bit_cast<float>(bits);
  return true;
}

bool ReadVector(CBaseFile* file, Vector3* v) {
  ASSERT_TEXT(file->CanRead(), "ModelFile.CanRead()");
  return ReadFloat(file, &v->x) && ReadFloat(file, &v->y) && ReadFloat(file, &v->z);
}

bool ReadMatrix(CBaseFile* file, Matrix3x3* m) {
  ASSERT_TEXT(file->CanRead(), "ModelFile.CanRead()");
  for (float& f : m->M)
    if (!ReadFloat(file, &f)) return false;
  return true;
}

bool Skip(CBaseFile* file, std::uint32_t bytes) {
  if (bytes > Remaining(file)) return false;
  return bytes == 0 || file->Seek(1, static_cast<std::int32_t>(bytes));
}

bool ReadName(CBaseFile* file, char* name, std::uint32_t room, bool extraZero) {
  name[0] = '\0';
  std::uint32_t length = 0;
  if (!file->ReadU32(&length)) return false;
  // The old writers added their zero byte after a name only: a length of 0 has none.
  const std::uint64_t stored = std::uint64_t{length} + (extraZero && length > 0 ? 1 : 0);
  if (stored > Remaining(file)) return false;
  // One byte of room is kept for the terminator, so room must be at least 1. With room 8, length
  // 10 and an extra zero, 11 bytes are stored, 7 are kept and 4 are skipped.
  const std::uint32_t kept = length < room - 1 ? length : room - 1;
  std::uint32_t got = 0;
  if (kept > 0 && (!file->Read(name, kept, &got) || got != kept)) return false;
  name[kept] = '\0';
  return Skip(file, static_cast<std::uint32_t>(stored - kept));
}

bool SkipChunkBlock(CBaseFile* file) {
  std::uint32_t count = 0;
  if (!file->ReadU32(&count)) return false;
  if (count > Remaining(file) / 8) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t id = 0, size = 0;
    if (!file->ReadU32(&id) || !file->ReadU32(&size) || !Skip(file, size)) return false;
  }
  return true;
}

}  // namespace ModelFile

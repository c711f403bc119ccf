/*
 * Rewrites a pack clip by clip. startPack checks the source table, writes the count and sets the
 * cursor; each convertPackClip call then appends one clip's data and fills in its table entry. The
 * cursor must be carried from call to call, and it moves only after a clip succeeds.
 */
#include "pcmconvert/PackConvert.h"

#include "pcmconvert/FileStream.h"
#include "pcmconvert/WaveConvert.h"

namespace transv {

bool startPack(std::FILE* source, std::uint64_t sourceSize, std::FILE* destination, std::uint32_t* count,
               PackCursor* cursor) {
  *count = 0;
  std::uint32_t clips = 0;
  if (!seekTo(source, 0) || !readU32(source, &clips)) return false;
  // The table must lie inside the file before any entry of it is trusted.
  const std::uint64_t tableEnd = kPackCountBytes + std::uint64_t{kPackEntryBytes} * clips;
  // Clip data starts right behind the table, at 40 for 3 clips, and that offset must fit in 32
  // bits. The sum is 64-bit because a large count would wrap it.
  if (tableEnd > sourceSize || tableEnd > 0xFFFFFFFFu) return false;
  if (!seekTo(destination, 0) || !writeU32(destination, clips)) return false;
  *count = clips;
  cursor->sourceEntry = kPackCountBytes;
  cursor->destinationEntry = kPackCountBytes;
  cursor->destinationData = static_cast<std::uint32_t>(tableEnd);
  return true;
}

bool convertPackClip(std::FILE* source, std::uint64_t sourceSize, std::FILE* destination, PackCursor* cursor) {
  std::uint8_t entry[kPackEntryBytes];
  if (!seekTo(source, cursor->sourceEntry) || !readBytes(source, entry, sizeof entry)) return false;
  const std::uint32_t checksum = loadU32(entry);
  // Held in 64 bits so that offset plus size cannot wrap and slip under the file size.
  const std::uint64_t offset = loadU32(entry + 4);
  const std::uint64_t size = loadU32(entry + 8);
  // The clip is read only within its entry's extent, and that extent only within the file.
  if (offset + size > sourceSize) return false;

  if (!seekTo(source, offset) || !seekTo(destination, cursor->destinationData)) return false;
  std::uint32_t written = 0;
  if (!ConvertWaveToPCM(source, offset + size, destination, &written)) return false;
  // Entries store 32-bit offsets, so data ending beyond that range is cut off again.
  if (std::uint64_t{cursor->destinationData} + written > 0xFFFFFFFFu) {
    truncateAt(destination, cursor->destinationData);
    return false;
  }

  std::uint8_t converted[kPackEntryBytes];
  storeU32(converted, checksum);
  storeU32(converted + 4, cursor->destinationData);
  storeU32(converted + 8, written);
  // The entry is written after the data because the converted size is known only then.
  if (!seekTo(destination, cursor->destinationEntry) || !writeBytes(destination, converted, sizeof converted)) {
    truncateAt(destination, cursor->destinationData);
    return false;
  }
  cursor->sourceEntry += kPackEntryBytes;
  cursor->destinationEntry += kPackEntryBytes;
  cursor->destinationData += written;
  return true;
}

}  // namespace transv

// The block tree's own operations (construction, cloning, destruction) and writing it out.
#include "utility/blockFile.h"

#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <cstring>
#include <string>

bool CParameter::setName(const char* newName) {
  // A null name is stored as an empty one, which CBlock::write puts out as a block without a
  // header line.
  bool whole = boundedCopy(name, sizeof name, newName ? newName : "");
  ASSERTMSG(whole, concatStrings("Parameter name longer than 32 characters, cut: ", newName));
  return whole;
}

bool CParameter::hasName(const char* other) const {
  // The limit matches the cut in setName, so a longer wanted name still finds an item stored under
  // its cut form. Null matches no item.
  return other && crt::strnicmp(name, other, MAX_PARAMETER_NAME_LENGTH) == 0;
}

CActualParameter::CActualParameter(const char* newName, const char* newValue) {
  setName(newName);
  setString(newValue);
}

// Copies the buffers whole instead of going through the setters, so a text that was cut once is
// not reported again. Returns null when memory runs out.
CParameter* CActualParameter::clone() const {
  CActualParameter* copy = new (std::nothrow) CActualParameter();
  if (copy) {
    std::memcpy(copy->name, name, sizeof name);
    std::memcpy(copy->value, value, sizeof value);
  }
  return copy;
}

CBlock::CBlock(const char* newName) { setName(newName); }

CBlock::~CBlock() { children.deleteAllItems(); }

// Deep copy: each child clones itself, so nested blocks recurse through this method and the copy
// shares no item with the original.
CParameter* CBlock::clone() const {
  CBlock* copy = new (std::nothrow) CBlock();
  if (!copy) return nullptr;
  std::memcpy(copy->name, name, sizeof name);
  for (auto* node = children.head; node; node = node->next) {
    CParameter* child = node->value ? node->value->clone() : nullptr;
    if (child && !copy->children.append(child)) delete child;
  }
  return copy;
}

bool CBlockFileWriter::append(const char* bytes, std::uint32_t numBytes) {
  ASSERT(numBytes <= FILE_BUFFER_SIZE);
  // With 4000 bytes waiting, 200 more would pass 4096, so the 4000 go out first and the new bytes
  // start at offset 0. Flushing ahead of the oversize case below also keeps direct writes in
  // order.
  if (fill + numBytes > FILE_BUFFER_SIZE && !flush()) return false;
  if (numBytes > FILE_BUFFER_SIZE) {
    std::uint32_t written = 0;
    return file->Write(bytes, numBytes, &written) && written == numBytes;
  }
  std::memcpy(buffer + fill, bytes, numBytes);
  fill += numBytes;
  return true;
}

bool CBlockFileWriter::appendText(const char* text) {
  return append(text, static_cast<std::uint32_t>(std::strlen(text)));
}

bool CBlockFileWriter::appendTabs(std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!append("\t", 1)) return false;
  }
  return true;
}

bool CBlockFileWriter::flush() {
  if (fill == 0) return true;
  std::uint32_t written = 0;
  bool ok = file->Write(buffer, fill, &written) && written == fill;
  // Emptied on failure too: the unwritten bytes are gone, and the false result is the caller's
  // only sign of it.
  fill = 0;
  return ok;
}

bool CActualParameter::write(CBlockFileWriter* writer, std::uint32_t depth, bool indent) const {
  ASSERT(name[0] != '\0');
  // The chain stops at the first failed append. The value goes out as stored, including a trailing
  // comment.
  return (!indent || writer->appendTabs(depth)) && writer->appendText(name) && writer->append("\t", 1) &&
         writer->appendText(value) && writer->append("\r\n", 2);
}

bool CBlock::write(CBlockFileWriter* writer, std::uint32_t depth, bool indent) const {
  if (name[0] != '\0') {
    if ((indent && !writer->appendTabs(depth)) || !writer->appendText(name) || !writer->append("\r\n", 2)) return false;
  }
  if ((indent && !writer->appendTabs(depth)) || !writer->append("{\r\n", 3)) return false;
  for (auto* node = children.head; node; node = node->next) {
    if (node->value && !node->value->write(writer, depth + 1, indent)) return false;
  }
  return (!indent || writer->appendTabs(depth)) && writer->append("}\r\n", 3);
}

namespace {

// Writes the blocks to a temporary file beside the target and moves that over the target
// only when every write, the last flush included, succeeded; so a full disk never leaves
// half a settings file.
template <class WriteBlocks>
bool writeThroughTemporaryFile(const char* path, WriteBlocks writeBlocks) {
  char temporary[FILE_NAME_SIZE];
  if (!makeTemporaryPath(path, temporary)) return false;
  reportNameProblems(path);  // the target's name is what the rules are about
  bool ok;
  {
    CBaseFile file;
    if (!file.Open(temporary, FILE_WRITE)) return false;
    CBlockFileWriter writer(&file);
    ok = writeBlocks(writer);
    // flush stands first in the condition so that it runs even after writeBlocks failed; either
    // failure makes ok false.
    ok = writer.flush() && ok;
    // Closed before the move below, since Windows can refuse to rename a file that is still open.
    file.Close();
  }
  if (ok) ok = MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING) != FALSE;
  if (!ok) CBaseFile::RemoveFile(temporary);
  return ok;
}

}  // namespace

bool writeBlockFile(const char* path, SimpleList<CBlock*>& list, bool indent) {
  return writeThroughTemporaryFile(path, [&](CBlockFileWriter& writer) {
    for (auto* node = list.head; node; node = node->next) {
      if (node->value && !node->value->write(&writer, 0, indent)) return false;
    }
    return true;
  });
}

bool writeBlockToFile(const char* path, CBlock* block, bool indent) {
  return writeThroughTemporaryFile(path, [&](CBlockFileWriter& writer) {
    // A null block counts as success and leaves an empty file.
    return !block || block->write(&writer, 0, indent);
  });
}

bool writeBytesToFile(const char* path, const char* bytes, std::uint32_t size) {
  return writeThroughTemporaryFile(path, [&](CBlockFileWriter& writer) {
    for (std::uint32_t done = 0; done < size;) {
      // Pieces of 1024 bytes stay within the limit that append asserts; 2500 bytes go as 1024,
      // 1024 and 452.
      const std::uint32_t part = size - done < 1024 ? size - done : 1024;
      if (!writer.append(bytes + done, part)) return false;
      done += part;
    }
    return true;
  });
}

#pragma once
// Little-endian reads and writes of the landscape file's items; every short read is
// reported to the caller, never read past.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class CLandReader {
 public:
  explicit CLandReader(std::FILE* file) : m_file(file) {}
  bool read(void* data, std::size_t bytes) { return bytes == 0 || std::fread(data, 1, bytes, m_file) == bytes; }
  bool readU32(std::uint32_t* value) { return read(value, sizeof *value); }
  bool readF32(float* value) { return read(value, sizeof *value); }

 private:
  std::FILE* m_file;
};

// Gathers the file in memory: it reaches the disk whole, through a temporary, or not at all.
class CLandWriter {
 public:
  bool write(const void* data, std::size_t bytes) {
    m_bytes.append(static_cast<const char*>(data), bytes);
    return true;
  }
  bool writeU32(std::uint32_t value) { return write(&value, sizeof value); }
  bool writeF32(float value) { return write(&value, sizeof value); }
  const std::string& bytes() const { return m_bytes; }

 private:
  std::string m_bytes;
};

#pragma once
// Little-endian reads and writes of the landscape file's items through stdio; every
// short read or write is reported to the caller, never read past.
#include <cstddef>
#include <cstdint>
#include <cstdio>

class CLandReader {
 public:
  explicit CLandReader(std::FILE* file) : m_file(file) {}
  bool read(void* data, std::size_t bytes) { return bytes == 0 || std::fread(data, 1, bytes, m_file) == bytes; }
  bool readU32(std::uint32_t* value) { return read(value, sizeof *value); }
  bool readF32(float* value) { return read(value, sizeof *value); }

 private:
  std::FILE* m_file;
};

class CLandWriter {
 public:
  explicit CLandWriter(std::FILE* file) : m_file(file) {}
  bool write(const void* data, std::size_t bytes) {
    m_ok = m_ok && (bytes == 0 || std::fwrite(data, 1, bytes, m_file) == bytes);
    return m_ok;
  }
  bool writeU32(std::uint32_t value) { return write(&value, sizeof value); }
  bool writeF32(float value) { return write(&value, sizeof value); }
  bool ok() const { return m_ok; }

 private:
  std::FILE* m_file;
  bool m_ok = true;
};

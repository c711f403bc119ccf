#pragma once
// What the audio back ends read sound data through: a file's PCM format and its data
// bytes, read in order from the first data byte.
#include <cstdint>

class CAudioFile {
 public:
  virtual ~CAudioFile() = default;
  // bypassPack reads the disk file even when the pack file is in use.
  virtual bool Open(const char* fileName, bool bypassPack) = 0;
  virtual void Close() = 0;
  virtual std::uint16_t GetFormatTag() = 0;
  virtual std::uint32_t GetSampleRate() = 0;
  virtual std::uint32_t GetAvgBytesPerSec() = 0;
  virtual std::uint16_t GetNumChannels() = 0;
  virtual std::uint32_t GetDataLength() = 0;
  virtual std::uint16_t GetBlockAlign() = 0;
  virtual std::uint16_t GetBitsPerSample() = 0;
  // count 0 reads the whole data; otherwise up to count bytes of what is left. Returns the bytes read.
  virtual std::uint32_t Read(void* destination, std::uint32_t count) = 0;
  virtual void Rewind() = 0;
};

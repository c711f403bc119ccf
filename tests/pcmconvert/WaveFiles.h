#pragma once
// Test helpers for WAVE clips and packs: reading fixtures, assembling clips
// chunk by chunk, reading the converter's output back, and building packs.
#include <cstdint>
#include <string>
#include <vector>

namespace transv_test {

std::string fixturePath(const std::string& name);
std::string readFile(const std::string& path);  // whole file; fails the test when missing
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

std::string u16(std::uint16_t v);
std::string u32(std::uint32_t v);
std::uint16_t getU16(const std::string& bytes, std::size_t at);
std::uint32_t getU32(const std::string& bytes, std::size_t at);

struct Chunk {
  std::string id;
  std::string body;
  std::uint32_t declaredSize = UINT32_MAX;  // body size unless set
};

// "RIFF" size "WAVE" and the chunks, each followed by a pad byte when odd.
std::string assembleWave(const std::vector<Chunk>& chunks);

// The chunks of a WAVE file, in order, with their bodies.
std::vector<Chunk> splitWave(const std::string& wave);
std::string chunkBody(const std::string& wave, const std::string& id);

// The fields of a converted clip.
struct PcmClip {
  std::uint32_t riffSize = 0;
  std::string form;
  std::uint32_t formatChunkSize = 0;
  std::uint16_t tag = 0, channels = 0;
  std::uint32_t rate = 0, byteRate = 0;
  std::uint16_t blockAlign = 0, bits = 0, extraSize = 0;
  std::string data;
  std::size_t length = 0;
};
PcmClip readPcmClip(const std::string& clip);

struct PackEntry {
  std::uint32_t checksum;
  std::uint32_t offset;
  std::uint32_t size;
};
// Entries in table order; `dataOrder` gives the order the clips' data are laid
// out in (default: table order).
std::string buildPack(const std::vector<std::uint32_t>& checksums, const std::vector<std::string>& clips,
                      std::vector<std::size_t> dataOrder = {});
std::vector<PackEntry> readPackEntries(const std::string& pack);

// An MS ADPCM clip whose data are `dataBytes` long, made by repeating the
// blocks of a fixture clip, and the PCM its decode must give (the fixture's
// reference, block for block; a short last block gives the first samples of
// its block).
struct LongClip {
  std::string wave;
  std::string expectedPcm;
};
LongClip repeatFixtureBlocks(const std::string& fixture, std::uint32_t dataBytes);

}  // namespace transv_test

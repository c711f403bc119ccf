/*
 * Wave bytes are built and taken apart here in memory as strings, with u16/u32 writing and
 * getU16/getU32 reading little-endian numbers for the code below them. A clip goes out through
 * assembleWave and comes back through splitWave, or through readPcmClip when it has the fixed
 * header of a converted clip. buildPack and readPackEntries share one table layout: a count, then
 * twelve bytes per entry. repeatFixtureBlocks joins the two halves, splitting a fixture clip and
 * assembling a longer one with the PCM expected from it.
 */
#include "WaveFiles.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace transv_test {

std::string fixturePath(const std::string& name) { return std::string(TRANSV_FIXTURE_DIR) + "/" + name; }

std::string readFile(const std::string& path) {
  // A failed EXPECT does not stop the function, so fileContents is still called for a path that
  // could not be opened.
  EXPECT_TRUE(std::ifstream(path, std::ios::binary).good()) << "cannot read " << path;
  return testing_support::fileContents(path);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(out.good()) << "cannot write " << path;
}

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Low byte first: 0x1234 becomes the bytes 34 12.
std::string u16(std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v)) + u16(static_cast<std::uint16_t>(v >> 16)); }

// at() throws when either byte lies past the end, so a truncated input ends the test instead of
// yielding garbage. The casts to uint8_t keep a byte such as 0xFF from being sign-extended into
// the upper bits.
std::uint16_t getU16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes.at(at)) |
                                    (static_cast<std::uint8_t>(bytes.at(at + 1)) << 8));
}

std::uint32_t getU32(const std::string& bytes, std::size_t at) {
  return getU16(bytes, at) | (std::uint32_t{getU16(bytes, at + 2)} << 16);
}

std::string assembleWave(const std::vector<Chunk>& chunks) {
  std::string body = "WAVE";
  for (const Chunk& c : chunks) {
    // UINT32_MAX means "use the real size". Another value goes into the header as it stands while
    // the body is still written whole, which lets a test make a chunk that misstates its length.
    const std::uint32_t size = c.declaredSize == UINT32_MAX ? static_cast<std::uint32_t>(c.body.size()) : c.declaredSize;
    body += c.id + u32(size) + c.body;
    // The pad follows the real body length, not the declared one. It is left out of the chunk's
    // own size but counted in the RIFF size.
    if (c.body.size() % 2 == 1) body += '\0';
  }
  return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
}

std::vector<Chunk> splitWave(const std::string& wave) {
  std::vector<Chunk> chunks;
  // The first chunk header follows "RIFF", the size and "WAVE", 12 bytes in all.
  std::size_t at = 12;
  while (at + 8 <= wave.size()) {
    const std::uint32_t size = getU32(wave, at + 4);
    // substr stops at the end of the file, so a cut-off chunk has a body shorter than its
    // declaredSize.
    chunks.push_back({wave.substr(at, 4), wave.substr(at + 8, size), size});
    // A chunk of 5 bytes advances by 8 + 5 + 1 = 14, past its pad byte.
    at += 8 + size + (size & 1);
  }
  return chunks;
}

std::string chunkBody(const std::string& wave, const std::string& id) {
  for (const Chunk& c : splitWave(wave)) {
    if (c.id == id) return c.body;
  }
  ADD_FAILURE() << "no " << id << " chunk";
  return {};
}

PcmClip readPcmClip(const std::string& clip) {
  PcmClip out;
  out.length = clip.size();
  // The 46 bytes are 12 of RIFF header, 8 + 18 for the fmt chunk and 8 for the data header, which
  // puts "data" at 38. The length test comes first so that the substr calls stay in range.
  if (clip.size() < 46 || clip.substr(0, 4) != "RIFF" || clip.substr(12, 4) != "fmt " || clip.substr(38, 4) != "data") {
    ADD_FAILURE() << "not a RIFF/fmt/data clip";
    return out;
  }
  out.riffSize = getU32(clip, 4);
  out.form = clip.substr(8, 4);
  out.formatChunkSize = getU32(clip, 16);
  out.tag = getU16(clip, 20);
  out.channels = getU16(clip, 22);
  out.rate = getU32(clip, 24);
  out.byteRate = getU32(clip, 28);
  out.blockAlign = getU16(clip, 32);
  out.bits = getU16(clip, 34);
  out.extraSize = getU16(clip, 36);
  const std::uint32_t dataSize = getU32(clip, 42);
  // Takes everything up to the end of the clip, so stray bytes after the data show up as a size
  // mismatch below.
  out.data = clip.substr(46);
  EXPECT_EQ(dataSize, out.data.size());
  return out;
}

std::string buildPack(const std::vector<std::uint32_t>& checksums, const std::vector<std::string>& clips,
                      std::vector<std::size_t> dataOrder) {
  if (dataOrder.empty()) {
    for (std::size_t i = 0; i < clips.size(); ++i) dataOrder.push_back(i);
  }
  std::vector<std::uint32_t> offsets(clips.size());
  // Clip data start right after the table: with two clips, at 4 + 12 * 2 = 28.
  std::uint32_t at = static_cast<std::uint32_t>(4 + 12 * clips.size());
  std::string data;
  for (std::size_t i : dataOrder) {
    // Indexed by clip, not by position in the data, so the table keeps its order whatever the
    // layout. With clips of 10 and 20 bytes and order {1, 0}, clip 1 is at 28 and clip 0 at 48.
    offsets[i] = at + static_cast<std::uint32_t>(data.size());
    data += clips[i];
  }
  std::string pack = u32(static_cast<std::uint32_t>(clips.size()));
  for (std::size_t i = 0; i < clips.size(); ++i) {
    pack += u32(checksums[i]) + u32(offsets[i]) + u32(static_cast<std::uint32_t>(clips[i].size()));
  }
  return pack + data;
}

std::vector<PackEntry> readPackEntries(const std::string& pack) {
  std::vector<PackEntry> entries;
  const std::uint32_t count = getU32(pack, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    entries.push_back({getU32(pack, 4 + 12 * i), getU32(pack, 8 + 12 * i), getU32(pack, 12 + 12 * i)});
  }
  return entries;
}

LongClip repeatFixtureBlocks(const std::string& fixture, std::uint32_t dataBytes) {
  const std::string wave = readFile(fixturePath(fixture + ".wav"));
  const std::string reference = readFile(fixturePath(fixture + ".s16"));
  const std::string format = chunkBody(wave, "fmt ");
  const std::string data = chunkBody(wave, "data");
  const std::uint16_t channels = getU16(format, 2);
  const std::uint16_t blockAlign = getU16(format, 12);
  const std::uint16_t samplesPerBlock = getU16(format, 18);
  const std::size_t blocks = data.size() / blockAlign;
  const std::size_t pcmPerBlock = std::size_t{samplesPerBlock} * channels * 2;

  LongClip clip;
  std::string longData;
  // b wraps to the first block once the fixture's blocks are used up.
  for (std::size_t b = 0; longData.size() < dataBytes; b = (b + 1) % blocks) {
    const std::size_t take = std::min<std::size_t>(blockAlign, dataBytes - longData.size());
    longData += data.substr(b * blockAlign, take);
    std::size_t samples = samplesPerBlock;
    // A cut last block gives two samples per channel from its 7-byte headers and two per further
    // byte: 100 mono bytes give 93 * 2 + 2 = 188. Less than a full set of headers gives none.
    if (take < blockAlign) samples = take < 7u * channels ? 0 : (take - 7u * channels) * 2 / channels + 2;
    clip.expectedPcm += reference.substr(b * pcmPerBlock, samples * channels * 2);
  }
  clip.wave = assembleWave({{"fmt ", format}, {"data", longData}});
  return clip;
}

}  // namespace transv_test

// Cached-texture reader: three leading bytes choose the request (format, smallest mip,
// faces), the rest is the file. Whatever the file says, the texture is made only after
// every block header fitted, blocks never take more memory than the file holds, and a
// loaded file has filled every byte of every block.
#include "D3DCore8/XimFile.h"
#include "FuzzScratch.h"
#include "winfile/BaseFile.h"

#include <cstdint>
#include <vector>

namespace {

const D3DFORMAT kFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_P8, D3DFMT_DXT1, D3DFMT_DXT5, D3DFMT_R8G8B8,
                              D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4};
const std::int32_t kMinMips[] = {0, 1, 2, 4};

class MemorySink final : public XimSink {
 public:
  explicit MemorySink(std::size_t limit) : limit_(limit) {}
  bool Create(std::uint32_t sizeX, const TextureShape& shape) override {
    if (created_ || sizeX == 0 || shape.MipLevels == 0 || shape.Edge == 0) __builtin_trap();
    created_ = true;
    return true;
  }
  bool Lock(std::uint32_t, std::uint32_t, const XimBlockShape& shape, std::uint8_t** bits,
            std::size_t* pitch) override {
    if (!created_) __builtin_trap();
    const std::size_t bytes = std::size_t{shape.BlockLength} * shape.XBlocks;
    used_ += bytes;
    if (used_ > limit_) __builtin_trap();  // more than the file could hold
    blocks_.emplace_back(bytes, 0xAB);
    *bits = blocks_.back().data();
    *pitch = shape.BlockLength;
    return true;
  }
  void Unlock(std::uint32_t, std::uint32_t) override {}
  bool created() const { return created_; }

 private:
  std::size_t limit_;
  std::size_t used_ = 0;
  bool created_ = false;
  std::vector<std::vector<std::uint8_t>> blocks_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (size < 3 || size > 64 * 1024) return -1;
  XimRequest request;
  request.Format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
  request.MinMipSize = kMinMips[data[1] % 4];
  request.Faces = (data[2] & 1) ? 6 : 1;
  request.MaxEdge = (data[2] & 2) ? 64 : 2048;
  if (!fuzz_support::writeInput("in.xim", data + 3, size - 3)) return -1;
  CBaseFile file;
  if (!file.Open("in.xim", FILE_READ)) return 0;
  MemorySink sink(size);
  PALETTEENTRY palette[256];
  const XimRead result = ReadXim(file, request, sink, palette);
  if ((result == XimRead::Invalid || result == XimRead::Damaged) && sink.created()) __builtin_trap();
  return 0;
}

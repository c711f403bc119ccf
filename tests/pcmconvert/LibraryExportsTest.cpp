// The shared library as a caller sees it: its dynamic symbol table, and the
// four functions found by name at run time.
#include "pcmconvert/Transv.h"
#include "support/ScratchDir.h"
#include "WaveFiles.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <set>

namespace library_exports_test {

using namespace transv_test;

namespace {

// Names of the symbols the library defines in its dynamic symbol table.
std::set<std::string> definedDynamicSymbols(const std::string& image) {
  std::set<std::string> names;
  Elf64_Ehdr header;
  // An image too short for an ELF header gives an empty set, which then fails the comparison
  // instead of being read past its end.
  if (image.size() < sizeof header) return names;
  std::memcpy(&header, image.data(), sizeof header);
  EXPECT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
  EXPECT_EQ(header.e_ident[EI_CLASS], ELFCLASS64);
  // Section header i lies at e_shoff + i * e_shentsize. It is copied out because bytes inside a
  // string need not be aligned for the struct.
  auto section = [&](std::size_t index) {
    Elf64_Shdr s;
    std::memcpy(&s, image.data() + header.e_shoff + index * header.e_shentsize, sizeof s);
    return s;
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr symbols = section(i);
    if (symbols.sh_type != SHT_DYNSYM) continue;
    // For a symbol table, sh_link holds the index of the string table that its st_name offsets
    // refer to.
    const Elf64_Shdr strings = section(symbols.sh_link);
    // Entry 0 of an ELF symbol table is a reserved null symbol, so the walk starts at the second.
    // Entries are 24 bytes: a 72-byte table gives the entries at +24 and +48.
    for (std::size_t at = symbols.sh_offset + sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size;
         at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, image.data() + at, sizeof symbol);
      // Undefined symbols are what the library imports, not what it offers.
      if (symbol.st_shndx == SHN_UNDEF) continue;
      const int binding = ELF64_ST_BIND(symbol.st_info);
      // Weak symbols count too, since other modules can bind to them just as to global ones.
      if (binding != STB_GLOBAL && binding != STB_WEAK) continue;
      names.insert(image.data() + strings.sh_offset + symbol.st_name);
    }
  }
  return names;
}

TEST(TransvLibrary, ExportsExactlyTheFourEntryPoints) {
  const std::set<std::string> expected = {"TransvertToPCM", "TransvertPCKToPCM", "AcmBeginPCKToPCM",
                                          "AcmContinuePCKToPCM"};
  // Comparing whole sets makes an additional export fail the test just as a missing one does.
  EXPECT_EQ(definedDynamicSymbols(readFile(TRANSV_LIBRARY_PATH)), expected);
}

class LoadedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the library's names out of the global lookup.
    handle_ = dlopen(TRANSV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    // TearDown runs even if the assertion in SetUp failed, and then there is no handle to close.
    if (handle_) {
      EXPECT_EQ(dlclose(handle_), 0);
    }
  }
  template <typename Function>
  Function* find(const char* name) {
    void* symbol = dlsym(handle_, name);
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<Function*>(symbol);
  }

  void* handle_ = nullptr;
  testing_support::ScratchDir scratch_;
};

TEST_F(LoadedLibrary, ConvertsAFileAndAPackThroughNamesFoundAtRunTime) {
  // decltype only takes the type from the header's declaration; the calls below go through the
  // pointers from dlsym.
  auto* toPcm = find<decltype(TransvertToPCM)>("TransvertToPCM");
  auto* packToPcm = find<decltype(TransvertPCKToPCM)>("TransvertPCKToPCM");
  auto* begin = find<decltype(AcmBeginPCKToPCM)>("AcmBeginPCKToPCM");
  auto* next = find<decltype(AcmContinuePCKToPCM)>("AcmContinuePCKToPCM");
  ASSERT_TRUE(toPcm && packToPcm && begin && next);
  EXPECT_EQ(dlsym(handle_, "ConvertWaveToPCM"), nullptr);

  // Asserted because out.wav is used again below, as the clip that is already PCM.
  ASSERT_EQ(toPcm(fixturePath("stereo-22050-b1024.wav").c_str(), "out.wav"), 1);
  EXPECT_TRUE(readPcmClip(readFile("out.wav")).data == readFile(fixturePath("stereo-22050-b1024.s16")));

  writeFile("in.pck", buildPack({5, 6}, {readFile(fixturePath("mono-8000-b256.wav")), readFile("out.wav")}));
  EXPECT_EQ(packToPcm("in.pck", "one-call.pck"), 0);  // the second clip is PCM already
  writeFile("in.pck", buildPack({5, 6}, {readFile(fixturePath("mono-8000-b256.wav")),
                                         readFile(fixturePath("mono-44100-b1024.wav"))}));
  ASSERT_EQ(packToPcm("in.pck", "one-call.pck"), 1);
  std::uint32_t count = 0;
  PckConvertContext* context = begin("in.pck", "by-clip.pck", &count);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(count, 2u);
  // 0 means that a clip is done and more remain; 1 means that the last one is done.
  EXPECT_EQ(next(context), 0);
  EXPECT_EQ(next(context), 1);
  EXPECT_TRUE(readFile("by-clip.pck") == readFile("one-call.pck"));
}

}  // namespace

}  // namespace library_exports_test

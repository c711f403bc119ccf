// Multi-material files: up to four alternative materials of one piece of geometry, the
// names remembered in the device wrapper's name cache so a file is read once, and the
// vertex format merged so that every alternative shares one layout.
#include "D3DCore8/D3DCore.h"
#include "MatCore8/MatCore.h"
#include "MatCore8/MatCoreInternal.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Turns a material file name into a filled MultiBlock, whether the file holds one material or
// lists several. LoadMultiMaterialEx clears the outputs, resolves the path and takes one of three
// routes: the names cached for that path, a material already held under it, or the file itself.
// Each route builds through one Loader, which puts handles in the block and lighting flags in the
// info. checkAndMerge comes after them, because it needs the handles before it can compare the
// materials and give them a common vertex format.
const float WHITE[3] = {1.0f, 1.0f, 1.0f};

// The path up to and including its last backslash; empty without one.
std::string folderOf(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash ? std::string(path, static_cast<std::size_t>(slash - path + 1)) : std::string();
}

// One line's first word, lower-cased; null for blank and comment lines.
char* firstWord(class MatCore& mc, char* line) {
  // The line goes to the tokenizer held in mc, so ReadUInt and ReadString can then go on with the
  // words behind the first one. Only that first word is lower-cased.
  mc.SetLine(line);
  char* word = mc.LineWords().Next(" \t\n\r");
  if (word == nullptr || word[0] == ';' || std::strncmp(word, "//", 2) == 0) return nullptr;
  lowerCase(word);
  return word;
}

// State of a single load. It refers to the caller's objects and must not outlive them, and
// LoadMultiMaterialEx fills it by position, so the order of the fields matters.
struct Loader {
  class MatCore& mc;
  const TextureNames& names;
  const float* ambient;
  const float* diffuse;
  MultiBlock& block;
  RetMatInfo& info;
  std::string folder;
  bool lastVSLit = false;

  std::uint32_t build(const char* materialName, CBaseFile* file = nullptr, bool relative = true) {
    // Names listed in a multi-material file are relative to that file's folder. An already
    // resolved path needs relative = false, or its folder would be put in front twice.
    const std::string full = relative ? folder + materialName : std::string(materialName);
    std::uint32_t handle = NO_STATEBLOCK_HANDLE;
    bool lit = false, vsLit = false;
    HRESULT err = D3D_OK;
    mc.BuildMaterial(full.c_str(), names, ambient, diffuse, &handle, &lit, &vsLit, &err, file);
    // Lit is sticky, so one lit material sets it for the whole load, while lastVSLit is replaced
    // by every build.
    if (lit) info.Lit = true;
    lastVSLit = vsLit;
    return handle;
  }

  // A name of the file or the cache into its choice; the transparent one also into
  // TransparentBlock.
  void place(std::uint32_t index, const char* materialName, bool transparent) {
    block.StateBlock[index] = build(materialName);
    if (transparent) {
      block.TransparentBlock = block.StateBlock[index];
      info.Transparent = true;
    }
  }

  void fromCache(const MBlockEntry& entry) {
    block.Blocks = entry.MaterialCount;
    // Handles are built anew from the cached names. A null name leaves its slot at the
    // NO_STATEBLOCK stored by the caller, and a TransparentIndex of 0xFF matches no slot.
    for (std::uint32_t i = 0; i < entry.MaterialCount && i < MAXSTATEBLOCKCHOICES; ++i)
      if (entry.Mat[i]) place(i, entry.Mat[i], entry.TransparentIndex == i && entry.TransparentIndex != 0xFF);
  }

  // The file after its "[multimaterial]" line.
  void readMulti(CBaseFile& file, const char* path) {
    MBlockEntry* entry = D3DCore.AddMBlock();
    // Without a cache entry the file is still read and built; it is just not remembered.
    if (entry) {
      ASSERT_TEXT(entry->Name == NULL, "MultiUsed->Name == NULL");
      delete[] entry->Name;
      entry->Name = heapCopy(path);
      entry->MaterialCount = 0;
      entry->TransparentIndex = 0xFF;
    }
    std::uint32_t Materials = 0, MaterialNum = 0;
    bool TransparentFound = false;
    char line[512];
    while (file.ReadLine(line, sizeof line)) {
      char* word = firstWord(mc, line);
      if (word == nullptr) continue;
      if (std::strcmp(word, "materials") == 0) {
        ASSERT(Materials == 0);
        ASSERT(MaterialNum == 0);
        std::uint32_t count = 0;
        // The count is taken only while none is set and no material has been placed. ReadUInt
        // stands last in the test, so a repeated line is dropped before its number is read.
        if (Materials != 0 || MaterialNum != 0 || !mc.ReadUInt(&count)) continue;
        ASSERT_TEXT(count <= MAXSTATEBLOCKCHOICES, "Materials <= MAXSTATEBLOCKCHOICES");
        // The tables hold four: a larger count is refused, not written past them.
        if (count > MAXSTATEBLOCKCHOICES) continue;
        Materials = count;
        if (entry) entry->MaterialCount = static_cast<std::uint8_t>(count);
      } else if (std::strcmp(word, "material") == 0 || std::strcmp(word, "material*") == 0) {
        // The word is one of the two spellings just compared, so index 8 is either the star or the
        // terminating zero behind the eight letters.
        const bool transparent = word[8] == '*';
        const char* materialName = mc.ReadString();
        ASSERT(Materials != 0);
        ASSERT(MaterialNum < Materials);
        // Lines past the announced count have no choice to go into: ignored.
        if (Materials == 0 || MaterialNum >= Materials || materialName == nullptr) continue;
        if (transparent) {
          ASSERT(!TransparentFound);
          ASSERT(block.TransparentBlock == 0xffffffff);
          // A second transparent line is dropped whole. MaterialNum has not moved yet, so the next
          // material line takes the slot.
          if (TransparentFound) continue;
          TransparentFound = true;
        }
        if (entry) {
          ASSERT_TEXT(entry->Mat[MaterialNum] == NULL, "MultiUsed->Mat[MaterialNum] == NULL");
          delete[] entry->Mat[MaterialNum];
          entry->Mat[MaterialNum] = heapCopy(materialName);
          if (transparent) entry->TransparentIndex = static_cast<std::uint8_t>(MaterialNum);
        }
        place(MaterialNum, materialName, transparent);
        ++MaterialNum;
      } else if (std::strcmp(word, "[end]") == 0) {
        ASSERT(MaterialNum == Materials);
        break;
      }
    }
    // Counts the materials placed, not those announced: "materials 3" followed by two usable lines
    // gives 2. The cache entry gets the same number, so fromCache later rebuilds the same set.
    block.Blocks = MaterialNum;
    if (entry) entry->MaterialCount = static_cast<std::uint8_t>(MaterialNum);
  }

  void checkAndMerge() {
    StateBlock* first = GetSB(block.StateBlock[0]);
    ASSERT_TEXT(first != NULL, "SB[0] != NULL");
    // Without a compiled first material there is nothing to compare with, and MainFVF keeps the
    // empty format it was reset to.
    if (first == nullptr || first->GMaterial == nullptr) return;
    GMaterial* gm0 = first->GMaterial;
    const bool PolySort = gm0->DelayedSort == SORT_POLY;
    for (std::uint32_t b = 1; b < block.Blocks && b < MAXSTATEBLOCKCHOICES; ++b) {
      StateBlock* sb = GetSB(block.StateBlock[b]);
      if (sb == nullptr || sb->GMaterial == nullptr) continue;
      for (std::uint32_t i = 0; i < MAXSTAGES; ++i)
        ASSERT_TEXT(sb->GMaterial->UVSource[i] == gm0->UVSource[i],
                    "SB[Block]->GMaterial->UVSource[i] == SB[0]->GMaterial->UVSource[i]");
      ASSERT_TEXT(PolySort == (sb->GMaterial->DelayedSort == SORT_POLY),
                  "PolySort == (SB[Block]->GMaterial->DelayedSort ==SORT_POLY)");
    }
    if (gm0->Streams != 0) return;  // custom vertex streams keep their own layout
    block.MainFVF = gm0->FVFFormat;
    for (std::uint32_t b = 1; b < block.Blocks && b < MAXSTATEBLOCKCHOICES; ++b) {
      StateBlock* sb = GetSB(block.StateBlock[b]);
      if (sb && sb->GMaterial) block.MainFVF.Merge(sb->GMaterial->FVFFormat);
    }
    // Writing back needs its own loop: only after the last merge is the format complete, and
    // material 0 must receive what the later ones added.
    for (std::uint32_t b = 0; b < block.Blocks && b < MAXSTATEBLOCKCHOICES; ++b) {
      StateBlock* sb = GetSB(block.StateBlock[b]);
      if (sb && sb->GMaterial) sb->GMaterial->FVFFormat = block.MainFVF;
    }
  }
};

}  // namespace

bool MatCore::LoadMultiMaterial(const char* name, const TextureNames& TexNames, MultiBlock* Block) {
  RetMatInfo info;
  return LoadMultiMaterialEx(name, TexNames, WHITE, WHITE, Block, &info);
}

bool MatCore::LoadMultiMaterialEx(const char* name, const TextureNames& TexNames, const float Ambient[3],
                                  const float Diffuse[3], MultiBlock* Block, RetMatInfo* Info) {
  // Resetting first makes unused slots read as NO_STATEBLOCK. Handles still in Block are
  // overwritten here, not released, so the caller must be done with them.
  Block->Blocks = 0;
  Block->TransparentBlock = NO_STATEBLOCK;
  for (std::uint32_t& h : Block->StateBlock) h = NO_STATEBLOCK;
  Block->MainFVF = FVFFormat{};
  Block->SetName(nullptr);
  *Info = RetMatInfo{};
  ASSERT_TEXT(std::strstr(name, "\\\\") == NULL, "strstr(MaterialSrce, \"\\\\\\\\\") == NULL");

  CBaseFile file;
  char path[GAMEPATH_SIZE] = {};
  const bool found =
      D3DCore.FindOnGamePath(&file, name, D3DCore.GamePath, "materials", FILE_READ | FILE_BUFFERED, path, false);
  // The given name stands in for the path, so folderOf and the block's name still have something
  // to work on.
  if (!found) boundedCopy(path, sizeof path, name);
  Loader loader{*this, TexNames, Ambient, Diffuse, *Block, *Info, folderOf(path)};

  MBlockEntry* cached = nullptr;
  GMaterial* held = nullptr;
  if (found && D3DCore.FindMBlock(path, &cached)) {
    file.Close();
    Block->SetName(path);
    loader.fromCache(*cached);
  } else if (D3DCore.StateBlocks.FindGMaterial(path, &held) && held) {
    file.Close();
    Block->SetName(path);
    Block->Blocks = 1;
    // No file is passed, since BuildMaterial asserts a null file when its state block already has
    // a compiled material.
    Block->StateBlock[0] = loader.build(path, nullptr, false);
  } else {
    Block->SetName(path);
    if (!found) Error(concatStrings("Material: <", name, "> not found"));
    char line[512];
    bool multi = false;
    // The first line that is neither blank nor a comment decides, and the loop ends there. Without
    // such a line the file is treated as a single material.
    while (file.ReadLine(line, sizeof line)) {
      char* word = firstWord(*this, line);
      if (word == nullptr) continue;
      multi = std::strcmp(word, "[multimaterial]") == 0;
      break;
    }
    if (multi) {
      loader.readMulti(file, path);
      file.Close();
    } else {
      // The search for the header has consumed the start of the file, so a single material is
      // rewound to be compiled from the top. readMulti instead carries on right behind the header.
      file.Seek(0, 0);
      Block->Blocks = 1;
      Block->StateBlock[0] = loader.build(path, &file, false);
    }
  }
  Info->VSLit = loader.lastVSLit;
  // A multi-material file may yield no materials at all, and then StateBlock[0] holds no handle to
  // check.
  if (Block->Blocks > 0) loader.checkAndMerge();
  Block->SetName(path);
  ASSERT(!(Info->Lit && Info->VSLit));
  return true;
}

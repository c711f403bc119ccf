// Material and multi-material loads on the headless device: file choice, sharing, the
// name cache, fallbacks, textures, merged formats, setters, and the device's start,
// loss and end with the start-up materials.
#include "MatCoreFixture.h"
#include "support/SmallTga.h"
#include "winfile/BaseFile.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace material_system_test {

namespace {

// Marks a record as a render state when the records of a pass are looked up.
constexpr std::uint32_t RS = 0;

// A one-pass material of the given vertex format; `global` lines go before the shader,
// `shader` lines into it, `pass` lines into its pass.
std::string material(const std::string& fvf, const std::string& global = "", const std::string& shader = "",
                     const std::string& pass = "", int stages = 1) {
  // The three line texts land at different depths: global before [shader], shader after the fvf
  // line, pass just before the pass's [end]. With stages at its default of 1,
  // material("xyz|diffuse") gives one untextured pass with alpha blending off.
  return "shaders 1\n" + global + "[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf " + fvf + "\n" +
         shader + "[pass]\nstages " + std::to_string(stages) + "\nsetrenderstate alphablendenable false\n" + pass +
         "[end]\n[end]\n";
}

// Declares texture 0 with two formats to choose from. On its own it binds nothing; a stage shows
// the texture only through a settexture line such as the one below.
const std::string TEXTURED = "textureformat 0 8888 565\n";
const std::string STAGE0_TEXTURE0 = "settexture 0 0\n";

// A global because the open observer is a plain function pointer and cannot carry state of its
// own.
int g_multiOpens = 0;
// Matches any path that contains multi.mtl. Numbered names such as multi0.mtl do not contain it
// and are not counted.
void countMultiOpens(const char* name, std::uint32_t) {
  if (std::string(name).find("multi.mtl") != std::string::npos) ++g_multiOpens;
}

// Binary mode keeps the bytes as they are; a missing file gives an empty string.
std::string gameData(const std::string& relative) {
  std::ifstream in(std::string(QUARNEL_GAME_DATA) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using testing_support::smallTga;

}  // namespace

// Adds the fallback materials and keeps account of what the tests load. Single materials go into
// held and multi-materials into blocks, and TearDown gives both back.
class MaterialSystemTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    for (const char* f : {"fallbackmaterials/vc.mtl", "fallbackmaterials/t1_vc.mtl", "fallbackmaterials/t1.mtl",
                          "letterbox.mtl"})
      dir.writeFile(std::string("data/") + f, gameData(f));
    g_multiOpens = 0;
    CBaseFile::SetOpenObserver(countMultiOpens);
    // A fatal error becomes an exception, which ends the test that caused it as a failure and lets
    // the next one run.
    setMatCoreFatalHandler([](const char* text) { throw std::runtime_error(text); });
  }

  // The hooks are removed first, then the references the tests took are given back, and the base
  // fixture is closed last. The name cache has to be emptied as well: several tests write a
  // different multi.mtl under the same path, and a kept entry would answer with the earlier
  // contents.
  void TearDown() override {
    CBaseFile::SetOpenObserver(nullptr);
    setMatCoreFatalHandler(nullptr);
    for (std::uint32_t h : held) D3DCore.StateBlocks.Release(h);
    held.clear();
    for (MultiBlock* b : blocks) {
      // The block's materials are released through Release before the object itself is deleted.
      b->Release();
      delete b;
    }
    blocks.clear();
    ::MatCore.ReleaseHighlight();
    D3DCore.ClearMBlocks();
    D3DCore.NumBlocks = 0;
    MatCoreTest::TearDown();
  }

  void writeMaterial(const std::string& name, const std::string& text) {
    dir.writeFile("data/materials/" + name, text);
  }

  // Stores one entry in held per successful load, even if the handle is already there. Two loads
  // of the same material return the same handle with two references, and TearDown then releases it
  // twice.
  std::uint32_t load(const std::string& name, const TextureNames& names = TextureNames{}) {
    std::uint32_t h = NO_STATEBLOCK_HANDLE;
    const std::string path = "data\\materials\\" + name;
    EXPECT_TRUE(::MatCore.LoadMaterial(path.c_str(), names, &h));
    if (h != NO_STATEBLOCK_HANDLE) held.push_back(h);
    return h;
  }

  // Each block is allocated on its own and the vector holds pointers, so a reference returned
  // earlier stays valid when a later load makes the vector grow. The first test keeps two of them
  // at once.
  MultiBlock& loadMulti(const std::string& name, RetMatInfo* info = nullptr, const TextureNames& names = {}) {
    blocks.push_back(new MultiBlock);
    RetMatInfo local;
    const float white[3] = {1, 1, 1};
    const std::string path = "data\\materials\\" + name;
    EXPECT_TRUE(::MatCore.LoadMultiMaterialEx(path.c_str(), names, white, white, blocks.back(), info ? info : &local));
    return *blocks.back();
  }

  // A name's position in the list is the texture index that settexture lines use. Names longer
  // than the field are cut by snprintf.
  static TextureNames namesOf(std::initializer_list<const char*> list) {
    TextureNames n;
    for (const char* s : list) std::snprintf(n.Name[n.TotalNames++], MAXTEXTURENAME, "%s", s);
    return n;
  }

  // One entry per reference taken, so the same handle may stand here more than once.
  std::vector<std::uint32_t> held;
  std::vector<MultiBlock*> blocks;
};

// Loads the same multi-material twice. The second load must give the same state blocks, the same
// transparent choice and no new cache entry.
TEST_F(MaterialSystemTest, MultiMaterialFileIsReadOnceAndSharesItsMaterials) {
  writeMaterial("a.mtl", material("xyz|diffuse"));
  writeMaterial("b.mtl", material("xyz|diffuse", "", "", "setrenderstate zwriteenable false\n"));
  // The star after material marks the transparent choice, which is why TransparentBlock is
  // expected to be the second block.
  writeMaterial("multi.mtl", "; two looks\n[multimaterial]\nmaterials 2\nmaterial a.mtl\nmaterial* b.mtl\n[end]\n");
  RetMatInfo info;
  MultiBlock& first = loadMulti("multi.mtl", &info);
  EXPECT_EQ(first.Blocks, 2u);
  EXPECT_NE(first.StateBlock[0], NO_STATEBLOCK);
  EXPECT_NE(first.StateBlock[1], NO_STATEBLOCK);
  EXPECT_EQ(first.StateBlock[2], NO_STATEBLOCK);
  EXPECT_EQ(first.TransparentBlock, first.StateBlock[1]);
  EXPECT_TRUE(info.Transparent);
  EXPECT_STREQ(first.Name, "data\\materials\\multi.mtl");
  // The count after the first load is the baseline; how often that load opened the file is not
  // checked.
  const int opens = g_multiOpens;

  RetMatInfo again;
  MultiBlock& second = loadMulti("multi.mtl", &again);
  // Found on the game path once more, but its contents come from the name cache.
  EXPECT_EQ(g_multiOpens, opens + 1);
  EXPECT_EQ(second.Blocks, 2u);
  EXPECT_EQ(second.StateBlock[0], first.StateBlock[0]);
  EXPECT_EQ(second.StateBlock[1], first.StateBlock[1]);
  EXPECT_EQ(second.TransparentBlock, first.StateBlock[1]);
  EXPECT_TRUE(again.Transparent);
  // One reference for each of the two multi-blocks: the second load shares the state block and
  // does not build another.
  EXPECT_EQ(GetSB(first.StateBlock[0])->RefCount, 2u);
  EXPECT_EQ(D3DCore.NumBlocks, 1);
}

// The same call also accepts an ordinary material file and wraps it as a block with one choice.
TEST_F(MaterialSystemTest, SingleMaterialFileGivesOneBlock) {
  writeMaterial("single.mtl", "// not a multi-material\n" + material("xyz|diffuse"));
  MultiBlock& b = loadMulti("single.mtl");
  EXPECT_EQ(b.Blocks, 1u);
  ASSERT_NE(GetSB(b.StateBlock[0]), nullptr);
  EXPECT_EQ(GetSB(b.StateBlock[0])->GMaterial->FVFFormat.D3DFlags, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
  EXPECT_EQ(b.TransparentBlock, NO_STATEBLOCK);
  // The name cache keeps multi-material descriptions, so a plain material adds no entry.
  EXPECT_EQ(D3DCore.NumBlocks, 0);
}

// The choices of a multi-material draw the same vertices, so they must agree on one format.
TEST_F(MaterialSystemTest, AlternativesShareTheMergedFormat) {
  writeMaterial("n.mtl", material("xyz|normal|tex1", "", TEXTURED, STAGE0_TEXTURE0));
  writeMaterial("d.mtl", material("xyz|diffuse|tex2", "", TEXTURED, STAGE0_TEXTURE0));
  writeMaterial("multi.mtl", "[multimaterial]\nmaterials 2\nmaterial n.mtl\nmaterial d.mtl\n[end]\n");
  dir.writeFile("Textures/rock.tga", smallTga());
  MultiBlock& b = loadMulti("multi.mtl", nullptr, namesOf({"rock.tga"}));
  // The union of both formats: normal from the first, diffuse from the second, and the larger
  // number of texture coordinate sets, 2 against 1.
  const DWORD merged = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2;
  EXPECT_EQ(b.MainFVF.D3DFlags, merged);
  // The merged format is also written back into the materials themselves, replacing the one each
  // file declared.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(GetSB(b.StateBlock[i])->GMaterial->FVFFormat.D3DFlags, merged);
}

// Each fault is reported by an assertion but the load still succeeds, and blocks says how many
// choices are usable afterwards. Faults in the list, such as two announced and one given, leave
// the choices that were read. Materials that disagree on sorting or texture coordinates are
// reported and both kept.
TEST_F(MaterialSystemTest, MultiMaterialFaultsAreReportedAndContained) {
  writeMaterial("a.mtl", material("xyz|diffuse"));
  writeMaterial("p.mtl", material("xyz|diffuse", "", "sort poly\n"));
  writeMaterial("u.mtl", material("xyz|diffuse", "", "uvsource 0 1\n"));
  struct Case {
    const char* file;
    std::uint32_t blocks;
    const char* assertion;  // expression or text of the assertion raised
  };
  const Case cases[] = {
      // Five is more than the four choices: refused, and its material lines with it.
      {"[multimaterial]\nmaterials 5\nmaterial a.mtl\n[end]\n", 0, "Materials <= MAXSTATEBLOCKCHOICES"},
      // Lines past the announced count are ignored.
      {"[multimaterial]\nmaterials 1\nmaterial a.mtl\nmaterial a.mtl\nmaterial a.mtl\nmaterial a.mtl\n"
       "material a.mtl\n[end]\n",
       1, "MaterialNum < Materials"},
      {"[multimaterial]\nmaterials 2\nmaterial* a.mtl\nmaterial* a.mtl\n[end]\n", 1, "!TransparentFound"},
      {"[multimaterial]\nmaterial a.mtl\n[end]\n", 0, "Materials != 0"},
      {"[multimaterial]\nmaterials 2\nmaterial a.mtl\n[end]\n", 1, "MaterialNum == Materials"},
      {"[multimaterial]\nmaterials 2\nmaterial a.mtl\nmaterial p.mtl\n[end]\n", 2,
       "PolySort == (SB[Block]->GMaterial->DelayedSort ==SORT_POLY)"},
      {"[multimaterial]\nmaterials 2\nmaterial a.mtl\nmaterial u.mtl\n[end]\n", 2,
       "SB[Block]->GMaterial->UVSource[i] == SB[0]->GMaterial->UVSource[i]"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A new name per case, multi0.mtl and so on, keeps the name cache from answering with an
    // earlier case's text.
    const std::string name = "multi" + std::to_string(n++) + ".mtl";
    writeMaterial(name, c.file);
    testing_support::AssertCapture asserts;
    MultiBlock& b = loadMulti(name);
    EXPECT_EQ(b.Blocks, c.blocks);
    EXPECT_TRUE(asserts.sawExpression(c.assertion));
    // Unused choices must hold the empty mark and not a leftover handle.
    for (std::uint32_t i = c.blocks; i < MAXSTATEBLOCKCHOICES; ++i) EXPECT_EQ(b.StateBlock[i], NO_STATEBLOCK);
  }
}

// A material that cannot be compiled is replaced by one that fits the same vertices: vc for
// diffuse without texture, t1_vc for diffuse with texture, t1 for texture without diffuse.
TEST_F(MaterialSystemTest, FailedMaterialFallsBackByItsFormat) {
  dir.writeFile("Textures/rock.tga", smallTga());
  struct Case {
    const char* fvf;
    const char* fallback;
  };
  const Case cases[] = {{"xyz|diffuse", "data\\fallbackmaterials\\vc.mtl"},
                        {"xyz|diffuse|tex1", "data\\fallbackmaterials\\t1_vc.mtl"},
                        {"xyz|normal|tex1", "data\\fallbackmaterials\\t1.mtl"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fvf);
    const std::string name = "bad" + std::to_string(n++) + ".mtl";
    writeMaterial(name, material(c.fvf, "", "alwaysfail\n"));
    testing_support::AssertCapture asserts;
    // The texture name is passed even for the untextured case, so the three cases differ in their
    // vertex format alone.
    const std::uint32_t h = load(name, namesOf({"rock.tga"}));
    ASSERT_NE(GetSB(h), nullptr);
    ASSERT_NE(GetSB(h)->GMaterial, nullptr);
    // The name read back is the fallback's own, so the handle leads to the replacement material
    // and not to a patched copy of the bad one.
    EXPECT_STREQ(GetSB(h)->GMaterial->Name, std::string(c.fallback).c_str()) << "lower-cased name";
    // This assertion would mean that the fallback could not be loaded either.
    EXPECT_FALSE(asserts.sawExpression("MaterialOK"));
  }
}

TEST_F(MaterialSystemTest, TexturesAreLoadedBoundAndShared) {
  writeMaterial("t.mtl", material("xyz|diffuse|tex1", "", TEXTURED, STAGE0_TEXTURE0));
  dir.writeFile("Textures/rock.tga", smallTga());
  const std::uint32_t h = load("t.mtl", namesOf({"rock.tga"}));
  StateBlock* sb = GetSB(h);
  ASSERT_NE(sb, nullptr);
  ASSERT_NE(sb->TextureHandle[0][0], NO_TEXTURE);
  EXPECT_NE(sb->Texture[0][0], nullptr);
  // The state block holds the same Direct3D texture that its handle leads to in the texture table.
  EXPECT_EQ(sb->Texture[0][0], D3DCore.Textures.GetHWTexture(sb->TextureHandle[0][0])->ITexture);
  // Same name and textures: the same state block, one more reference, no new texture.
  const std::uint32_t used = D3DCore.Textures.HWSlots.SlotsUsed;
  // Asking again with the same material and texture names adds a reference to the existing block.
  // The unchanged slot count below shows that no second texture was loaded.
  EXPECT_EQ(load("t.mtl", namesOf({"rock.tga"})), h);
  EXPECT_EQ(sb->RefCount, 2u);
  EXPECT_EQ(D3DCore.Textures.HWSlots.SlotsUsed, used);
}

// The .xim next to a .tga is a cache of it and counts only if its file time matches. The request
// spells the name Rock.TGA, so the lookup must also ignore case.
TEST_F(MaterialSystemTest, CachedTextureIsUsedOnlyWithTheSameFileTime) {
  writeMaterial("t.mtl", material("xyz|diffuse|tex1", "", TEXTURED, STAGE0_TEXTURE0));
  dir.writeFile("Textures/rock.tga", smallTga());
  // Not a valid cache, so a load that used it could not give the texture expected below.
  dir.writeFile("Textures/rock.xim", "not read");
  const std::filesystem::path tga = std::filesystem::path(dir.path()) / "Textures/rock.tga";
  const std::filesystem::path xim = std::filesystem::path(dir.path()) / "Textures/rock.xim";
  // The cache is made one hour older than its source, which makes it stale.
  std::filesystem::last_write_time(xim, std::filesystem::last_write_time(tga) - std::chrono::hours(1));
  testing_support::AssertCapture asserts;
  const std::uint32_t h = load("t.mtl", namesOf({"Rock.TGA"}));
  const StateBlock* sb = GetSB(h);
  ASSERT_NE(sb, nullptr);
  ASSERT_NE(sb->TextureHandle[0][0], NO_TEXTURE);
  EXPECT_NE(sb->Texture[0][0], nullptr);
  // Built from the .tga, which then wrote a fresh cache over the stale one.
  EXPECT_NE(dir.readFile("Textures/rock.xim"), "not read");
}

// A stage that gets no texture must not make the whole material fail. The first part asks for a
// texture the caller did not supply, the second for one that has no free slot.
TEST_F(MaterialSystemTest, UnsuppliedTextureOrFullTablesLeaveTheStageUntextured) {
  writeMaterial("t.mtl", material("xyz|diffuse|tex1", "", TEXTURED + "textureformat 1 8888\n",
                                  "settexture 0 1\nsettexture 1 0\n", 2));
  dir.writeFile("Textures/rock.tga", smallTga());
  {
    testing_support::AssertCapture asserts;
    const std::uint32_t h = load("t.mtl", namesOf({"rock.tga"}));  // texture 1 not supplied
    const StateBlock* sb = GetSB(h);
    ASSERT_NE(sb, nullptr);
    // Stage 0 wants texture 1, but one name was given and 1 is not below 1, so it stays empty.
    // Stage 1 wants texture 0 and is bound as usual.
    EXPECT_EQ(sb->TextureHandle[0][0], NO_TEXTURE);
    EXPECT_EQ(sb->Texture[0][0], nullptr);
    EXPECT_NE(sb->Texture[0][1], nullptr);
    EXPECT_TRUE(asserts.sawExpression("Assigned >= 0 && Assigned < (int) TexNames.TotalNames"));
  }
  {
    // Every texture slot taken: the load gives no handle and the stages no texture.
    writeMaterial("u.mtl", material("xyz|diffuse|tex1", "", TEXTURED, STAGE0_TEXTURE0));
    const std::uint32_t saved = D3DCore.Textures.HWSlots.SlotsUsed;
    std::vector<std::uint32_t> fill;
    // The table is made to look full by moving its counters to the limit, without filling any
    // slots. Both values are needed: the number in use and the first free slot.
    D3DCore.Textures.HWSlots.SlotsUsed = MAXHWTEXTURES;
    const std::uint32_t savedFree = D3DCore.Textures.HWSlots.FirstFree;
    D3DCore.Textures.HWSlots.FirstFree = MAXHWTEXTURES;
    testing_support::AssertCapture asserts;
    const std::uint32_t h = load("u.mtl", namesOf({"other.tga"}));
    // Put back straight after the load, before an ASSERT can leave the test with a table that
    // still looks full.
    D3DCore.Textures.HWSlots.SlotsUsed = saved;
    D3DCore.Textures.HWSlots.FirstFree = savedFree;
    const StateBlock* sb = GetSB(h);
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->TextureHandle[0][0], NO_TEXTURE);
    EXPECT_EQ(sb->Texture[0][0], nullptr);
    EXPECT_TRUE(asserts.sawExpression("VidHandle != 0xffffffff"));
  }
}

// Three materials share the id water. The test changes the colour of one, looks up a named stage
// in another, and then searches by id.
TEST_F(MaterialSystemTest, SettersAndLookups) {
  writeMaterial("c.mtl", material("xyz|diffuse", "materialid water\n", "", "stageid 0 base\n", 1));
  writeMaterial("s.mtl", "shaders 1\nmaterialid water\n[shader]\npasses 2\nsimultaneoustextures 1\n"
                         "lighting false\nfvf xyz|diffuse\n[pass]\nstages 1\nsetrenderstate alphablendenable false\n[end]\n"
                         "[pass]\nstages 3\nsetrenderstate alphablendenable false\nstageid 2 detail\n[end]\n[end]\n");
  writeMaterial("s2.mtl", material("xyz|diffuse", "materialid water\n"));
  const std::uint32_t c = load("c.mtl");
  ::MatCore.SetMaterialColour(c, 255, 0, 0, 128);
  // The arguments come as red, green, blue, alpha, while the stored value has alpha in the top
  // byte: 128 is 0x80 and 255 red is 0xFF.
  EXPECT_EQ(GetSB(c)->GMaterial->TextureFactor, 0x80FF0000u);
  ::MatCore.SetMaterialRGB(c, 0, 255, 0);
  // Replaces the three colour bytes and keeps the alpha of 0x80 set before; the alpha setter below
  // does the reverse.
  EXPECT_EQ(GetSB(c)->GMaterial->TextureFactor, 0x8000FF00u);
  ::MatCore.SetMaterialAlpha(c, 7);
  EXPECT_EQ(GetSB(c)->GMaterial->TextureFactor, 0x0700FF00u);

  const std::uint32_t s = load("s.mtl");
  // The handle packs the pass and the stage as pass * 256 + stage. The name detail is on stage 2
  // of pass 1, so it is 256 + 2 = 258. The upper-case request shows that case is ignored.
  EXPECT_EQ(::MatCore.GetMaterialIDHandle(s, "DETAIL"), 258u);
  EXPECT_EQ(::MatCore.GetMaterialIDHandle(s, "none"), NO_IDHANDLE);
  EXPECT_EQ(::MatCore.GetMaterialIDHandle(NO_STATEBLOCK_HANDLE, "detail"), NO_IDHANDLE);

  load("s2.mtl");
  // Of the three blocks with this id the one loaded first is returned.
  EXPECT_EQ(::MatCore.FindStateBlock("WATER"), c);
  std::uint32_t found[2] = {NO_STATEBLOCK_HANDLE, NO_STATEBLOCK_HANDLE};
  std::uint32_t count = 0;
  testing_support::AssertCapture asserts;
  // Three materials match and there is room for two. Both places are filled, but the result is
  // false and the shortage is reported, so a caller can use what it got and still notice that it
  // is incomplete.
  EXPECT_FALSE(::MatCore.FindMaterialsByMatID("water", found, 2, &count));
  EXPECT_NE(found[1], NO_STATEBLOCK_HANDLE);
  EXPECT_TRUE(asserts.sawMessage("Multiple materials with MatID:water found, but not enough slots"));
}

// Switching the highlight on without a loaded material is reported and leaves it off. After
// LoadHighlight the same call works without a report.
TEST_F(MaterialSystemTest, HighlightNeedsItsMaterial) {
  testing_support::AssertCapture asserts;
  ::MatCore.EnableHighlight(true);
  EXPECT_TRUE(asserts.sawExpression("HighlightSBLoaded"));
  EXPECT_EQ(D3DCore.HighlightEnabled, 0);
  writeMaterial("h.mtl", material("xyz|diffuse"));
  asserts.clear();
  ::MatCore.LoadHighlight("data\\materials\\h.mtl");
  ::MatCore.EnableHighlight(true);
  EXPECT_FALSE(asserts.sawExpression("HighlightSBLoaded"));
  EXPECT_EQ(D3DCore.HighlightEnabled, 1);
  ::MatCore.ReleaseHighlight();
  // After the release the handle no longer leads to a state block. The enabled flag is a separate
  // field and is cleared by the next line.
  EXPECT_EQ(GetSB(D3DCore.HighlightBlock), nullptr);
  D3DCore.HighlightEnabled = 0;
}

}  // namespace material_system_test

// The texture tables: sharing by name and by form, slot bookkeeping against a model,
// the mismatch reports, palettes, and the shape of the textures created.
#include "TextureFixture.h"
#include "support/AssertCapture.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace texture_tables_test {

using testing_support::AssertCapture;

namespace {

// Checks the two tables behind D3DCore.Textures through their public calls. AddTexture finds or
// makes a hardware entry keyed by name without case, format record, minimum mip size and alpha;
// that entry refers by index to a disk entry holding the name, shared by the hardware entries of
// that name. Releases count both levels down, and expectBook compares each table's SlotBook with a
// plain list of used slots. AssertCapture collects the assertions raised while it is in scope, so
// its place in a test decides which calls are counted. Palette and creation tests call startDevice
// first, because they read results back from Direct3D.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// What the bookkeeping words must be for a set of used slots.
void expectBook(const SlotBook& book, const std::vector<bool>& used) {
  const auto count = static_cast<std::uint32_t>(std::count(used.begin(), used.end(), true));
  EXPECT_EQ(book.SlotsUsed, count);
  if (count == 0) {
    EXPECT_EQ(book.FirstUsed, used.size() - 1);
    EXPECT_EQ(book.LastUsed, 0u);
    EXPECT_EQ(book.FirstFree, 0u);
    return;
  }
  const auto first = static_cast<std::uint32_t>(std::find(used.begin(), used.end(), true) - used.begin());
  // Searches from the back and turns the reverse position into an index. With slots 1 and 3 of 5
  // used, the search stops one step from rbegin, rend is 4 steps further, and 4 - 1 gives 3.
  const auto last = static_cast<std::uint32_t>(used.rend() - std::find(used.rbegin(), used.rend(), true) - 1);
  // In a full table the search runs to the end, so FirstFree is expected to equal the table size,
  // one past the last slot.
  const auto firstFree = static_cast<std::uint32_t>(std::find(used.begin(), used.end(), false) - used.begin());
  EXPECT_EQ(book.FirstUsed, first);
  EXPECT_EQ(book.LastUsed, last);
  EXPECT_EQ(book.FirstFree, firstFree);
}

// Lookup state lives outside the function because the hook is handed over by name and carries no
// data of its own. Set the answer before the AddTexture call that is to use it; the two strings
// then hold the arguments of the latest lookup.
const char* g_lookupAnswer = nullptr;
std::string g_lookupTexture, g_lookupMaterial;
const char* answerLookup(const char* texture, const char* material) {
  g_lookupTexture = texture;
  g_lookupMaterial = material;
  return g_lookupAnswer;
}

}  // namespace

// The names fold to 6, so with 2 formats, 2 mip sizes and 2 alpha values at most 48 hardware
// entries can exist at once. The tables need room for those 48 and for 6 names, or an add in the
// loop could fail for lack of space.
TEST_F(TextureTest, TablesFollowAModelOverRandomAddsAndReleases) {
  // Names that differ only in case share one entry; two format records by identity.
  const std::vector<std::string> names = {"a.tga", "A.TGA", "b.tga", "c.tga", "textures\\d.tga", "TEXTURES\\D.tga",
                                          "e.tga", "f.tga"};
  TextureFormat formats[2];
  struct Entry {
    std::string name;
    const TextureFormat* format;
    std::int32_t minMip;
    bool alpha;
    std::uint32_t refs;
  };
  std::map<std::uint32_t, Entry> model;
  // A fixed seed, with % instead of a library distribution, gives the same sequence on every run,
  // so the traced step number is enough to find a failure again.
  std::mt19937 random(18);
  Textures& t = D3DCore.Textures;
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE(step);
    // An empty model forces an add: there is nothing to release, and the modulo by model.size()
    // below would divide by zero.
    const bool add = model.empty() || random() % 100 < 55;
    if (add) {
      const std::string name = names[random() % names.size()];
      TextureFormat* format = &formats[random() % 2];
      const std::int32_t minMip = static_cast<std::int32_t>(random() % 2);
      const bool alpha = random() % 2 == 0;
      // MAXHWTEXTURES stands for "no match", being one past the last valid handle.
      std::uint32_t expected = MAXHWTEXTURES;
      for (auto& [handle, e] : model)
        if (e.name == lower(name) && e.format == format && e.minMip == minMip && e.alpha == alpha) expected = handle;
      // A new entry must take the lowest free slot: with handles 0, 1 and 3 in use the expected
      // handle is 2.
      if (expected == MAXHWTEXTURES)
        for (expected = 0; model.count(expected); ++expected) {
        }
      std::uint32_t handle = NO_TEXTURE;
      ASSERT_TRUE(t.AddTexture(name.c_str(), format, 0, minMip, false, alpha, &handle, "m"));
      ASSERT_EQ(handle, expected);
      // operator[] value-initialises a missing entry, so refs is 0 exactly when the slot is new to
      // the model.
      Entry& e = model[handle];
      if (e.refs == 0) e = Entry{lower(name), format, minMip, alpha, 0};
      ++e.refs;
    } else {
      auto it = model.begin();
      std::advance(it, random() % model.size());
      ASSERT_TRUE(t.ReleaseTexture(it->first));
      if (--it->second.refs == 0) model.erase(it);
    }
    // Both tables against the model: counts, bookkeeping, one name entry per name.
    std::vector<bool> usedHW(MAXHWTEXTURES, false);
    // Counts hardware entries per name, not requests. If a.tga has one entry with 3 references and
    // another with 1, its disk entry must have RefCount 2.
    std::map<std::string, std::uint32_t> nameRefs;
    for (auto& [handle, e] : model) {
      usedHW[handle] = true;
      ASSERT_NE(t.GetHWTexture(handle), nullptr);
      EXPECT_EQ(t.GetHWTexture(handle)->RefCount, e.refs);
      ++nameRefs[e.name];
    }
    expectBook(t.HWSlots, usedHW);
    std::vector<bool> usedDisk(MAXDISKTEXTURES, false);
    for (std::uint32_t i = 0; i < MAXDISKTEXTURES; ++i) {
      const DiskTexture* d = t.GetDiskTexture(i);
      if (d == nullptr) continue;
      usedDisk[i] = true;
      // The stored name may have either spelling, hence lower. A name the model lacks is inserted
      // here with 0, so it shows up as a wrong RefCount and not in the total below; a duplicate
      // name raises the total.
      EXPECT_EQ(d->RefCount, nameRefs[lower(d->Name)]) << d->Name;
    }
    EXPECT_EQ(static_cast<std::size_t>(std::count(usedDisk.begin(), usedDisk.end(), true)), nameRefs.size());
    expectBook(t.DiskSlots, usedDisk);
  }
  EXPECT_FALSE(t.ReleaseTexture(MAXHWTEXTURES));
  EXPECT_FALSE(t.ReleaseDiskTexture(MAXDISKTEXTURES));
}

TEST_F(TextureTest, FullTablesRefuseAndReleasingTheOnlyEntryEmptiesThem) {
  Textures& t = D3DCore.Textures;
  TextureFormat format;
  std::uint32_t handle = 0;
  // Each name is different, so every step takes a slot in both tables. The refusals that follow
  // show both full at once, which relies on MAXDISKTEXTURES being equal to MAXHWTEXTURES.
  for (std::uint32_t i = 0; i < MAXHWTEXTURES; ++i) {
    const std::string name = std::string("t") + std::to_string(i) + ".tga";
    ASSERT_TRUE(t.AddTexture(name.c_str(), &format, 0, 0, false, false, &handle, "m"));
  }
  EXPECT_FALSE(t.AddTexture("one-more.tga", &format, 0, 0, false, false, &handle, "m"));
  EXPECT_FALSE(t.AddDiskTexture("one-more.tga", &handle));
  t.ReleaseAll();
  expectBook(t.HWSlots, std::vector<bool>(MAXHWTEXTURES, false));
  expectBook(t.DiskSlots, std::vector<bool>(MAXDISKTEXTURES, false));

  // A name table filled by others (state blocks hold names too) gives no texture entry.
  for (std::uint32_t i = 0; i < MAXDISKTEXTURES; ++i)
    ASSERT_TRUE(t.AddDiskTexture(("n" + std::to_string(i)).c_str(), &handle));
  EXPECT_FALSE(t.AddTexture("other.tga", &format, 0, 0, false, false, &handle, "m"));
  // The failed add must not leave a hardware slot claimed.
  expectBook(t.HWSlots, std::vector<bool>(MAXHWTEXTURES, false));
  for (std::uint32_t i = 0; i < MAXDISKTEXTURES; ++i) t.ReleaseDiskTexture(i);
}

TEST_F(TextureTest, SharingAndTheThreeMismatchReports) {
  Textures& t = D3DCore.Textures;
  TextureFormat f8888, fDXT1;
  std::uint32_t first = 0, again = 0, other = 0;
  {
    AssertCapture asserts;
    ASSERT_TRUE(t.AddTexture("rock.tga", &f8888, 0, 1, false, false, &first, "stone"));
    // Letter case, stage, cube flag and material all differ from the first request, yet none of
    // them is part of the key, so the entry is shared.
    ASSERT_TRUE(t.AddTexture("ROCK.tga", &f8888, 1, 1, true, false, &again, "wall"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(t.GetHWTexture(first)->RefCount, 2u);
    EXPECT_EQ(t.GetHWTexture(first)->Stage, 0u);  // the first request's
    EXPECT_EQ(asserts.count(), 0u);
  }
  {
    // Another minimum mip size: a second entry; without a state-block table the
    // requesting material stands in for the other one.
    AssertCapture asserts;
    ASSERT_TRUE(t.AddTexture("rock.tga", &f8888, 0, 4, false, false, &other, "wall"));
    EXPECT_NE(other, first);
    ASSERT_EQ(asserts.count(), 1u);
    EXPECT_EQ(asserts.failures()[0].expression, "!MipMapMisMatch");
    EXPECT_EQ(asserts.failures()[0].message, "Error: rock.tga used with differing mip-map levels\n1: wall\n2: wall");
  }
  {
    // All three differences at once, reported alpha, mip-map, format, naming the other material.
    Textures::SetOtherMaterialLookup(answerLookup);
    g_lookupAnswer = "stone";
    AssertCapture asserts;
    std::uint32_t third = 0;
    ASSERT_TRUE(t.AddTexture("rock.tga", &fDXT1, 0, 2, false, true, &third, "moss"));
    // Two rock.tga entries exist by now and both differ from this request in all three ways, but
    // each kind of mismatch is reported once: three reports, not six.
    ASSERT_EQ(asserts.count(), 3u);
    EXPECT_EQ(asserts.failures()[0].message, "Error: rock.tga\nused with and without alpha!\n1: stone\n2: moss");
    EXPECT_EQ(asserts.failures()[0].expression, "!AlphaMisMatch");
    EXPECT_EQ(asserts.failures()[1].expression, "!MipMapMisMatch");
    EXPECT_EQ(asserts.failures()[2].message, "Error: rock.tga used with differing texture formats\n1: stone\n2: moss");
    EXPECT_EQ(asserts.failures()[2].expression, "!FormatMisMatch");
    EXPECT_EQ(g_lookupTexture, "rock.tga");
    EXPECT_EQ(g_lookupMaterial, "moss");
    // Drops the sole reference, so the same request below gets the lowest free slot, the one just
    // left.
    ASSERT_TRUE(t.ReleaseTexture(third));
  }
  {
    // A slot that has held a texture before reports nothing.
    AssertCapture asserts;
    std::uint32_t reused = 0;
    ASSERT_TRUE(t.AddTexture("rock.tga", &fDXT1, 0, 2, false, true, &reused, "moss"));
    EXPECT_EQ(asserts.count(), 0u);
    // The earlier use of the slot must not leave the new entry marked as loaded.
    EXPECT_EQ(t.GetHWTexture(reused)->Loaded, 0);
  }
  Textures::SetOtherMaterialLookup(OtherMaterialOfTexture);  // the state-block table's, as installed
}

TEST_F(TextureTest, GeneratedLevelFilesAreTrustedOnlyWithTheSourcesTime) {
  Textures& t = D3DCore.Textures;
  TextureFormat format;
  // One byte is enough content, since GenType is checked straight after AddTexture and no pixels
  // are needed. The manual_m02 file yields MGT_MANUAL without any matching time, while gen_g02
  // counts because its time equals the source's.
  dir.writeFile("tex/manual.tga", "x");
  dir.writeFile("tex/mipmaps/manual_m02.tga", "x");
  dir.writeFile("tex/mipmaps/manual_g02.tga", "x");
  dir.writeFile("tex/gen.tga", "x");
  dir.writeFile("tex/mipmaps/gen_g02.tga", "x");
  dir.writeFile("tex/plain.tga", "x");
  FILETIME stamp{0x12345678, 0x01D00000};
  ASSERT_TRUE(SetTextureFileTime("tex\\gen.tga", stamp));
  ASSERT_TRUE(SetTextureFileTime("tex\\mipmaps\\gen_g02.tga", stamp));

  std::uint32_t manual = 0, gen = 0, plain = 0;
  ASSERT_TRUE(t.AddTexture("tex\\Manual.tga", &format, 0, 1, false, false, &manual, "m"));
  ASSERT_TRUE(t.AddTexture("tex\\gen.tga", &format, 0, 1, false, false, &gen, "m"));
  ASSERT_TRUE(t.AddTexture("tex\\plain.tga", &format, 0, 1, false, false, &plain, "m"));
  EXPECT_EQ(t.GetHWTexture(manual)->GenType, MGT_MANUAL);
  EXPECT_EQ(t.GetHWTexture(gen)->GenType, MGT_GENERATED);
  EXPECT_EQ(t.GetHWTexture(plain)->GenType, MGT_NONE);

  // The source edited after the levels were made: they are generated again.
  ASSERT_TRUE(SetTextureFileTime("tex\\gen.tga", FILETIME{0x12345679, 0x01D00000}));
  // Gives up the only reference; otherwise the next AddTexture would share the existing entry
  // instead of making a new one.
  t.ReleaseTexture(gen);
  ASSERT_TRUE(t.AddTexture("tex\\gen.tga", &format, 0, 1, false, false, &gen, "m"));
  EXPECT_EQ(t.GetHWTexture(gen)->GenType, MGT_NONE);
}

TEST_F(TextureTest, SixtyFourPalettesThenOutOfPaletteEntries) {
  startDevice();
  Textures& t = D3DCore.Textures;
  TextureFormat format;
  PALETTEENTRY entries[256];
  std::vector<std::uint32_t> handles;
  for (std::uint32_t i = 0; i < MAXTEXTUREPALETTES + 1; ++i) {
    // Red carries the palette number and green the position, so entry 9 of palette 5 must read
    // back as red 5, green 9. That catches both a wrong slot and shifted entries.
    for (int e = 0; e < 256; ++e)
      entries[e] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(e), 3, 255};
    std::uint32_t handle = 0;
    ASSERT_TRUE(t.AddTexture((std::string("p") + std::to_string(i) + ".tga").c_str(), &format, 0, 0, false, false, &handle, "m"));
    AssertCapture asserts;
    t.AllocatePalette(handle, entries);
    handles.push_back(handle);
    if (i < MAXTEXTUREPALETTES) {
      EXPECT_EQ(t.GetHWTexture(handle)->Palette, static_cast<std::int32_t>(i));
      EXPECT_EQ(asserts.count(), 0u);
    } else {
      EXPECT_EQ(t.GetHWTexture(handle)->Palette, -1);
      ASSERT_EQ(asserts.count(), 1u);
      EXPECT_EQ(asserts.failures()[0].message, "Out of palette entries");
      EXPECT_EQ(asserts.failures()[0].expression, "HWTexture[Handle].Palette != -1");
    }
  }
  PALETTEENTRY sent[256];
  ASSERT_EQ(DXInterface.ID3DDevice->GetPaletteEntries(5, sent), D3D_OK);
  EXPECT_EQ(sent[9].peRed, 5);
  EXPECT_EQ(sent[9].peGreen, 9);

  // A second palette for the same texture changes nothing; a freed slot is taken again.
  entries[0].peRed = 200;
  // Texture 3 already owns a palette, so the red of 200 is ignored and the stored 3 stays.
  // Releasing the texture frees slot 3, which the texture left at -1 can then take.
  t.AllocatePalette(handles[3], entries);
  EXPECT_EQ(t.Palettes[3][0].peRed, 3);
  t.ReleaseTexture(handles[3]);
  EXPECT_EQ(t.PaletteUsed[3], 0);
  t.AllocatePalette(handles[MAXTEXTUREPALETTES], entries);
  EXPECT_EQ(t.GetHWTexture(handles[MAXTEXTUREPALETTES])->Palette, 3);
}

TEST_F(TextureTest, PalettesInUseAreSentAgainAfterAReset) {
  startDevice(true);
  Textures& t = D3DCore.Textures;
  TextureFormat format;
  PALETTEENTRY entries[256];
  std::uint32_t handles[3];
  for (std::uint32_t i = 0; i < 3; ++i) {
    for (auto& e : entries) e = PALETTEENTRY{static_cast<BYTE>(10 + i), 20, 30, 255};
    ASSERT_TRUE(t.AddTexture((std::string("p") + std::to_string(i) + ".tga").c_str(), &format, 0, 0, false, false, &handles[i], "m"));
    t.AllocatePalette(handles[i], entries);
  }
  t.ReleaseTexture(handles[2]);  // slot 2 is no longer in use

  // The first check fails while the device is lost; the second succeeds, and by then the palettes
  // must have been sent again.
  device()->loseDevice(1);
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  PALETTEENTRY sent[256];
  for (std::uint32_t slot = 0; slot < 2; ++slot) {
    ASSERT_EQ(DXInterface.ID3DDevice->GetPaletteEntries(slot, sent), D3D_OK);
    EXPECT_EQ(sent[100].peRed, 10 + slot);
  }
  EXPECT_NE(DXInterface.ID3DDevice->GetPaletteEntries(2, sent), D3D_OK);
  // Slot 1 is the highest still in use. The number kept in D3DCore and the device's own must agree
  // after the reset.
  EXPECT_EQ(D3DCore.CurrentPalette, 1);
  UINT current = 0;
  DXInterface.ID3DDevice->GetCurrentTexturePalette(&current);
  EXPECT_EQ(current, 1u);
}

TEST_F(TextureTest, CreatedTexturesAreSquareClampedAndCountTheirLevels) {
  startDevice();
  Textures& t = D3DCore.Textures;
  TextureFormat* format = formatRecord(D3DFMT_A8R8G8B8);
  ASSERT_NE(format, nullptr);
  const std::string rules = ". Textures must be square and power-of-2 size. Size 4x4 - 4096x4096";
  // edge is the expected side and levels the halvings down to minMip: 256 to 4 gives 256, 128, 64,
  // 32, 16, 8, 4, so 7. A minMip of 0, or one above the edge, gives a single level. 1024x512 takes
  // the longer side, and 8192 is cut to 2048, which has 12 levels down to 1. Faults are listed in
  // report order and do not stop creation.
  struct Case {
    std::uint32_t sizeX, sizeY;
    std::int32_t minMip;
    std::uint32_t edge, levels;
    std::vector<std::string> faults;
  } cases[] = {
      {256, 256, 1, 256, 9, {}},
      {256, 256, 4, 256, 7, {}},
      {256, 256, 0, 256, 1, {}},
      {256, 256, 512, 256, 1, {}},
      {1024, 512, 0, 1024, 1, {"not square"}},
      {2, 2, 1, 2, 2, {"too small", "not power-of-2 size"}},
      {8192, 8192, 1, 2048, 12, {"too large", "not power-of-2 size"}},
      {8192, 8192, 4096, 2048, 1, {"too large", "not power-of-2 size"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sizeX) + "x" + std::to_string(c.sizeY) + " min " + std::to_string(c.minMip));
    std::uint32_t handle = 0;
    ASSERT_TRUE(t.AddTexture("shape.tga", format, 0, c.minMip, false, false, &handle, "m"));
    HWTexture* entry = t.GetHWTexture(handle);
    DiskTexture* disk = t.GetDiskTexture(entry->DiskTexture);
    // The sizes are set by hand on the disk entry, where CreateBaseTexture takes them from, so no
    // image of that size has to exist.
    disk->SizeX = c.sizeX;
    disk->SizeY = c.sizeY;
    AssertCapture asserts;
    ASSERT_TRUE(entry->CreateBaseTexture());
    ASSERT_EQ(asserts.count(), c.faults.size());
    for (std::size_t i = 0; i < c.faults.size(); ++i)
      EXPECT_EQ(asserts.failures()[i].message, "Texture <shape.tga> is " + c.faults[i] + rules);
    auto* texture = static_cast<IDirect3DTexture8*>(entry->ITexture);
    EXPECT_EQ(texture->GetLevelCount(), c.levels);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, c.edge);
    EXPECT_EQ(desc.Height, c.edge);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    // Applies to the 512 case alone: the entry's own MinMipSize must be lowered to 256, not just
    // the level count.
    if (c.minMip > static_cast<std::int32_t>(c.sizeX)) {
      EXPECT_EQ(entry->MinMipSize, static_cast<std::int32_t>(c.sizeX));
    }
    // Cases with the same minMip, such as the two with 0, would otherwise share one entry that
    // already has its texture.
    t.ReleaseTexture(handle);
  }

  // A cube map is made as a cube texture.
  std::uint32_t handle = 0;
  ASSERT_TRUE(t.AddTexture("sky_up.tga", format, 0, 1, true, false, &handle, "m"));
  HWTexture* entry = t.GetHWTexture(handle);
  // The size of this one face settles the whole cube: 64 down to 1 is 7 levels.
  t.GetDiskTexture(entry->DiskTexture)->SizeX = t.GetDiskTexture(entry->DiskTexture)->SizeY = 64;
  ASSERT_TRUE(entry->CreateBaseTexture());
  EXPECT_EQ(entry->ITexture->GetType(), D3DRTYPE_CUBETEXTURE);
  EXPECT_EQ(entry->ITexture->GetLevelCount(), 7u);
}

}  // namespace texture_tables_test

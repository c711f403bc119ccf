/*
 * Runs device enumeration against a simulated Direct3D 8 adapter and checks the resulting tree:
 * adapters, devices, modes, colour formats and, below those, refresh rates, depth and texture
 * formats. Each enumeration loads the library, calls Init, sets the filter and only then
 * enumerates, reading the list of compressed formats from data/4CC.txt in a scratch directory.
 * Tests bend the simulated capabilities or that file beforehand and look at the tree, the captured
 * assertions and the log. The adapter description is global state, so the fixture restores it
 * around every test. The last tests check lookup tables that need no device.
 */
#include "DXSetup8/DXSetup.h"
#include "DXSetup8/FourCCFile.h"
#include "platform/d3d8/D3D8Headless.h"
#include "platform/d3dx8/D3DX8.h"
#include "platform/win32/Win32Module.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
// Large blocks bypass the heap statistics of the C library under the address
// sanitizer: ask the sanitizer's allocator then.
#if defined(__SANITIZE_ADDRESS__)
#define QUARNEL_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test for the feature is nested because a preprocessor without __has_feature could not parse
// it as part of the #elif above.
#define QUARNEL_ASAN_HEAP 1
#endif
#endif
#if QUARNEL_ASAN_HEAP
// The sanitizer runtime's own count (its header does not come with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif
#include <functional>
#include <string>
#include <vector>

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// A comment line, the number of codes, then one code per line. The parsing tests replace this with
// variations.
const char* kFourCC = "; compressed formats\n3\nDXT1\nDXT3\nDXT5\n";

// Bytes the process holds from the heap now (large blocks included).
std::size_t heapBytesInUse() {
#if QUARNEL_ASAN_HEAP
  // This counter takes in big allocations too, so it can stand in for the sum in the other branch.
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  // Large blocks are mapped separately and appear only in hblkhd. Without it an oversized table
  // would go unseen. mallinfo2 reports in size_t, so sizes beyond 2 GB do not overflow.
  return info.uordblks + info.hblkhd;
#endif
}

// Holds one DXSetup and the scratch directory it works in. Tests change adapter() or the 4CC file
// first and call enumerate() afterwards, since enumeration takes in both as they are at that
// moment.
class Enumeration : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d8::headless().restoreDefaults();
    dir.writeFile("data/4CC.txt", kFourCC);
  }
  // Shutdown runs only if a library is still loaded, because some tests never load one or have
  // already shut down. It must come before the count, which then shows any Direct3D object left
  // unreleased.
  void TearDown() override {
    if (setup.DDrawLoaded) setup.Shutdown();
    d3d8::headless().restoreDefaults();
    platform::setModuleLoadFailure(nullptr);
    EXPECT_EQ(d3d8::liveObjectCount(), 0);
  }
  d3d8::AdapterDescription& adapter() { return d3d8::headless().adapters[0]; }
  // The steps must stay in this order. False can mean that the library did not load or that no
  // device met the filter, so tests that expect false also check the messages.
  bool enumerate(const EnumFilter& filter = gameEnumFilter()) {
    if (!setup.LoadD3D()) return false;
    setup.Init();
    setup.SetEnumFilter(filter);
    return setup.Enumerate();
  }
  std::string log() const { return dir.readFile("quarnel.log"); }

  ScratchDir dir;
  class DXSetup setup;
};

// The formats come out in list order, so comparing the vectors checks the order as well as the
// contents.
std::vector<D3DFORMAT> formats(const ListMngr<TextureFormat>& list) {
  std::vector<D3DFORMAT> out;
  for (TextureFormat* t = list.Head; t; t = t->Next) out.push_back(t->Format);
  return out;
}

std::vector<D3DFORMAT> zFormats(const ListMngr<ZBuffer>& list) {
  std::vector<D3DFORMAT> out;
  for (ZBuffer* z = list.Head; z; z = z->Next) out.push_back(z->Format);
  return out;
}

}  // namespace

TEST_F(Enumeration, HeadlessAdapterGivesAdapterZeroDeviceZeroAndTheModeTree) {
  AssertCapture asserts;
  ASSERT_TRUE(enumerate());
  EXPECT_EQ(asserts.count(), 0u);
  // The count comes from the three codes in the fixture's file. The DXT formats in the texture
  // list below depend on them.
  EXPECT_EQ(setup.Total4CC, 3);
  ASSERT_EQ(setup.Adapters.Objects, 1u);
  Adapter* a = setup.Adapters.Head;
  EXPECT_STREQ(a->Description, "Quarnel headless adapter");
  EXPECT_TRUE(a->HasHWTnLDevice);
  ASSERT_EQ(a->Devices.Objects, 1u);
  Device* d = a->Devices.Head;
  EXPECT_EQ(d->DeviceType, D3DDEVTYPE_HAL);
  EXPECT_TRUE(d->HWTnL);
  EXPECT_EQ(d->MaxActiveLights, 8);
  EXPECT_TRUE(d->VertexShaders);
  EXPECT_TRUE(d->PixelShaders);
  // The major version is in the high byte and the minor in the low one, so 0x104 is version 1.4.
  EXPECT_EQ(d->PixelShaderVersion, 0x104u);
  EXPECT_EQ(d->MaxTextureWidth, 2048u);
  EXPECT_EQ(d->NotSupported, 0u);
  EXPECT_TRUE(d->CanDoWindowed);
  EXPECT_EQ(d->DesktopWidth, 1024u);
  EXPECT_EQ(d->DesktopMode.Format, D3DFMT_X8R8G8B8);

  const std::uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
  ASSERT_EQ(d->Modes.Objects, 5u);
  Mode* m = d->Modes.Head;
  for (const auto& size : sizes) {
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Width, size[0]);
    EXPECT_EQ(m->Height, size[1]);
    ASSERT_EQ(m->ModeTypes.Objects, 2u);
    // The 16-bit type comes first in every mode and the 32-bit one second. Other tests rely on
    // this when they take Head->Next for 32 bits.
    ModeType* t16 = m->ModeTypes.Head;
    ModeType* t32 = t16->Next;
    EXPECT_EQ(t16->Format, D3DFMT_R5G6B5);
    EXPECT_EQ(t16->Depth, 16u);
    EXPECT_EQ(t32->Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(t32->Depth, 32u);
    // Refresh rates off: the 60 and 75 Hz modes become one rate 0.
    ASSERT_EQ(t32->RefreshRates.Objects, 1u);
    EXPECT_EQ(t32->RefreshRates.Head->Rate, 0u);
    // Depth formats are listed with the deepest first, and D24S8 comes ahead of D24X8.
    EXPECT_EQ(zFormats(t32->ZBuffers),
              (std::vector<D3DFORMAT>{D3DFMT_D32, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16}));
    EXPECT_EQ(formats(t32->TextureFormats),
              (std::vector<D3DFORMAT>{D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                                      D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_P8, D3DFMT_DXT1, D3DFMT_DXT3,
                                      D3DFMT_DXT5}));
    EXPECT_TRUE(t32->MultiSampleOK[0]);
    EXPECT_FALSE(t32->MultiSampleOK[1]);
    EXPECT_TRUE(t32->MultiSampleOK[4]);
    EXPECT_FALSE(t32->MultiSampleOK[8]);
    m = m->Next;
  }
  // Four steps from the head lead to the fifth texture format, so this follows the order checked
  // above and breaks if a format is put in front.
  TextureFormat* a1 = d->Modes.Head->ModeTypes.Head->TextureFormats.Head->Next->Next->Next->Next;
  EXPECT_EQ(a1->Format, D3DFMT_A1R5G5B5);
  EXPECT_EQ(a1->ABits, 1u);
  // Alpha is the top bit, 15, and the five red bits start at 10, above five green and five blue
  // bits: 1 + 5 + 5 + 5 = 16.
  EXPECT_EQ(a1->AShift, 15u);
  EXPECT_EQ(a1->RShift, 10u);
  EXPECT_EQ(a1->BitsPerPixel, 16u);
  EXPECT_EQ(a1->Special, 0);
  // The last entry is a compressed format, which is marked special, unlike the plain 16-bit format
  // just checked.
  EXPECT_EQ(d->Modes.Head->ModeTypes.Head->TextureFormats.Tail->Special, 1);
}

TEST_F(Enumeration, RefreshRatesKeptAscendingWhenAllowed) {
  EnumFilter f = gameEnumFilter();
  f.AllowRefreshRates = 1;
  // The 70 Hz mode is added behind all the others, so it can end up between 60 and 75 only if the
  // rates are sorted on insertion. Rate 0 is kept in front of the real ones.
  adapter().modes.push_back({640, 480, 70, D3DFMT_X8R8G8B8});
  ASSERT_TRUE(enumerate(f));
  ModeType* t32 = setup.Adapters.Head->Devices.Head->Modes.Head->ModeTypes.Head->Next;
  std::vector<std::uint32_t> rates;
  for (RefreshRate* r = t32->RefreshRates.Head; r; r = r->Next) rates.push_back(r->Rate);
  EXPECT_EQ(rates, (std::vector<std::uint32_t>{0, 60, 70, 75}));
}

TEST_F(Enumeration, MissingRequirementsAreReportedAndPruneTheDevice) {
  using Change = std::function<void(d3d8::AdapterDescription&)>;
  // Builds a change that takes one texture format away. The inner function captures f by value
  // because it is called after this one has returned.
  auto removeFormat = [](D3DFORMAT f) {
    return [f](d3d8::AdapterDescription& a) {
      a.textureFormats.erase(std::remove(a.textureFormats.begin(), a.textureFormats.end(), f), a.textureFormats.end());
    };
  };
  // Each row breaks one requirement of the filter. Rows with a null message remove the device
  // quietly, and the loop then insists that nothing was reported.
  const struct {
    const char* name;
    Change change;
    const char* message;  // null: pruned without a message
  } cases[] = {
      {"textures", [](auto& a) { a.caps.MaxSimultaneousTextures = 1; }, "Not Supported: Card only supports 1 textures"},
      {"blendop", [](auto& a) { a.caps.PrimitiveMiscCaps &= ~D3DPMISCCAPS_BLENDOP; },
       "Not Supported: Card doesn't support blendop"},
      {"width", [](auto& a) { a.caps.MaxTextureWidth = 1024; }, "Not Supported: Card only supports 1024 texture width"},
      {"height", [](auto& a) { a.caps.MaxTextureHeight = 512; }, "Not Supported: Card only supports 512 texture height"},
      {"streams", [](auto& a) { a.caps.MaxStreams = 2; }, "Not Supported: Card only supports 2 streams"},
      {"640x480",
       [](auto& a) {
         // Both colour formats of 640 x 480 go, at every refresh rate, so the whole size is
         // missing and not just one variant.
         a.modes.erase(std::remove_if(a.modes.begin(), a.modes.end(), [](const D3DDISPLAYMODE& m) { return m.Width == 640; }),
                       a.modes.end());
       },
       "Not Supported: Card doesn't support 640 x 480"},
      {"8888", removeFormat(D3DFMT_A8R8G8B8), "Not Supported: Card doesn't support 8888"},
      {"565", removeFormat(D3DFMT_R5G6B5), "Not Supported: Card doesn't support 565"},
      {"1555", removeFormat(D3DFMT_A1R5G5B5), "Not Supported: Card doesn't support 1555"},
      {"4444", removeFormat(D3DFMT_A4R4G4B4), "Not Supported: Card doesn't support 4444"},
      {"DXT1", removeFormat(D3DFMT_DXT1), "Not Supported: Card doesn't support DXT1"},
      {"DXT3", removeFormat(D3DFMT_DXT3), "Not Supported: Card doesn't support DXT3"},
      {"DXT5", removeFormat(D3DFMT_DXT5), "Not Supported: Card doesn't support DXT5"},
      {"P8", removeFormat(D3DFMT_P8), nullptr},
      {"perspective", [](auto& a) { a.caps.TextureCaps &= ~D3DPTEXTURECAPS_PERSPECTIVE; }, nullptr},
      {"alpha", [](auto& a) { a.caps.TextureCaps &= ~D3DPTEXTURECAPS_ALPHA; }, nullptr},
      {"depth", [](auto& a) { a.depthFormats.clear(); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting again from the defaults keeps the previous row's change from adding to this one, so
    // each message has a single cause.
    d3d8::headless().restoreDefaults();
    c.change(adapter());
    // A fresh object for each row keeps results from carrying over. The fixture's teardown knows
    // only its own setup, so this one has to be shut down at the end of the pass.
    class DXSetup local;
    AssertCapture asserts;
    ASSERT_TRUE(local.LoadD3D());
    local.Init();
    local.SetEnumFilter(gameEnumFilter());
    EXPECT_FALSE(local.Enumerate());
    if (c.message) {
      EXPECT_TRUE(asserts.sawMessage(c.message));
    } else {
      EXPECT_EQ(asserts.count(), 0u);
    }
    EXPECT_NE(log().find("No supported 3D card found"), std::string::npos);
    // An adapter whose only device was pruned is removed as well, which leaves the list empty.
    EXPECT_EQ(local.Adapters.Objects, 0u);
    local.Shutdown();
  }
}

TEST_F(Enumeration, ModesNeedExactlyTwoColourFormatsAfterMerging) {
  // The format must also be a valid render target. Otherwise the mode added next could be dropped
  // for that reason and 800 x 600 would keep its two types.
  adapter().renderTargetFormats.push_back(D3DFMT_X1R5G5B5);
  adapter().modes.push_back({800, 600, 60, D3DFMT_X1R5G5B5});  // three mode types: removed
  adapter().modes.push_back({1024, 768, 60, D3DFMT_A8R8G8B8});  // merged into X8R8G8B8: kept
  ASSERT_TRUE(enumerate());
  std::vector<std::uint32_t> widths;
  for (Mode* m = setup.Adapters.Head->Devices.Head->Modes.Head; m; m = m->Next) {
    widths.push_back(m->Width);
    EXPECT_EQ(m->ModeTypes.Objects, 2u);
    for (ModeType* t = m->ModeTypes.Head; t; t = t->Next) EXPECT_NE(t->Format, D3DFMT_A8R8G8B8);
  }
  // 800 x 600 had R5G6B5 and X8R8G8B8, and X1R5G5B5 makes three, so it is gone. 1024 x 768 stays
  // at two because its A8R8G8B8 entry counts as X8R8G8B8.
  EXPECT_EQ(widths, (std::vector<std::uint32_t>{640, 1024, 1280, 1600}));
}

TEST_F(Enumeration, InconsistentFilterIsReportedInBothStencilWithoutDepthForms) {
  EnumFilter filter = gameEnumFilter();
  // Stencil bits live in the depth buffer, so requiring stencil without depth contradicts itself.
  // With these values both the bitwise and the logical form of the check fail.
  filter.RequireZ = 0;
  filter.RequireStencil = 1;
  filter.MinStencil = 1;
  AssertCapture asserts;
  enumerate(filter);
  EXPECT_TRUE(asserts.sawExpression("!(EnumFilter.RequireStencil & !EnumFilter.RequireZ)"));
  EXPECT_TRUE(asserts.sawExpression("!(EnumFilter.RequireStencil && !EnumFilter.RequireZ)"));
  // Two different checks report the same contradiction, and nothing else may be reported alongside
  // them.
  EXPECT_EQ(asserts.count(), 2u);
}

TEST_F(Enumeration, DesktopWithoutWindowedRenderingCannotDoWindowed) {
  adapter().caps.Caps2 &= ~D3DCAPS2_CANRENDERWINDOWED;
  // The device itself survives, since full-screen modes do not need this capability.
  ASSERT_TRUE(enumerate());
  Device* d = setup.Adapters.Head->Devices.Head;
  EXPECT_FALSE(d->CanDoWindowed);
  // The desktop size and depth formats stay empty when windowed rendering is ruled out, while the
  // desktop format is still recorded.
  EXPECT_EQ(d->DesktopWidth, 0u);
  EXPECT_EQ(d->DesktopMode.ZBuffers.Objects, 0u);
  EXPECT_EQ(d->DesktopMode.Format, D3DFMT_X8R8G8B8);
}

TEST_F(Enumeration, FourCCFileParsing) {
  // A code is its four characters with the first in the lowest byte: D, X, T, 1 are 0x44, 0x58,
  // 0x54, 0x31, giving 0x31545844. In the same way AB alone gives 0x4241. Comment lines, blank
  // lines and text behind the first word of a line are passed over.
  const struct {
    const char* text;
    std::vector<std::uint32_t> codes;
    const char* failedExpression;  // null: no report
  } cases[] = {
      {"2\nDXT1\nDXT5\n", {0x31545844, 0x35545844}, nullptr},
      {"// list\n\n2 extra\nDXT1 ignored\n;DXT3\nDXT5\n", {0x31545844, 0x35545844}, nullptr},
      {"2\nDXT1\nDXT5\nDXT3\n", {0x31545844, 0x35545844}, "Next4CC < Total4CC"},
      {"3\nDXT1\n", {0x31545844}, "Next4CC == Total4CC"},
      // A negative count is refused: nothing is read.
      {"-2\nDXT1\n", {}, "Total4CC >= 0"},
      // A short token is padded with zeros, never read past.
      {"1\nAB\n", {0x4241}, nullptr},
      {"", {}, "Next4CC == Total4CC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    dir.writeFile("data/4CC.txt", c.text);
    class DXSetup local;
    AssertCapture asserts;
    ASSERT_TRUE(local.LoadD3D());
    local.Init();
    local.SetEnumFilter(gameEnumFilter());
    local.Enumerate();
    // Total4CC ends up as the number of codes really read: a count of 3 with one code leaves 1.
    // Asserting it first keeps the loop below inside the table.
    ASSERT_EQ(local.Total4CC, static_cast<std::int32_t>(c.codes.size()));
    for (std::size_t i = 0; i < c.codes.size(); ++i) EXPECT_EQ(local.FourCC[i], c.codes[i]);
    // Rows without an expected report check only that the count matched. Short lists still cause
    // reports about missing DXT formats, so the total cannot be required to be zero.
    if (c.failedExpression) EXPECT_TRUE(asserts.sawExpression(c.failedExpression));
    else EXPECT_FALSE(asserts.sawExpression("Next4CC == Total4CC"));
    local.Shutdown();
  }
}

TEST_F(Enumeration, ACountBeyondTheFileMakesNoTableOfThatSize) {
  // 2147483647 codes would be an 8 GB table; the file holds three.
  dir.writeFile("data/4CC.txt", "2147483647\nDXT1\nDXT3\nDXT5\n");
  // Measured before the enumeration. The fixture's setup is still alive at the second measurement,
  // so a table it kept would be included.
  const std::size_t before = heapBytesInUse();
  AssertCapture asserts;
  ASSERT_TRUE(enumerate());
  // The limit is 16 MiB, ample for the enumeration itself but far below the 2147483647 * 4 bytes
  // that the stated count would need.
  EXPECT_LT(heapBytesInUse() - before, std::size_t{16} << 20);
  EXPECT_TRUE(asserts.sawExpression("Next4CC == Total4CC"));
  ASSERT_EQ(setup.Total4CC, 3);
  EXPECT_EQ(setup.FourCC[0], 0x31545844u);
  EXPECT_EQ(setup.FourCC[2], 0x35545844u);
}

TEST_F(Enumeration, MissingFourCCFileLeavesNoCompressedFormats) {
  dir.writeFile("data/4CC.txt", "");
  // Removing the file differs from emptying it: the load itself fails, which has a message of its
  // own besides the count mismatch.
  std::remove((dir.path() + "/data/4CC.txt").c_str());
  AssertCapture asserts;
  // No codes means no DXT formats are known, so the filter's demand for them rejects the only
  // device.
  EXPECT_FALSE(enumerate());
  EXPECT_TRUE(asserts.sawMessage("Failed to load data\\4cc.txt"));
  EXPECT_TRUE(asserts.sawExpression("Next4CC == Total4CC"));
  EXPECT_TRUE(asserts.sawMessage("Not Supported: Card doesn't support DXT1"));
  EXPECT_EQ(setup.Total4CC, 0);
}

TEST_F(Enumeration, UnreadableFourCCFileIsNamedBeforeTheCapabilityReports) {
  // Each kind of damage has its own wording. The PNG signature stands for a file of another type
  // under the expected name, where the first line does not begin with a number.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "Unreadable <data\\4CC.txt>: no count line"},
      {"; only a comment\n", "Unreadable <data\\4CC.txt>: no count line"},
      {"3\nDXT1\n", "Unreadable <data\\4CC.txt>: fewer codes than its count"},
      {"\x89PNG\r\n\x1a\nDXT1\n", "Unreadable <data\\4CC.txt>: the count line is not a number"},
      {"-2\nDXT1\n", "Unreadable <data\\4CC.txt>: a negative count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    dir.writeFile("data/4CC.txt", c.text);
    class DXSetup local;
    AssertCapture asserts;
    ASSERT_TRUE(local.LoadD3D());
    local.Init();
    local.SetEnumFilter(gameEnumFilter());
    local.Enumerate();
    const auto& failures = asserts.failures();
    // Failures are kept in the order they were raised, so comparing two positions tells which
    // message came first.
    const auto named = std::find_if(failures.begin(), failures.end(),
                                    [&](const AssertCapture::Failure& f) { return f.message == c.message; });
    ASSERT_NE(named, failures.end());
    const auto capability = std::find_if(failures.begin(), failures.end(), [](const AssertCapture::Failure& f) {
      return f.message.find("Card doesn't support DXT") != std::string::npos;
    });
    // When no code was read, a DXT complaint has to exist. Otherwise it may be absent, and the
    // comparison below still holds because the end lies behind every recorded failure.
    if (local.Total4CC == 0) {
      EXPECT_NE(capability, failures.end());
    }
    EXPECT_LT(named, capability);
    // Kept for a start-up that finds no device to name.
    EXPECT_EQ(std::string(fourCCFileFault()).rfind("data\\4CC.txt is unreadable (", 0), 0u) << fourCCFileFault();
    local.Shutdown();
  }
  // A whole file says nothing of the kind.
  dir.writeFile("data/4CC.txt", kFourCC);
  class DXSetup local;
  AssertCapture asserts;
  ASSERT_TRUE(local.LoadD3D());
  local.Init();
  local.SetEnumFilter(gameEnumFilter());
  local.Enumerate();
  for (const auto& f : asserts.failures()) EXPECT_EQ(f.message.find("Unreadable"), std::string::npos) << f.message;
  EXPECT_STREQ(fourCCFileFault(), "");
  local.Shutdown();
}

TEST_F(Enumeration, LoadFailuresAreLogged) {
  // The failure is injected for this one library name and stays in force until it is reset with a
  // null pointer below.
  platform::setModuleLoadFailure("d3d8.dll");
  EXPECT_FALSE(setup.LoadD3D());
  EXPECT_NE(log().find("DirectX not found. This game requires DirectX 8.0 or later"), std::string::npos);
  platform::setModuleLoadFailure(nullptr);

  // Now the library loads but gives no interface. LoadD3D must then release the module again,
  // which the reference count of zero and the cleared flag confirm.
  d3d8::headless().faults.interfaceUnavailable = true;
  EXPECT_FALSE(setup.LoadD3D());
  EXPECT_NE(log().find("Unsupported DirectX version found. Please upgrade to DirectX 8.0 or later"), std::string::npos);
  EXPECT_EQ(platform::loadedModuleReferences(), 0);
  EXPECT_FALSE(setup.DDrawLoaded);

  d3d8::headless().faults.interfaceUnavailable = false;
  // After two failures the same object can still load normally, so failed attempts must leave
  // nothing behind that blocks a new one.
  EXPECT_TRUE(setup.LoadD3D());
  EXPECT_NE(DXInterface.ID3D, nullptr);
  setup.Init();
  setup.Shutdown();
  // Shutdown clears the global pointer as well as releasing the module, so no later code finds a
  // stale interface.
  EXPECT_EQ(DXInterface.ID3D, nullptr);
  EXPECT_EQ(platform::loadedModuleReferences(), 0);
}

TEST(DXSetupTables, TextureFormatFromNumber) {
  EXPECT_EQ(DXSetup::TextureFormatFromNumber(565, false), D3DFMT_R5G6B5);
  EXPECT_EQ(DXSetup::TextureFormatFromNumber(565, false), 23u);
  EXPECT_EQ(DXSetup::TextureFormatFromNumber(8888, false), D3DFMT_A8R8G8B8);
  EXPECT_EQ(DXSetup::TextureFormatFromNumber(1555, false), D3DFMT_A1R5G5B5);
  // 827611204 is 0x31545844, the characters DXT1 read as a number, so a compressed format is given
  // by its code and not by a list of bit counts.
  EXPECT_EQ(DXSetup::TextureFormatFromNumber(827611204u, false), D3DFMT_DXT1);
  // The same 565 gives no format once the second argument is true, since it has no alpha bits.
  EXPECT_EQ(DXSetup::TextureFormatFromNumber(565, true), D3DFMT_UNKNOWN);
}

TEST(DXSetupTables, DepthFormatBits) {
  // The digits in a format name give its split: D15S1 has 15 depth bits and 1 stencil bit, and
  // D24X4S4 has 4 stencil bits beside 4 unused ones.
  EXPECT_EQ(DXSetup::DepthBits(D3DFMT_D15S1), 15u);
  EXPECT_EQ(DXSetup::StencilBits(D3DFMT_D24X4S4), 4u);
  EXPECT_EQ(DXSetup::TotalBits(D3DFMT_D16), 16u);
  AssertCapture asserts;
  // A colour format is reported as a misuse and yields 0, so callers get a defined value even when
  // the assertion does not stop them.
  EXPECT_EQ(DXSetup::DepthBits(D3DFMT_A8R8G8B8), 0u);
  EXPECT_TRUE(asserts.sawExpression("IsZBufferFormat(Format)"));
}

TEST(DXSetupTables, ErrorTexts) {
  // The casts are needed because these literals exceed the signed 32-bit range of HRESULT. General
  // and program-specific codes give a sentence, while the Direct3D codes below give their own
  // constant's name.
  EXPECT_STREQ(DXErrorText(static_cast<HRESULT>(0x8007000E)), "EEK!! - Out of Memory");
  EXPECT_STREQ(DXErrorText(static_cast<HRESULT>(0xFEDC0005)), "D3D not supported in current screen mode");
  EXPECT_STREQ(DXErrorText(static_cast<HRESULT>(0xFEDC0006)), "Pixel-shader not supported");
  EXPECT_STREQ(DXErrorText(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
  EXPECT_STREQ(DXErrorText(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
  EXPECT_STREQ(DXErrorText(D3DXERR_INVALIDDATA), "D3DXERR_INVALIDDATA");
}

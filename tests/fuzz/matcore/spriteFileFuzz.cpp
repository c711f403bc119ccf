// Sprite and font files of arbitrary text loaded as an overlay page on the headless
// device, then every sprite and a text of every code drawn. The first byte picks a font
// page and the scale.
#include "D3DCore8/StateBlocks.h"
#include "MatCoreFuzz.h"

namespace {

// Acquires a state block for the material, compiles the material if the block has none yet, then
// gives its disk textures a fixed size. False means no block was acquired; the compile result is
// not checked.
bool loadPageMaterial(const char* material, const TextureNames& names, std::uint32_t* handle) {
  const float white[3] = {1, 1, 1};
  if (!D3DCore.StateBlocks.Acquire(material, names, white, white, handle)) return false;
  StateBlock* SB = GetSB(*handle);
  if (SB->GMaterial == nullptr) {
    bool lit = false, vsLit = false;
    HRESULT err = D3D_OK;
    MatCore.CompileMaterial(material, &SB->GMaterial, &lit, &vsLit, &err, nullptr);
  }
  // The harness writes no page image, so each texture's size is set by hand to 256 by 128.
  for (std::uint32_t i = 0; i < SB->NumDiskTextures; ++i) {
    DiskTexture* t = D3DCore.Textures.GetDiskTexture(SB->DiskTextures[i]);
    t->SizeX = 256;
    t->SizeY = 128;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  matcore_fuzz::start(true);
  matcore_fuzz::writeText("data/materials/page.mtl",
                          "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\n"
                          "fvf xyzrhw|diffuse|tex1\n[pass]\nstages 1\nsetrenderstate ALPHABLENDENABLE TRUE\n"
                          "[end]\n[end]\n");
  MatCore.PageMaterialLoader = loadPageMaterial;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // At least one byte is needed because data[0] is read below; -1 keeps the input out of the
  // corpus.
  if (size < 1 || size > 8192 || fuzz_support::namesSystemFiles(data, size)) return -1;
  if (!fuzz_support::writeInput("data/sprites.txt", data + 1, size - 1)) return 0;
  const bool font = data[0] & 1;
  // Bits 1 to 3 give a scale from 0.25 to 2.0: a first byte of 0x07 means a font page at scale
  // 1.0.
  const float scale = static_cast<float>((data[0] >> 1) % 8 + 1) * 0.25f;
  const std::int32_t page = MatCore.LoadOverlayPage("data\\page.tga", "data\\materials\\page.mtl",
                                                    "data\\sprites.txt", font, nullptr, scale);
  if (page < 0) __builtin_trap();
  const OverlayPageInfo& Op = MatCore.OverlayPage[page];
  if (Op.Sprites < 0 || Op.Sprites > MAXOVERLAYSPRITES) __builtin_trap();
  // Entry 0 is exempt from the bound, so a page with no sprites still passes.
  if (Op.FontMap)
    for (int c = 0; c < 256; ++c)
      if (Op.FontMap[c] != 0 && Op.FontMap[c] >= Op.Sprites) __builtin_trap();

  D3DCore.BeginScene(false, false);
  MatCore.BeginOverlay(page);
  // Runs one index past each end on purpose: with 3 sprites, i goes from -1 to 3.
  for (std::int32_t i = -1; i <= Op.Sprites && i < 600; ++i) {
    MatCore.DrawSprite(i, 1, 2, 1, 1, 0xFFFFFFFF);
    MatCore.DrawSpriteRotated(i, 0.5f, 100, 100, 1, 1, 0xFFFFFFFF);
  }
  if (font) {
    char text[256];
    // Code 0 is left out because it would end the string early; codes 1 to 255 fill text[0] to
    // text[254].
    for (int c = 1; c < 256; ++c) text[c - 1] = static_cast<char>(c);
    text[255] = 0;
    MatCore.DrawOverlayText(text, 0, 0, 1, 1, 0xFFFFFFFF);
  }
  MatCore.EndOverlay();
  D3DCore.EndScene(false);
  MatCore.FreeOverlayPage(page);
  return 0;
}

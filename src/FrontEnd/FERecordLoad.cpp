// Filling the drawing records from an element's block. Every key is looked up in the block
// first and then in the defaults block, so a multitext element's states can share the
// element's own keys. Faults are reported with the block path and loading goes on.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StateBlocks.h"
#include "FrontEnd/FEDrawRecords.h"
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FEWordWrap.h"
#include "FrontEnd/FrontEnd.h"
#include "MatCore8/MatCore.h"
#include "platform/crt/Crt.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Value = char[MAX_PARAMETER_VALUE_LENGTH + 1];

// The size passed is that of the array type Value. Inside the function out has decayed to a
// pointer, so sizeof out would give the size of a pointer instead.
bool lookupString(CBlock* block, CBlock* defaults, const char* key, Value out) {
  return block->parseString(key, out, sizeof(Value)) || (defaults && defaults->parseString(key, out, sizeof(Value)));
}
// The defaults block is asked only when the block's own lookup fails, so a key in a state
// overrides the same key in its element.
bool lookupInt(CBlock* block, CBlock* defaults, const char* key, std::int32_t* out) {
  return block->parseInt(key, out) || (defaults && defaults->parseInt(key, out));
}
bool lookupFloat(CBlock* block, CBlock* defaults, const char* key, float* out) {
  return block->parseFloat(key, out) || (defaults && defaults->parseFloat(key, out));
}

// "true" or "false" in any case; absent is false; anything else is reported as it was.
bool readFlag(CFrontEnd* fe, CBlock* block, CBlock* defaults, const char* key, const std::string& fault) {
  // The caller supplies the fault text and only the place is added to it, so the report does not
  // name the offending value.
  Value value;
  if (!lookupString(block, defaults, key, value)) return false;
  if (crt::stricmp(value, "true") == 0) return true;
  if (crt::stricmp(value, "false") != 0) feReport(fault + fe->WhereText());
  return false;
}

// Works as readFlag does, but builds its report from the key and the value found. It serves
// several flags, not just the wide screen ones.
bool readWideScreenFlag(CFrontEnd* fe, CBlock* block, CBlock* defaults, const char* key) {
  Value value;
  if (!lookupString(block, defaults, key, value)) return false;
  if (crt::stricmp(value, "true") == 0) return true;
  if (crt::stricmp(value, "false") != 0)
    feReport(std::string("FrontEnd Script: Illegal parameter <") + value + "> for " + key + fe->WhereText());
  return false;
}

// The four numbers of "positionid" (an id of the positions file) or "position".
bool readPosition(CFrontEnd* fe, CBlock* block, CBlock* defaults, float out[4]) {
  Value id;
  CBlock* const where[2] = {block, defaults};
  // Both keys are tried in the block before the defaults are looked at, so a plain position in a
  // state beats a positionid in the element.
  for (CBlock* b : where) {
    if (!b) continue;
    // Within one block positionid wins over position. An id that is not in the table ends the
    // search with a failure; neither position nor the defaults block is tried after it.
    if (b->parseString("positionid", id, sizeof id)) {
      if (fe->FindPosition(id, out)) return true;
      feReport(std::string("Frontend Script: Error reading positionid <") + id + ">" + fe->WhereText());
      return false;
    }
    if (b->parseVector4("position", out)) return true;
  }
  feReport("Frontend Script: Error reading element position" + fe->WhereText());
  return false;
}

// Writes out only on success, so after a failure the atom keeps the material handle it had.
// Success promises a state block with a GMaterial, which LoadImageAtom and dynamicBufferFor
// dereference without a further test.
bool loadMaterial(CFrontEnd* fe, const std::string& path, const TextureNames& names, std::int32_t* out) {
  std::uint32_t handle = NO_STATEBLOCK_HANDLE;
  if (!MatCore.LoadMaterial(path.c_str(), names, &handle) || handle == NO_STATEBLOCK_HANDLE || !GetSB(handle) ||
      !GetSB(handle)->GMaterial) {
    feReport("Frontend Script: Failed to load material <" + path + ">" + fe->WhereText());
    // A state block can exist here even though the checks failed. No atom will hold its handle, so
    // it has to be released at this point.
    if (handle != NO_STATEBLOCK_HANDLE && GetSB(handle)) D3DCore.StateBlocks.Release(handle);
    return false;
  }
  *out = static_cast<std::int32_t>(handle);
  return true;
}

// The material's vertex format picks the buffer. The handle must come from a successful
// loadMaterial, as neither pointer is tested.
std::int32_t dynamicBufferFor(std::int32_t material) {
  return D3DCore.GetDynamicVB(GetSB(static_cast<std::uint32_t>(material))->GMaterial->FVFFormat.D3DFlags);
}

}  // namespace

// Fills the atom in stages and returns at the first fault in the material or its textures, leaving
// the UV sets, corners and buffer as they were. A missing UV set or position is reported but does
// not stop the rest. The relative flag goes unchanged to MapPoint for both corners.
void LoadImageAtom(frontendelement* element, CBlock* block, FEImageAtom* atom, CBlock* defaults, bool relative) {
  CFrontEnd* fe = element->GetFrontEnd();
  atom->WideScreenAdjust = readWideScreenFlag(fe, block, defaults, "WideScreenAdjust");
  atom->WideScreenUAdj = readWideScreenFlag(fe, block, defaults, "WideScreenUAdj");
  // Has to be read before the texture loop, which uses it to redirect each texture name.
  atom->Language = readWideScreenFlag(fe, block, defaults, "Language");

  Value material;
  if (!lookupString(block, defaults, "material", material)) {
    feReport("Frontend Script: Error reading material name" + fe->WhereText());
    return;
  }
  const std::string materialPath = std::string(fe->ScriptFolder) + material;
  std::int32_t textures = 0;
  if (!lookupInt(block, defaults, "textures", &textures)) {
    feReport("Frontend Script: Error reading number of textures" + fe->WhereText());
    return;
  }
  // The count is checked before any name is stored. A count of 0 passes and loads the material
  // with an empty list of names.
  if (textures > 4) {
    feReport("Frontend Script: Too many textures" + fe->WhereText());
    return;
  }
  TextureNames names;
  for (std::int32_t i = 0; i < textures; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "texture%d", static_cast<int>(i));
    Value texture;
    if (!lookupString(block, defaults, key, texture)) {
      feReport(std::string("Frontend Script: Error reading texture <") + key + ">" + fe->WhereText());
      return;
    }
    std::string name = texture;
    if (atom->Language) {
      // dir\file becomes dir\<language>\file.
      const std::size_t slash = name.rfind('\\');
      if (slash == std::string::npos) {
        feReport("Frontend Script: Language texture without a folder <" + name + ">" + fe->WhereText());
      } else {
        // The second substr keeps its backslash, so with LanguageName "French" the name
        // ui\menu\a.tga splits into ui\menu and \a.tga and becomes ui\menu\French\a.tga.
        name = name.substr(0, slash) + "\\" + fe->LanguageName + name.substr(slash);
      }
    }
    name = std::string(fe->ScriptFolder) + name;
    boundedCopy(names.Name[names.TotalNames++], MAXTEXTURENAME, name.c_str());
  }
  if (!loadMaterial(fe, materialPath, names, &atom->Material)) return;

  const GMaterial* gm = GetSB(static_cast<std::uint32_t>(atom->Material))->GMaterial;
  // The material's vertex format decides how many UV sets the script must supply. At most two are
  // read, however many the format has.
  const std::uint32_t sets = gm->FVFFormat.TexSets;
  for (std::uint32_t k = 0; k < sets && k < 2; ++k) {
    char idKey[32], key[32];
    std::snprintf(idKey, sizeof idKey, "uvsetid%u", k);
    std::snprintf(key, sizeof key, "uvset%u", k);
    float uv[4] = {};
    bool found = false;
    CBlock* const where[2] = {block, defaults};
    for (CBlock* b : where) {
      if (!b || found) continue;
      Value id;
      if (b->parseString(idKey, id, sizeof id)) {
        if (!fe->FindPosition(id, uv)) {
          feReport(std::string("Frontend Script: Failed to find UVID <") + id + ">\nBlock: " + fe->GetLoadPath() +
                   "\nMaterial: " + materialPath + "\nFile: " + fe->GetScriptName());
          // An unknown id stops the search, so the defaults block is not tried and the report
          // about missing UV sets follows this one.
          break;
        }
        found = true;
      } else if (b->parseVector4(key, uv)) {
        found = true;
      }
    }
    if (!found) {
      feReport("Frontend Script: Specified material requires " + std::to_string(sets) + " UV sets" + fe->WhereText());
      continue;
    }
    // Scripts give UVs in texels, and dividing by TextureSize makes them fractions: with a
    // TextureSize of 256, a value of 64 is stored as 0.25.
    for (int c = 0; c < 4; ++c) atom->UVSet[k][c] = uv[c] / fe->TextureSize;
  }
  float p[4];
  if (readPosition(fe, block, defaults, p)) {
    // The four numbers are two opposite corners, each mapped as a point of its own, and not a
    // corner with a size.
    fe->MapPoint(p[0], p[1], atom->Corner[0], relative);
    fe->MapPoint(p[2], p[3], atom->Corner[1], relative);
  }
  atom->DynamicBuffer = dynamicBufferFor(atom->Material);
}

// The order of the steps matters: the material gives the texture size for the font, the box and
// font are needed for wrapping, and the layout is computed once the final text is set. An
// invisible element skips everything to do with drawing and keeps only its maxlength, text and
// optional cursor.
void LoadTextAtom(frontendelement* element, CBlock* block, FETextAtom* atom, CBlock* defaults) {
  CFrontEnd* fe = element->GetFrontEnd();
  const bool visible = !element->Invisible;
  // Stays 0 when the material fails to load or has no disk texture, and LoadFont is then given 0.
  float textureSize = 0;
  if (visible) {
    atom->WideScreenAdjust = readWideScreenFlag(fe, block, defaults, "WideScreenAdjust");
    Value material, font;
    const bool hasMaterial = lookupString(block, defaults, "material", material);
    if (!hasMaterial) feReport("Frontend Script: Error reading material name" + fe->WhereText());
    const bool hasFont = lookupString(block, defaults, "font", font);
    if (!hasFont) feReport("Frontend Script: Error reading font name" + fe->WhereText());
    if (hasMaterial && hasFont) {
      // A text's material and font texture are taken from the language folder, whereas an image's
      // paths start at the script folder itself.
      const std::string folder = std::string(fe->ScriptFolder) + fe->LanguageFolder + "\\";
      TextureNames names;
      boundedCopy(names.Name[names.TotalNames++], MAXTEXTURENAME, (folder + font).c_str());
      if (loadMaterial(fe, folder + material, names, &atom->Material)) {
        const StateBlock* sb = GetSB(static_cast<std::uint32_t>(atom->Material));
        const DiskTexture* disk = sb->NumDiskTextures ? D3DCore.Textures.GetDiskTexture(sb->DiskTextures[0]) : nullptr;
        textureSize = disk ? static_cast<float>(disk->SizeX) : 0.0f;
      }
    }
    float p[4];
    if (readPosition(fe, block, defaults, p)) {
      // The top and right edges are moved by one and the others kept: 10, 20, 110, 40 becomes 10,
      // 21, 111, 40. The width used for wrapping is then 101, not 100.
      atom->Box[0] = p[0];
      atom->Box[1] = p[1] + 1;
      atom->Box[2] = p[2] + 1;
      atom->Box[3] = p[3];
    }
  }
  lookupInt(block, defaults, "maxlength", &atom->MaxLength);
  // 0 means no minimum length. Further down, an empty visible text or a cursor is reported when it
  // comes with a maxlength of 0.
  if (atom->MaxLength < 0) atom->MaxLength = 0;
  // Every line is kept at least maxlength characters long: a text holds no more than this.
  if (atom->MaxLength > static_cast<std::int32_t>(FE_MAX_TEXT_CHARS)) {
    feReport("Frontend Script: maxlength " + std::to_string(atom->MaxLength) + " is more than a text holds" +
             fe->WhereText());
    atom->MaxLength = static_cast<std::int32_t>(FE_MAX_TEXT_CHARS);
  }

  // The text: as written, or by id from the language file.
  std::string text;
  std::u16string wide;
  // Tells which of the two strings holds the text; the later steps read only that one.
  bool unicode = false, found = false;
  {
    Value value;
    // A literal text in either block wins over a textid in either block, and it is always 8-bit,
    // even when the language file is Unicode.
    if (lookupString(block, defaults, "text", value)) {
      text = value;
      found = true;
    } else if (lookupString(block, defaults, "textid", value)) {
      found = true;
      if (fe->IsUnicode()) {
        unicode = true;
        // The extra character leaves room for the terminator. Assigning from c_str() afterwards
        // drops the unused tail of the buffer, and a failed lookup leaves the text empty.
        std::u16string buffer(FE_MAX_TEXT_CHARS + 1, u'\0');
        if (fe->GetWideText(value, buffer.data(), static_cast<std::int32_t>(buffer.size())))
          wide = buffer.c_str();
        else
          feReport(std::string("FrontEnd Script: Failed to find ID <") + value + "> in language file" + fe->WhereText());
      } else {
        std::string buffer(FE_MAX_TEXT_CHARS + 1, '\0');
        if (fe->GetAsciiText(value, buffer.data(), static_cast<std::int32_t>(buffer.size())))
          text = buffer.c_str();
        else
          feReport(std::string("FrontEnd Script: Failed to find ID <") + value + "> in language file" + fe->WhereText());
      }
    }
    if (!found) feReport("Frontend Script: Error reading text" + fe->WhereText());
  }
  // Marks the atom as having no font. It stays so without a posfile, and the word wrap below is
  // then skipped.
  atom->FontHandle = -1;

  if (visible) {
    element->TextFlag = true;  // the element owns a font
    Value value;
    if (!lookupString(block, defaults, "alignment", value)) {
      feReport("Frontend Script: Error reading alignment" + fe->WhereText());
    } else if (crt::stricmp(value, "left") == 0) {
      atom->Alignment = FE_ALIGN_LEFT;
    } else if (crt::stricmp(value, "right") == 0) {
      atom->Alignment = FE_ALIGN_RIGHT;
    } else if (crt::stricmp(value, "centred") == 0) {
      atom->Alignment = FE_ALIGN_CENTRED;
    } else {
      feReport("Frontend Script: Alignment parameter invalid" + fe->WhereText());
    }
    // Vertical alignment is optional, unlike alignment. An absent key or an unknown word leaves
    // the text centred.
    atom->VAlignment = FE_VALIGN_CENTRED;
    if (lookupString(block, defaults, "valignment", value)) {
      if (crt::stricmp(value, "top") == 0)
        atom->VAlignment = FE_VALIGN_TOP;
      else if (crt::stricmp(value, "bottom") == 0)
        atom->VAlignment = FE_VALIGN_BOTTOM;
      else if (crt::stricmp(value, "centred") != 0)
        feReport("Frontend Script: VAlignment parameter invalid" + fe->WhereText());
    }
    atom->WordWrap = readFlag(fe, block, defaults, "wordwrap", "Frontend Script: WordWrap parameter invalid");
    atom->FullJustify = readFlag(fe, block, defaults, "fulljustify", "Frontend Script: FullJustify parameter invalid");
    // Overrides whatever the script asked for, so it must come after the flag is read.
    if (fe->German) atom->FullJustify = false;
    if (lookupString(block, defaults, "posfile", value)) {
      const std::string path = std::string(fe->ScriptFolder) + fe->LanguageFolder + "\\" + value;
      // The font needs the width of its texture, which is why the material is loaded first.
      atom->FontHandle = fe->LoadFont(path.c_str(), textureSize);
    }
    // The gap and scale have to be read before wrapping, since both go into the measuring of the
    // lines.
    lookupInt(block, defaults, "vgap", &atom->VGap);
    lookupFloat(block, defaults, "hgap", &atom->HGap);
    lookupFloat(block, defaults, "scale", &atom->Scale);
    if (atom->WordWrap && atom->FontHandle >= 0) {
      const FontInfo& font = fe->GetFont(atom->FontHandle);
      const auto width = static_cast<std::int32_t>(atom->Box[2] - atom->Box[0]);
      if (unicode) {
        // The buffer holds twice the longest text plus a terminator, so the wrapped text may be
        // longer than its source.
        std::u16string out(2 * FE_MAX_TEXT_CHARS + 1, u'\0');
        wrapWideText(wide.c_str(), out.data(), out.size(), width, font, atom->Scale, atom->HGap);
        wide = out.c_str();
      } else {
        std::string out(2 * FE_MAX_TEXT_CHARS + 1, '\0');
        wrapText(text.c_str(), out.data(), out.size(), width, font, atom->Scale, atom->HGap);
        text = out.c_str();
      }
    }
  } else if (unicode) {
    // A text kept for other elements to copy is 8-bit.
    feReport("FrontEnd Script: An invisible text must not be 16-bit" + fe->WhereText());
    // One character is added for the terminator that the conversion writes.
    std::string narrow(wide.size() + 1, '\0');
    wideToAscii(wide.c_str(), narrow.data());
    text = narrow.c_str();
    unicode = false;
  }

  // With a maxlength above 0 an empty text is accepted, because its lines are kept at that length
  // anyway.
  if (visible && atom->MaxLength == 0 && (unicode ? wide.empty() : text.empty()))
    feReport("Frontend Script: Text has zero lines!" + fe->WhereText());
  if (unicode)
    atom->SetWideText(wide.c_str());
  else
    atom->SetText(text.c_str());

  if (visible) {
    // Without a material there is no vertex format to choose a buffer by, but the layout is still
    // computed.
    if (atom->Material >= 0) atom->DynamicBuffer = dynamicBufferFor(atom->Material);
    atom->ComputeLayout(fe);
  }

  CBlock* cursor = nullptr;
  if (!block->findSubBlock("Cursor", &cursor) && defaults) defaults->findSubBlock("Cursor", &cursor);
  if (cursor) {
    if (atom->MaxLength == 0) feReport("Frontend Script: A cursor needs maxlength" + fe->WhereText());
    auto image = std::make_unique<FEImageAtom>();
    // No defaults are passed, so the Cursor block must hold its own material, textures, UV sets
    // and position. Otherwise the cursor would pick up those of the text.
    LoadImageAtom(element, cursor, image.get(), nullptr, true);
    // Keeps a copy of the corners as loaded, three components each, so the offsets survive a later
    // change to Corner.
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 3; ++i) image->CursorOffset[c][i] = image->Corner[c][i];
    atom->Cursor = std::move(image);
  }
}

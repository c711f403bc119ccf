// The keyword maps: state names with their numbers and value maps, and the value names.
#include "MatCore8/MatCore.h"
#include "platform/d3d8/D3D8StateValues.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <utility>

// Sets the fixed capacity that Add fills; the array does not grow later. Free runs even though the
// map is expected to be empty, so that a second call in a build without assertions releases the
// old names instead of leaking them.
void KeywordMap::Allocate(std::int32_t count) {
  ASSERT(Mapping == NULL);
  Free();
  Mapping = new KeywordMapping[count];
  AllocatedMappings = count;
  Mappings = 0;
}

// Appends one keyword under a lower-case copy of its name. The map owns that copy and releases it
// in Free. Duplicates are not looked for: with two equal names, Lookup returns the one added
// first.
void KeywordMap::Add(const char* name, std::uint32_t value, std::uint32_t valueMap) {
  ASSERT(Mappings < AllocatedMappings);
  // A full map drops the entry, which leaves Mappings at the capacity and the array bounds intact.
  if (Mappings >= AllocatedMappings) return;
  KeywordMapping& m = Mapping[Mappings++];
  m.Name = heapCopy(name);
  // Lowering happens in the heap copy, since the names passed in are string literals that must not
  // be written. The cast to unsigned char is needed because tolower is undefined for negative char
  // values other than EOF.
  for (char* c = m.Name; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  m.Value = value;
  // Default and Usage start out the same for every keyword; callers of Add have no say in them.
  m.Default = 0xFFFFFFFF;
  m.Usage = ST_UNDEFINED;
  m.ValueMap = valueMap;
}

// Finds a keyword by comparing whole names in the order they were added. The comparison is
// case-sensitive against lower-case names, so the caller must pass lower case: "zenable" is found,
// "ZENABLE" is not. valueMap may be null when the caller has no use for it, but value must point
// to storage.
bool KeywordMap::Lookup(const char* word, std::uint32_t* value, std::uint32_t* valueMap) const {
  *value = 0;
  if (valueMap) *valueMap = 0;
  for (std::int32_t i = 0; i < Mappings; ++i)
    if (std::strcmp(Mapping[i].Name, word) == 0) {
      *value = Mapping[i].Value;
      if (valueMap) *valueMap = Mapping[i].ValueMap;
      return true;
    }
  // A miss leaves 0 in the outputs, and 0 is also a real value, as for "false" in Map[3]. Only the
  // return value tells the two apart.
  return false;
}

// Only the first Mappings entries own a name; slots beyond them were never given one by Add, so
// the loop must not run to AllocatedMappings. Clearing the pointer and both counts makes a second
// call harmless and lets Allocate start again.
void KeywordMap::Free() {
  for (std::int32_t i = 0; i < Mappings; ++i) delete[] Mapping[i].Name;
  delete[] Mapping;
  Mapping = nullptr;
  Mappings = AllocatedMappings = 0;
}

namespace {

// One row of a state table. valueMap is an index into MatCore's Map array, naming the list of
// words for this state's values; 0 means the row names no such list.
struct Entry {
  const char* name;
  std::uint32_t value;
  std::uint32_t valueMap;
};

// The capacity is taken from the list itself, so adding a row to a table needs no count to be
// changed elsewhere.
void fill(KeywordMap& map, std::initializer_list<Entry> entries) {
  map.Allocate(static_cast<std::int32_t>(entries.size()));
  for (const Entry& e : entries) map.Add(e.name, e.value, e.valueMap);
  ASSERT_TEXT(map.Mappings == map.AllocatedMappings, "p->Mappings == p->AllocatedMappings");
}

// Same as fill, for words that are themselves values: they lead to no further map, so each gets 0
// as its valueMap.
void fillValues(KeywordMap& map, std::initializer_list<std::pair<const char*, std::uint32_t>> entries) {
  map.Allocate(static_cast<std::int32_t>(entries.size()));
  for (const auto& e : entries) map.Add(e.first, e.second, 0);
  ASSERT_TEXT(map.Mappings == map.AllocatedMappings, "p->Mappings == p->AllocatedMappings");
}

}  // namespace

// Builds the maps in two levels. A state name found in Map[MapSRS] or Map[MapSTSS] yields the
// state's number and the index of a second map, in which the word for the value is then looked up.
// For example "cullmode" gives D3DRS_CULLMODE and 8, and "ccw" in Map[8] gives D3DCULL_CCW.
void MatCore::BuildKeywordMaps() {
  // Makes the build repeatable: Allocate asserts that a map is empty, and the names of an earlier
  // build would otherwise still be held.
  FreeKeywordMaps();
  // Render states. The third column must agree with the literal indices of the fillValues calls
  // further down; renumbering a value map means changing both places. The value maps may be filled
  // later, because Add stores just the number.
  fill(Map[MapSRS],
       {{"ZENABLE", D3DRS_ZENABLE, 4},
        {"FILLMODE", D3DRS_FILLMODE, 5},
        {"SHADEMODE", D3DRS_SHADEMODE, 6},
        {"LINEPATTERN", D3DRS_LINEPATTERN, 0},
        {"ZWRITEENABLE", D3DRS_ZWRITEENABLE, 3},
        {"ALPHATESTENABLE", D3DRS_ALPHATESTENABLE, 3},
        {"LASTPIXEL", D3DRS_LASTPIXEL, 3},
        {"SRCBLEND", D3DRS_SRCBLEND, 7},
        {"DESTBLEND", D3DRS_DESTBLEND, 7},
        {"CULLMODE", D3DRS_CULLMODE, 8},
        {"ZFUNC", D3DRS_ZFUNC, 9},
        {"ALPHAREF", D3DRS_ALPHAREF, 0},
        {"ALPHAFUNC", D3DRS_ALPHAFUNC, 9},
        {"DITHERENABLE", D3DRS_DITHERENABLE, 3},
        {"ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE, 3},
        {"FOGENABLE", D3DRS_FOGENABLE, 3},
        {"SPECULARENABLE", D3DRS_SPECULARENABLE, 3},
        {"ZVISIBLE", D3DRS_ZVISIBLE, 0},
        {"FOGCOLOR", D3DRS_FOGCOLOR, 0},
        {"FOGTABLEMODE", D3DRS_FOGTABLEMODE, 11},
        {"FOGSTART", D3DRS_FOGSTART, 0},
        {"FOGEND", D3DRS_FOGEND, 0},
        {"FOGDENSITY", D3DRS_FOGDENSITY, 0},
        {"EDGEANTIALIAS", D3DRS_EDGEANTIALIAS, 3},
        {"ZBIAS", D3DRS_ZBIAS, 0},
        {"RANGEFOGENABLE", D3DRS_RANGEFOGENABLE, 3},
        {"STENCILENABLE", D3DRS_STENCILENABLE, 3},
        {"STENCILFAIL", D3DRS_STENCILFAIL, 12},
        {"STENCILZFAIL", D3DRS_STENCILZFAIL, 12},
        {"STENCILPASS", D3DRS_STENCILPASS, 12},
        {"STENCILFUNC", D3DRS_STENCILFUNC, 9},
        {"STENCILREF", D3DRS_STENCILREF, 0},
        {"STENCILMASK", D3DRS_STENCILMASK, 0},
        {"STENCILWRITEMASK", D3DRS_STENCILWRITEMASK, 0},
        {"TEXTUREFACTOR", D3DRS_TEXTUREFACTOR, 0},
        {"WRAP0", D3DRS_WRAP0, 10},
        {"WRAP1", D3DRS_WRAP1, 10},
        {"WRAP2", D3DRS_WRAP2, 10},
        {"WRAP3", D3DRS_WRAP3, 10},
        {"WRAP4", D3DRS_WRAP4, 10},
        {"WRAP5", D3DRS_WRAP5, 10},
        {"WRAP6", D3DRS_WRAP6, 10},
        {"WRAP7", D3DRS_WRAP7, 10},
        {"CLIPPING", D3DRS_CLIPPING, 3},
        {"LIGHTING", D3DRS_LIGHTING, 3},
        {"AMBIENT", D3DRS_AMBIENT, 0},
        {"FOGVERTEXMODE", D3DRS_FOGVERTEXMODE, 11},
        {"COLORVERTEX", D3DRS_COLORVERTEX, 3},
        {"LOCALVIEWER", D3DRS_LOCALVIEWER, 3},
        {"NORMALIZENORMALS", D3DRS_NORMALIZENORMALS, 3},
        {"DIFFUSEMATERIALSOURCE", D3DRS_DIFFUSEMATERIALSOURCE, 13},
        {"SPECULARMATERIALSOURCE", D3DRS_SPECULARMATERIALSOURCE, 13},
        {"AMBIENTMATERIALSOURCE", D3DRS_AMBIENTMATERIALSOURCE, 13},
        {"EMISSIVEMATERIALSOURCE", D3DRS_EMISSIVEMATERIALSOURCE, 13},
        {"VERTEXBLEND", D3DRS_VERTEXBLEND, 14},
        {"CLIPPLANEENABLE", D3DRS_CLIPPLANEENABLE, 0},
        {"SOFTWAREVERTEXPROCESSING", D3DRS_SOFTWAREVERTEXPROCESSING, 3},
        {"BLENDOP", D3DRS_BLENDOP, 28},
        {"COLORWRITEENABLE", D3DRS_COLORWRITEENABLE, 0}});
  // Texture stage states, with the same column rule. They are kept apart from the render states
  // because the D3DTSS and D3DRS numbers overlap, so a number means something only together with
  // the table it came from.
  fill(Map[MapSTSS],
       {{"COLOROP", D3DTSS_COLOROP, 15},
        {"COLORARG1", D3DTSS_COLORARG1, 16},
        {"COLORARG2", D3DTSS_COLORARG2, 16},
        {"ALPHAOP", D3DTSS_ALPHAOP, 15},
        {"ALPHAARG1", D3DTSS_ALPHAARG1, 16},
        {"ALPHAARG2", D3DTSS_ALPHAARG2, 16},
        {"BUMPENVMAT00", D3DTSS_BUMPENVMAT00, 0},
        {"BUMPENVMAT01", D3DTSS_BUMPENVMAT01, 0},
        {"BUMPENVMAT10", D3DTSS_BUMPENVMAT10, 0},
        {"BUMPENVMAT11", D3DTSS_BUMPENVMAT11, 0},
        {"TEXCOORDINDEX", D3DTSS_TEXCOORDINDEX, 17},
        {"ADDRESSU", D3DTSS_ADDRESSU, 18},
        {"ADDRESSV", D3DTSS_ADDRESSV, 18},
        {"BORDERCOLOR", D3DTSS_BORDERCOLOR, 0},
        {"MAGFILTER", D3DTSS_MAGFILTER, 19},
        {"MINFILTER", D3DTSS_MINFILTER, 19},
        {"MIPFILTER", D3DTSS_MIPFILTER, 19},
        {"MIPMAPLODBIAS", D3DTSS_MIPMAPLODBIAS, 0},
        {"MAXMIPLEVEL", D3DTSS_MAXMIPLEVEL, 0},
        {"MAXANISOTROPY", D3DTSS_MAXANISOTROPY, 0},
        {"BUMPENVLSCALE", D3DTSS_BUMPENVLSCALE, 0},
        {"BUMPENVLOFFSET", D3DTSS_BUMPENVLOFFSET, 0},
        {"TEXTURETRANSFORMFLAGS", D3DTSS_TEXTURETRANSFORMFLAGS, 20}});
  // Shared by the plain on/off states, such as ZWRITEENABLE and LIGHTING. A word added here
  // becomes valid for all of them.
  fillValues(Map[3], {{"FALSE", 0}, {"TRUE", 1}});
  // ZENABLE has its own list instead of Map[3] because it accepts a third value, USEW, for
  // w-buffering.
  fillValues(Map[4], {{"FALSE", D3DZB_FALSE}, {"TRUE", D3DZB_TRUE}, {"USEW", D3DZB_USEW}});
  fillValues(Map[5], {{"POINT", D3DFILL_POINT}, {"WIREFRAME", D3DFILL_WIREFRAME}, {"SOLID", D3DFILL_SOLID}});
  fillValues(Map[6], {{"FLAT", D3DSHADE_FLAT}, {"GOURAUD", D3DSHADE_GOURAUD}, {"PHONG", D3DSHADE_PHONG}});
  // Serves both SRCBLEND and DESTBLEND. Direct3D takes SRCALPHASAT as a source factor only, a
  // difference that this shared list does not express.
  fillValues(Map[7], {{"ZERO", D3DBLEND_ZERO},
                      {"ONE", D3DBLEND_ONE},
                      {"SRCCOLOR", D3DBLEND_SRCCOLOR},
                      {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
                      {"SRCALPHA", D3DBLEND_SRCALPHA},
                      {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
                      {"DESTALPHA", D3DBLEND_DESTALPHA},
                      {"INVDESTALPHA", D3DBLEND_INVDESTALPHA},
                      {"DESTCOLOR", D3DBLEND_DESTCOLOR},
                      {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
                      {"SRCALPHASAT", D3DBLEND_SRCALPHASAT}});
  fillValues(Map[8], {{"NONE", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}});
  // Used by ZFUNC, ALPHAFUNC and STENCILFUNC. The words are not unique across maps: "always" is
  // D3DCMP_ALWAYS, 8, here but 0 in Map[23], so a lookup must use the map that belongs to the
  // state.
  fillValues(Map[9], {{"NEVER", D3DCMP_NEVER},
                      {"LESS", D3DCMP_LESS},
                      {"EQUAL", D3DCMP_EQUAL},
                      {"LESSEQUAL", D3DCMP_LESSEQUAL},
                      {"GREATER", D3DCMP_GREATER},
                      {"NOTEQUAL", D3DCMP_NOTEQUAL},
                      {"GREATEREQUAL", D3DCMP_GREATEREQUAL},
                      {"ALWAYS", D3DCMP_ALWAYS}});
  // These are bit flags, one per coordinate, and can be combined: COORD0 and COORD1 give 1 | 2 =
  // 3. A lookup returns one word's bit, so combining is up to the caller.
  fillValues(Map[10], {{"COORD0", D3DWRAPCOORD_0},
                       {"COORD1", D3DWRAPCOORD_1},
                       {"COORD2", D3DWRAPCOORD_2},
                       {"COORD3", D3DWRAPCOORD_3}});
  // Shared by FOGTABLEMODE and FOGVERTEXMODE.
  fillValues(Map[11],
             {{"NONE", D3DFOG_NONE}, {"EXP", D3DFOG_EXP}, {"EXP2", D3DFOG_EXP2}, {"LINEAR", D3DFOG_LINEAR}});
  // Shared by STENCILFAIL, STENCILZFAIL and STENCILPASS.
  fillValues(Map[12], {{"KEEP", D3DSTENCILOP_KEEP},
                       {"ZERO", D3DSTENCILOP_ZERO},
                       {"REPLACE", D3DSTENCILOP_REPLACE},
                       {"INCRSAT", D3DSTENCILOP_INCRSAT},
                       {"DECRSAT", D3DSTENCILOP_DECRSAT},
                       {"INVERT", D3DSTENCILOP_INVERT},
                       {"INCR", D3DSTENCILOP_INCR},
                       {"DECR", D3DSTENCILOP_DECR}});
  fillValues(Map[13], {{"MATERIAL", D3DMCS_MATERIAL}, {"COLOR1", D3DMCS_COLOR1}, {"COLOR2", D3DMCS_COLOR2}});
  // The numbers do not follow the order of the list: Direct3D defines TWEENING as 255 and 0WEIGHTS
  // as 256, so a value cannot be worked out from a word's position.
  fillValues(Map[14], {{"DISABLE", D3DVBF_DISABLE},
                       {"1WEIGHT", D3DVBF_1WEIGHTS},
                       {"2WEIGHTS", D3DVBF_2WEIGHTS},
                       {"3WEIGHTS", D3DVBF_3WEIGHTS},
                       {"TWEENING", D3DVBF_TWEENING},
                       {"0WEIGHTS", D3DVBF_0WEIGHTS}});
  // Shared by COLOROP and ALPHAOP.
  fillValues(Map[15], {{"DISABLE", D3DTOP_DISABLE},
                       {"SELECTARG1", D3DTOP_SELECTARG1},
                       {"SELECTARG2", D3DTOP_SELECTARG2},
                       {"MODULATE", D3DTOP_MODULATE},
                       {"MODULATE2X", D3DTOP_MODULATE2X},
                       {"MODULATE4X", D3DTOP_MODULATE4X},
                       {"ADD", D3DTOP_ADD},
                       {"ADDSIGNED", D3DTOP_ADDSIGNED},
                       {"ADDSIGNED2X", D3DTOP_ADDSIGNED2X},
                       {"SUBTRACT", D3DTOP_SUBTRACT},
                       {"ADDSMOOTH", D3DTOP_ADDSMOOTH},
                       {"BLENDDIFFUSEALPHA", D3DTOP_BLENDDIFFUSEALPHA},
                       {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA},
                       {"BLENDFACTORALPHA", D3DTOP_BLENDFACTORALPHA},
                       {"BLENDTEXTUREALPHAPM", D3DTOP_BLENDTEXTUREALPHAPM},
                       {"BLENDCURRENTALPHA", D3DTOP_BLENDCURRENTALPHA},
                       {"PREMODULATE", D3DTOP_PREMODULATE},
                       {"MODULATEALPHA_ADDCOLOR", D3DTOP_MODULATEALPHA_ADDCOLOR},
                       {"MODULATECOLOR_ADDALPHA", D3DTOP_MODULATECOLOR_ADDALPHA},
                       {"MODULATEINVALPHA_ADDCOLOR", D3DTOP_MODULATEINVALPHA_ADDCOLOR},
                       {"MODULATEINVCOLOR_ADDALPHA", D3DTOP_MODULATEINVCOLOR_ADDALPHA},
                       {"BUMPENVMAP", D3DTOP_BUMPENVMAP},
                       {"BUMPENVMAPLUMINANCE", D3DTOP_BUMPENVMAPLUMINANCE},
                       {"DOTPRODUCT3", D3DTOP_DOTPRODUCT3}});
  // Mixes argument sources with modifiers. ALPHAREPLICATE and COMPLEMENT are bits to be ORed onto
  // a source: TEXTURE with COMPLEMENT is 0x02 | 0x10 = 0x12.
  fillValues(Map[16], {{"CURRENT", D3DTA_CURRENT},
                       {"DIFFUSE", D3DTA_DIFFUSE},
                       {"SELECTMASK", D3DTA_SELECTMASK},
                       {"TEXTURE", D3DTA_TEXTURE},
                       {"TFACTOR", D3DTA_TFACTOR},
                       {"SPECULAR", D3DTA_SPECULAR},
                       {"ALPHAREPLICATE", D3DTA_ALPHAREPLICATE},
                       {"COMPLEMENT", D3DTA_COMPLEMENT}});
  // These flags sit in the upper 16 bits, and the lower 16 hold a texture coordinate set number.
  // CAMERASPACENORMAL with set 1 is 0x10000 | 1 = 0x10001.
  fillValues(Map[17], {{"PASSTHRU", D3DTSS_TCI_PASSTHRU},
                       {"CAMERASPACENORMAL", D3DTSS_TCI_CAMERASPACENORMAL},
                       {"CAMERASPACEPOSITION", D3DTSS_TCI_CAMERASPACEPOSITION},
                       {"CAMERASPACEREFLECTIONVECTOR", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR}});
  // WRAP and TILE are two words for one value, so a search from value back to name would have two
  // answers.
  fillValues(Map[18], {{"WRAP", D3DTADDRESS_WRAP},
                       {"TILE", D3DTADDRESS_WRAP},
                       {"MIRROR", D3DTADDRESS_MIRROR},
                       {"CLAMP", D3DTADDRESS_CLAMP},
                       {"BORDER", D3DTADDRESS_BORDER}});
  // Shared by the magnification, minification and mip filters.
  fillValues(Map[19], {{"NONE", D3DTEXF_NONE},
                       {"POINT", D3DTEXF_POINT},
                       {"LINEAR", D3DTEXF_LINEAR},
                       {"ANISOTROPIC", D3DTEXF_ANISOTROPIC},
                       {"FLATCUBIC", D3DTEXF_FLATCUBIC},
                       {"GAUSSIANCUBIC", D3DTEXF_GAUSSIANCUBIC}});
  // PROJECTED is a flag to be added to a count: COUNT3 with PROJECTED is 3 | 256 = 259.
  fillValues(Map[20], {{"DISABLE", D3DTTFF_DISABLE},
                       {"COUNT1", D3DTTFF_COUNT1},
                       {"COUNT2", D3DTTFF_COUNT2},
                       {"COUNT3", D3DTTFF_COUNT3},
                       {"COUNT4", D3DTTFF_COUNT4},
                       {"PROJECTED", D3DTTFF_PROJECTED}});
  // Vertex format words are ORed together: XYZ, NORMAL, DIFFUSE and TEX1 give 0x002 | 0x010 |
  // 0x040 | 0x100 = 0x152. Only one position word and one TEX word may take part, since those are
  // codes within a field and not single bits: XYZ | XYZRHW is 0x006, which means XYZB1, and TEX1 |
  // TEX2 is 0x300, which means TEX3.
  fillValues(Map[MapFVF], {{"XYZ", D3DFVF_XYZ},       {"XYZRHW", D3DFVF_XYZRHW},   {"XYZB1", D3DFVF_XYZB1},
                           {"XYZB2", D3DFVF_XYZB2},   {"XYZB3", D3DFVF_XYZB3},     {"XYZB4", D3DFVF_XYZB4},
                           {"XYZB5", D3DFVF_XYZB5},   {"NORMAL", D3DFVF_NORMAL},   {"DIFFUSE", D3DFVF_DIFFUSE},
                           {"SPECULAR", D3DFVF_SPECULAR}, {"TEX0", D3DFVF_TEX0},   {"TEX1", D3DFVF_TEX1},
                           {"TEX2", D3DFVF_TEX2},     {"TEX3", D3DFVF_TEX3},       {"TEX4", D3DFVF_TEX4},
                           {"TEX5", D3DFVF_TEX5},     {"TEX6", D3DFVF_TEX6},       {"TEX7", D3DFVF_TEX7},
                           {"TEX8", D3DFVF_TEX8}});
  // The all-ones value differs from the 0 that a failed lookup leaves behind.
  fillValues(Map[MapTexture], {{"NONE", 0xFFFFFFFF}});
  // No row of the two state tables carries the number 23, so this list is reached only by asking
  // for its index directly.
  fillValues(Map[23], {{"ALWAYS", 0}, {"NEVER", 1}, {"AUTO", 2}});
  fillValues(Map[MapReflection], {{"MODEL", 0}, {"VERTEX", 1}});
  fillValues(Map[MapBumpMapType], {{"DOT3TFACTOR", 0}, {"PIXELSHADER", 1}, {"NONE", 2}});
  fillValues(Map[MapSort], {{"NONE", 0}, {"MATERIAL", 1}, {"POLY", 2}, {"LAST", 3}});
  fillValues(Map[MapSortScale], {{"NONE", 0}, {"UNIFORM", 1}, {"INDEPENDENT", 2}});
  // Belongs to BLENDOP, whose row carries the number 28.
  fillValues(Map[28], {{"ADD", D3DBLENDOP_ADD},
                       {"SUBTRACT", D3DBLENDOP_SUBTRACT},
                       {"REVSUBTRACT", D3DBLENDOP_REVSUBTRACT},
                       {"MIN", D3DBLENDOP_MIN},
                       {"MAX", D3DBLENDOP_MAX}});
  // Comes last so that it runs with the maps already filled; moved above the fills, it would find
  // them empty.
  LoadRenderDefaults();
}

// Walks the whole array, so a map added to it later is released without a change here.
void MatCore::FreeKeywordMaps() {
  for (KeywordMap& map : Map) map.Free();
}

// Looks a lower-case word up in one map, chosen by index. The index may come straight from the
// valueMap of an earlier lookup.
bool MatCore::LookupKeyword(std::uint32_t map, const char* word, std::uint32_t* value,
                            std::uint32_t* valueMap) const {
  // An index past the array acts like an unknown word, with the same zeroed outputs, so callers
  // have a single failure to handle.
  if (map >= MAXMAPS) {
    *value = 0;
    if (valueMap) *valueMap = 0;
    return false;
  }
  return Map[map].Lookup(word, value, valueMap);
}

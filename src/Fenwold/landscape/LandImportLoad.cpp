// Importing a landscape mesh from a model file: the chunks of its first mesh element's
// mesh data block, each naming a land material, its textures, vertices and triangles.
#include "Fenwold/landscape/LandFatal.h"
#include "Fenwold/landscape/LandImport.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "R3Adudez/ModelUtil.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "winfile/BaseFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Bits of a Direct3D flexible vertex format; bits 8 to 11 of such a code hold the number of
// texture coordinate sets.
constexpr std::uint32_t FVF_XYZ = 0x002, FVF_NORMAL = 0x010, FVF_DIFFUSE = 0x040, FVF_SPECULAR = 0x080;
// Bytes per vertex in the old layout. Only bytes 0 to 43 (position, colour, two uv pairs) and 92
// to 103 (normal) are used.
constexpr std::uint32_t OLD_VERTEX_SIZE = 108;
// No flexible vertex format is longer; a larger size is a broken count.
constexpr std::uint32_t MAX_VERTEX_SIZE = 512;
// Coordinates beyond this are no landscape and would not survive rounding to integers.
constexpr float MAX_COORDINATE = 1073741824.0f;

// Sequential reads that count a short read as failure; a read of 0 bytes succeeds without touching
// the file.
class ImportReader {
 public:
  explicit ImportReader(CBaseFile& file) : m_file(file) {}
  bool u32(std::uint32_t* v) { return bytes(v, 4); }
  bool bytes(void* data, std::uint32_t count) {
    std::uint32_t got = 0;
    return count == 0 || (m_file.Read(data, count, &got) && got == count);
  }

 private:
  CBaseFile& m_file;
};

// Returns false so that a caller can report and leave in one statement, since landFatal comes back
// when a collector or handler takes the fault.
bool refuse(const char* fileName, const char* why) {
  char line[TEMP_TEXT_LENGTH + 160];
  std::snprintf(line, sizeof line, "\nlandscape mesh %s: %s", fileName, why);
  land::landFatal(line);
  return false;
}

// Copied byte by byte because an offset into the raw vertex need not suit a float's alignment.
float f32At(const std::uint8_t* p, std::uint32_t offset) {
  float v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

// Reads a name of the given length into base + name; false when it does not fit the path.
bool readPath(ImportReader& in, const std::string& base, std::string* out) {
  std::uint32_t length = 0;
  if (!in.u32(&length)) return false;
  ASSERT_TEXT(base.size() + length < TEMP_TEXT_LENGTH, "strlen(baseDir) + nameLen < TEMP_TEXT_LENGTH");
  // The bound serves the joined path and the name buffer below alike: with a base of 20 characters
  // a length of 235 passes and 236 is refused.
  if (base.size() + length >= TEMP_TEXT_LENGTH) return false;
  char name[TEMP_TEXT_LENGTH] = {};
  if (!in.bytes(name, length)) return false;
  *out = base + std::string(name, strnlen(name, length));
  return true;
}

}  // namespace

// Reads the chunks strictly in file order: material path, textures, counts, vertex format,
// vertices, index format, indices. Nothing seeks, so even unused fields must be read at their
// exact size or everything after them shifts. A failure part way leaves the vertices and faces
// gathered so far in place, so the result is usable only when this returns true.
bool CLandImport::load(const char* fileName) {
  debugPrintf(8, "\nCLandImport::load %s", fileName);
  CBaseFile file;
  std::uint32_t version = 0;
  if (!CModelUtil::ReadModelFileHeader(fileName, &file, &version)) {
    land::landFatal("\nproblem locating base object data in model file");
    return false;
  }
  if (version < LAND_MODEL_MIN_VERSION) {
    char line[96];
    std::snprintf(line, sizeof line, "\nfile is wrong version, i want version %i", LAND_MODEL_MIN_VERSION);
    land::landFatal(line);
    return false;
  }
  const std::string name(fileName);
  const std::size_t slash = name.find_last_of('\\');
  // The folder keeps its trailing backslash so names can be appended directly: maps\a.b gives
  // maps\, and a bare a.b gives an empty base.
  const std::string base = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  numVertices = numFaces = numMaterials = 0;
  pVertices.clear();
  pFaces.clear();

  ImportReader in(file);
  std::uint32_t chunks = 0;
  if (!in.u32(&chunks)) return refuse(fileName, "mesh data truncated");
  ASSERT_TEXT(chunks != 0, "Materials != 0");
  const std::int32_t T = g_tileLength;
  std::vector<std::uint8_t> raw;
  for (std::uint32_t c = 0; c < chunks; ++c) {
    std::string materialPath;
    if (!readPath(in, base, &materialPath)) return refuse(fileName, "material name missing or too long");
    // addMaterial returns false both for a known path and for a full table; only in the second
    // case does findMaterial fail too. Chunks may thus share one material.
    if (!addMaterial(materialPath.c_str()) && findMaterial(materialPath.c_str()) >= numMaterials)
      return refuse(fileName, "more than 10 land materials");
    const std::uint32_t material = findMaterial(materialPath.c_str());

    std::uint32_t skipped[13];
    // Unused fields, read only to move on: 52 bytes from version 106, 40 before it, then 4 more.
    if (!in.bytes(skipped, 4 * (version >= 106 ? 13 : 10)) || !in.u32(&skipped[0]))
      return refuse(fileName, "mesh data truncated");
    std::uint32_t numTex = 0;
    if (!in.u32(&numTex)) return refuse(fileName, "mesh data truncated");
    ASSERT_TEXT(numTex <= MAX_TEXTURES, "numTex <= MAX_TEXTURES");
    for (std::uint32_t t = 0; t < numTex; ++t) {
      std::string texturePath;
      if (!readPath(in, base, &texturePath)) return refuse(fileName, "texture name missing or too long");
      // The result is ignored on purpose: a repeated name is not added again, yet it had to be
      // read to reach the next one.
      addTexture(material, texturePath.c_str());
    }
    const bool extraRead = in.u32(&skipped[0]);
    if (version >= 106) ASSERT(extraRead);
    if (!extraRead) return refuse(fileName, "mesh data truncated");
    std::uint32_t newVertices = 0, newIndices = 0;
    if (!in.u32(&skipped[0]) || !in.u32(&newVertices) || !in.u32(&newIndices))
      return refuse(fileName, "mesh data truncated");
    ASSERT(newVertices > 0);
    ASSERT_TEXT(newIndices > 0, "newFaces > 0");

    std::uint32_t vertexSize = OLD_VERTEX_SIZE, fvf = 0;
    if (version >= 106 && (!in.u32(&vertexSize) || !in.u32(&fvf))) return refuse(fileName, "mesh data truncated");
    std::uint32_t needed = OLD_VERTEX_SIZE;
    // A newer file with format code 0 also holds old-layout vertices, and the size it gives is
    // then replaced by 108.
    bool oldLayout = version < 106 || fvf == 0;
    if (oldLayout) {
      vertexSize = OLD_VERTEX_SIZE;
    } else {
      const std::uint32_t texSets = (fvf >> 8) & 0xF;
      if (!(fvf & FVF_XYZ) || !(fvf & FVF_NORMAL) || !(fvf & FVF_DIFFUSE) || texSets < 2) {
        debugPrintf(8, "\nLandscape file contains vertices with incorrect FVF");
        ASSERTMSG(false, "Landscape file contains vertices with incorrect FVF");
      }
      // Position 12, normal 12 and diffuse colour 4 make 28, the specular colour adds 4 and two uv
      // pairs 16, so 44 or 48 bytes. A larger vertex is accepted and its extra bytes are read but
      // not used.
      needed = 28 + ((fvf & FVF_SPECULAR) ? 4 : 0) + 16;
      if (vertexSize < needed || vertexSize > MAX_VERTEX_SIZE)
        return refuse(fileName, "vertex size does not hold its vertex format");
    }
    raw.resize(vertexSize);
    // Taken before the loop raises numVertices: it turns the chunk's own indices into indices of
    // pVertices.
    const std::uint32_t firstVertex = numVertices;
    for (std::uint32_t i = 0; i < newVertices; ++i) {
      if (!in.bytes(raw.data(), vertexSize)) return refuse(fileName, "vertices truncated");
      Vert v{};
      float x = 0, y = 0;
      if (oldLayout) {
        x = f32At(raw.data(), 0);
        y = f32At(raw.data(), 4);
        v.z = f32At(raw.data(), 8);
        v.alpha = f32At(raw.data(), 12);
        v.red = f32At(raw.data(), 16);
        v.green = f32At(raw.data(), 20);
        v.blue = f32At(raw.data(), 24);
        for (std::uint32_t k = 0; k < 4; ++k) v.uv[k / 2][k % 2] = f32At(raw.data(), 28 + 4 * k);
        for (std::uint32_t k = 0; k < 3; ++k) v.normal[k] = f32At(raw.data(), 92 + 4 * k);
      } else {
        x = f32At(raw.data(), 0);
        y = f32At(raw.data(), 4);
        v.z = f32At(raw.data(), 8);
        for (std::uint32_t k = 0; k < 3; ++k) v.normal[k] = f32At(raw.data(), 12 + 4 * k);
        std::uint32_t argb;
        std::memcpy(&argb, raw.data() + 24, 4);
        // Each 8-bit channel becomes 0 to 1, so 128 gives about 0.502, matching the float colours
        // of the old layout.
        v.alpha = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
        v.red = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
        v.green = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
        v.blue = static_cast<float>(argb & 0xFF) / 255.0f;
        // The specular colour, when present, sits at byte 28 and pushes the uv pairs to 32.
        const std::uint32_t tex = (fvf & FVF_SPECULAR) ? 32 : 28;
        for (std::uint32_t k = 0; k < 4; ++k) v.uv[k / 2][k % 2] = f32At(raw.data(), tex + 4 * k);
      }
      // Heights too: the height grid's conversion to integers would overflow on them.
      if (!(std::fabs(x) < MAX_COORDINATE) || !(std::fabs(y) < MAX_COORDINATE) || !(std::fabs(v.z) < MAX_COORDINATE))
        return refuse(fileName, "vertex coordinate out of range");
      // Distance from a whole number: 99.9 and 100.1 pass as rounding noise, while 100.5 is
      // reported and then rounded like the others.
      const float fx = std::fabs(x - std::trunc(x)), fy = std::fabs(y - std::trunc(y));
      if ((fx > 0.25f && fx < 0.75f) || (fy > 0.25f && fy < 0.75f)) {
        debugPrintf(8, "\nxy coordinate in land map is fractional %f, %f, %f", static_cast<double>(x),
                    static_cast<double>(y), static_cast<double>(v.z));
        ASSERT_TEXT(false, "xy coordinate in land map is fractional");
      }
      const std::int32_t ix = static_cast<std::int32_t>(std::round(x));
      const std::int32_t iy = static_cast<std::int32_t>(std::round(y));
      // Snaps toward zero to a multiple of T: with T 100, 250 becomes 200 and -250 becomes -200.
      // Rounding has to come first, or 199.9 would be cut to 199 and land on 100 instead of 200.
      v.x = ix - ix % T;
      v.y = iy - iy % T;
      v.chunkIndex = i;
      pVertices.push_back(v);
      ++numVertices;
    }

    std::uint32_t indexSize = 4;
    if (version >= 106) {
      std::uint32_t format = 0;
      if (!in.u32(&format)) return refuse(fileName, "mesh data truncated");
      indexSize = format == 2 ? 2 : 4;
    }
    const std::uint32_t triangles = newIndices / 3;
    for (std::uint32_t t = 0; t < triangles; ++t) {
      Face f{};
      for (std::uint32_t k = 0; k < 3; ++k) {
        std::uint32_t idx = 0;
        if (indexSize == 2) {
          std::uint16_t i16 = 0;
          if (!in.bytes(&i16, 2)) return refuse(fileName, "indices truncated");
          idx = i16;
        } else if (!in.u32(&idx)) {
          return refuse(fileName, "indices truncated");
        }
        // Checked against this chunk's count, so adding firstVertex below cannot point past
        // pVertices.
        if (idx >= newVertices) {
          ASSERT_TEXT(false, "IdxVal >= 0 && IdxVal < newVertices");
          return refuse(fileName, "index beyond the chunk's vertices");
        }
        f.local[k] = idx;
        // In a chunk that starts after 500 vertices, local index 3 becomes 503.
        f.global[k] = idx + firstVertex;
      }
      f.material = material;
      pFaces.push_back(f);
      ++numFaces;
    }
    // An index count that is not a multiple of three leaves its last indices unread as a
    // triangle; they are still part of the block.
    for (std::uint32_t k = 0; k < newIndices % 3; ++k) {
      std::uint32_t dummy = 0;
      if (!in.bytes(&dummy, indexSize)) return refuse(fileName, "indices truncated");
    }
  }

  // Counts triangles whose normal points down, for the log only; they stay in pFaces. The sign is
  // the z of (R - P) x (Q - P): P (0,0), Q (0,100), R (100,0) gives +1 and faces up, and swapping
  // Q and R gives -1.
  std::uint32_t down = 0;
  for (const Face& f : pFaces) {
    const Vert& P = pVertices[f.global[0]];
    const Vert& Q = pVertices[f.global[1]];
    const Vert& R = pVertices[f.global[2]];
    float a[3] = {float(R.x - P.x), float(R.y - P.y), R.z - P.z};
    float b[3] = {float(Q.x - P.x), float(Q.y - P.y), Q.z - P.z};
    for (float* e : {a, b}) {
      const float len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
      // Snapping can merge two corners, which leaves an edge of length 0; it stays zero and the
      // triangle is not counted.
      if (len > 0.0f)
        for (int k = 0; k < 3; ++k) e[k] /= len;
    }
    if (a[0] * b[1] - a[1] * b[0] < 0.0f) ++down;
  }
  if (down) debugPrintf(8, "\nOOPS! %i down facing polys", static_cast<std::int32_t>(down));
  return true;
}

#pragma once
// Model files (".rsm"): the loader that builds a CModel with its element trees, chooses
// lower-detail siblings by render quality and reports old or broken files; a one-element
// model made from another model's element; and the header reader for the landscape importer.
#include <cstdint>

class CBaseFile;
class CModel;

class CModelUtil {
 public:
  static constexpr std::uint32_t CURRENT_VERSION = 106;
  static constexpr std::uint32_t MIN_VERSION = 100;

  // Load flags.
  static constexpr std::uint32_t LOAD_DYNAMIC = 1;       // dynamic mesh objects, committed per element
  static constexpr std::uint32_t LOAD_NO_COMMIT = 2;     // with LOAD_DYNAMIC: the caller commits
  static constexpr std::uint32_t LOAD_TOOL = 4;          // tool objects; wins over LOAD_DYNAMIC
  static constexpr std::uint32_t LOAD_DEFAULT_CLASS = 8;  // no class lookup

  // Deepest element nesting a file may hold; deeper files are refused.
  static constexpr std::uint32_t MAX_ELEMENT_DEPTH = 256;
  // Longest element or class name kept; the rest is skipped.
  static constexpr std::uint32_t MAX_NAME = 256;

  // lod and switchValue apply to files with a single level; pExistingModel, when given, is
  // filled instead of a new model. Null on failure (the partly built model destroyed).
  static CModel* LoadModel(const char* pFilenameIn, std::uint32_t lod = 0, float switchValue = 1.0f,
                           CModel* pExistingModel = nullptr, std::uint32_t loadFlags = 0);
  static bool CreateModelFromElement(CModel* pSourceModel, CModel** ppDestModel, const char* pElementName);
  // Opens path into file and leaves it at the first mesh element's mesh data block.
  static bool ReadModelFileHeader(const char* path, CBaseFile* file, std::uint32_t* pVersion);
  static std::uint32_t GetMinVersionNumber() { return MIN_VERSION; }
};

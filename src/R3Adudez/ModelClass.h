#pragma once
// Model classes: named, ordered lists of element names read from "classdef\<name>.def".
// An element's position in its model's class is its animation node id, so all models of
// one class share their node numbering. The manager keeps every class and name in fixed
// buffers until ReleaseClasses; class ids are table positions and stay valid until then.
#include <cstdint>

constexpr int NAME_BUFFER_SIZE = 8192;               // bytes for all class and element names
constexpr std::uint32_t MAX_MODEL_ELEMENTS = 1024;   // element names of all classes together
constexpr std::uint32_t MAX_MODEL_CLASSES = 32;      // the default class included

class CModelClass {
 public:
  CModelClass(std::uint32_t id, const char* name, const char** elementNames)
      : id(id), name(name), numElements(0), ppElementNames(elementNames) {}

  std::uint32_t GetId() const { return id; }
  const char* GetName() const { return name; }
  std::uint16_t GetNumElements() const { return numElements; }
  const char* GetElementName(std::uint32_t index) const;  // null outside the list

  // The position of the first element name equal to name, ignoring ASCII case.
  bool FindElementIndex(const char* name, std::uint32_t* index) const;

 private:
  friend class ModelClassParser;
  std::uint32_t id;
  const char* name;           // in the manager's name buffer
  std::uint16_t numElements;
  const char** ppElementNames;  // numElements entries of the manager's name-pointer buffer
};

namespace ModelClassManager {

// Allocates the buffers and adds the class "default"; false (nothing kept) on failure or
// when already initialised.
bool Init();
void Shutdown();
// Back to the default class alone (id 0); every earlier class id becomes invalid.
bool ReleaseClasses();

// Finds a class by name (ASCII case ignored); with loadIfMissing, an unknown name loads
// "classdef\<name>.def" and searches again.
bool FindClass(const char* name, std::uint32_t* id, bool loadIfMissing);
// Adds the classes of one class file; false only when it cannot be opened.
bool LoadClassFile(const char* pFilename);
CModelClass* GetClass(std::uint32_t id);  // null (reported) for an id not in the table
CModelClass* GetDefaultClass();

std::uint32_t GetNumClasses();
std::uint32_t GetDefaultClassId();
bool IsInitialised();
// Buffer use, for callers that watch the fixed limits.
std::uint32_t GetNameBytesUsed();
std::uint32_t GetTotalElements();

// The "ModelClassManager error" message box.
void ShowError(const char* pError);

}  // namespace ModelClassManager

// Frees everything and leaves the manager uninitialised, without reports: for test fixtures.
void resetModelClassManager();

/*
 * Reads model classes from text files into a fixed table and finds them by name. Init allocates
 * three buffers: name characters, pointers to element names, and the class table. Names are packed
 * one after another at pNextName, and each finished class owns a consecutive run of name pointers
 * beginning at the namePtrCursor of its time. FindClass can call LoadClassFile, which has
 * parseClass fill the slot at numClasses and counts that slot only once the class is complete. The
 * classes merely point into the buffers, so resetting or freeing these invalidates the names
 * handed out earlier.
 */
#include "R3Adudez/ClassDefText.h"
#include "R3Adudez/ModelClass.h"

#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "winfile/BaseFile.h"

#include <cstdio>
#include <cstring>
#include <new>

// Grants the class-file parser the right to grow a class's element list.
class ModelClassParser {
 public:
  static void appendElement(CModelClass* pClass) { ++pClass->numElements; }
};

namespace {

constexpr const char* CLASS_FILE_FORMAT = "classdef\\%s.def";
constexpr const char* DEFAULT_CLASS_NAME = "default";

char* pNameBuffer = nullptr;
char* pNextName = nullptr;
const char** ppNamePtrBuffer = nullptr;
std::uint32_t namePtrCursor = 0;  // first free entry of ppNamePtrBuffer
std::uint32_t totalElements = 0;
CModelClass** ppClass = nullptr;
std::uint16_t numClasses = 0;
std::uint32_t defaultClassId = 0;
bool initialised = false;

void deleteClasses() {
  if (!ppClass) return;
  // Covers the whole table and not just numClasses entries, so a slot filled but not yet counted
  // is freed as well. Unused slots hold null, which delete ignores.
  for (std::uint32_t i = 0; i < MAX_MODEL_CLASSES; ++i) {
    delete ppClass[i];
    ppClass[i] = nullptr;
  }
}

// Also works on a half-built state, because deleting null does nothing; Init relies on this when
// one of its allocations fails. The classes must go before the table that points to them.
void freeAll() {
  deleteClasses();
  delete[] ppClass;
  delete[] ppNamePtrBuffer;
  delete[] pNameBuffer;
  ppClass = nullptr;
  ppNamePtrBuffer = nullptr;
  pNameBuffer = pNextName = nullptr;
  namePtrCursor = totalElements = 0;
  numClasses = 0;
  defaultClassId = 0;
  initialised = false;
}

bool findLoadedClass(const char* name, std::uint32_t* id) {
  for (std::uint32_t i = 0; i < numClasses; ++i) {
    if (crt::stricmp(ppClass[i]->GetName(), name) == 0) {
      if (id) *id = i;
      return true;
    }
  }
  return false;
}

// A name is copied straight into the buffer, so a name is only started when the longest one
// (127 characters and its terminator) fits with a byte to spare.
bool nameBufferHasRoom() {
  // The highest offset at which a name may start is 8062, since 8062 + 129 = 8191 is still below
  // 8192.
  const bool room = ((pNextName - pNameBuffer) + 129) < NAME_BUFFER_SIZE;
  ASSERT_TEXT(room, "((pNextName - pNameBuffer) + 129) < NAME_BUFFER_SIZE");
  return room;
}

bool addDefaultClass() {
  if (findLoadedClass(DEFAULT_CLASS_NAME, nullptr)) return false;
  // The class stores the pointer before the text is there; the copy below fills it in. "default"
  // takes 8 bytes with its terminator, so in a fresh buffer the next name starts at offset 8.
  auto* pClass = new (std::nothrow) CModelClass(numClasses, pNextName, &ppNamePtrBuffer[namePtrCursor]);
  if (!pClass) {
    ModelClassManager::ShowError("Failed to allocate default class");
    return false;
  }
  std::strcpy(pNextName, DEFAULT_CLASS_NAME);
  pNextName += std::strlen(DEFAULT_CLASS_NAME) + 1;
  ppClass[numClasses] = pClass;
  defaultClassId = numClasses;
  ++numClasses;
  return true;
}

// Reads one class (from its "class" line to its '}') into table slot id. False at the end of
// the file or on an error; a class left unfinished is freed, so its slot stays empty.
bool parseClass(CBaseFile& file, std::uint32_t id) {
  ASSERT(initialised);
  ASSERT(id < MAX_MODEL_CLASSES);
  if (!initialised || id >= MAX_MODEL_CLASSES) return false;

  CModelClass* pClass = nullptr;
  bool inBraces = false;
  char line[CLASSDEF_LINE_SIZE];
  // The name pointers of the dropped class are reused by the next one, because namePtrCursor has
  // not moved yet.
  auto abandon = [&]() {
    delete pClass;
    ppClass[id] = nullptr;
    return false;
  };

  while (file.ReadLine(line, sizeof line)) {
    cleanClassDefLine(line);
    if (inBraces) {
      // A '{' that no "class" line came before (the class line held the brace itself).
      ASSERT(pClass);
      if (!pClass) return false;
      if (std::strchr(line, '}')) {
        // Only the closing brace claims the pointer entries. With the cursor at 10 and three
        // elements, entries 10 to 12 belong to this class and the next class starts at 13.
        namePtrCursor += pClass->GetNumElements();
        return true;
      }
      if (!nameBufferHasRoom()) return abandon();
      const std::uint32_t slot = namePtrCursor + pClass->GetNumElements();
      ASSERT(totalElements < MAX_MODEL_ELEMENTS);
      if (totalElements >= MAX_MODEL_ELEMENTS || slot >= MAX_MODEL_ELEMENTS) return abandon();
      const std::size_t length = copyClassDefToken(line, pNextName);
      ppNamePtrBuffer[slot] = pNextName;
      ModelClassParser::appendElement(pClass);
      ++totalElements;
      pNextName += length + 1;
      continue;
    }
    if (std::strchr(line, '{')) {
      inBraces = true;
      continue;
    }
    const char* word = std::strstr(line, "class");
    if (!word) continue;
    // A second "class" line before the braces: the later one names the class.
    ASSERT(pClass == NULL);
    if (pClass) {
      delete pClass;
      pClass = ppClass[id] = nullptr;
    }
    if (!nameBufferHasRoom()) return false;
    const std::size_t length = copyClassDefToken(classNameStart(word), pNextName);
    // The class being read is not counted in numClasses yet, so it cannot match itself. pNextName
    // has not advanced either, so a duplicate name takes up no buffer space.
    if (findLoadedClass(pNextName, nullptr)) {
      ASSERTMSG(false, "Duplicate class name");
      ModelClassManager::ShowError("Duplicate class name");
      return false;
    }
    pClass = new (std::nothrow) CModelClass(id, pNextName, &ppNamePtrBuffer[namePtrCursor]);
    if (!pClass) {
      ModelClassManager::ShowError("Failed to allocate new class");
      return false;
    }
    ppClass[id] = pClass;
    pNextName += length + 1;
  }
  // The file ended before a closing brace: a class already begun is dropped, while having none is
  // the normal end of a file.
  return pClass ? abandon() : false;
}

}  // namespace

namespace ModelClassManager {

bool Init() {
  ASSERT(pNameBuffer == NULL);
  // A second start would drop every class and its buffers on the floor.
  if (pNameBuffer) return false;
  pNameBuffer = new (std::nothrow) char[NAME_BUFFER_SIZE];
  ASSERT(pNameBuffer);
  // The trailing parentheses zero the table, which deleteClasses needs because it deletes every
  // slot.
  ppClass = new (std::nothrow) CModelClass*[MAX_MODEL_CLASSES]();
  ppNamePtrBuffer = new (std::nothrow) const char*[MAX_MODEL_ELEMENTS]();
  if (!pNameBuffer || !ppClass || !ppNamePtrBuffer) {
    freeAll();
    return false;
  }
  pNextName = pNameBuffer;
  namePtrCursor = totalElements = 0;
  numClasses = 0;
  initialised = true;
  if (!addDefaultClass()) {
    freeAll();
    return false;
  }
  return true;
}

void Shutdown() {
  // Nulled straight after the delete so that freeAll does not free the same buffer again.
  delete[] ppNamePtrBuffer;
  ppNamePtrBuffer = nullptr;
  if (ppClass) {
    for (std::uint32_t i = 0; i < numClasses; ++i) ASSERT(ppClass[i]);
  }
  freeAll();
}

// Keeps the three allocations and rewinds their cursors. Names read afterwards overwrite the old
// text, so pointers from GetName or GetElementName must not be kept across this call.
bool ReleaseClasses() {
  ASSERT(initialised);
  ASSERT(ppNamePtrBuffer);
  ASSERT(ppClass);
  if (!initialised || !ppNamePtrBuffer || !ppClass) return false;
  namePtrCursor = totalElements = 0;
  deleteClasses();
  numClasses = 0;
  ASSERT(pNameBuffer);
  if (!pNameBuffer) return false;
  pNextName = pNameBuffer;
  return addDefaultClass();
}

bool FindClass(const char* name, std::uint32_t* id, bool loadIfMissing) {
  if (!name) return false;
  if (findLoadedClass(name, id)) return true;
  if (!loadIfMissing) return false;
  char fileName[FILE_NAME_SIZE];
  const int length = std::snprintf(fileName, sizeof fileName, CLASS_FILE_FORMAT, name);
  // snprintf returns the length it needed, so a value at or above the buffer size means the path
  // was cut short and must not be opened.
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof fileName) return false;
  if (!LoadClassFile(fileName) || numClasses == 0) return false;
  // A file that opened may still lack a class of this name, so the result comes from a second
  // search.
  return findLoadedClass(name, id);
}

bool LoadClassFile(const char* pFilename) {
  ASSERT(initialised);
  ASSERT(pFilename);
  if (!initialised || !pFilename) return false;
  CBaseFile file;
  if (!file.Open(pFilename, FILE_READ | FILE_BUFFERED)) return false;
  for (;;) {
    if (numClasses >= MAX_MODEL_CLASSES) {
      ShowError("Too many model classes\nIncrease MAX_MODEL_CLASSES");
      break;
    }
    // Stops at the first class that cannot be completed. Classes finished before it stay in the
    // table, and the call still returns true.
    if (!parseClass(file, numClasses)) break;
    ++numClasses;
  }
  file.Close();
  return true;
}

CModelClass* GetClass(std::uint32_t id) {
  ASSERT(id < numClasses);
  return id < numClasses ? ppClass[id] : nullptr;
}

CModelClass* GetDefaultClass() {
  ASSERT(defaultClassId < numClasses);
  return defaultClassId < numClasses ? ppClass[defaultClassId] : nullptr;
}

std::uint32_t GetNumClasses() { return numClasses; }
std::uint32_t GetDefaultClassId() { return defaultClassId; }
bool IsInitialised() { return initialised; }
std::uint32_t GetNameBytesUsed() { return pNameBuffer ? static_cast<std::uint32_t>(pNextName - pNameBuffer) : 0; }
std::uint32_t GetTotalElements() { return totalElements; }

void ShowError(const char* pError) {
  ASSERT(pError);
  // MB_ICONWARNING is the exclamation icon.
  MessageBoxA(nullptr, pError ? pError : "", "ModelClassManager error", MB_OK | MB_ICONWARNING);
}

}  // namespace ModelClassManager

void resetModelClassManager() { freeAll(); }

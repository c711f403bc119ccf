// Reading block files: the loader, the recursive-descent parser and the top-level scanner.
#include "utility/blockFile.h"

#include "platform/crt/Crt.h"
#include "platform/win32/PathMap.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }
bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

const char* skipBlanksAndComments(const char* p) {
  for (;;) {
    while (isBlank(*p)) ++p;
    if (p[0] != '/' || p[1] != '/') return p;
    while (!isLineEnd(*p)) ++p;
  }
}

// A name runs up to the next blank or line end, so "name{" is one token.
std::size_t tokenLength(const char* p) {
  std::size_t n = 0;
  while (p[n] != '\0' && p[n] != ' ' && p[n] != '\t' && p[n] != '\r' && p[n] != '\n') ++n;
  return n;
}

const char* skipToLineEnd(const char* p) {
  while (!isLineEnd(*p)) ++p;
  return p;
}

// Reads a whole file into a new NUL-terminated buffer. An empty file gives true, size 0
// and no buffer.
bool blockFileReadWholeFile(const char* path, char** text, std::uint32_t* size) {
  *text = nullptr;
  *size = 0;
  CBaseFile file;
  if (!file.Open(path, FILE_READ)) return false;
  std::uint32_t length = file.GetSize();
  if (length == 0) {
    char none;
    file.Read(&none, 0);  // an empty file is read too, so that a pack being built gets it
    return true;
  }
  char* buffer = new (std::nothrow) char[static_cast<std::size_t>(length) + 1];
  if (!buffer) return false;
  std::uint32_t got = 0;
  file.Read(buffer, length, &got);
  if (got != length) {
    delete[] buffer;
    return false;
  }
  buffer[length] = '\0';
  *text = buffer;
  *size = length;
  return true;
}

// Where the name and the value text of a value line lie.
struct ValueLine {
  const char* name;
  std::size_t nameLength;
  const char* value;
  std::size_t valueLength;
};

bool measureValueLine(const char* text, ValueLine* line) {
  const char* p = skipBlanksAndComments(text);
  if (!isNameStart(*p) && *p != '#') return false;
  std::size_t nameLength = tokenLength(p);
  if (nameLength > MAX_PARAMETER_NAME_LENGTH) return false;
  const char* valueStart = p + nameLength;
  while (*valueStart == ' ' || *valueStart == '\t') ++valueStart;
  if (valueStart[0] == '/' && valueStart[1] == '/') valueStart = skipToLineEnd(valueStart);
  std::size_t valueLength = static_cast<std::size_t>(skipToLineEnd(valueStart) - valueStart);
  if (valueLength > MAX_PARAMETER_VALUE_LENGTH) return false;
  *line = {p, nameLength, valueStart, valueLength};
  return true;
}

bool isValueLine(const char* text) {
  ValueLine line;
  return measureValueLine(text, &line);
}

// Files being loaded on this thread, outermost first (host paths, absolute and normalised):
// guards include chains against cycles and runaway depth.
thread_local std::vector<std::string> s_loadingFiles;

std::string fileKey(const char* path) {
  std::error_code error;
  std::filesystem::path host = std::filesystem::absolute(platform::hostPath(path), error);
  return host.lexically_normal().string();
}

class LoadingFileGuard {
 public:
  explicit LoadingFileGuard(const char* path) { s_loadingFiles.push_back(fileKey(path)); }
  ~LoadingFileGuard() { s_loadingFiles.pop_back(); }
  LoadingFileGuard(const LoadingFileGuard&) = delete;
  LoadingFileGuard& operator=(const LoadingFileGuard&) = delete;
};

bool isBeingLoaded(const std::string& key) {
  for (const std::string& file : s_loadingFiles) {
    if (file == key) return true;
  }
  return false;
}

// Soft failures already seen in the text being parsed. A block that fails is read again as
// a value line by its parent, which then reads the failed block's items as its own: without
// these records a file of nested failing blocks would be parsed once per level or worse.
struct FailureMemo {
  // Sub-block starts that failed, keyed by position and nesting level.
  using Key = std::pair<const char*, std::uint32_t>;
  std::set<Key> failed;
  static Key key(const char* p, std::uint32_t level) { return {p, level}; }
  // Item positions of blocks that failed: reading items from such a position reads the same
  // items again and fails at the same place, so any block that gets there fails at once.
  std::unordered_set<const char*> doomed;
  // Item positions of the blocks being parsed, innermost last.
  std::vector<const char*> visited;
};
thread_local FailureMemo* s_memo = nullptr;

class FailureMemoScope {
 public:
  FailureMemoScope() : previous(s_memo) { s_memo = &memo; }
  ~FailureMemoScope() { s_memo = previous; }
  FailureMemoScope(const FailureMemoScope&) = delete;
  FailureMemoScope& operator=(const FailureMemoScope&) = delete;

 private:
  FailureMemo memo;
  FailureMemo* previous;
};

// Lines read by the parser on this thread (see blockFileLinesParsed).
thread_local std::uint64_t s_linesParsed = 0;
// Blocks being parsed on this thread, included files counted in (see MAX_BLOCK_NESTING).
thread_local std::uint32_t s_openBlocks = 0;

class OpenBlock {
 public:
  OpenBlock() { ++s_openBlocks; }
  ~OpenBlock() { --s_openBlocks; }
  OpenBlock(const OpenBlock&) = delete;
  OpenBlock& operator=(const OpenBlock&) = delete;
};

// How an attempt to read a block ended. A text that ends inside a block ends every block
// around it too: none of them can be closed any more, and reading the failed block again
// as a value line one level up would only parse the rest of the text once per level. A
// block past the nesting cap that is not well-formed is read no further: its enclosing
// block fails (Unreadable) instead of reading it line by line as values.
enum class Outcome { Parsed, Failed, TextEnded, Unreadable };

}  // namespace

// The parser proper; a friend of CBlock so that it can keep the parsed counts.
class BlockParser {
 public:
  // Steps over an optional block comment, the name and "{". Returns the position after
  // the brace, or null when no block starts here.
  static const char* matchHeader(const char* p, char (&name)[MAX_PARAMETER_NAME_LENGTH + 1]) {
    p = skipBlanksAndComments(p);
    if (p[0] == '/' && p[1] == '*') {
      const char* end = std::strstr(p + 2, "*/");
      if (!end) return nullptr;
      p = skipBlanksAndComments(end + 2);
    }
    name[0] = '\0';
    if (isNameStart(*p)) {
      std::size_t length = tokenLength(p);
      if (length > MAX_PARAMETER_NAME_LENGTH) return nullptr;
      std::memcpy(name, p, length);
      name[length] = '\0';
      p += length;
    }
    p = skipBlanksAndComments(p);
    if (*p != '{') return nullptr;
    return p + 1;
  }

  // Passes over the block that starts at p without building it, reading its items the way
  // parse does but without recursion; *after is the position after its "}" and the blanks
  // behind it.
  static Outcome skipSubBlock(const char* p, const char** after) {
    char name[MAX_PARAMETER_NAME_LENGTH + 1];
    p = matchHeader(p, name);
    if (!p) return Outcome::Failed;
    std::size_t depth = 1;
    for (;;) {
      p = skipBlanksAndComments(p);
      ++s_linesParsed;
      if (*p == '\0') return Outcome::TextEnded;
      if (*p == '}') {
        ++p;
        if (--depth == 0) {
          *after = skipBlanksAndComments(p);
          return Outcome::Parsed;
        }
        continue;
      }
      if (*p == '#') {
        p = skipToLineEnd(p);
        continue;
      }
      if (const char* body = matchHeader(p, name)) {
        p = body;
        ++depth;
        continue;
      }
      if (!isValueLine(p)) return Outcome::Failed;
      p = skipToLineEnd(p);
    }
  }

  static Outcome parse(const char** text, CBlock** out, std::uint32_t nestLevel, std::uint32_t maxNestLevel) {
    *out = nullptr;
    char name[MAX_PARAMETER_NAME_LENGTH + 1];
    ++s_linesParsed;
    const char* p = matchHeader(*text, name);
    if (!p) return Outcome::Failed;
    CBlock* block = new (std::nothrow) CBlock(name);
    if (!block) return Outcome::Failed;
    OpenBlock open;
    const std::size_t firstVisited = s_memo ? s_memo->visited.size() : 0;
    Outcome outcome = readItems(block, p, nestLevel, maxNestLevel);
    if (outcome == Outcome::Unreadable) outcome = Outcome::Failed;  // for the levels above, a failure like any
    if (s_memo) {
      auto& visited = s_memo->visited;
      if (outcome == Outcome::Failed) s_memo->doomed.insert(visited.begin() + firstVisited, visited.end());
      visited.resize(firstVisited);
    }
    if (outcome != Outcome::Parsed) {
      delete block;
      return outcome;
    }
    *text = skipBlanksAndComments(p + 1);
    *out = block;
    return Outcome::Parsed;
  }

  // The items of a block up to its "}", which p is left on.
  static Outcome readItems(CBlock* block, const char*& p, std::uint32_t nestLevel, std::uint32_t maxNestLevel) {
    for (;;) {
      p = skipBlanksAndComments(p);
      ++s_linesParsed;
      if (*p == '}') return Outcome::Parsed;
      if (*p == '\0') return Outcome::TextEnded;
      if (s_memo) {
        if (s_memo->doomed.count(p)) return Outcome::Failed;
        s_memo->visited.push_back(p);
      }
      if (*p == '#') {
        if (crt::strnicmp(p, "#include", 8) == 0) include(block, p, nestLevel, maxNestLevel);
        p = skipToLineEnd(p);
        continue;
      }
      Outcome sub = trySubBlock(block, p, nestLevel, maxNestLevel);
      if (sub == Outcome::Parsed) continue;
      if (sub != Outcome::Failed) return sub;
      CActualParameter* value = nullptr;
      if (!parseParameter(p, &value)) return Outcome::Failed;
      adoptValue(block, value);
      p = skipToLineEnd(p);
    }
  }

  // Reads the sub-block that starts at p into block (p then moves past it). Failed when no
  // sub-block starts here: the caller then reads the text as a value line. Past the nesting
  // cap the sub-block is only passed over, and one that is not well-formed is Unreadable.
  static Outcome trySubBlock(CBlock* block, const char*& p, std::uint32_t nestLevel, std::uint32_t maxNestLevel) {
    FailureMemo::Key key = FailureMemo::key(p, nestLevel + 1);
    if (s_memo && s_memo->failed.count(key)) return Outcome::Failed;
    Outcome outcome;
    if (s_openBlocks >= MAX_BLOCK_NESTING) {
      // Only the recursion is bounded here; the enclosing blocks and the file go on.
      const char* after = nullptr;
      outcome = skipSubBlock(p, &after);
      if (outcome == Outcome::Failed) return Outcome::Unreadable;
      if (outcome == Outcome::Parsed) {
        assertFailedMsg(concatStrings("Exceeded the parser's nesting cap of ", intToString(MAX_BLOCK_NESTING),
                                      " blocks, sub-block skipped unread, offending block name = ", block->name),
                        "(openBlocks<MAX_BLOCK_NESTING)", __FILE__, __LINE__);
        p = after;
      }
    } else {
      CBlock* child = nullptr;
      const char* childText = p;
      outcome = parse(&childText, &child, nestLevel + 1, maxNestLevel);
      if (outcome == Outcome::Parsed) {
        // Kept all the same: the limit is the caller's expectation, not a reason to lose data.
        if (nestLevel > maxNestLevel) {
          assertFailedMsg(concatStrings("Exceeded maximum nesting level, offending block name = ", block->name),
                          "(nestLevel<=maxNestLevel)", __FILE__, __LINE__);
        }
        adoptSubBlock(block, child);
        p = childText;
      }
    }
    if (outcome == Outcome::Failed && s_memo) s_memo->failed.insert(key);
    return outcome;
  }

  // The block takes ownership; a child the list finds no memory for is freed.
  static void adoptSubBlock(CBlock* block, CBlock* child) {
    if (block->children.append(child))
      ++block->subBlockCount;
    else
      delete child;
  }
  static void adoptValue(CBlock* block, CActualParameter* value) {
    if (block->children.append(value))
      ++block->valueCount;
    else
      delete value;
  }

  // Loads the file named on an include line; its top-level blocks become sub-blocks here.
  static void include(CBlock* block, const char* line, std::uint32_t nestLevel, std::uint32_t maxNestLevel) {
    CActualParameter* parameter = nullptr;
    if (!parseParameter(line, &parameter)) return;
    char path[MAX_PARAMETER_VALUE_LENGTH + 1];
    parameter->getString(path, sizeof path);
    delete parameter;

    // The path is taken from the current directory, whichever folder the including file is in.
    if (isBeingLoaded(fileKey(path))) {
      assertFailedMsg(concatStrings("Include file - ", path, " - includes itself through its own includes, skipped"),
                      "!includeCycle", __FILE__, __LINE__);
      return;
    }
    if (s_loadingFiles.size() >= MAX_INCLUDE_DEPTH) {
      assertFailedMsg(concatStrings("Include file - ", path, " - too many nested include files, skipped"),
                      "includeDepth < MAX_INCLUDE_DEPTH", __FILE__, __LINE__);
      return;
    }
    SimpleList<CBlock*> loaded;
    // The included blocks continue this block's nesting.
    std::uint32_t remaining = nestLevel <= maxNestLevel + 1 ? maxNestLevel - nestLevel + 1 : 0;
    if (!loadBlockFile(path, loaded, remaining)) {
      assertFailedMsg(concatStrings("Include file - ", path,
                                    " - referenced from a blockfile, not able to load (missing file?)"),
                      "0", __FILE__, __LINE__);
      loaded.deleteAllItems();
      return;
    }
    loaded.rewind();
    CBlock* item = nullptr;
    while (loaded.getCurrentListItem(&item)) {
      adoptSubBlock(block, item);
      loaded.advanceListCursor();
    }
    loaded.clear();
  }
};

bool parseParameter(const char* text, CActualParameter** out) {
  *out = nullptr;
  ValueLine line;
  if (!measureValueLine(text, &line)) return false;
  CActualParameter* parameter = new (std::nothrow) CActualParameter();
  if (!parameter) return false;
  std::memcpy(parameter->name, line.name, line.nameLength);
  parameter->name[line.nameLength] = '\0';
  std::memcpy(parameter->value, line.value, line.valueLength);
  parameter->value[line.valueLength] = '\0';
  *out = parameter;
  return true;
}

bool parseBlock(char** text, CBlock** out, std::uint32_t nestLevel, std::uint32_t maxNestLevel) {
  *out = nullptr;
  if (!text || !*text) return false;
  FailureMemoScope memo;
  const char* p = *text;
  if (BlockParser::parse(&p, out, nestLevel, maxNestLevel) != Outcome::Parsed) return false;
  *text += p - *text;
  return true;
}

bool loadBlockFile(const char* path, SimpleList<CBlock*>& list, std::uint32_t maxNestLevel) {
  if (!path || !*path) return false;
  // Includes are checked before they load; this only stops a runaway chain of direct calls.
  if (s_loadingFiles.size() > MAX_INCLUDE_DEPTH) return false;
  LoadingFileGuard loading(path);
  char* text = nullptr;
  std::uint32_t size = 0;
  if (!blockFileReadWholeFile(path, &text, &size)) return false;
  if (size == 0) return true;

  FailureMemoScope memo;
  const char* p = text;
  for (;;) {
    CBlock* block = nullptr;
    if (BlockParser::parse(&p, &block, 0, maxNestLevel) != Outcome::Parsed) break;
    if (!list.append(block)) delete block;
  }
  delete[] text;
  return true;
}

std::uint64_t blockFileLinesParsed() { return s_linesParsed; }

bool loadFirstBlock(const char* path, CBlock** out, std::uint32_t maxNestLevel) {
  *out = nullptr;
  SimpleList<CBlock*> list;
  if (!loadBlockFile(path, list, maxNestLevel) || list.HowManyItems() == 0) {
    list.deleteAllItems();
    return false;
  }
  list.rewind();
  list.getCurrentListItem(out);
  list.advanceListCursor();
  CBlock* other = nullptr;
  while (list.getCurrentListItem(&other)) {
    delete other;
    list.advanceListCursor();
  }
  list.clear();
  return true;
}

char* skipBlockText(char* text) {
  std::int32_t braceCount = 0;
  char* p = text;
  for (; *p; ++p) {
    if (*p == '{') {
      ++braceCount;
    } else if (*p == '}') {
      if (--braceCount == 0) return p + 1;
    }
  }
  ASSERT(!braceCount);
  return p;
}

bool scanBlockFile(const char* path, char** text, SimpleList<char*>& list) {
  *text = nullptr;
  if (!path || !*path) return false;
  char* buffer = nullptr;
  std::uint32_t size = 0;
  if (!blockFileReadWholeFile(path, &buffer, &size) || size == 0) return false;

  std::vector<char*> found;
  char* p = buffer + (skipBlanksAndComments(buffer) - buffer);
  while (*p) {
    if (*p == '{') {
      found.push_back(p);
      p = skipBlockText(p);
    } else {
      // A name on its own line, its brace on a following one (as the writer puts them).
      char* line = p;
      p += skipToLineEnd(p) - p;
      p += skipBlanksAndComments(p) - p;
      if (*p == '{') {
        found.push_back(line);
        p = skipBlockText(p);
      } else {
        ASSERT(0);
        continue;
      }
    }
    p += skipBlanksAndComments(p) - p;
  }
  // Last block first, as the list grows at its head.
  for (auto it = found.rbegin(); it != found.rend(); ++it) list.append(*it);
  *text = buffer;
  return true;
}

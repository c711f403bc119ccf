#pragma once
// Block files: the text format of most game data. A file is a sequence of named blocks
// in braces; a block holds value lines ("name<blanks>value text") and further blocks,
// and may pull in the top-level blocks of another file with "#include path".
//
//   Vadad
//   {
//       speed   10.5    // metres per second
//       Weapon
//       {
//           name    cannon
//       }
//   }
//
// Names compare by their first 32 characters without regard to case. Values are kept
// as text and converted by the typed getters on every read.
#include "utility/SimpleList.h"
#include "utility/vectormath.h"

#include <cstddef>
#include <cstdint>

class CBaseFile;

constexpr std::uint32_t PARAMETER_ACTUAL = 0;
constexpr std::uint32_t PARAMETER_BLOCK = 1;

constexpr std::size_t MAX_PARAMETER_NAME_LENGTH = 32;
constexpr std::size_t MAX_PARAMETER_VALUE_LENGTH = 256;
constexpr std::uint32_t FILE_BUFFER_SIZE = 4096;
// Longest chain of files including each other; deeper includes are reported and skipped.
constexpr std::uint32_t MAX_INCLUDE_DEPTH = 16;
// Blocks open at once on one thread, included files counted in. Far above any caller's
// nesting limit, it only bounds the parser's recursion: a block nested deeper is reported
// and passed over unread.
constexpr std::uint32_t MAX_BLOCK_NESTING = 256;

class CBlockFileWriter;

class CParameter {
 public:
  virtual ~CParameter() = default;
  virtual std::uint32_t getType() const = 0;
  virtual CParameter* clone() const = 0;
  virtual bool write(CBlockFileWriter* writer, std::uint32_t depth, bool indent) const = 0;

  const char* getName() const { return name; }
  // Keeps the first 32 characters; a longer name is cut and reported (false).
  bool setName(const char* newName);
  // First 32 characters, case ignored.
  bool hasName(const char* other) const;

 protected:
  char name[MAX_PARAMETER_NAME_LENGTH + 1] = {};
};

class CActualParameter : public CParameter {
 public:
  CActualParameter() = default;
  CActualParameter(const char* name, const char* value);

  std::uint32_t getType() const override { return PARAMETER_ACTUAL; }
  CParameter* clone() const override;
  bool write(CBlockFileWriter* writer, std::uint32_t depth, bool indent) const override;

  const char* getValue() const { return value; }

  // Typed reads of the value text; a failed read leaves the destination as it is
  // (list reads keep the numbers converted before the failure).
  bool getFloat(float* out) const;
  bool getInt(std::int32_t* out) const;
  // Length of the text without a trailing "//" comment and trailing blanks; at least 1.
  std::uint32_t getStringSize() const;
  // The text without comment and trailing blanks. The unbounded form needs
  // getStringSize() + 1 bytes; the bounded form cuts and reports a longer text.
  void getString(char* out) const;
  bool getString(char* out, std::size_t capacity) const;
  bool getVector(Vector3* out) const;
  bool getVector4(float out[4]) const;
  // Nine numbers, row by row.
  bool getMatrix(Matrix3x3* out) const;
  // Three angles in degrees "a, b, c", stored reversed (z = a, y = b, x = c) and in
  // radians wrapped into [-pi, pi]; Vector3::toRotationMatrix turns them into a rotation.
  bool getOrientation(Vector3* out) const;

  // Overwrite the value text; a text that does not fit the 256 characters is cut and reported (false).
  bool setFloat(float v);
  bool setInt(std::int32_t v);
  bool setString(const char* text);
  bool setVector(const Vector3& v);
  bool setMatrix(const Matrix3x3& m);

 private:
  friend bool parseParameter(const char* text, CActualParameter** out);
  char value[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
};

class CBlock : public CParameter {
 public:
  CBlock() = default;
  explicit CBlock(const char* name);
  ~CBlock() override;

  std::uint32_t getType() const override { return PARAMETER_BLOCK; }
  CParameter* clone() const override;
  bool write(CBlockFileWriter* writer, std::uint32_t depth, bool indent) const override;
  virtual bool isBlock() const { return true; }

  // Navigation.
  bool getParameter(std::uint32_t n, CParameter** out) const;
  bool getSubBlock(std::uint32_t n, CBlock** out) const;
  bool findParameter(const char* name, CParameter** out) const;
  bool findSubBlock(const char* name, CBlock** out) const;
  std::uint32_t getNumParameters() const { return children.HowManyItems(); }
  std::uint32_t getValueCount() const { return valueCount; }
  std::uint32_t getSubBlockCount() const { return subBlockCount; }

  // Editing. Items added here do not count as parsed values or sub-blocks.
  bool addParameter(CParameter* item);
  bool removeParameter(const char* name);
  bool addFloat(const char* name, float v);
  bool addInt(const char* name, std::int32_t v);
  bool addString(const char* name, const char* text);
  bool addVector(const char* name, const Vector3& v);
  bool addMatrix(const char* name, const Matrix3x3& m);
  bool setInt(const char* name, std::int32_t v);
  bool setString(const char* name, const char* text);

  // Typed reads of a named value; false when the name is missing or names a block.
  bool parseFloat(const char* name, float* out) const;
  bool parseInt(const char* name, std::int32_t* out) const;
  std::uint32_t parseStringGetSize(const char* name) const;
  bool parseString(const char* name, char* out) const;
  bool parseString(const char* name, char* out, std::size_t capacity) const;
  bool parseVector(const char* name, Vector3* out) const;
  bool parseVector4(const char* name, float out[4]) const;
  bool parseMatrix(const char* name, Matrix3x3* out) const;
  bool parseOrientation(const char* name, Vector3* out) const;

  SimpleList<CParameter*>& getChildren() { return children; }

 private:
  friend class BlockParser;
  const CActualParameter* findValue(const char* name) const;
  bool appendNewValue(const char* name, CActualParameter** out);

  SimpleList<CParameter*> children;
  std::uint32_t valueCount = 0;
  std::uint32_t subBlockCount = 0;
};

// Output buffer of the writer: bytes collect here and reach the file in large writes.
class CBlockFileWriter {
 public:
  explicit CBlockFileWriter(CBaseFile* file) : file(file) {}
  bool append(const char* bytes, std::uint32_t numBytes);
  bool appendText(const char* text);
  bool appendTabs(std::uint32_t count);
  bool flush();

 private:
  char buffer[FILE_BUFFER_SIZE];
  std::uint32_t fill = 0;
  CBaseFile* file;
};

bool loadBlockFile(const char* path, SimpleList<CBlock*>& list, std::uint32_t maxNestLevel);
bool loadFirstBlock(const char* path, CBlock** out, std::uint32_t maxNestLevel);
// Whole file into a new buffer (*text, freed by the caller with delete[]) and the position of
// each top-level block, unparsed, last block first.
bool scanBlockFile(const char* path, char** text, SimpleList<char*>& list);
bool parseBlock(char** text, CBlock** out, std::uint32_t nestLevel, std::uint32_t maxNestLevel);
bool parseParameter(const char* text, CActualParameter** out);
// Lines (items, block headers and closing braces) the parser has read on this thread so
// far: a measure of its work, for checks that it stays linear in the text.
std::uint64_t blockFileLinesParsed();
// Writes through a temporary file beside the target; the target is replaced only when
// every byte reached the disk, and is left untouched otherwise.
bool writeBlockFile(const char* path, SimpleList<CBlock*>& list, bool indent);
bool writeBlockToFile(const char* path, CBlock* block, bool indent);
// Bytes to a file through the same temporary-and-rename: false, with the old file whole,
// when any write fails.
bool writeBytesToFile(const char* path, const char* bytes, std::uint32_t size);
char* skipBlockText(char* text);

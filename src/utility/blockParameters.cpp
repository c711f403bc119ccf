// Typed access to block files: finding children, converting value texts, editing blocks.
#include "utility/blockFile.h"

#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// "%f"-style reading: blanks, sign, digits with a point, exponent; decimal only.
bool readFloat(const char* text, float* out) {
  char* end = nullptr;
  double v = crt::strtod(text, &end);
  // strtod leaves end at the start when it found no number. Text after the number is ignored, so
  // "10.5 // metres per second" reads as 10.5.
  if (end == text) return false;
  *out = static_cast<float>(v);
  return true;
}

// Comma-separated floats; each number after the first follows the next comma and its blanks.
// Numbers converted before a failure stay written.
bool readFloatList(const char* text, float* const* out, int count) {
  const char* p = text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      // The search starts at the number just read and skips whatever follows it up to the comma.
      // "1, 2, 3" fills three slots; "1 2 3" fills the first and fails here for want of a comma.
      p = std::strchr(p, ',');
      if (!p) return false;
      ++p;
      while (*p == ' ' || *p == '\t') ++p;
    }
    if (!readFloat(p, out[i])) return false;
  }
  return true;
}

bool formatInto(char* value, std::size_t capacity, const char* name, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

bool formatInto(char* value, std::size_t capacity, const char* name, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(value, capacity, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had, without the terminator. With a
  // 257-byte buffer 256 characters fit and 257 are cut; a negative result is a formatting error.
  bool whole = length >= 0 && static_cast<std::size_t>(length) < capacity;
  ASSERTMSG(whole, concatStrings("Value of ", name, " longer than 256 characters, cut"));
  return whole;
}

constexpr float DEGREES_TO_RADIANS = 0.017453292f;
constexpr float PI = 3.1415927f;
constexpr float TWO_PI = 6.2831855f;

}  // namespace

// ---- CActualParameter conversions ----

bool CActualParameter::getFloat(float* out) const { return readFloat(value, out); }

bool CActualParameter::getInt(std::int32_t* out) const {
  // "%i": decimal, 0x hexadecimal or leading-zero octal.
  char* end = nullptr;
  long v = crt::strtol(value, &end, 0);
  if (end == value) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

std::uint32_t CActualParameter::getStringSize() const {
  // The first "//" ends the text wherever it stands, so "a//b" reads as "a". For "10.5 // m" the
  // comment is at 5, the scan starts at 4, steps over the blank to 3 and the size is 4. Without a
  // comment it starts on the terminator, which the loop also steps over: "abc" goes from 3 to 2
  // and gives 3.
  const char* comment = std::strstr(value, "//");
  std::size_t start = comment ? static_cast<std::size_t>(comment - value) : std::strlen(value);
  // Start on the character before the comment, never before the value's first character.
  std::size_t i = start > 0 && comment ? start - 1 : start;
  while (i > 0 && (value[i] == ' ' || value[i] == '\t' || value[i] == '\0')) --i;
  // An empty value gives 1, which leaves 0 free to mean a missing name in parseStringGetSize.
  return static_cast<std::uint32_t>(i + 1);
}

void CActualParameter::getString(char* out) const {
  // getStringSize does not go below 1, so a value that is only a comment would otherwise yield its
  // first slash.
  bool commentOnly = value[0] == '/' && value[1] == '/';
  std::size_t size = commentOnly ? 0 : getStringSize();
  std::memcpy(out, value, size);
  out[size] = '\0';
}

bool CActualParameter::getString(char* out, std::size_t capacity) const {
  if (capacity == 0) return false;
  bool commentOnly = value[0] == '/' && value[1] == '/';
  std::size_t size = commentOnly ? 0 : getStringSize();
  // The size may count the terminator of an empty value; copy only text.
  std::size_t length = ::strnlen(value, size);
  bool whole = length < capacity;
  ASSERTMSG(whole, concatStrings("Value of ", name, " does not fit its buffer, cut"));
  if (!whole) length = capacity - 1;
  std::memcpy(out, value, length);
  out[length] = '\0';
  return whole;
}

bool CActualParameter::getVector(Vector3* out) const {
  float* const components[3] = {&out->x, &out->y, &out->z};
  return readFloatList(value, components, 3);
}

bool CActualParameter::getVector4(float out[4]) const {
  float* const components[4] = {&out[0], &out[1], &out[2], &out[3]};
  return readFloatList(value, components, 4);
}

bool CActualParameter::getMatrix(Matrix3x3* out) const {
  float* const elements[9] = {&out->M[0], &out->M[1], &out->M[2], &out->M[3], &out->M[4],
                              &out->M[5], &out->M[6], &out->M[7], &out->M[8]};
  return readFloatList(value, elements, 9);
}

bool CActualParameter::getOrientation(Vector3* angles) const {
  // Stored reversed: the first angle lands in z.
  float* const out[3] = {&angles->x, &angles->y, &angles->z};
  // Reads like readFloatList, but fills the slots backwards and reports a missing comma; a part
  // that is not a number fails without a report.
  const char* p = value;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      p = std::strchr(p, ',');
      if (!p) {
        assertFailedMsg("Found a malformed orientation!", "0", __FILE__, __LINE__);
        return false;
      }
      ++p;
      while (*p == ' ' || *p == '\t') ++p;
    }
    if (!readFloat(p, out[2 - i])) return false;
  }
  // Conversion waits until all three angles are read. One full turn is added or taken off: 270
  // degrees is 4.712 radians, above pi, and becomes -1.571.
  for (int i = 0; i < 3; ++i) {
    float angle = *out[i] * DEGREES_TO_RADIANS;
    if (angle < -PI) {
      angle += TWO_PI;
    } else if (angle > PI) {
      angle -= TWO_PI;
    }
    *out[i] = angle;
  }
  return true;
}

// Six decimals are kept, so 10.5 is stored as "10.500000" and 0.0000001 as "0.000000"; getFloat
// reads back the rounded number.
bool CActualParameter::setFloat(float v) { return formatInto(value, sizeof value, name, "%f", static_cast<double>(v)); }

bool CActualParameter::setInt(std::int32_t v) { return formatInto(value, sizeof value, name, "%i", v); }

bool CActualParameter::setString(const char* text) {
  bool whole = boundedCopy(value, sizeof value, text ? text : "");
  ASSERTMSG(whole, concatStrings("Value of ", name, " longer than 256 characters, cut"));
  return whole;
}

bool CActualParameter::setVector(const Vector3& v) {
  return formatInto(value, sizeof value, name, "%f, %f, %f", static_cast<double>(v.x), static_cast<double>(v.y),
                    static_cast<double>(v.z));
}

bool CActualParameter::setMatrix(const Matrix3x3& matrix) {
  const float* m = matrix.M;
  // A float near the top of its range prints 39 digits before the point, so nine such numbers
  // overrun the 256 characters and the cut is reported.
  return formatInto(value, sizeof value, name, "%f, %f, %f, %f, %f, %f, %f, %f, %f", static_cast<double>(m[0]),
                    static_cast<double>(m[1]), static_cast<double>(m[2]), static_cast<double>(m[3]),
                    static_cast<double>(m[4]), static_cast<double>(m[5]), static_cast<double>(m[6]),
                    static_cast<double>(m[7]), static_cast<double>(m[8]));
}

// ---- CBlock navigation ----

bool CBlock::getParameter(std::uint32_t n, CParameter** out) const {
  std::uint32_t i = 0;
  for (auto* node = children.head; node; node = node->next, ++i) {
    if (i == n) {
      *out = node->value;
      return true;
    }
  }
  return false;
}

bool CBlock::getSubBlock(std::uint32_t n, CBlock** out) const {
  // subBlockCount covers parsed sub-blocks, so one appended through addParameter does not raise
  // the limit on n.
  if (n >= subBlockCount) return false;
  std::uint32_t i = 0;
  for (auto* node = children.head; node; node = node->next) {
    if (node->value && node->value->getType() == PARAMETER_BLOCK) {
      if (i == n) {
        *out = static_cast<CBlock*>(node->value);
        return true;
      }
      ++i;
    }
  }
  // Reached when sub-blocks were removed: removeParameter leaves the count as it is, so the list
  // can end before n.
  return false;
}

bool CBlock::findParameter(const char* wanted, CParameter** out) const {
  // The first item with the name wins, value or sub-block; later duplicates stay hidden until it
  // is removed.
  for (auto* node = children.head; node; node = node->next) {
    if (node->value && node->value->hasName(wanted)) {
      *out = node->value;
      return true;
    }
  }
  return false;
}

bool CBlock::findSubBlock(const char* wanted, CBlock** out) const {
  for (auto* node = children.head; node; node = node->next) {
    // Values are passed over, so a sub-block is found even behind a value of the same name, where
    // findParameter would return the value.
    if (node->value && node->value->getType() == PARAMETER_BLOCK && node->value->hasName(wanted)) {
      *out = static_cast<CBlock*>(node->value);
      return true;
    }
  }
  return false;
}

const CActualParameter* CBlock::findValue(const char* wanted) const {
  CParameter* found = nullptr;
  // Only the first item of that name counts: when it is a sub-block, the result is null even if a
  // value of the same name follows.
  if (!findParameter(wanted, &found) || found->getType() != PARAMETER_ACTUAL) return nullptr;
  return static_cast<const CActualParameter*>(found);
}

// ---- CBlock editing ----

bool CBlock::addParameter(CParameter* item) {
  if (!item) return false;
  if (!children.append(item)) {
    // The block takes ownership with the call, so a refused item is freed here and the caller must
    // not use it after false.
    delete item;
    return false;
  }
  return true;
}

bool CBlock::removeParameter(const char* wanted) {
  CParameter* removed = nullptr;
  if (!children.removeFirstMatch([wanted](CParameter* item) { return item && item->hasName(wanted); }, &removed)) {
    return false;
  }
  delete removed;
  return true;
}

// The new value goes to the end of the list with empty text for the caller to fill. The block owns
// it; out only borrows it.
bool CBlock::appendNewValue(const char* newName, CActualParameter** out) {
  CActualParameter* parameter = new (std::nothrow) CActualParameter();
  if (!parameter) return false;
  parameter->setName(newName);
  if (!children.append(parameter)) {
    delete parameter;
    return false;
  }
  *out = parameter;
  return true;
}

// An existing value of the same name is not replaced: the new one lands behind it and lookups keep
// returning the old one. The same holds for the typed add methods below.
bool CBlock::addFloat(const char* newName, float v) {
  CActualParameter* p = nullptr;
  if (!appendNewValue(newName, &p)) return false;
  p->setFloat(v);
  return true;
}

bool CBlock::addInt(const char* newName, std::int32_t v) {
  CActualParameter* p = nullptr;
  if (!appendNewValue(newName, &p)) return false;
  p->setInt(v);
  return true;
}

bool CBlock::addString(const char* newName, const char* text) {
  CActualParameter* p = nullptr;
  if (!appendNewValue(newName, &p)) return false;
  // A text that is cut is still added, and the result stays true; only the report in setString
  // tells of the cut.
  p->setString(text);
  return true;
}

bool CBlock::addVector(const char* newName, const Vector3& v) {
  CActualParameter* p = nullptr;
  if (!appendNewValue(newName, &p)) return false;
  p->setVector(v);
  return true;
}

bool CBlock::addMatrix(const char* newName, const Matrix3x3& m) {
  CActualParameter* p = nullptr;
  if (!appendNewValue(newName, &p)) return false;
  p->setMatrix(m);
  return true;
}

namespace {

// The value a set call overwrites; null when the caller must add one, after removing a
// sub-block of that name so that the new value takes its place.
CActualParameter* valueToOverwrite(CBlock& block, const char* wanted) {
  CParameter* found = nullptr;
  if (!block.findParameter(wanted, &found)) return nullptr;
  if (found->getType() == PARAMETER_ACTUAL) return static_cast<CActualParameter*>(found);
  // Frees the sub-block with everything in it, so pointers into it are dead after a set call.
  block.removeParameter(wanted);
  return nullptr;
}

}  // namespace

bool CBlock::setInt(const char* wanted, std::int32_t v) {
  // Overwriting in place keeps the value's position in the list, and with it its line in a written
  // file; repeated calls leave one entry.
  if (CActualParameter* p = valueToOverwrite(*this, wanted)) {
    p->setInt(v);
    return true;
  }
  return addInt(wanted, v);
}

bool CBlock::setString(const char* wanted, const char* text) {
  if (CActualParameter* p = valueToOverwrite(*this, wanted)) {
    p->setString(text);
    return true;
  }
  return addString(wanted, text);
}

// ---- CBlock typed reads ----

bool CBlock::parseFloat(const char* wanted, float* out) const {
  const CActualParameter* p = findValue(wanted);
  return p && p->getFloat(out);
}

bool CBlock::parseInt(const char* wanted, std::int32_t* out) const {
  const CActualParameter* p = findValue(wanted);
  return p && p->getInt(out);
}

std::uint32_t CBlock::parseStringGetSize(const char* wanted) const {
  const CActualParameter* p = findValue(wanted);
  return p ? p->getStringSize() : 0;
}

bool CBlock::parseString(const char* wanted, char* out) const {
  const CActualParameter* p = findValue(wanted);
  if (!p) return false;
  // The caller's buffer needs parseStringGetSize() + 1 bytes, which is 2 for an empty value.
  p->getString(out);
  return true;
}

bool CBlock::parseString(const char* wanted, char* out, std::size_t capacity) const {
  const CActualParameter* p = findValue(wanted);
  if (!p) return false;
  // True tells that the value exists; a text too long for the buffer is cut and shows up only in
  // getString's report.
  p->getString(out, capacity);
  return true;
}

bool CBlock::parseVector(const char* wanted, Vector3* out) const {
  const CActualParameter* p = findValue(wanted);
  return p && p->getVector(out);
}

bool CBlock::parseVector4(const char* wanted, float out[4]) const {
  const CActualParameter* p = findValue(wanted);
  return p && p->getVector4(out);
}

bool CBlock::parseMatrix(const char* wanted, Matrix3x3* out) const {
  const CActualParameter* p = findValue(wanted);
  return p && p->getMatrix(out);
}

// A false result can leave some angles changed and still in degrees, so use the vector only after
// true.
bool CBlock::parseOrientation(const char* wanted, Vector3* out) const {
  const CActualParameter* p = findValue(wanted);
  return p && p->getOrientation(out);
}

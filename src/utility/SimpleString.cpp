/*
 * Owns a buffer whose size is set at construction and never grows; later copies are cut to it
 * through boundedCopy.
 */
#include "utility/SimpleString.h"

#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

#include <cstring>

CSimpleString::CSimpleString(const char* source) {
  if (!source) source = "";
  // Sized exactly to the text: "abc" gives 4, so a later copyFrom can hold at most 3 characters.
  size = static_cast<std::uint32_t>(std::strlen(source) + 1);
  text = new char[size];
  std::memcpy(text, source, size);
}

CSimpleString::CSimpleString(const char* source, std::uint32_t capacity) {
  size = capacity > 0 ? capacity : 1;
  text = new char[size];
  bool fits = boundedCopy(text, size, source ? source : "");
  ASSERTMSG(fits, "CSimpleString: text cut to its capacity");
}

CSimpleString::~CSimpleString() { delete[] text; }

void CSimpleString::copyFrom(const CSimpleString& other) {
  // boundedCopy empties its destination first, so copying onto itself would lose the text.
  if (&other == this) return;
  bool fits = boundedCopy(text, size, other.text);
  ASSERTMSG(fits, "CSimpleString: text cut to its capacity");
}

bool CSimpleString::equals(const char* other) const { return other && crt::stricmp(text, other) == 0; }

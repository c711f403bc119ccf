#pragma once
// Binds the keys of one section of the level file to an ini manager. Every binding the
// manager refuses is reported; string keys carry the size of their buffer.
#include "utility/Assert.h"
#include "utility/iniManager.h"

#include <cstddef>
#include <cstdint>

class LevelKeys {
 public:
  LevelKeys(CIniManager* ini, const char* section) : m_ini(ini), m_section(section) {}

  template <std::size_t N>
  void text(const char* key, char (&buffer)[N]) {
    bind(key, buffer, INITYPE_STRING, N);
  }
  void integer(const char* key, std::int32_t* value) { bind(key, value, INITYPE_INT, sizeof *value); }
  void real(const char* key, float* value) { bind(key, value, INITYPE_FLOAT, sizeof *value); }

 private:
  void bind(const char* key, void* variable, std::uint32_t type, std::size_t size) {
    if (!m_ini->registerItem(m_section, key, variable, type, size)) ASSERT_TEXT(0, "0");
  }
  CIniManager* m_ini;
  const char* m_section;
};

// Whether text holds word, letters compared without case.
bool containsIgnoringCase(const char* text, const char* word);

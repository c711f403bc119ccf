#pragma once
// A level's table of one kind of model set: made with its room at level load, each file
// loaded once and shared by every handler that names it, emptied at unload.
#include "utility/Assert.h"

#include <cstdint>
#include <cstring>

template <typename Set>
class ModelSetTable {
 public:
  void create(std::uint32_t room) {
    ASSERT(room > 0);
    ASSERT_TEXT(!m_sets, "s_pMasterModelSets");
    if (m_sets) destroy();
    m_room = room;
    m_sets = new Set*[room]();
    m_count = 0;
  }

  void destroy() {
    for (std::uint32_t i = 0; m_sets && i < m_room; ++i) delete m_sets[i];
    delete[] m_sets;
    m_sets = nullptr;
    m_room = 0;
    m_count = 0;
  }

  // The set of file (its d_file), loaded on first request with numModels frames; null when
  // the table is full or absent.
  Set* get(const char* file, std::uint32_t numModels) {
    ASSERT(file);
    ASSERT(numModels > 0);
    ASSERT_TEXT(m_sets, "s_pMasterModelSets");
    if (!file || numModels == 0 || !m_sets) return nullptr;
    for (std::uint32_t i = 0; i < m_count; ++i)
      if (std::strcmp(m_sets[i]->d_file, file) == 0) return m_sets[i];
    ASSERT(m_count < m_room);
    if (m_count >= m_room) return nullptr;
    m_sets[m_count] = new Set(file, numModels);
    return m_sets[m_count++];
  }

  std::uint32_t size() const { return m_count; }

 private:
  Set** m_sets = nullptr;
  std::uint32_t m_room = 0;
  std::uint32_t m_count = 0;
};

// A gun model's muzzle dummy read from its root element's chunks: the position when a whole
// chunk of the muzzle id is there, nothing otherwise, whatever other chunks sit beside it.
#include "weapons/MuzzleDummy.h"

#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelExtensionChunks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace muzzle_dummy_test {

namespace {

std::vector<std::uint8_t> floatsLE(std::initializer_list<float> values) {
  std::vector<std::uint8_t> out;
  for (float v : values) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
  }
  return out;
}

// An element holding the chunks given as (id, bytes); the chunks' data is owned by the test.
struct ElementWithChunks {
  explicit ElementWithChunks(std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> list) : data(std::move(list)) {
    for (auto& [id, bytes] : data)
      records.push_back({id, static_cast<std::uint32_t>(bytes.size()), bytes.empty() ? nullptr : bytes.data()});
    chunks.pExtensionChunks = records.data();
    chunks.numExtensionChunks = static_cast<std::uint32_t>(records.size());
    element.pExtensionChunks = &chunks;
  }
  ~ElementWithChunks() {
    chunks.pExtensionChunks = nullptr;  // the vectors own the records and bytes
    chunks.numExtensionChunks = 0;
    element.pExtensionChunks = nullptr;
  }
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> data;
  std::vector<TModelExtensionChunk> records;
  CModelExtensionChunks chunks;
  CModelElement element;
};

TEST(MuzzleDummy, TheRootsMuzzleChunkGivesThePositionAndAnythingElseGivesNone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<std::uint8_t> cut = floatsLE({1.0f, 2.0f, 3.0f});
  cut.resize(11);
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> chunks;
    bool found;
    Vector3 position;
  };
  const std::vector<Case> cases = {
      {"the muzzle alone", {{MUZZLE_DUMMY_CHUNK, floatsLE({0.5f, 12.0f, -3.25f})}}, true, {0.5f, 12.0f, -3.25f}},
      {"after a collision chunk", {{2, floatsLE({9.0f})}, {MUZZLE_DUMMY_CHUNK, floatsLE({1.0f, 2.0f, 3.0f})}}, true,
       {1.0f, 2.0f, 3.0f}},
      {"collision chunks only", {{1, floatsLE({1.0f, 2.0f, 3.0f})}, {2, floatsLE({4.0f, 5.0f, 6.0f})}}, false, {}},
      {"a muzzle chunk cut short", {{MUZZLE_DUMMY_CHUNK, cut}}, false, {}},
      {"an empty muzzle chunk", {{MUZZLE_DUMMY_CHUNK, {}}}, false, {}},
      {"a position that is not a number", {{MUZZLE_DUMMY_CHUNK, floatsLE({nan, 0.0f, 0.0f})}}, false, {}},
      {"no chunks", {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ElementWithChunks root(c.chunks);
    Vector3 at(7.0f, 7.0f, 7.0f);
    EXPECT_EQ(findMuzzleDummy(&root.element, &at), c.found);
    if (c.found) {
      EXPECT_EQ(at.x, c.position.x);
      EXPECT_EQ(at.y, c.position.y);
      EXPECT_EQ(at.z, c.position.z);
    } else {
      EXPECT_EQ(at.x, 7.0f);  // left as it was
    }
  }
  Vector3 at;
  EXPECT_FALSE(findMuzzleDummy(nullptr, &at));
}

}  // namespace

}  // namespace muzzle_dummy_test

#pragma once
// Hardware mesh objects loaded on the headless device from blocks written by the Python
// writer of the format (hw_mesh_cases.py, once per test program), with their materials.
#include "MatCoreFixture.h"
#include "MatCore8/HWMeshObject.h"
#include "MatCore8/HWToolObject.h"
#include "support/AssertCapture.h"
#include "support/VertexListBytes.h"
#include "winfile/BaseFile.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace hwmesh {

// The folder of written cases; empty when they could not be written.
inline const std::string& casesDir() {
  static const std::string dir = [] {
#ifdef QUARNEL_MESHBLOCK_PYTHON3
    static struct Folder {
      std::filesystem::path path = std::filesystem::temp_directory_path() /
                                   ("quarnel_hw_mesh_cases_" + std::to_string(::getpid()));
      ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
      }
    } folder;
    const std::string command = std::string("\"") + QUARNEL_MESHBLOCK_PYTHON3 + "\" \"" + QUARNEL_HW_MESH_CASES +
                                "\" \"" + folder.path.string() + "\"";
    if (std::system(command.c_str()) == 0) return folder.path.string();
#endif
    return std::string();
  }();
  return dir;
}

inline std::string readCase(const std::string& name) { return testing_support::fileContents(casesDir() + "/" + name); }

inline bool caseExists(const std::string& name) { return std::filesystem::exists(casesDir() + "/" + name); }

inline std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace hwmesh

class HWMeshTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    if (hwmesh::casesDir().empty()) GTEST_SKIP() << "python3 could not write the mesh blocks";
    for (const auto& entry : std::filesystem::directory_iterator(hwmesh::casesDir() + "/materials"))
      dir.writeFile("data/materials/" + entry.path().filename().string(),
                    hwmesh::readCase("materials/" + entry.path().filename().string()));
    setMatCoreFatalHandler([](const char* text) { throw std::runtime_error(text); });
    D3DCore.Loading = LoadingScreenState{};  // no history of earlier tests
    D3DCore.Loading.LoadingScreenOn = 1;
  }

  void TearDown() override {
    for (HWBaseObject* o : objects) o->Release();
    objects.clear();
    setMatCoreFatalHandler(nullptr);
    D3DCore.ClearMBlocks();
    D3DCore.NumBlocks = 0;
    MatCoreTest::TearDown();
  }

  // The model name a case is loaded under: its materials are found beside it.
  static std::string modelName(const std::string& name) { return "data\\materials\\" + name + ".rsm"; }

  // Loads case `name` into a new object of type T, kept until the end of the test.
  // With `start` set, the block begins there and the file position after the load is
  // stored in *end.
  template <class T>
  T* load(const std::string& name, std::uint32_t version, bool* loaded = nullptr, std::uint32_t start = 0,
          std::uint32_t* end = nullptr) {
    dir.writeFile("data/models/" + name + ".blk", hwmesh::readCase(name + ".blk"));
    CBaseFile file;
    EXPECT_TRUE(file.Open(("data\\models\\" + name + ".blk").c_str(), FILE_READ | FILE_BUFFERED));
    if (start) {
      EXPECT_TRUE(file.Seek(0, static_cast<std::int32_t>(start)));
    }
    T* object = new T;
    objects.push_back(object);
    const bool ok = object->Load(&file, version, modelName(name).c_str());
    if (loaded) *loaded = ok;
    if (end) *end = file.GetPosition();
    return object;
  }

  static std::vector<VertexList*> lists(const HWMeshObject& mesh) {
    std::vector<VertexList*> out;
    if (!mesh.DispHandle) return out;
    for (DisplayListEntry* e = mesh.DispHandle->First; e; e = e->Next)
      for (VertexList* v = e->FirstList; v; v = v->Next) out.push_back(v);
    return out;
  }

  static std::vector<std::uint8_t> vertexBytes(VertexList* v) { return testing_support::vertexBytes(v); }
  static std::vector<std::uint8_t> indexBytes(VertexList* v) { return testing_support::indexBytes(v); }

  // The loaders' own reports and warnings (material compiles report and warn too).
  static std::size_t meshReports(const testing_support::AssertCapture& asserts) {
    std::size_t n = 0;
    for (const auto& f : asserts.failures())
      if (f.message.rfind("Can't Load ", 0) == 0) ++n;
    return n;
  }
  static std::size_t meshWarnings() {
    std::size_t n = 0;
    for (const std::string& w : warnings())
      if (w.rfind("Model ", 0) == 0) ++n;
    return n;
  }

  std::vector<HWBaseObject*> objects;
};

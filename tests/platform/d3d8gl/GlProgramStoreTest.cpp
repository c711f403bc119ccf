// The programs kept between runs: the store file's records, and a device that links the
// programs of an earlier one before its first draw.
#include "GlTestDevice.h"

#include "platform/d3d8gl/GlPrograms.h"
#include "platform/d3d8gl/GlLog.h"
#include "platform/d3d8gl/ProgramStore.h"
#include "platform/d3dx8/D3DX8.h"
#include "support/PipeWatchdog.h"
#include "support/ScratchDir.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace gl_program_store_test {

namespace {

using d3d8gl::StoredProgram;

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ProgramStoreTest, RecordsReadBackInOrderWithTheLastOfEachKey) {
  testing_support::ScratchDir scratch;
  const std::string path = "programs.gl";
  ASSERT_TRUE(d3d8gl::appendProgramStore(path, {"a", "vs a", "ps a", 7, std::string("\0\1\2", 3)}));
  ASSERT_TRUE(d3d8gl::appendProgramStore(path, {"b", "vs b", "ps b", 0, ""}));
  ASSERT_TRUE(d3d8gl::appendProgramStore(path, {"a", "vs a", "ps a", 9, "new"}));
  const std::vector<StoredProgram> read = d3d8gl::readProgramStore(path);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].key, "a");
  EXPECT_EQ(read[0].binaryFormat, 9u);
  EXPECT_EQ(read[0].binary, "new");
  EXPECT_EQ(read[1].key, "b");
  EXPECT_EQ(read[1].vertex, "vs b");
  EXPECT_EQ(read[1].pixel, "ps b");
  EXPECT_TRUE(read[1].binary.empty());
}

// A pipe in the store's place is no store: refused at once, for reading and for adding.
TEST(ProgramStoreTest, APipeInTheStoresPlaceIsRefusedWithoutWaiting) {
  testing_support::ScratchDir scratch;
  testing_support::PipeWatchdog pipe("programs.gl");
  ASSERT_TRUE(pipe.made());
  EXPECT_TRUE(d3d8gl::readProgramStore("programs.gl").empty());
  EXPECT_FALSE(d3d8gl::appendProgramStore("programs.gl", {"a", "vs a", "ps a", 0, ""}));
  EXPECT_TRUE(pipe.stop()) << "the store waited on the pipe";
}

TEST(ProgramStoreTest, DamagedOrForeignFilesLoseOnlyWhatIsDamaged) {
  testing_support::ScratchDir scratch;
  const std::string path = "programs.gl";
  EXPECT_TRUE(d3d8gl::readProgramStore(path).empty());  // none yet
  ASSERT_TRUE(d3d8gl::appendProgramStore(path, {"a", "vs", "ps", 0, ""}));
  ASSERT_TRUE(d3d8gl::appendProgramStore(path, {"b", "vs", "ps", 0, "binary"}));
  const std::string whole = fileBytes(path);
  // A run that ended while writing its last record: the records before it stay.
  for (std::size_t cut = 1; cut < 20 + 1 + 2 + 2 + 6; ++cut) {
    writeBytes(path, whole.substr(0, whole.size() - cut));
    const std::vector<StoredProgram> read = d3d8gl::readProgramStore(path);
    ASSERT_EQ(read.size(), 1u) << cut;
    EXPECT_EQ(read[0].key, "a");
  }
  // A length past any program's is damage: nothing from there on.
  std::string huge = whole;
  huge[8 + 3] = '\x7f';
  writeBytes(path, huge);
  EXPECT_TRUE(d3d8gl::readProgramStore(path).empty());
  // Another file under the name is no store; the next record starts a store in its place.
  writeBytes(path, "not a store at all, but long enough to hold a header");
  EXPECT_TRUE(d3d8gl::readProgramStore(path).empty());
  ASSERT_TRUE(d3d8gl::appendProgramStore(path, {"c", "vs", "ps", 0, ""}));
  const std::vector<StoredProgram> read = d3d8gl::readProgramStore(path);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].key, "c");
}

// A record stored after a cut one would never be read (the list ends at the cut), so each
// start would store it again and the file grow: the store is written anew from its whole
// records, and the cut bytes go.
TEST(ProgramStoreTest, TheRecordAfterACutOneGoesIntoAWholeStore) {
  testing_support::ScratchDir scratch;
  const std::string path = "programs.gl";
  ASSERT_TRUE(d3d8gl::appendProgramStore(path, {"a", "vs", "ps", 0, ""}));
  const std::string first = fileBytes(path);
  ASSERT_TRUE(d3d8gl::appendProgramStore(path, {"b", "vs", "ps", 0, "binary"}));
  writeBytes(path, fileBytes(path).substr(0, first.size() + 7));
  static std::vector<std::string> lines;
  lines.clear();
  d3d8gl::setLogSink([](const char* line) { lines.emplace_back(line); });
  ASSERT_TRUE(d3d8gl::appendProgramStore(path, {"c", "vs", "ps", 0, ""}));
  ASSERT_TRUE(d3d8gl::appendProgramStore(path, {"c", "vs", "ps", 0, ""}));  // a later start, the same record
  d3d8gl::setLogSink(nullptr);
  ASSERT_EQ(lines.size(), 1u) << "one line for the store written anew, none for the append after it";
  EXPECT_NE(lines[0].find("programs.gl ends in a cut record"), std::string::npos) << lines[0];
  std::vector<std::string> keys;
  for (const StoredProgram& p : d3d8gl::readProgramStore(path)) keys.push_back(p.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(fileBytes(path).size(), first.size() + 2 * (20 + 5)) << "no cut bytes kept";
  EXPECT_FALSE(std::ifstream(path + ".new").good()) << "no temporary left";
}

// A record that cannot be written whole (the disk full part-way through it: here a file size
// limit, in a child process of its own) leaves the store as it was, with no cut record and no
// copy beside it, and the log names the store and why; the next record that can be written
// goes in with the whole ones.
TEST(ProgramStoreDeathTest, AFailedWriteLeavesTheStoreWholeAndIsNamed) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes in this scratch folder
  testing_support::ScratchDir scratch;
  const std::string path = "programs.gl";
  ASSERT_TRUE(d3d8gl::appendProgramStore(path, {"a", "vs a", "ps a", 0, ""}));
  ASSERT_TRUE(d3d8gl::appendProgramStore(path, {"b", "vs b", "ps b", 0, std::string(100, 'b')}));
  const std::string before = fileBytes(path);
  const auto writeOnAFullDisk = [&] {
    // Room for the store as it is and part of the next record only.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit room{static_cast<rlim_t>(before.size() + 200), RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &room);
    const bool first = d3d8gl::appendProgramStore(path, {"c", "vs c", "ps c", 7, std::string(4000, 'c')});
    const bool second = d3d8gl::appendProgramStore(path, {"d", "vs d", "ps d", 7, std::string(4000, 'd')});
    std::_Exit(!first && !second ? 0 : 2);
  };
  // One line for both failures.
  EXPECT_EXIT(writeOnAFullDisk(), ::testing::ExitedWithCode(0),
              "^GL program store programs.gl not written \\(File too large\\)[^\n]*\n$");
  EXPECT_EQ(fileBytes(path), before) << "the store changed";
  EXPECT_FALSE(std::ifstream(path + ".new").good()) << "a copy was left beside the store";
  ASSERT_TRUE(d3d8gl::appendProgramStore(path, {"c", "vs c", "ps c", 7, std::string(4000, 'c')}));
  std::vector<std::string> keys;
  for (const StoredProgram& p : d3d8gl::readProgramStore(path)) keys.push_back(p.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
}

class GlProgramStoreTest : public testing_support::GlDeviceTest {
 protected:
  void SetUp() override {
    d3d8gl::setProgramStore("programs.gl");
    GlDeviceTest::SetUp();
  }
  void TearDown() override {
    GlDeviceTest::TearDown();
    d3d8gl::setProgramStore("");
  }

  testing_support::ScratchDir scratch_;

  // Two fixed-function states: the vertex colour alone, and the same with alpha testing.
  void drawBoth() {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    clear(0xFF000000);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    drawQuad(0, 0, 8, 8, 0xFF00FF00);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    drawQuad(8, 8, 16, 16, 0xFFFF0000);  // passes the test
    drawQuad(16, 16, 24, 24, 0x400000FF);  // fails it
    ASSERT_EQ(device->EndScene(), D3D_OK);
    presentAndRead();
    EXPECT_TRUE(testing_support::near(rgba(4, 4), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(testing_support::near(rgba(12, 12), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(testing_support::near(rgba(20, 20), {0, 0, 0, 255}, 0));
  }
};

TEST_F(GlProgramStoreTest, ANewDeviceLinksTheProgramsOfTheLastBeforeItsFirstDraw) {
  EXPECT_EQ(backEnd->programsWarmed(), 0);
  drawBoth();
  const int compiled = backEnd->programsCompiled();
  EXPECT_EQ(compiled, 2);
  EXPECT_EQ(d3d8gl::readProgramStore("programs.gl").size(), 2u);

  reopen();
  EXPECT_EQ(backEnd->programsWarmed(), compiled);
  drawBoth();  // the same pictures from the warmed programs
  EXPECT_EQ(backEnd->programsCompiled(), 0);

  // A store the driver no longer takes binaries from still serves through its sources.
  std::vector<StoredProgram> stored = d3d8gl::readProgramStore("programs.gl");
  std::remove("programs.gl");
  for (StoredProgram& p : stored) {
    p.binaryFormat = 0xDEAD;
    if (p.binary.empty()) p.binary = "stale";
    ASSERT_TRUE(d3d8gl::appendProgramStore("programs.gl", p));
  }
  reopen();
  EXPECT_EQ(backEnd->programsWarmed(), compiled);
  drawBoth();
  EXPECT_EQ(backEnd->programsCompiled(), 0);
}

// A store written by another build (another generator of the same keys' programs) must not
// draw: each program is compared with what this build writes for its key, linked again from
// this build's text where it differs, and stored so that the next start warms the right one.
TEST_F(GlProgramStoreTest, ProgramsAnotherBuildStoredAreLinkedAgainFromThisBuildsText) {
  drawBoth();
  std::vector<StoredProgram> stored = d3d8gl::readProgramStore("programs.gl");
  ASSERT_EQ(stored.size(), 2u);
  std::remove("programs.gl");
  for (StoredProgram& p : stored) {
    // Every pixel it writes magenta, from its own text, with no binary to fall back on.
    const std::size_t out = p.pixel.find("out vec4 ");
    ASSERT_NE(out, std::string::npos) << p.pixel;
    const std::size_t nameStart = out + 9;
    const std::string name = p.pixel.substr(nameStart, p.pixel.find(';', nameStart) - nameStart);
    p.pixel.insert(p.pixel.rfind('}'), "  " + name + " = vec4(1.0, 0.0, 1.0, 1.0);\n");
    p.binary.clear();
    p.binaryFormat = 0;
    ASSERT_TRUE(d3d8gl::appendProgramStore("programs.gl", p));
  }
  reopen();
  EXPECT_EQ(backEnd->programsWarmed(), 2);
  drawBoth();  // this build's pictures, not magenta
  EXPECT_EQ(backEnd->programsCompiled(), 2);

  reopen();
  drawBoth();
  EXPECT_EQ(backEnd->programsCompiled(), 0);  // the store now holds this build's programs
}

// A vertex shader's program: its draw key names the run's shader handle, which means another
// shader in the next run, yet its text is the same there. Kept and found by its text, the next
// start links it before its first draw too (the morphing infantry's shader linked at a draw on
// every start), and one shader made under two handles is linked once.
TEST_F(GlProgramStoreTest, AShadersProgramIsKeptAndFoundByItsText) {
  const char* source = "vs.1.1\nmov oPos, v0\nmov oD0, v1\n";
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT4), D3DVSD_REG(1, D3DVSDT_D3DCOLOR),
                               D3DVSD_END()};
  struct Vertex {
    float x, y, z, w;
    DWORD colour;
  };
  const auto draw = [&](int shaders) {
    ID3DXBuffer* code = nullptr;
    ASSERT_EQ(D3DXAssembleShader(source, static_cast<UINT>(std::strlen(source)), 0, nullptr, &code, nullptr), D3D_OK);
    const Vertex quad[4] = {{-1, 1, 0.5f, 1, 0xFF00FF00}, {1, 1, 0.5f, 1, 0xFF00FF00},
                            {-1, -1, 0.5f, 1, 0xFF00FF00}, {1, -1, 0.5f, 1, 0xFF00FF00}};
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (int i = 0; i < shaders; ++i) {
      DWORD handle = 0;
      ASSERT_EQ(device->CreateVertexShader(declaration, static_cast<const DWORD*>(code->GetBufferPointer()), &handle, 0),
                D3D_OK);
      clear(0xFF000000);
      ASSERT_EQ(device->SetVertexShader(handle), D3D_OK);
      ASSERT_EQ(device->BeginScene(), D3D_OK);
      ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
      ASSERT_EQ(device->EndScene(), D3D_OK);
      presentAndRead();
      EXPECT_TRUE(testing_support::near(rgba(4, 4), {0, 255, 0, 255}, 0)) << i;
    }
    code->Release();
  };
  draw(2);  // two handles, one text
  EXPECT_EQ(backEnd->programsCompiled(), 1);
  reopen();
  EXPECT_EQ(backEnd->programsWarmed(), 1);
  draw(1);
  EXPECT_EQ(backEnd->programsCompiled(), 0) << "the shader's program was linked again at a draw";
}

}  // namespace

}  // namespace gl_program_store_test

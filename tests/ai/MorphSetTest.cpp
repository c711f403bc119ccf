// Morph model sets on the headless device: the sample infantry's set and variants written by
// the sample world's writers (morph_writer.py); the vertex-shader set's bindings, constants
// and lights, and the processor set's packing and blend against numpy.
#include "MatCoreFixture.h"

#include "MatCore8/HWDynamicMeshObject.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "ai/AnimMgr.h"
#include "ai/FlipAnim.h"
#include "ai/ModelListSet.h"
#include "global/ProjectData.h"
#include "ai/ModelSetHandler.h"
#include "ai/VShaderModelSet.h"
#include "ai/VertexModelSet.h"
#include "utility/LList.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace morph_set_test {

using testing_support::AssertCapture;

namespace {

// Nearly all callers open this set as four frames; one handler asks for 2, to show that the set
// already loaded keeps its own count.
constexpr const char* kSet = "data\\models\\infantry\\morph.rsm";

// Gives each test a reset scene, new model and class managers and three new set tables. The sample
// files exist only if the Python writer ran: without the macro, or when the script fails, written
// stays false and the tests that begin with NEED_FILES skip instead of failing.
class MorphSetTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    D3DCore.Loading.LoadingScreenOn = 0;
    // Made only when the pointer is null, so a pool left by an earlier test is not set up a second
    // time.
    if (!pElementMem) initListElementPool();
    ResetSceneState();
    resetModelManager();
    ASSERT_TRUE(ModelClassManager::Init());
    ASSERT_TRUE(ModelManager::Init());
#ifdef QUARNEL_MORPH_PYTHON
    const std::string command = std::string(QUARNEL_MORPH_PYTHON) + " " + QUARNEL_AI_TEST_DIR + "/morph_writer.py " + dir.path();
    // Any non-zero exit status, such as a missing numpy gives, counts as not written and leads to
    // a skip.
    written = std::system(command.c_str()) == 0;
#endif
    if (written) {
      ASSERT_TRUE(ModelClassManager::LoadClassFile("classdef\\infantrymorph.def"));
    }
    // The flag belongs to the shared device and shaders() overwrites it, so TearDown needs the old
    // value to put back.
    savedShaders = D3DCore.CurrentDevice->VertexShaders;
    // The world manager's load part 1 makes the three tables.
    CModelListSet::createMasterSets(100);
    CVertexModelSet::createMasterSets(100);
    CVShaderModelSet::createMasterSets(100);
    SetProjection(1.0f, 1000.0f, 1.0f, 0.75f);
    SetCameraEuler(Vector3(-10.0f, 0.0f, 1.0f), 0.0f, 0.0f, 0.0f);
  }

  void TearDown() override {
    // The sets point at models and model instances, so they are destroyed while the model manager
    // still stands; the class manager is reset after the model manager.
    CModelListSet::destroyMasterSets();
    CVertexModelSet::destroyMasterSets();
    CVShaderModelSet::destroyMasterSets();
    D3DCore.CurrentDevice->VertexShaders = savedShaders;
    resetModelManager();
    CLightManager::ResetInstance();
    resetModelClassManager();
    ResetSceneState();
    MatCoreTest::TearDown();
  }

  // Changes only the device's flag. The tests call it before they fetch a set or make a handler of
  // the matching kind.
  void shaders(bool on) { D3DCore.CurrentDevice->VertexShaders = on ? 1 : 0; }

  // Copies x, y, z of the first count vertices out of a frame's buffer. A null buffer or a failed
  // lock gives an empty vector, which callers catch by asserting 12 floats for four vertices.
  static std::vector<float> positionsOf(IDirect3DVertexBuffer8* vb, std::uint32_t count) {
    std::vector<float> out;
    BYTE* bytes = nullptr;
    if (!vb || vb->Lock(0, 0, &bytes, D3DLOCK_READONLY) != D3D_OK) return out;
    const auto* f = reinterpret_cast<const float*>(bytes);
    // The stride is six floats with the position first, so vertex 2 gives floats 12, 13 and 14 and
    // the three after them are passed over.
    for (std::uint32_t j = 0; j < count; ++j) out.insert(out.end(), f + 6 * j, f + 6 * j + 3);
    vb->Unlock();
    return out;
  }

  // The blend rows of expected_blend.txt: position, then x y z of every vertex.
  std::vector<std::vector<double>> expectedBlend() {
    std::vector<std::vector<double>> rows;
    std::istringstream in(dir.readFile("expected_blend.txt"));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream values(line);
      std::vector<double> row;
      // With the position in slot 0, component c of vertex j is at 1 + 3 * j + c; z of vertex 3 is
      // value 12.
      double v;
      while (values >> v) row.push_back(v);
      rows.push_back(row);
    }
    return rows;
  }

  bool written = false;
  std::uint8_t savedShaders = 0;
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would run on without its files.
#define NEED_FILES() \
  if (!written) GTEST_SKIP() << "no Python with numpy to write the morph sets"

TEST(MorphPacking, PositionsInHundredthsAndNormalsIn32767ths) {
  AssertCapture asserts;
  const struct {
    float value;
    std::int16_t position;
    std::int16_t normal;
  } cases[] = {{1.234f, 123, 32767}, {-1.0f, -100, -32767}, {0.0f, 0, 0}, {327.67f, 32767, 32767},
               {-0.019f, -1, -622}, {0.5f, 50, 16383}};
  for (const auto& c : cases) {
    EXPECT_EQ(packMorphPosition(c.value), c.position) << c.value;
    // Normal components are checked only within -1 to 1, so the normal column of the 327.67 row is
    // never read.
    if (c.value >= -1.0f && c.value <= 1.0f) {
      EXPECT_EQ(packMorphNormal(c.value), c.normal) << c.value;
    }
  }
  // The limit itself must pass silently: 327.67 packs to 32767 without a report.
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_FLOAT_EQ(packMorphPosition(1.234f) * 0.01f, 1.23f);
  // Beyond +-327.67 a coordinate is reported and clamped.
  EXPECT_EQ(packMorphPosition(400.0f), 32767);
  // The clamp is symmetric and stops at -32767, not at the -32768 that 16 bits could hold.
  EXPECT_EQ(packMorphPosition(-1.0e9f), -32767);
  EXPECT_EQ(asserts.count(), 2u);
  EXPECT_EQ(packMorphNormal(1.5f), 32767);
}

// The whole part of the position picks the previous frame, the one after it wraps to 0 at the end,
// and the fraction is the next frame's weight. Position 3.5 of four frames gives frames 3 and 0 at
// 0.5.
TEST(MorphFrameChoice, NeighbouringFramesAndTheirWeight) {
  const struct {
    float position;
    std::uint32_t frames;
    std::int32_t prev, next;
    float alpha;
  } cases[] = {{2.75f, 4, 2, 3, 0.75f}, {3.5f, 4, 3, 0, 0.5f}, {0.0f, 4, 0, 1, 0.0f},
               {0.5f, 1, 0, 0, 0.5f},   {1.0f, 1, 0, 0, 0.0f}};
  for (const auto& c : cases) {
    // A new capture for each case, so the count below belongs to this position alone.
    AssertCapture asserts;
    const TMorphFrames f = chooseMorphFrames(c.position, c.frames);
    EXPECT_EQ(f.prev, c.prev) << c.position;
    EXPECT_EQ(f.next, c.next) << c.position;
    EXPECT_FLOAT_EQ(f.alpha, c.alpha) << c.position;
    // Position == frame count names no frame: reported, and still a frame of the set.
    EXPECT_EQ(asserts.count(), c.position >= static_cast<float>(c.frames) ? 1u : 0u) << c.position;
  }
}

// Stream 0 holds the previous frame and stream 1 the next. Register 4 carries their weights as 1 -
// alpha in x and alpha in y, so 2.75 binds frames 2 and 3 with 0.25 and 0.75.
TEST_F(MorphSetTest, TheShaderSetBindsTwoFramesAndWeighsThemInRegisterFour) {
  NEED_FILES();
  shaders(true);
  AssertCapture asserts;
  CVShaderModelSet* set = CVShaderModelSet::getModelSet(kSet, 4);
  ASSERT_NE(set, nullptr);
  // The capture collects reports without failing the test, so each one raised while loading is
  // turned into a failure here.
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.message << " / " << f.expression;
  ASSERT_EQ(set->d_meshesPerFrame, 1u);
  VertexList* list = set->getMeshList(0);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(set->d_pModelInst, nullptr);

  // Every frame's buffer holds that frame's positions.
  const auto rows = expectedBlend();
  for (std::uint32_t frame = 0; frame < 4; ++frame) {
    const std::vector<float> got = positionsOf(set->getFrameBuffer(frame, 0), 4);
    ASSERT_EQ(got.size(), 12u);
    // The rows step by a quarter of a frame, so frame 3 is row 12.
    const std::vector<double>& row = rows[4 * frame];  // position == frame
    for (std::size_t k = 0; k < 12; ++k) EXPECT_NEAR(got[k], row[k + 1], 0.01) << frame << " " << k;
  }

  // With no previous set given, both streams come from this set's own frames.
  set->setPosition(2.75f, nullptr, 0);
  EXPECT_EQ(list->VertexBuffer[0], set->getFrameBuffer(2, 0));
  EXPECT_EQ(list->VertexBuffer[1], set->getFrameBuffer(3, 0));
  EXPECT_FLOAT_EQ(D3DCore.VShaderConst[4][0], 0.25f);
  EXPECT_FLOAT_EQ(D3DCore.VShaderConst[4][1], 0.75f);
  EXPECT_EQ(D3DCore.VShaderConst[4][2], 0.0f);
  EXPECT_EQ(D3DCore.VShaderConst[4][3], 0.0f);
  // Past the last frame the loop closes: the next frame is 0, not a fourth one that the set does
  // not have.
  set->setPosition(3.5f, nullptr, 0);
  EXPECT_EQ(list->VertexBuffer[0], set->getFrameBuffer(3, 0));
  EXPECT_EQ(list->VertexBuffer[1], set->getFrameBuffer(0, 0));
  EXPECT_FLOAT_EQ(D3DCore.VShaderConst[4][0], 0.5f);
  EXPECT_FLOAT_EQ(D3DCore.VShaderConst[4][1], 0.5f);

  // Drawn through the model instance: one draw from the bound streams.
  set->d_pModelInst->transform.scale = Vector3(1.0f, 1.0f, 1.0f);
  D3DCore.BeginScene(false, false);
  // Cleared after BeginScene, so the count below covers only what is drawn from here on.
  device()->clearRecords();
  EXPECT_EQ(set->d_pModelInst->Render(), 0);
  D3DCore.EndScene(false);
  EXPECT_EQ(device()->draws().size(), 1u);
}

TEST_F(MorphSetTest, AOneFrameSetBlendsFrameZeroWithItself) {
  NEED_FILES();
  shaders(true);
  AssertCapture asserts;
  CVShaderModelSet* set = CVShaderModelSet::getModelSet("data\\models\\infantry\\one.rsm", 1);
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set->getMeshList(0), nullptr);
  // The previous and the next frame are both 0, since the step to frame 1 wraps in a set of one.
  set->setPosition(0.5f, nullptr, 0);
  EXPECT_EQ(set->getMeshList(0)->VertexBuffer[0], set->getFrameBuffer(0, 0));
  EXPECT_EQ(set->getMeshList(0)->VertexBuffer[1], set->getFrameBuffer(0, 0));
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.message << " / " << f.expression;
  // The processor set of one frame too.
  shaders(false);
  CVertexModelSet* cpu = CVertexModelSet::getModelSet("data\\models\\infantry\\one.rsm", 1);
  ASSERT_NE(cpu, nullptr);
  cpu->setPosition(0.5f, nullptr, 0);
  // The same capture has been open since before the first set was loaded, so this also covers
  // everything the processor set did.
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(MorphSetTest, HandlersOfOneFileShareTheSetAndTheFirstCountWins) {
  NEED_FILES();
  for (const bool vs : {true, false}) {
    SCOPED_TRACE(vs ? "vertex shader" : "processor");
    shaders(vs);
    std::unique_ptr<CModelSetHandler> a, b;
    if (vs) {
      a = std::make_unique<CVShaderModelHandler>();
      b = std::make_unique<CVShaderModelHandler>();
    } else {
      a = std::make_unique<CVertexModelHandler>();
      b = std::make_unique<CVertexModelHandler>();
    }
    ASSERT_TRUE(a->init(kSet, 4));
    // The second handler asks for 2 frames but gets the set that the first one made with 4.
    // Position 3.25 below lies within the set only because the 4 stands.
    ASSERT_TRUE(b->init(kSet, 2));
    EXPECT_EQ(a->getModelInst(), b->getModelInst());
    EXPECT_EQ(a->getModel(), b->getModel());
    EXPECT_EQ(b->setPosition(3.25f, nullptr, 0), a->getModelInst());  // four frames: no report
  }
  // The handlers of both passes are gone by now, yet each table still counts one set: the set
  // stays in its table after its last handler.
  EXPECT_EQ(CVShaderModelSet::getNumSets(), 1u);
  EXPECT_EQ(CVertexModelSet::getNumSets(), 1u);
  // Without a table there is no set to be had: the handler says so.
  CVShaderModelSet::destroyMasterSets();
  AssertCapture asserts;
  CVShaderModelHandler none;
  EXPECT_FALSE(none.init(kSet, 4));
  // Made again so that TearDown finds a table to destroy, as after any other test.
  CVShaderModelSet::createMasterSets(100);
}

TEST_F(MorphSetTest, ATransitionBetweenSetsOfOtherMeshCountsIsReported) {
  NEED_FILES();
  shaders(true);
  CVShaderModelHandler two, one;
  AssertCapture asserts;
  ASSERT_TRUE(two.init("data\\models\\infantry\\two.rsm", 4));
  ASSERT_TRUE(one.init(kSet, 4));
  EXPECT_EQ(two.d_pVShaderModelSet->d_meshesPerFrame, 2u);
  // Drops whatever loading reported, so that the message looked for below can only come from the
  // transition.
  asserts.clear();
  // Moves into this one-mesh set at 0.5 from frame 3 of a set with two meshes per frame.
  one.setPosition(0.5f, &two, 3);
  EXPECT_TRUE(asserts.sawMessage("Anims have different number of materials"));
  // Still only this set's mesh is bound, from the other set's frame where it has that mesh.
  EXPECT_EQ(one.d_pVShaderModelSet->getMeshList(0)->VertexBuffer[1], one.d_pVShaderModelSet->getFrameBuffer(0, 0));
}

// Plays a walk, cuts to the idle and draws once during the tween and once after it, for both kinds
// of set. The walk's last frame number is higher than any the idle has, so the lookup in the
// idle's table must be held within its range.
TEST_F(MorphSetTest, ATweenDrawsFromThePreviousFrameWithinTheNewAnimationsTable) {
  NEED_FILES();
  for (const bool vs : {false, true}) {
    SCOPED_TRACE(vs ? "vertex shader" : "processor");
    shaders(vs);
    CLightManager::GetInstance()->Init(32, 0);
    resetProjData();
    getProjData()->setTime(1000);
    AssertCapture asserts;
    {
      // The block ends before the captured reports are listed, so reports raised while the manager
      // is destroyed are included.
      CAnimMgr mgr;
      CAnimScriptReader reader(&mgr);
      CObjAnimGroup* group = nullptr;
      ASSERT_TRUE(reader.loadAnimGroup("data\\anims\\infantry.txt", &group));
      ASSERT_NE(group, nullptr);
      CAnimInstance* look = group->createInstance();
      TPhysicalRecord body;
      body.scale = Vector3(1.0f, 1.0f, 1.0f);
      // The instance keeps a pointer to this local, so it has to be removed from its group before
      // the block ends and the record goes away.
      look->d_pPhysical = &body;
      look->d_animationParam.visible = 1;
      look->playLoop(0);  // the walk: 4 frames of 250 ms, offsets 0.9 + 0.05 a frame
      look->animate();
      getProjData()->setTime(1000 + 800);
      look->animate();
      // 800 ms at 250 ms a frame is 3.2 frames, so the walk is left on frame 3.
      ASSERT_FLOAT_EQ(look->d_animationParam.currentFrame, 3.2f);
      look->playLoopNow(1);  // the idle (2 frames); the walk's tween to it takes 150 ms
      // 50 ms into the 150 ms tween, so blending is still on; the later step to 2000 is 200 ms
      // after the cut and finds it finished.
      getProjData()->setTime(1000 + 850);
      look->animate();
      ASSERT_EQ(look->d_animationParam.blending, 1);
      D3DCore.BeginScene(false, false);
      EXPECT_EQ(look->renderInstance(nullptr), 0);
      D3DCore.EndScene(false);
      // Frame 3 of the walk names no frame of the idle: its last is used.
      EXPECT_EQ(body.d_boundsOffset.z, 0.0f);
      getProjData()->setTime(1000 + 1000);
      look->animate();
      EXPECT_EQ(look->d_animationParam.blending, 0);
      EXPECT_EQ(look->d_animationParam.currentAnimId, 1);
      D3DCore.BeginScene(false, false);
      EXPECT_EQ(look->renderInstance(nullptr), 0);
      D3DCore.EndScene(false);
      group->removeInstance(look);
    }
    for (const auto& f : asserts.failures()) ADD_FAILURE() << f.message << " / " << f.expression;
    // Each pass calls Init on the light manager, so the instance is dropped here and the next pass
    // starts with a new one.
    CLightManager::ResetInstance();
  }
}


#ifdef QUARNEL_MORPH_PYTHON
// Compares registers 5 to 9, as prepareRender fills them for one point light and one directional
// light, with the values that morph_lights.py works out from the same numbers.
TEST_F(MorphSetTest, LightRegistersMatchNumpy) {
  NEED_FILES();
  shaders(true);
  CLightManager* lights = CLightManager::GetInstance();
  ASSERT_TRUE(lights->Init(32, 0));
  lights->EnableLighting(true);
  CLight point{};
  point.Type = D3DLIGHT_POINT;
  const float pointColour[3] = {1.0f, 0.5f, 0.25f};
  std::copy(pointColour, pointColour + 3, point.Colour);
  point.AmbientColour[0] = 0.1f;
  point.AmbientColour[1] = 0.2f;
  point.AmbientColour[2] = 0.3f;
  point.Position[0] = 3.0f;
  point.Position[1] = 1.0f;
  point.Position[2] = 2.0f;
  point.Range = 40.0f;
  CLight sun{};
  sun.Type = D3DLIGHT_DIRECTIONAL;
  sun.Colour[0] = sun.Colour[1] = sun.Colour[2] = 0.75f;
  // Not of unit length, about 0.943, so a set that left out the normalising would show in the
  // registers.
  sun.Direction[0] = 0.3f;
  sun.Direction[1] = -0.4f;
  sun.Direction[2] = -0.8f;
  CSceneLight* a = lights->CreateLight();
  CSceneLight* b = lights->CreateLight();
  a->SetDesc(point);
  b->SetDesc(sun);
  lights->SetLightActive(a, true);
  lights->SetLightActive(b, true);

  CVShaderModelSet* set = CVShaderModelSet::getModelSet(kSet, 4);
  ASSERT_NE(set, nullptr);
  TCascadedNode& t = set->d_pModelInst->transform;
  t.translation = Vector3(1.0f, 2.0f, 0.5f);
  const float c = std::cos(0.6f), s = std::sin(0.6f);
  // A turn of 0.6 radians about z together with an offset, so that a mistake in either part of the
  // transform changes the result.
  t.rotation.set(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
  set->prepareRender(1.5f, nullptr, 0);

  // The order the light manager gives them, as the set asked.
  CSceneLight* order[2] = {};
  // Goes in as the room in the array and comes back as the number of lights found.
  std::uint32_t count = 2;
  const float centre[3] = {t.translation.x, t.translation.y, t.translation.z};
  ASSERT_TRUE(lights->GetLightsForSphere(centre, set->d_pModel->radius, order, &count));
  ASSERT_EQ(count, 2u);
  std::string args;
  auto add = [&](float v) {
    char text[32];
    // Nine significant digits are enough to carry a float through text and back unchanged, so the
    // script works on exactly the same inputs.
    std::snprintf(text, sizeof text, " %.9g", static_cast<double>(v));
    args += text;
  };
  // The script gets bare numbers without names, so their order here must stay in step with the
  // order in which it reads them.
  add(t.translation.x), add(t.translation.y), add(t.translation.z);
  for (float v : t.rotation.M) add(v);
  for (CSceneLight* l : order) {
    const CLight& d = *l->GetDescPtr();
    add(static_cast<float>(d.Type));
    for (float v : d.Colour) add(v);
    for (float v : d.AmbientColour) add(v);
    for (float v : d.Position) add(v);
    for (float v : d.Direction) add(v);
    add(d.Range);
  }
  const std::string command = std::string(QUARNEL_MORPH_PYTHON) + " " + QUARNEL_AI_TEST_DIR + "/morph_lights.py" + args +
                              " > registers.txt";
  // The output goes to the current directory, which has to be the fixture's directory for readFile
  // to find it.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::istringstream expected(dir.readFile("registers.txt"));
  for (int r = 5; r <= 9; ++r)
    for (int k = 0; k < 4; ++k) {
      double v = 0.0;
      // Asserted for each value, so that output that is too short stops the test instead of being
      // compared as zeros.
      ASSERT_TRUE(expected >> v);
      // The set normalises with the fast inverse square root.
      EXPECT_NEAR(D3DCore.VShaderConst[r][k], v, 2e-3) << "c" << r << "[" << k << "]";
    }
  lights->DestroyLight(a);
  lights->DestroyLight(b);
}
#endif

// The processor set blends into its dynamic mesh, so each row sets the position and then reads the
// vertices back through a lock, with offsets taken from the mesh's own vertex format.
TEST_F(MorphSetTest, TheProcessorBlendEqualsTheNumpyLerpOfThePackedFrames) {
  NEED_FILES();
  shaders(false);
  AssertCapture asserts;
  CVertexModelSet* set = CVertexModelSet::getModelSet(kSet, 4);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_EQ(set->getDisplayFrame(), 3u);  // no frame is flagged: the last draws
  ASSERT_EQ(set->getFrame(0).numBuffers, 1u);
  HWDynamicMeshObject* mesh = rootDynamicMesh(set->d_pModel);
  ASSERT_NE(mesh, nullptr);
  HWDynamicSubMesh* sub = mesh->GetFirstSubMesh();
  const FVFFormat& fvf = sub->GetMultiBlock()->MainFVF;
  for (const auto& row : expectedBlend()) {
    SCOPED_TRACE(row[0]);
    set->setPosition(static_cast<float>(row[0]), nullptr, 0);
    auto* v = static_cast<const std::uint8_t*>(sub->LockVertices(DSM_LOCK_READ));
    ASSERT_NE(v, nullptr);
    for (std::uint32_t j = 0; j < 4; ++j) {
      float p[3], n[3], uv[2];
      std::memcpy(p, v + j * fvf.Size + fvf.XYZOffset, sizeof p);
      std::memcpy(n, v + j * fvf.Size + fvf.NormalOffset, sizeof n);
      std::memcpy(uv, v + j * fvf.Size + fvf.TexOffset[0], sizeof uv);
      // The expected rows are blends of frames already cut to hundredths, so the match can be
      // close; the shader set's buffers are compared with the same rows to only 0.01.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], row[1 + 3 * j + c], 1e-5) << j << " " << c;
      EXPECT_FLOAT_EQ(n[0], -1.0f);
      EXPECT_EQ(uv[0], j == 1 || j == 2 ? 1.0f : 0.0f);  // frame 0's coordinates
    }
    // Released in every pass, since the next setPosition writes to the same vertices.
    sub->UnlockVertices(0, 0);
  }
  EXPECT_EQ(asserts.count(), 1u);  // position 4 (the frame count) names no frame
}

TEST_F(MorphSetTest, FramesOfAnotherShapeAreBlendedOverWhatTheyShare) {
  NEED_FILES();
  shaders(false);
  AssertCapture asserts;
  CVertexModelSet* set = CVertexModelSet::getModelSet("data\\models\\infantry\\odd.rsm", 4);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->getFrame(2).subBuffers[0].numVerts, 3u);
  EXPECT_GE(asserts.count(), 1u);
  // Frame 2 has three vertices where the others share four. It is the next frame at 1.5 and the
  // previous one at 2.0 and 2.5, so both sides of the blend meet the short frame.
  for (float position : {1.5f, 2.0f, 2.5f}) set->setPosition(position, nullptr, 0);  // no read past frame 2's
  shaders(true);
  CVShaderModelSet* vs = CVShaderModelSet::getModelSet("data\\models\\infantry\\odd.rsm", 4);
  ASSERT_NE(vs, nullptr);
  const std::vector<float> got = positionsOf(vs->getFrameBuffer(2, 0), 4);
  ASSERT_EQ(got.size(), 12u);
  // Index 9 is x of vertex 3, which is filled with zero so that the buffer still has four
  // vertices.
  EXPECT_EQ(got[9], 0.0f);  // the vertex frame 2 lacks
  // Far coordinates are reported and clamped.
  asserts.clear();
  shaders(false);
  CVertexModelSet* far = CVertexModelSet::getModelSet("data\\models\\infantry\\far.rsm", 2);
  ASSERT_NE(far, nullptr);
  // The stored limit stands for 327.67; the single report below shows that only one coordinate was
  // out of range.
  EXPECT_EQ(far->getFrame(1).subBuffers[0].pVData[2].position[2], 32767);
  EXPECT_EQ(asserts.count(), 1u);
}

TEST_F(MorphSetTest, ASecondTexturePairLoadsButStopsTheBlend) {
  NEED_FILES();
  shaders(false);
  CVertexModelSet* set = CVertexModelSet::getModelSet("data\\models\\infantry\\uv2.rsm", 2);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->getFrame(1).numBuffers, 1u);
  // EXPECT_EXIT runs the call in a child process, so the exit with code 1 does not end the test
  // program, and the text must appear on the child's error output.
  EXPECT_EXIT(set->setPosition(0.5f, nullptr, 0), testing::ExitedWithCode(1), "cannot be blended");
}

}  // namespace

}  // namespace morph_set_test

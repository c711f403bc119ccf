// Drawing instances on the headless device: level choice by distance, culling and fading,
// the light manager only for lit models, and one world matrix and one draw per element.
#include "MatCoreFixture.h"
#include "ModelFixture.h"

#include "MatCore8/HWDynamicMeshObject.h"
#include "MatCore8/HWMeshObject.h"
#include "R3Adudez/ModelUtil.h"
#include "R3Adudez/SceneCore.h"

#include <cstdlib>

namespace model_render_test {

namespace {

// The draw callbacks are plain functions without a context argument of their own, so they count in
// globals, which SetUp zeroes for each test.
int g_preDraws = 0, g_postDraws = 0;
void countPre(CModelInst*) { ++g_preDraws; }
void countPost(CModelInst*) { ++g_postDraws; }

// A mesh object that records the instance ids it is drawn with.
class RecordingMesh : public HWBaseObject {
 public:
  bool Load(CBaseFile*, std::uint32_t, const char*) override { return true; }
  void SelectMaterial(std::int32_t) override {}
  void SetStartTime(float) override {}
  bool Render(std::uint32_t Flags) override {
    ids.push_back(Flags);
    return true;
  }
  // One entry per Render call in drawing order, so the size is also the number of draws.
  std::vector<std::uint32_t> ids;
};

class ModelRenderTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    // No debug font here to draw a loading screen with.
    D3DCore.Loading.LoadingScreenOn = 0;
    if (!pElementMem) initListElementPool();
    ResetSceneState();
    resetModelManager();
    ASSERT_TRUE(ModelClassManager::Init());
    ASSERT_TRUE(ModelManager::Init());
    lights = CLightManager::GetInstance();
    ASSERT_TRUE(lights->Init(32, 0));
    lights->EnableLighting(true);
    g_preDraws = g_postDraws = 0;
    // The two counters are how the tests see whether a draw went through the light manager.
    lights->SetDrawCallbacks(&countPre, &countPost);
    // Camera at the origin looking along +x; a far plane past every test distance.
    SetProjection(1.0f, 1.0e9f, 1.0f, 0.75f);
    SetCameraEuler(Vector3(0, 0, 0), 0.0f, 0.0f, 0.0f);
  }

  void TearDown() override {
    // Models and instances go first, while the light and class managers still exist; the base
    // fixture, set up first, is taken down last.
    resetModelManager();
    CLightManager::ResetInstance();
    resetModelClassManager();
    ResetSceneState();
    MatCoreTest::TearDown();
  }

  // A model of node elements with levels 0 (switch 4) and 1 (switch 1).
  CModel* twoLevels(std::uint32_t flags = 0) {
    // The elements carry no mesh, so tests that use this model look at the level or code that
    // Render returns, not at draws. The model stays listed until TearDown resets the manager.
    CModel* m = CreateModel();
    m->SetLodModel(0, CreateModelElement(), 4.0f);
    m->SetLodModel(1, CreateModelElement(), 1.0f);
    m->radius = 1.0f;
    m->flags = flags;
    return m;
  }

  // The distance along the view axis is x itself; a negative x puts the instance behind the
  // camera.
  CModelInst* at(CModel* m, float x) {
    CModelInst* inst = CreateModelInst(m);
    inst->transform.translation = Vector3(x, 0.0f, 0.0f);
    return inst;
  }

  bool writeFixtures() {
#if defined(QUARNEL_PYTHON3) && defined(QUARNEL_RSM_WRITER)
    const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_RSM_WRITER + " fixtures " + dir.path();
    // Both the exit status and the file are checked, so a writer that ends well without writing
    // draw.rsm also counts as a failure. Callers skip their test on false.
    return std::system(command.c_str()) == 0 && dir.exists("data/models/draw.rsm");
#else
    return false;
#endif
  }

  CLightManager* lights = nullptr;
};

TEST_F(ModelRenderTest, TheMeasureOfDistancePicksTheLevel) {
  CModel* m = twoLevels();
  const struct {
    float measure;
    int level;
  } cases[] = {{5.0f, 0}, {2.0f, 1}, {0.5f, CModel::NO_LEVEL}};
  for (const auto& c : cases) {
    // The measure is lodScale divided by the distance, so this turns it round and the cases hold
    // for any lodScale. At distance lodScale / 2 the measure is 2: below level 0's switch of 4,
    // but past level 1's switch of 1, so level 1 is drawn. A measure of 0.5 reaches neither.
    CModelInst* inst = at(m, Scene.lodScale / c.measure);
    EXPECT_EQ(inst->Render(), c.level) << c.measure;
  }
  // A level asked for by number is drawn whatever the distance.
  EXPECT_EQ(m->Render(at(m, Scene.lodScale / 0.5f), 1), 1);
}

TEST_F(ModelRenderTest, AnUnboundedModelIsDrawnBehindTheCameraAtTheFullMeasure) {
  CModel* bounded = twoLevels();
  CModel* unbounded = twoLevels(CModel::UNBOUNDED);
  EXPECT_EQ(at(bounded, -50.0f)->Render(), CModel::NOT_VISIBLE);
  EXPECT_EQ(at(unbounded, -50.0f)->Render(), 0);
  // The negative depth shows that the sphere really lay behind the camera, so the draw above came
  // from the UNBOUNDED flag and not from a misplaced instance.
  EXPECT_LT(GetLastSphereDepth(), 0.0f);
  // Far away it still uses lodScale itself, so the most detailed level.
  EXPECT_EQ(at(unbounded, Scene.lodScale / 0.5f)->Render(), 0);
}

TEST_F(ModelRenderTest, VisibilityTypesAndTheInstanceAlphaFade) {
  CModel* m = twoLevels(CModel::TRANSPARENCY);
  SetDistanceFade(true);
  SetVisibleZRange(10.0f, 20.0f);
  m->visibilityType = CModel::VISIBLE_NEAR_ONLY;
  // Depth 50 lies past the range's far end of 20, which VISIBLE_NEAR_ONLY culls.
  EXPECT_EQ(at(m, 50.0f)->Render(), CModel::NOT_VISIBLE);
  m->visibilityType = CModel::VISIBLE_FADE_BAND;
  // Depth 15 lies inside the range of 10 to 20. The global alpha expected below is the instance's
  // own 100, so the distance takes nothing off it here.
  CModelInst* inst = at(m, 15.0f);
  inst->alpha = 100;
  EXPECT_EQ(inst->Render(), 0);
  EXPECT_TRUE(D3DCore.GlobalAlphaEnabled);
  EXPECT_EQ(D3DCore.GlobalAlpha, 100);
}

TEST_F(ModelRenderTest, OnlyLitModelsAskTheLightManager) {
  CSceneLight* light = lights->CreateLight();
  CLight desc;
  desc.Type = 1;
  // The light sits at x = 100, where the instances are placed too, and reaches 1000 units.
  // Distance therefore can't keep it off; only the model's flags decide.
  desc.Range = 1000.0f;
  desc.Colour[0] = 1.0f;
  desc.Position[0] = 100.0f;
  light->SetDesc(desc);
  lights->SetLightActive(light, true);

  EXPECT_EQ(at(twoLevels(), 100.0f)->Render(), 0);
  // Both counters only go up, so a zero sum means that neither callback ran.
  EXPECT_EQ(g_preDraws + g_postDraws, 0);
  EXPECT_FALSE(::MatCore.Lights.IsEnabled(light->hardwareIndex));

  EXPECT_EQ(at(twoLevels(CModel::LIT), 100.0f)->Render(), 0);
  EXPECT_EQ(g_preDraws, 1);
  EXPECT_EQ(g_postDraws, 1);
  EXPECT_TRUE(::MatCore.Lights.IsEnabled(light->hardwareIndex));

  // Vertex-shader lighting leaves the fixed-function lights as they are.
  CSceneLight* none[1] = {};
  // Turns off the light that the LIT draw left on; otherwise the check after the VSLIT draw would
  // see that old state. The count is 0, so the array's one null entry stands for no light.
  lights->EnableLights(none, 0);
  EXPECT_EQ(at(twoLevels(CModel::VSLIT), 100.0f)->Render(), 0);
  EXPECT_FALSE(::MatCore.Lights.IsEnabled(light->hardwareIndex));
  // The VSLIT draw went through the light manager as well, although it left the hardware light
  // off.
  EXPECT_EQ(g_postDraws, 2);
}

TEST_F(ModelRenderTest, EachMeshIsDrawnWithTheInstanceIdAndTheWorldMatrixLoadedOnlyWhenItChanges) {
  auto* mesh = new RecordingMesh;
  CModel* m = CreateModel();
  CModelElement* root = CreateModelElement();
  CModelElement* same = CreateModelElement();  // placed exactly where the root is
  CModelElement* moved = CreateModelElement();
  moved->local.translation = Vector3(0, 0, 1);
  root->AddChild(same);
  same->AddChild(moved);
  // A new mesh starts with one reference. Three more are added, one per element, and the Release
  // after the loop gives back the first, so the elements alone keep the mesh alive.
  for (CModelElement* e : {root, same, moved}) {
    mesh->AddRef();
    e->meshObject = mesh;
  }
  mesh->Release();
  // A switch of 0 is reached at any distance, so level 0 is chosen wherever the instance stands.
  m->SetLodModel(0, root, 0.0f);
  m->radius = 1.0f;
  CModelInst* inst = at(m, 100.0f);
  const std::uint32_t before = D3DCore.Counters.WorldMatrixChanges;
  ASSERT_EQ(inst->Render(), 0);
  EXPECT_EQ(mesh->ids, (std::vector<std::uint32_t>{inst->id, inst->id, inst->id}));
  // Three draws but two loads: the root loads its matrix, the second element has an equal one and
  // loads nothing, and the moved element loads again.
  EXPECT_EQ(D3DCore.Counters.WorldMatrixChanges - before, 2u);
  // Row 3 holds the translation; z = 1 shows that the moved element's matrix was the last one
  // loaded.
  EXPECT_FLOAT_EQ(D3DCore.WorldMatrix(3, 2), 1.0f);
}

TEST_F(ModelRenderTest, ALoadedModelDrawsOneMeshPerElementAtItsPlace) {
  if (!writeFixtures()) GTEST_SKIP() << "no Python to write the model files";
  testing_support::AssertCapture asserts;
  CModel* m = CModelUtil::LoadModel("data\\models\\draw.rsm");
  ASSERT_NE(m, nullptr);
  // Loading a well-formed file must raise no assert, so each one captured is reported as a
  // failure.
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.message << " / " << f.expression;
  EXPECT_EQ(m->meshElementCount, 3u);
  CModelInst* inst = at(m, 100.0f);
  inst->transform.scale = Vector3(1, 1, 1);
  D3DCore.BeginScene(false, false);
  // Drops whatever was recorded before this point, so that draws() holds this instance's calls
  // alone.
  device()->clearRecords();
  ASSERT_EQ(inst->Render(), 0);
  D3DCore.EndScene(false);
  const auto& draws = device()->draws();
  ASSERT_EQ(draws.size(), 3u);
  // Pre-order: the root, then "arm" (the file's first child, held after "leg"), then its "hand".
  const float expected[3][4] = {{100, 0, 0, 1}, {101, 0, 0, 1}, {101, 1, 0, 2}};
  // Each expected row is the world translation followed by the matrix's first entry, which is the
  // x scale for these unrotated elements. The instance stands at x = 100, so 101 means an offset
  // of 1 from the elements.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const D3DMATRIX& w = draws[i].state.world;
    EXPECT_FLOAT_EQ(w.m[3][0], expected[i][0]);
    EXPECT_FLOAT_EQ(w.m[3][1], expected[i][1]);
    EXPECT_FLOAT_EQ(w.m[3][2], expected[i][2]);
    EXPECT_FLOAT_EQ(w.m[0][0], expected[i][3]);
    EXPECT_EQ(draws[i].call.primitiveCount, 1u);
  }
  // The instance goes before its model, so it never refers to a model that is already gone.
  DestroyModelInst(inst);
  EXPECT_TRUE(DestroyModel(m, true));
}

TEST_F(ModelRenderTest, DynamicMeshesAreCommittedPerElementUnlessTheCallerCommits) {
  if (!writeFixtures()) GTEST_SKIP() << "no Python to write the model files";
  for (const bool callerCommits : {false, true}) {
    SCOPED_TRACE(callerCommits ? "caller commits" : "committed by the loader");
    const std::uint32_t flags = CModelUtil::LOAD_DYNAMIC | (callerCommits ? CModelUtil::LOAD_NO_COMMIT : 0);
    CModel* m = CModelUtil::LoadModel("data\\models\\draw.rsm", 0, 1.0f, nullptr, flags);
    ASSERT_NE(m, nullptr);
    CModelElement* root = m->GetRootLodModel(0);
    auto* mesh = dynamic_cast<HWDynamicMeshObject*>(root->meshObject);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(root->flags & CModelElement::DYNAMIC);
    // With LOAD_NO_COMMIT the mesh must come back uncommitted; without it the loader has already
    // committed it.
    EXPECT_EQ(mesh->committed != 0, !callerCommits);
    if (callerCommits) root->CommitDynamicMeshes(true);
    EXPECT_NE(mesh->committed, 0);
    CModelInst* inst = at(m, 100.0f);
    D3DCore.BeginScene(false, false);
    device()->clearRecords();
    EXPECT_EQ(inst->Render(), 0);
    D3DCore.EndScene(false);
    // Whoever did the commit, the drawing is the same: one call for each of the three elements.
    EXPECT_EQ(device()->draws().size(), 3u);
  }
}

TEST_F(ModelRenderTest, TheLoadingScreenShowsTheChosenSiblingWhileItLoads) {
  if (!writeFixtures()) GTEST_SKIP() << "no Python to write the model files";
  D3DCore.Loading.LoadingScreenOn = 1;
  // Not due for a redraw: the status levels are kept, nothing is drawn without the font.
  D3DCore.Loading.LastUpdate = timeGetTime() + 1000000;
  SetRenderQuality(0);
  CModel* m = CModelUtil::LoadModel("sib.rsm");
  // Set back before the ASSERT, which leaves the test on failure and would skip this call.
  SetRenderQuality(2);
  ASSERT_NE(m, nullptr);
  // The file asked for was sib.rsm, so the text names the sibling that was picked for quality 0.
  // It can still be read after the load, although the level count is back at 0.
  EXPECT_STREQ(D3DCore.Loading.Messages[0], "Loading Model: sib_med.rsm");
  EXPECT_EQ(D3DCore.Loading.DispLevels, 0u);  // cleared again at the end
}

TEST_F(ModelRenderTest, TheSingleElementModeDrawsOneElementAndKeepsItsVisibility) {
  auto* mesh = new RecordingMesh;
  CModel* m = CreateModel();
  CModelElement* root = CreateModelElement();
  CModelElement* arm = CreateModelElement();
  arm->local.translation = Vector3(0, 2, 0);
  // No AddRef here: the element takes over the mesh's first reference.
  arm->meshObject = mesh;
  root->AddChild(arm);
  m->SetLodModel(0, root, 0.0f);
  m->radius = 1.0f;
  // Only the arm may be drawn now. Its place still depends on its parent, so the tree has to be
  // placed before the draw.
  m->singleElement = arm;
  CModelInst* inst = at(m, 100.0f);
  EXPECT_EQ(inst->Render(), 0);
  EXPECT_EQ(mesh->ids, std::vector<std::uint32_t>{inst->id});
  EXPECT_FLOAT_EQ(arm->world.translation.y, 2.0f);  // the level-0 tree was placed
  EXPECT_FLOAT_EQ(arm->world.translation.x, 100.0f);
  // Behind the camera it is not drawn, and with keepVisibility the stored result stays.
  inst->transform.translation = Vector3(-100, 0, 0);
  EXPECT_EQ(inst->Render(), CModel::NOT_VISIBLE);
  EXPECT_FALSE(inst->visible);
  // The last draw left visible at false. With keepVisibility that result is not worked out again,
  // so the instance stays undrawn even after it moves back in front of the camera, and the mesh
  // still has its one draw.
  m->keepVisibility = true;
  inst->transform.translation = Vector3(100, 0, 0);
  EXPECT_EQ(inst->Render(), CModel::NOT_VISIBLE);
  EXPECT_EQ(mesh->ids.size(), 1u);
}

}  // namespace

}  // namespace model_render_test

// Element trees, the model manager, clones, extension chunks, bounding spheres, level
// choice and the placement of element trees, the last two against a numpy reference.
#include "ModelFixture.h"

#include "D3DCore8/D3DCore.h"
#include "R3Adudez/CascadedNode.h"
#include "R3Adudez/SceneCore.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

namespace model_test {

using model_test::dumpModel;
using testing_support::AssertCapture;

namespace {

// A mesh object that only counts its references and records what it is asked.
class RecordingMesh : public HWBaseObject {
 public:
  bool Load(CBaseFile*, std::uint32_t, const char*) override { return true; }
  void SelectMaterial(std::int32_t Num) override { selected = Num; }
  void SetStartTime(float Time) override { startTime = Time; }
  bool Render(std::uint32_t Flags) override {
    renders.push_back(Flags);
    return true;
  }
  // Starting values that the tests never pass in, so a call that didn't arrive shows.
  std::int32_t selected = -1;
  float startTime = -1.0f;
  std::vector<std::uint32_t> renders;
};

class ModelTest : public model_test::ModelTestBase {
 protected:
  // The x offset serves as a tag that tells elements apart. EXPECT is used because ASSERT only
  // works in functions that return void.
  CModelElement* element(float x = 0.0f) {
    CModelElement* e = CreateModelElement();
    EXPECT_NE(e, nullptr);
    e->local.translation = Vector3(x, 0.0f, 0.0f);
    return e;
  }

  // Gives a general rotation from three turns, and scales from 0.25 to 3, so never zero or
  // mirrored. The order in which the constructor arguments draw from the generator is up to the
  // compiler; that does no harm, as the same node goes to both the model and the reference.
  static TCascadedNode randomNode(std::mt19937& rng) {
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f), pos(-10.0f, 10.0f), scale(0.25f, 3.0f);
    TCascadedNode n;
    Matrix4x4 m;
    matrixRotationX(m, angle(rng));
    matrixRotateY(m, angle(rng));
    matrixRotateZ(m, angle(rng));
    // Only the 3 by 3 rotation part is taken over; the placement keeps its translation separately.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) n.rotation(r, c) = m(r, c);
    n.translation = Vector3(pos(rng), pos(rng), pos(rng));
    n.scale = Vector3(scale(rng), scale(rng), scale(rng));
    return n;
  }

  // Nine significant digits are enough to bring a float back exactly, so the reference works on
  // the same values as the model. The order is nine rotation entries, three of translation, three
  // of scale.
  static std::string text(const TCascadedNode& n) {
    std::ostringstream out;
    out.precision(9);
    for (float f : n.rotation.M) out << f << ' ';
    out << n.translation.x << ' ' << n.translation.y << ' ' << n.translation.z << ' ';
    out << n.scale.x << ' ' << n.scale.y << ' ' << n.scale.z;
    return out.str();
  }

  // Runs the numpy reference; its output lines, or none without Python.
  std::vector<std::string> oracle(const char* mode, const std::string& input) {
#if defined(QUARNEL_PYTHON3) && defined(QUARNEL_MODEL_ORACLE)
    // Input and output pass through files in the scratch folder. Callers take an empty result to
    // mean that there is no reference to compare with, and skip.
    dir.writeFile("oracle_in.txt", input);
    const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_MODEL_ORACLE + " " + mode + " " +
                                dir.path() + "/oracle_in.txt " + dir.path() + "/oracle_out.txt";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::istringstream lines(dir.readFile("oracle_out.txt"));
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
#else
    (void)mode;
    (void)input;
    return {};
#endif
  }

  // Reading stops at the first thing that isn't a number. Callers index the result directly, so a
  // reference line must hold as many numbers as they read: four for a sphere, fifteen for a
  // placement.
  static std::vector<double> numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> out;
    for (double d; in >> d;) out.push_back(d);
    return out;
  }
};

TEST_F(ModelTest, ChildrenAreHeldInReverseOrderOfAdding) {
  CModelElement* root = element();
  CModelElement* e1 = element(1);
  CModelElement* e2 = element(2);
  CModelElement* e3 = element(3);
  CModelElement* grandchild = element(4);
  // AddChild puts the new child at the head of the list, so adding e1, e2, e3 leaves e3, e2, e1.
  root->AddChild(e1);
  root->AddChild(e2);
  root->AddChild(e3);
  e2->AddChild(grandchild);
  EXPECT_EQ(root->firstChild, e3);
  EXPECT_EQ(e3->nextSibling, e2);
  EXPECT_EQ(e2->nextSibling, e1);
  EXPECT_EQ(e1->nextSibling, nullptr);
  for (CModelElement* e : {e1, e2, e3}) EXPECT_EQ(e->parent, root);
  EXPECT_EQ(root->FindParent(grandchild), e2);
  EXPECT_EQ(root->FindParent(e1), root);
  // The search looks for an element among the children below the start, so the start itself has no
  // parent to report.
  EXPECT_EQ(root->FindParent(root), nullptr);

  // Search order: the element, its subtree, then its siblings' subtrees.
  e1->animNodeId = 7;
  grandchild->animNodeId = 7;
  // Both e1 and the grandchild carry 7. The walk goes root, e3, e2, grandchild and meets it before
  // e1, which is held last.
  EXPECT_EQ(root->FindByAnimNode(7), grandchild);
  EXPECT_EQ(root->FindByAnimNode(8), nullptr);
}

TEST_F(ModelTest, IdsRunOverEveryKindAndAFailedCreationUsesOneUp) {
  CModel* a = CreateModel();
  CModelElement* e = CreateModelElement();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id, a->id + 1);
  // Makes just the next creation fail, so that the one after it can show what happened to the id.
  ModelManager::FailNextCreations(1);
  {
    // Takes up asserts raised by the forced failure, which is wanted here and must not fail the
    // test.
    AssertCapture asserts;
    EXPECT_EQ(CreateModel(), nullptr);
  }
  CModel* b = CreateModel();
  ASSERT_NE(b, nullptr);
  // If the first model has id n, the element has n + 1, the failed creation uses up n + 2, and
  // this model gets n + 3.
  EXPECT_EQ(b->id, e->id + 2);
  EXPECT_EQ(ModelManager::GetNumModels(), 2u);
}

TEST_F(ModelTest, DestroyingWhatIsNotListedChangesNothing) {
  CModel* m = CreateModel();
  CModelInst* inst = CreateModelInst(m);
  ASSERT_NE(inst, nullptr);
  LListElement* node = inst->listNode;
  // Without its list node the instance counts as not listed. The node is kept aside and put back,
  // so that the instance can then be destroyed in the regular way.
  inst->listNode = nullptr;
  EXPECT_FALSE(DestroyModelInst(inst));
  EXPECT_EQ(ModelManager::GetNumInstances(), 1u);
  inst->listNode = node;
  EXPECT_TRUE(DestroyModelInst(inst));
  EXPECT_TRUE(DestroyModel(m, true));
  // This model lives on the stack and was never listed. Destroying it must be refused before any
  // delete, which would be fatal for a stack object.
  CModel stray;
  EXPECT_FALSE(DestroyModel(&stray, true));
  EXPECT_TRUE(nothingLeft());
}

TEST_F(ModelTest, InstancesStartFromTheLevelZeroElementsOfTheirNodes) {
  CModel* m = CreateModel();
  CModelElement* root = element(5);
  CModelElement* arm = element(6);
  root->animNodeId = 0;
  // Nodes 0 and 2 have an element and node 1 has none, so the three nodes below should start at x
  // = 5, 0 and 6.
  arm->animNodeId = 2;
  root->AddChild(arm);
  m->SetLodModel(0, root, 1.0f);
  m->numAnimNodes = 3;
  CModelInst* inst = CreateModelInst(m);
  ASSERT_NE(inst, nullptr);
  ASSERT_NE(inst->animNodes, nullptr);
  EXPECT_FLOAT_EQ(inst->animNodes[0].translation.x, 5.0f);
  EXPECT_FLOAT_EQ(inst->animNodes[1].translation.x, 0.0f);  // no element: identity
  EXPECT_FLOAT_EQ(inst->animNodes[1].scale.y, 1.0f);
  EXPECT_FLOAT_EQ(inst->animNodes[2].translation.x, 6.0f);
  EXPECT_EQ(inst->alpha, 255);
  EXPECT_TRUE(inst->visible);
  EXPECT_EQ(inst->getResourceType(), 4u);
  EXPECT_STREQ(inst->getTypeName(), "Model");

  CModel* bare = CreateModel();
  // The bare model has no animation nodes, so its instance gets no node array; code that reads
  // animNodes has to allow for null.
  CModelInst* plain = CreateModelInst(bare);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->animNodes, nullptr);
  plain->animBinding[2] = 99;
  // Copies from the argument into the object it is called on: the 99 set on plain arrives in inst.
  inst->CopyAnimBinding(plain);
  EXPECT_EQ(inst->animBinding[2], 99u);

  // The models, elements and instances made above are still alive; Shutdown has to free them all
  // for the counts to reach zero.
  ModelManager::Shutdown();
  EXPECT_TRUE(nothingLeft());
}

TEST_F(ModelTest, ExtensionChunkSetsCountTheirHolders) {
  auto* empty = new CModelExtensionChunks;
  EXPECT_EQ(empty->FindChunk(1), nullptr);
  {
    AssertCapture asserts;
    // A new set starts with a count of 0, unlike a mesh, which starts with 1. A Release before the
    // first AddRef therefore asserts and must leave the set alive, as the next lines go on using
    // it.
    empty->Release();
    EXPECT_TRUE(asserts.sawExpression("refCount != 0"));
  }
  empty->AddRef();
  empty->Release();  // deleted here (a leak check would say otherwise)

  auto* set = new CModelExtensionChunks;
  set->numExtensionChunks = 2;
  set->pExtensionChunks = new TModelExtensionChunk[2];
  // Both chunks have id 5 on purpose: FindChunk returns the first match, the byte 42, while
  // GetChunk goes by index and reaches the second, 43.
  set->pExtensionChunks[0] = {5, 1, new std::uint8_t[1]{42}};
  set->pExtensionChunks[1] = {5, 1, new std::uint8_t[1]{43}};
  EXPECT_EQ(*set->FindChunk(5), 42);
  std::uint32_t id = 0;
  EXPECT_EQ(*set->GetChunk(1, &id), 43);
  EXPECT_EQ(id, 5u);
  {
    AssertCapture asserts;
    // Index 2 equals the number of chunks, the first value out of range; it asserts and returns
    // null.
    EXPECT_EQ(set->GetChunk(2, &id), nullptr);
    EXPECT_TRUE(asserts.sawExpression("index < numExtensionChunks"));
  }
  CModel* m = CreateModel();
  CModelElement* e = element();
  m->SetExtensionChunks(set);
  e->SetExtensionChunks(set);
  EXPECT_EQ(set->GetRefCount(), 2u);
  m->SetExtensionChunks(set);  // the same set again keeps one reference
  EXPECT_EQ(set->GetRefCount(), 2u);
  // The model gives its reference back, but the set lives on, because the element still holds one.
  DestroyModel(m, false);
  EXPECT_EQ(set->GetRefCount(), 1u);
  DestroyModelElement(e, true);  // the last holder deletes the set
}

TEST_F(ModelTest, ClonesEqualTheirOriginalsAndShareChunksAndMeshes) {
  auto* chunks = new CModelExtensionChunks;
  auto* mesh = new RecordingMesh;
  CModel* m = CreateModel();
  CModelElement* root = element(1);
  CModelElement* a = element(2);
  CModelElement* b = element(3);
  root->AddChild(a);
  root->AddChild(b);
  // The element takes over the first reference of the mesh, so the count is 1 before cloning.
  a->meshObject = mesh;
  a->SetExtensionChunks(chunks);
  a->animNodeId = 4;
  a->boundsRadius = 2.5f;
  a->flags = CModelElement::LIT;
  a->extension = CreateElementExtension();
  a->extension->value = 77;
  a->extension->owner = a;
  m->SetLodModel(0, root, 3.0f);
  // Levels 1 and 2 stay empty, so the clone has to keep level 3 in its own slot and not move it
  // up.
  m->SetLodModel(3, element(9), 0.5f);
  m->SetExtensionChunks(chunks);
  m->classId = 0;
  m->radius = 6.0f;
  m->flags = CModel::LIT | CModel::UNBOUNDED;
  m->visibilityType = CModel::VISIBLE_CUSTOM;
  m->fadeNear = 10.0f;
  m->fadeFar = 20.0f;
  m->hierarchical = false;

  CModel* c = m->Clone();
  ASSERT_NE(c, nullptr);
  // Covers the trees, level switches, flags and chunks. The dump leaves out fields such as
  // visibilityType, fadeFar and hierarchical, so these are compared one by one below.
  EXPECT_EQ(dumpModel(c), dumpModel(m));
  EXPECT_NE(c->GetRootLodModel(0), root);
  EXPECT_EQ(c->flags, m->flags);
  EXPECT_EQ(c->visibilityType, m->visibilityType);
  EXPECT_EQ(c->fadeFar, 20.0f);
  EXPECT_FALSE(c->hierarchical);
  EXPECT_EQ(c->GetExtensionChunks(), chunks);
  EXPECT_EQ(chunks->GetRefCount(), 4u);  // two models, two elements
  // Children are held in reverse, so b comes first and a second; the clone keeps that order, which
  // makes this the copy of a.
  const CModelElement* ca = c->GetRootLodModel(0)->firstChild->nextSibling;
  EXPECT_EQ(ca->meshObject, mesh);
  // The mesh is shared and not copied: one reference from the original element and one from its
  // clone.
  EXPECT_EQ(mesh->RefCount, 2u);
  EXPECT_EQ(ca->flags, CModelElement::LIT);
  EXPECT_EQ(ca->parent, c->GetRootLodModel(0));
  ASSERT_NE(ca->extension, nullptr);
  EXPECT_EQ(ca->extension->value, 77u);
  // An extension is copied, not shared. Its owner must be the new element, or it would point back
  // into the original tree, and it gets an id of its own.
  EXPECT_EQ(ca->extension->owner, ca);
  EXPECT_NE(ca->extension->id, a->extension->id);

  // The calls on the clone walk its elements and reach the shared mesh. The material value arrives
  // there as the start time.
  c->SelectMaterial(1);
  c->SetMaterialValue(250.0f);
  EXPECT_EQ(mesh->selected, 1);
  EXPECT_EQ(mesh->startTime, 250.0f);

  // The scene's shut-down gives every reference back.
  mesh->AddRef();
  ModelManager::Shutdown();
  EXPECT_TRUE(nothingLeft());
  // The added reference keeps the mesh readable after Shutdown. The count went from 2 to 3, and
  // the two elements gave theirs back, which leaves 1.
  EXPECT_EQ(mesh->RefCount, 1u);
  mesh->Release();
}

TEST_F(ModelTest, BoundingSpheresAgreeWithTheReference) {
  std::mt19937 rng(27);
  std::uniform_real_distribution<float> pos(-5.0f, 5.0f), radius(0.0f, 4.0f);
  std::ostringstream input;
  std::vector<CModel*> models;
  for (int n = 0; n < 24; ++n) {
    // The first 8 models have one element; the other 16 have 2 to 7, for instance 4 when n is 8.
    const int count = n < 8 ? 1 : 2 + n % 6;  // one-element models first, then trees
    input << "case\n";
    std::vector<CModelElement*> elems;
    for (int i = 0; i < count; ++i) {
      CModelElement* e = CreateModelElement();
      e->local = randomNode(rng);
      // In every fourth model all elements get an offset of only 0.0005, so both sides of the
      // threshold are tested, with single elements (n = 3 and 7) as well as trees.
      if (n % 4 == 3) e->local.translation = Vector3(0.0005f, 0.0f, 0.0f);  // under the offset threshold
      e->boundsCentre = Vector3(pos(rng), pos(rng), pos(rng));
      e->boundsRadius = radius(rng);
      // The parent is picked among the elements already made, so the result is one tree without
      // cycles.
      const int parent = i == 0 ? -1 : static_cast<int>(rng() % i);
      if (parent >= 0) elems[parent]->AddChild(e);
      elems.push_back(e);
    }
    // Pre-order as the element holds them: the reference takes parents before children.
    std::vector<std::pair<CModelElement*, int>> order;
    std::vector<std::pair<CModelElement*, int>> stack{{elems[0], -1}};
    while (!stack.empty()) {
      auto [e, parent] = stack.back();
      stack.pop_back();
      // An element gets its index when it is popped, and its children are pushed with that index.
      // The parent number on a line therefore refers to an earlier line, and -1 marks the root.
      const int index = static_cast<int>(order.size());
      order.push_back({e, parent});
      for (CModelElement* c = e->firstChild; c; c = c->nextSibling) stack.push_back({c, index});
    }
    for (auto [e, parent] : order) {
      input << "elem " << parent << ' ' << text(e->local) << ' ' << e->boundsCentre.x << ' ' << e->boundsCentre.y
            << ' ' << e->boundsCentre.z << ' ' << e->boundsRadius << '\n';
    }
    CModel* m = CreateModel();
    m->SetLodModel(2, elems[0], 1.0f);  // the first level that has a root
    m->CalcBoundingSphere();
    models.push_back(m);
  }
  // All 24 cases go to the reference in one run, which gives back one line per model in the same
  // order.
  const auto expected = oracle("spheres", input.str());
  if (expected.empty()) GTEST_SKIP() << "no numpy";
  ASSERT_EQ(expected.size(), models.size());
  for (std::size_t i = 0; i < models.size(); ++i) {
    SCOPED_TRACE(i);
    const auto want = numbers(expected[i]);
    EXPECT_NEAR(models[i]->centre.x, want[0], 1e-3);
    EXPECT_NEAR(models[i]->centre.y, want[1], 1e-3);
    EXPECT_NEAR(models[i]->centre.z, want[2], 1e-3);
    EXPECT_NEAR(models[i]->radius, want[3], 1e-3);
  }
}

TEST_F(ModelTest, TheLevelIsTheFirstWhoseSwitchTheMeasureReaches) {
  CModel* m = CreateModel();
  m->SetLodModel(0, element(), 4.0f);
  m->SetLodModel(1, element(), 1.0f);
  const struct {
    float measure;
    int level;
  } cases[] = {{5.0f, 0}, {4.0f, 0}, {2.0f, 1}, {1.0f, 1}, {0.5f, CModel::NO_LEVEL}};
  // The cases 4 and 1 sit exactly on a switch, which counts as reached. A measure of 2 misses 4
  // but reaches 1, so it gives level 1; 0.5 reaches none.
  for (const auto& c : cases) EXPECT_EQ(m->ChooseLod(c.measure), c.level) << c.measure;
  // A level without a root is passed over.
  m->SetLodModel(0, nullptr, 4.0f);
  // A measure of 5 would reach level 0's switch of 4, but with no root there the choice falls to
  // level 1.
  EXPECT_EQ(m->ChooseLod(5.0f), 1);
}

TEST_F(ModelTest, PlacementAgreesWithTheReference) {
  std::mt19937 rng(2027);
  for (int hier = 0; hier < 2; ++hier) {
    SCOPED_TRACE(hier ? "hierarchical" : "flat");
    CModel* m = CreateModel();
    m->hierarchical = hier == 1;
    m->numAnimNodes = 4;
    std::vector<CModelElement*> elems;
    std::vector<int> parents;
    for (int i = 0; i < 12; ++i) {
      CModelElement* e = CreateModelElement();
      e->local = randomNode(rng);
      // Elements 1, 4, 7 and 10 are bound to nodes 1, 0, 3 and 2, so each of the four nodes drives
      // one element and the other eight use their local placement.
      if (i % 3 == 1) e->animNodeId = static_cast<std::uint32_t>(i % 4);
      const int parent = i == 0 ? -1 : static_cast<int>(rng() % i);
      if (parent >= 0) elems[parent]->AddChild(e);
      elems.push_back(e);
      parents.push_back(parent);
    }
    m->SetLodModel(0, elems[0], 1.0f);
    CModelInst* first = CreateModelInst(m);
    CModelInst* second = CreateModelInst(m);
    // Two instances share one element tree, so the second placement must replace whatever the
    // first one left in the elements.
    for (CModelInst* inst : {first, second}) {
      inst->transform = randomNode(rng);
      for (std::uint32_t k = 0; k < 4; ++k) inst->animNodes[k] = randomNode(rng);
    }
    for (CModelInst* inst : {first, second}) {
      std::ostringstream input;
      input << "hier " << hier << "\ninst " << text(inst->transform) << '\n';
      for (std::uint32_t k = 0; k < 4; ++k) input << "node " << text(inst->animNodes[k]) << '\n';
      for (std::size_t i = 0; i < elems.size(); ++i) {
        // The reference takes -1 for an element without a node.
        const int anim = elems[i]->animNodeId == CModelElement::NO_ANIM_NODE ? -1 : static_cast<int>(elems[i]->animNodeId);
        input << "elem " << parents[i] << ' ' << anim << ' ' << text(elems[i]->local) << '\n';
      }
      // Writes each element's world placement into the element itself, so the results have to be
      // compared before the next instance is placed.
      elems[0]->UpdateAnimNodes(inst, &inst->transform, true);
      const auto expected = oracle("transforms", input.str());
      if (expected.empty()) GTEST_SKIP() << "no numpy";
      ASSERT_EQ(expected.size(), elems.size());
      for (std::size_t i = 0; i < elems.size(); ++i) {
        const auto want = numbers(expected[i]);
        const TCascadedNode& w = elems[i]->world;
        // The same order as text() writes: rotation, translation, scale.
        const float got[15] = {w.rotation.M[0], w.rotation.M[1], w.rotation.M[2], w.rotation.M[3], w.rotation.M[4],
                               w.rotation.M[5], w.rotation.M[6], w.rotation.M[7], w.rotation.M[8], w.translation.x,
                               w.translation.y, w.translation.z, w.scale.x,       w.scale.y,       w.scale.z};
        // The tolerance grows with the value, because errors add up along a chain of parents:
        // 0.002 at 0, about 0.2 at 100.
        for (int k = 0; k < 15; ++k) EXPECT_NEAR(got[k], want[k], 2e-3 * (1.0 + std::fabs(want[k]))) << i << ' ' << k;
      }
    }
  }
}

TEST_F(ModelTest, ScreenMessagesKeepTheLastEightLines) {
  ScreenMessages::Clear();
  for (int i = 0; i < 10; ++i) AddScreenMessage(("line " + std::to_string(i)).c_str());
  ASSERT_EQ(ScreenMessages::Count(), 8u);
  EXPECT_STREQ(ScreenMessages::Line(0), "line 2");
  EXPECT_STREQ(ScreenMessages::Line(7), "line 9");
  testing_support::AssertCapture asserts;
  // An empty text and one that is too long raise one assert each. The long one is still added, cut
  // from 200 to 160 characters.
  AddScreenMessage("");
  AddScreenMessage(std::string(200, 'x').c_str());
  EXPECT_EQ(asserts.count(), 2u);
  EXPECT_EQ(std::string(ScreenMessages::Line(7)), std::string(160, 'x'));
  ScreenMessages::Clear();
}

// ---- vertex-shader light constants ----

class ShaderLightTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // Fills the registers with a value that no light here produces, so a register that was not
    // written can be told from one set to zero.
    for (auto& reg : D3DCore.VShaderConst)
      for (float& f : reg) f = -7.0f;
  }
  static std::vector<float> reg(int r) {
    return {D3DCore.VShaderConst[r][0], D3DCore.VShaderConst[r][1], D3DCore.VShaderConst[r][2],
            D3DCore.VShaderConst[r][3]};
  }
  static void expectReg(int r, std::vector<float> want) {
    const auto got = reg(r);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 2e-3f) << "register " << r << " component " << i;
  }
  // The vector goes into both position and direction, so one helper serves point lights and
  // directional ones. The lights are made directly, not by the light manager, so the fixture owns
  // them and frees them at the end of the test.
  CSceneLight* light(std::uint32_t type, Vector3 where, float range, Vector3 colour) {
    auto* l = new CSceneLight;
    l->desc.Type = type;
    l->desc.Position[0] = where.x, l->desc.Position[1] = where.y, l->desc.Position[2] = where.z;
    l->desc.Direction[0] = where.x, l->desc.Direction[1] = where.y, l->desc.Direction[2] = where.z;
    l->desc.Range = range;
    l->desc.Colour[0] = colour.x, l->desc.Colour[1] = colour.y, l->desc.Colour[2] = colour.z;
    l->desc.AmbientColour[0] = 0.1f, l->desc.AmbientColour[1] = 0.2f, l->desc.AmbientColour[2] = 0.3f;
    owned.emplace_back(l);
    return l;
  }
  std::vector<std::unique_ptr<CSceneLight>> owned;
  CModelElement e;
};

TEST_F(ShaderLightTest, PointAndDirectionalLightsInObjectSpace) {
  e.flags = CModelElement::VSLIT;
  // The object turned a quarter about z: world +x is object -y... as the inverse says.
  Matrix3x3 inverse;
  inverse.set(0, -1, 0, 1, 0, 0, 0, 0, 1);
  CSceneLight* point = light(1, Vector3(0, 0, 0), 10.0f, Vector3(1.0f, 0.5f, 0.25f));
  // The length of 2 is deliberate: the register must hold the unit vector (0, 0, -1), which a turn
  // about z leaves alone. A directional light has no falloff, so the range of 0 doesn't matter and
  // the colour arrives in full.
  CSceneLight* sun = light(3, Vector3(0, 0, -2), 0.0f, Vector3(0.5f, 0.5f, 0.5f));
  CSceneLight* list[] = {point, sun};
  e.SetShaderLights(2, list, Vector3(4, 0, 0), inverse);
  // Register 5 holds one ambient colour, not the sum over the two lights. A direction and a colour
  // per light follow: 6 and 7 for the first, 8 and 9 for the second.
  expectReg(5, {0.1f, 0.2f, 0.3f, 0});
  // (4, 0, 0) x inverse = (0, -4, 0); attenuation 1 - 16/100.
  expectReg(6, {0, -1, 0, 0});
  // The falloff works on squares: distance 4 and range 10 give 1 - 16/100 = 0.84, which scales the
  // colour (1, 0.5, 0.25).
  expectReg(7, {0.84f, 0.42f, 0.21f, 0});
  expectReg(8, {0, 0, -1, 0});
  expectReg(9, {0.5f, 0.5f, 0.5f, 0});
}

TEST_F(ShaderLightTest, CloseRangeEdgeAndMissingLights) {
  e.flags = CModelElement::VSLIT;
  const Matrix3x3 identity;
  // The first object is 0.5 away, which counts as 1: the colour is 1 - 1/100 = 0.99 and the
  // direction falls back to (1, 0, 0). At distance 10 the falloff is 1 - 100/100 = 0. At 20 it
  // would be -3 and is held at 0, while the direction is still worked out.
  const struct {
    const char* what;
    Vector3 object;
    std::vector<float> direction, colour;
  } cases[] = {
      {"closer than one unit", Vector3(0.3f, 0.4f, 0), {1, 0, 0, 0}, {0.99f, 0.99f, 0.99f, 0}},
      {"exactly at range", Vector3(0, 10, 0), {0, 1, 0, 0}, {0, 0, 0, 0}},
      {"beyond range", Vector3(0, 0, 20), {0, 0, 1, 0}, {0, 0, 0, 0}},
  };
  CSceneLight* point = light(1, Vector3(0, 0, 0), 10.0f, Vector3(1, 1, 1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CSceneLight* list[] = {point};
    e.SetShaderLights(1, list, c.object, identity);
    expectReg(6, c.direction);
    expectReg(7, c.colour);
    expectReg(8, {1, 0, 0, 0});  // no second light
    expectReg(9, {0, 0, 0, 0});
  }
  // Only two of three lights reach the shader; no lights start the pairs at register 5.
  CSceneLight* spot = light(2, Vector3(0, 0, 0), 10.0f, Vector3(1, 1, 1));
  CSceneLight* three[] = {spot, spot, point};
  // The spot light adds nothing: from (0, 0, 5) a point light would give direction (0, 0, 1), but
  // register 6 gets the default (1, 0, 0), and register 9 is black. Register 10 keeps its filler,
  // so the third light wrote nothing.
  e.SetShaderLights(3, three, Vector3(0, 0, 5), identity);
  expectReg(6, {1, 0, 0, 0});
  expectReg(9, {0, 0, 0, 0});
  expectReg(10, {-7, -7, -7, -7});
  // With a count of 0 the list isn't needed and may be null. No ambient register is written, so
  // the pairs move down by one: directions in 5 and 7, black colours in 6 and 8.
  e.SetShaderLights(0, nullptr, Vector3(0, 0, 5), identity);
  expectReg(5, {1, 0, 0, 0});
  expectReg(8, {0, 0, 0, 0});
}

}  // namespace

}  // namespace model_test

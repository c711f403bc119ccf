// The collision hierarchy builder on model files with collision chunks (written by an
// independent Python writer), and the simple hierarchy's animation-node frames against
// scipy's rotation compositions.
#include "CollisionFixture.h"
#include "GameObjects/CollisionHierarchyBuilder.h"
#include "GameObjects/CollisionHullCache.h"
#include "GameObjects/CollisionSimpleHierarchy.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/ModelUtil.h"
#include "platform/crt/Crt.h"
#include "support/AssertCapture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace collision_hierarchy_builder_test {

using testing_support::AssertCapture;

namespace {

// Text form shared with the writer's .expect files. Adding 0.0f turns a negative zero into a
// positive one, so a component of -0 prints as "0" and not "-0", which would break the text
// comparison.
std::string fmt(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5g", static_cast<double>(v + 0.0f));
  return text;
}
std::string vec(const Vector3& v) { return fmt(v.x) + "," + fmt(v.y) + "," + fmt(v.z); }

// A substring match over the captured failures, so a caller can check the fixed words and the
// specific reason separately. With no failure captured the answer is false.
bool sawMessageContaining(const AssertCapture& asserts, const std::string& words) {
  for (const auto& f : asserts.failures())
    if (f.message.find(words) != std::string::npos) return true;
  return false;
}

}  // namespace

// Adds model files, the two model managers and a list of instances to the collision fixture.
// Instances, collision manager and model managers have to go in that order, which is why TearDown
// does part of the base class's work itself.
class CollisionBuilderTest : public CollisionTest {
 protected:
  void SetUp() override {
    // The base goes first: it points the level path at the scratch folder and builds the collision
    // manager that the tests use.
    CollisionTest::SetUp();
#if defined(QUARNEL_PYTHON3) && defined(QUARNEL_COLLISION_MODELS)
    const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_COLLISION_MODELS + " builder " + dir.path();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
#else
    // The skip returns from SetUp, so the managers below are not initialised and the test body
    // does not run. TearDown still runs, with an empty instance list.
    GTEST_SKIP() << "no Python to write the models";
#endif
    resetModelManager();
    // The class manager comes up before the model manager; TearDown resets them in the opposite
    // order.
    ASSERT_TRUE(ModelClassManager::Init());
    ASSERT_TRUE(ModelManager::Init());
  }
  void TearDown() override {
    for (CModelInst* inst : instances) DestroyModelInst(inst);
    // The manager goes first: its hull cache points into the models' chunks.
    delete manager;
    // The base TearDown deletes manager again; null makes that second delete do nothing.
    manager = nullptr;
    resetModelManager();
    resetModelClassManager();
    CollisionTest::TearDown();
  }

  // Loads a model and makes an instance of it, recorded for TearDown to destroy. Null comes back
  // if either step fails, and nothing is recorded then, so callers assert on the result before
  // using it.
  CModelInst* instance(const char* file) {
    CModel* model = CModelUtil::LoadModel(file);
    if (!model) return nullptr;
    CModelInst* inst = CreateModelInst(model);
    if (inst) instances.push_back(inst);
    return inst;
  }

  // Where a shape hangs, in the writer's words: its entry of the frame arrays, or "-".
  static std::string entryOf(const CCollisionSimpleHierarchy* h, const Vector3* position) {
    // A shape holds a pointer to its position, so the entry number is that pointer's distance from
    // the start of the array: pNodePositions + 2 gives "2". A pointer outside the n entries, such
    // as one to an owner's position, gives "-".
    if (h->pNodePositions && position) {
      const std::uint32_t n = h->pModelInst->GetModel()->GetNumAnimNodes();
      if (position >= h->pNodePositions && position < h->pNodePositions + n)
        return std::to_string(position - h->pNodePositions);
    }
    return "-";
  }

  // One line of text for a shape, in the wording of the .expect files. The type from getType
  // decides the downcast, so the two have to agree; a type without a case of its own gives
  // "other".
  static std::string describe(const CCollisionSimpleHierarchy* h, CCollisionObject* shape) {
    switch (shape->getType()) {
      case CCollisionObject::COLLISION_SPHERE: {
        auto* s = static_cast<CCollisionSphere*>(shape);
        return "sphere node=" + entryOf(h, s->position) + " r=" + fmt(s->radius) + " offset=" + vec(s->offset);
      }
      case CCollisionObject::COLLISION_CYLINDER: {
        auto* c = static_cast<CCollisionCylinder*>(shape);
        std::string rot;
        // i takes the values 0, 3 and 6, which are rows 0, 1 and 2. A comma goes before the second
        // and third row, so the nine numbers form one unbroken list.
        for (int i = 0; i < 9; i += 3) rot += (i ? "," : "") + vec(c->localOrientation.getRow(i / 3));
        return "cylinder node=" + entryOf(h, c->position) + " r=" + fmt(c->radius) + " h=" + fmt(c->height) +
               " offset=" + vec(c->offset) + " rot=" + rot;
      }
      case CCollisionObject::COLLISION_CONVEXHULL: {
        auto* x = static_cast<CCollisionConvexHull*>(shape);
        return "hull node=" + entryOf(h, x->position) + " planes=" + std::to_string(x->numPlanes) +
               " radius=" + fmt(x->radius) + " offset=" + vec(x->offset);
      }
      default: return "other";
    }
  }

  // The root's line comes first, then one line per child in array order, so comparing the whole
  // text checks the order and number of the children as well as their values.
  static std::string dump(const CCollisionSimpleHierarchy* h, const CModel* model) {
    std::string out = "root ";
    CCollisionObject* root = h->pRootCollisionObject;
    // Null for a root that is not a sphere, which then goes to describe. The floats are compared
    // exactly, so a root made from a chunk counts as "model" only if its radius and centre equal
    // the model's to the bit.
    auto* sphere = dynamic_cast<CCollisionSphere*>(root);
    // The model's bounding sphere: its centre and radius.
    if (sphere && sphere->radius == model->radius && sphere->offset.x == model->centre.x &&
        sphere->offset.y == model->centre.y && sphere->offset.z == model->centre.z)
      out += "model";
    else
      out += describe(h, root);
    out += "\n";
    for (std::uint32_t i = 0; i < h->numChildCollisionObjects; ++i)
      out += describe(h, h->pChildCollisionObjects[i]) + "\n";
    return out;
  }

  // Destroyed in TearDown. A test that calls CreateModelInst itself must add the result here.
  std::vector<CModelInst*> instances;
};

// Each name stands for a pair of files, name.rsm to build from and name.expect with the text that
// dump must produce.
TEST_F(CollisionBuilderTest, ModelsGiveTheirRootsAndChildrenInElementSiblingChildOrder) {
  for (const char* name : {"bare", "static", "animated", "hulls", "nochunk1", "rootsphere"}) {
    SCOPED_TRACE(name);
    CModelInst* inst = instance((std::string(name) + ".rsm").c_str());
    ASSERT_NE(inst, nullptr);
    CModel* model = inst->GetModel();
    // A bounding sphere of its own, so that the root made from it can be told apart.
    model->radius = 7.5f;
    model->centre = Vector3(1.0f, -2.0f, 0.5f);
    CCollisionSimpleHierarchy* h = nullptr;
    // Spheres are counted apart from the other objects, so both counts are added. Taken before the
    // build, the sum must come back once the hierarchy is released.
    const std::uint32_t slotsBefore = manager->getNumCollisionObjects() + manager->getNumCollisionSpheres();
    ASSERT_TRUE(buildCollisionHierarchy(inst, &h, nullptr, nullptr));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(dump(h, model), dir.readFile(std::string(name) + ".expect"));
    EXPECT_NE(h->getResourceHandle(), 0u);
    // Animated models hang their shapes on the frame arrays; the others wait for setTransform.
    const bool animated = model->GetNumAnimNodes() > 0;
    EXPECT_EQ(h->pModelInst, animated ? inst : nullptr);
    EXPECT_EQ(h->pNodeMatrices != nullptr, animated);
    // The shapes keep a pointer to this local, so the hierarchy is released before the end of the
    // pass, while the local still exists.
    Vector3 owner(0.0f, 0.0f, 0.0f);
    h->setTransform(&owner, &getProjData()->m3Ident);
    // The root follows the owner in both kinds of model. Children do so only without animation
    // nodes; otherwise they must keep the pointers they were built with.
    EXPECT_EQ(h->pRootCollisionObject->getPositionPointer(), &owner);
    for (std::uint32_t i = 0; i < h->numChildCollisionObjects; ++i)
      EXPECT_EQ(h->pChildCollisionObjects[i]->getPositionPointer() == &owner, !animated) << i;
    // Releasing it gives every shape back.
    EXPECT_TRUE(manager->releaseResource(h->getResourceHandle()));
    EXPECT_EQ(manager->getNumCollisionObjects() + manager->getNumCollisionSpheres(), slotsBefore);
  }
}

// Sharing is checked by comparing the plane pointers, not the values: equal for the children of
// two instances of one model, different for their roots.
TEST_F(CollisionBuilderTest, InstancesShareTheElementHullsAndAModelHullOwnsItsCopy) {
  CModelInst* first = instance("hulls.rsm");
  ASSERT_NE(first, nullptr);
  CModelInst* second = CreateModelInst(first->GetModel());
  ASSERT_NE(second, nullptr);
  // Made without the instance helper, so it has to be recorded by hand.
  instances.push_back(second);
  CCollisionSimpleHierarchy *a = nullptr, *b = nullptr;
  ASSERT_TRUE(buildCollisionHierarchy(first, &a, nullptr, nullptr));
  CHullCacheNode* cache = nullptr;
  ASSERT_TRUE(manager->findHullCache(first->GetModel(), &cache));
  EXPECT_EQ(cache->getNumElementNodes(), 2u);
  ASSERT_TRUE(buildCollisionHierarchy(second, &b, nullptr, nullptr));
  // Still two nodes: the second build must find the element hulls cached by the first and add
  // none.
  EXPECT_EQ(cache->getNumElementNodes(), 2u);
  ASSERT_EQ(a->numChildCollisionObjects, 2u);
  for (std::uint32_t i = 0; i < 2; ++i) {
    auto* ha = static_cast<CCollisionConvexHull*>(a->pChildCollisionObjects[i]);
    auto* hb = static_cast<CCollisionConvexHull*>(b->pChildCollisionObjects[i]);
    EXPECT_EQ(ha->pPlaneNormals, hb->pPlaneNormals);
    EXPECT_EQ(ha->pPlaneD, hb->pPlaneD);
    EXPECT_FALSE(ha->ownsPlanes);
  }
  auto* ra = static_cast<CCollisionConvexHull*>(a->pRootCollisionObject);
  auto* rb = static_cast<CCollisionConvexHull*>(b->pRootCollisionObject);
  EXPECT_TRUE(ra->ownsPlanes);
  EXPECT_NE(ra->pPlaneNormals, rb->pPlaneNormals);
  // The shared faces outlive every hull made from them.
  EXPECT_TRUE(manager->releaseResource(a->getResourceHandle()));
  EXPECT_EQ(static_cast<CCollisionConvexHull*>(b->pChildCollisionObjects[0])->pPlaneNormals[0].x, 1.0f);
  EXPECT_TRUE(manager->releaseResource(b->getResourceHandle()));
}

TEST_F(CollisionBuilderTest, OneShapePerModelPrefersTheModelsOwnChunks) {
  const struct {
    const char* file;
    bool made;
    std::uint32_t type;
    float size;  // sphere radius or cylinder height
  } cases[] = {
      {"modelchunks.rsm", true, CCollisionObject::COLLISION_CYLINDER, 6.0f},  // id 2 comes before id 1
      {"rootsphere.rsm", true, CCollisionObject::COLLISION_SPHERE, 8.0f},     // the model's, not the element's
      {"static.rsm", true, CCollisionObject::COLLISION_SPHERE, 1.0f},         // the root element's
      {"bare.rsm", false, 0, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CModelInst* inst = instance(c.file);
    ASSERT_NE(inst, nullptr);
    CCollisionObject* shape = nullptr;
    // The shape is hung on the instance's own translation and rotation, and the position pointer
    // is compared with that address below. For bare.rsm the expected answer is false, and the pass
    // ends there.
    ASSERT_EQ(createCollisionObjectForModel(inst, &shape, &inst->transform.translation, &inst->transform.rotation, 0),
              c.made);
    if (!c.made) continue;
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getType(), c.type);
    EXPECT_EQ(shape->getPositionPointer(), &inst->transform.translation);
    if (c.type == CCollisionObject::COLLISION_SPHERE) {
      EXPECT_FLOAT_EQ(static_cast<CCollisionSphere*>(shape)->radius, c.size);
      // The element's own transform (t = 1, 2, 3) is not applied.
      if (std::string(c.file) == "static.rsm") {
        EXPECT_EQ(vec(static_cast<CCollisionSphere*>(shape)->offset), "1,0,0");
      }
    } else {
      EXPECT_FLOAT_EQ(static_cast<CCollisionCylinder*>(shape)->height, c.size);
    }
    EXPECT_TRUE(manager->releaseResource(shape->getResourceHandle()));
  }
}

// Every name has two models, bad_ with the faulty chunk on the model and badel_ with it on an
// element, and one .expect file holding the words the report must contain.
TEST_F(CollisionBuilderTest, BadChunksAreRefusedWithAReportAndNothingKept) {
  const char* names[] = {"short_sphere", "short_cylinder", "short_hull", "hull_header", "no_planes",
                         "many_planes",  "lying_planes",   "kind3",      "kind9",       "empty"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string words = dir.readFile(std::string("bad_") + name + ".expect");
    // Cuts the line ends after the last other character, since the words are searched for inside a
    // message: "abc\n" has its last such character at 2, so everything from 3 on goes.
    words.erase(words.find_last_not_of('\n') + 1);
    const std::uint32_t before = manager->getNumCollisionObjects() + manager->getNumCollisionSpheres();
    // As the model's chunk 1: no simple hierarchy, the caller makes its own sphere.
    CModelInst* inst = instance((std::string("bad_") + name + ".rsm").c_str());
    ASSERT_NE(inst, nullptr);
    {
      // The inner block ends this capture before the second one starts, so the element case below
      // cannot pass on a report from the model case.
      AssertCapture asserts;
      CCollisionSimpleHierarchy* h = nullptr;
      EXPECT_FALSE(buildCollisionHierarchy(inst, &h, nullptr, nullptr));
      EXPECT_EQ(h, nullptr);
      EXPECT_TRUE(sawMessageContaining(asserts, "Collision chunk of model")) << words;
      EXPECT_TRUE(sawMessageContaining(asserts, words)) << words;
      EXPECT_EQ(manager->getNumCollisionObjects() + manager->getNumCollisionSpheres(), before);
      CCollisionObject* shape = nullptr;
      EXPECT_FALSE(createCollisionObjectForModel(inst, &shape, nullptr, nullptr, 0));
    }
    // As an element's chunk: that child is left out, the next one is made.
    CModelInst* el = instance((std::string("badel_") + name + ".rsm").c_str());
    ASSERT_NE(el, nullptr);
    AssertCapture asserts;
    CCollisionSimpleHierarchy* h = nullptr;
    ASSERT_TRUE(buildCollisionHierarchy(el, &h, nullptr, nullptr));
    EXPECT_TRUE(sawMessageContaining(asserts, words));
    // Exactly one child: the faulty one takes no place in the array, and the sphere after it moves
    // up to index 0.
    ASSERT_EQ(h->numChildCollisionObjects, 1u);
    EXPECT_EQ(h->pChildCollisionObjects[0]->getType(), CCollisionObject::COLLISION_SPHERE);
    EXPECT_TRUE(manager->releaseResource(h->getResourceHandle()));
  }
}

TEST_F(CollisionBuilderTest, AModelWithoutALevelZeroTreeGivesNothingAndKeepsNothing) {
  CModelInst* inst = instance("nolod0.rsm");
  ASSERT_NE(inst, nullptr);
  // Checks the premise, that the model loads but has no tree at level 0, so that the refusal below
  // has the intended cause.
  ASSERT_EQ(inst->GetModel()->GetRootLodModel(0), nullptr);
  const std::uint32_t before = manager->getNumCollisionSpheres();
  CCollisionSimpleHierarchy* h = nullptr;
  EXPECT_FALSE(buildCollisionHierarchy(inst, &h, nullptr, nullptr));
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(manager->getNumCollisionSpheres(), before);
}

// Random node transforms are written to a text file, an external script composes them, and its
// frames are compared with the hierarchy's. The second part counts recomputations to show that the
// frames are refreshed once per step.
TEST_F(CollisionBuilderTest, AnimationFramesFollowTheInstanceOncePerStepAsScipyComposesThem) {
#if defined(QUARNEL_SCIPY_PYTHON) && defined(QUARNEL_FRAMES_ORACLE)
  CModelInst* inst = instance("animated.rsm");
  ASSERT_NE(inst, nullptr);
  CModel* model = inst->GetModel();
  ASSERT_EQ(model->GetNumAnimNodes(), 4u);
  CCollisionSimpleHierarchy* h = nullptr;
  ASSERT_TRUE(buildCollisionHierarchy(inst, &h, nullptr, nullptr));
  crt::srand(221);
  // Maps 0 to lo and 32767 to hi; the fixed seed above repeats the same sequence on every run.
  auto uniform = [](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(crt::rand()) / 32767.0f; };
  auto randomRotation = [&] {
    // The last component is at least 0.2, so the quaternion cannot have zero length when it is
    // normalised.
    Quaternion q(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(0.2f, 1));
    q.normalise();
    Matrix3x3 m;
    quaternionToMatrix(q, m);
    return m;
  };
  for (std::uint32_t k = 0; k < 4; ++k) {
    inst->animNodes[k].rotation = randomRotation();
    inst->animNodes[k].translation = Vector3(uniform(-5, 5), uniform(-5, 5), uniform(-5, 5));
    inst->animNodes[k].scale = Vector3(uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2));
  }
  // Frames wait for both of the owner's pointers.
  nextFrame();
  h->updateWorldTransform();
  // An update without an owner must not mark the step as done; otherwise the update after
  // setTransform, which falls in the same step, would be passed over.
  EXPECT_EQ(h->lastUpdateStep, 0xFFFFFFFFu);
  Vector3 owner(3.0f, -1.0f, 2.0f);
  Matrix3x3 ownerRotation = randomRotation();
  h->setTransform(&owner, &ownerRotation);

  // The counter is not reset here, so differences are used. One step costs 1 for the frames, 1 for
  // the root and 4 for the children, 6 in all.
  const std::uint64_t before = worldTransformRecomputations();
  h->updateWorldTransform();
  // The frames and every attached shape's cache (root and four children).
  const std::uint64_t perStep = worldTransformRecomputations() - before;
  EXPECT_EQ(perStep, 1u + 1u + 4u);
  // The input of the reference: the owner, then each element by the transform placing it.
  const std::string input = dir.path() + "/frames.txt";
  std::ofstream out(input);
  // Nine significant digits are enough to bring any float back unchanged, so the reference starts
  // from the same values.
  out.precision(9);
  out << "owner";
  for (float v : ownerRotation.M) out << " " << v;
  out << " " << owner.x << " " << owner.y << " " << owner.z << "\n";
  std::vector<const CModelElement*> order;
  std::vector<int> parents;
  // Lists the elements parent first, with the index of each one's parent. For a root with children
  // a and b, where a has a child c, the order is root, a, c, b and the parents are -1, 0, 1, 0.
  // Recursion goes down to the children and the loop goes along the siblings.
  struct Walk {
    static void run(const CModelElement* e, int parent, std::vector<const CModelElement*>* order,
                    std::vector<int>* parents) {
      for (; e; e = e->nextSibling) {
        order->push_back(e);
        parents->push_back(parent);
        run(e->firstChild, static_cast<int>(order->size()) - 1, order, parents);
      }
    }
  };
  Walk::run(model->GetRootLodModel(0), -1, &order, &parents);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const CModelElement* e = order[i];
    // An element with an animation node is placed by the instance's current transform, any other
    // by its own local one. The line then holds the parent index, nine rotation values, three of
    // translation and three of scale.
    const TCascadedNode& t = e->animNodeId != CModelElement::NO_ANIM_NODE ? inst->animNodes[e->animNodeId] : e->local;
    out << "node " << parents[i];
    for (float v : t.rotation.M) out << " " << v;
    out << " " << t.translation.x << " " << t.translation.y << " " << t.translation.z << " " << t.scale.x << " "
        << t.scale.y << " " << t.scale.z << "\n";
  }
  // Closing flushes the text to disk before the script opens it.
  out.close();
  FILE* pipe = popen((std::string(QUARNEL_SCIPY_PYTHON) + " " + QUARNEL_FRAMES_ORACLE + " " + input).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> lines;
  // A reply line longer than this would be split in two, and the line count check below would then
  // fail.
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, pipe)) lines.emplace_back(buffer);
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_EQ(lines.size(), order.size());
  std::uint32_t checked = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const CModelElement* e = order[i];
    // The frame arrays are indexed by animation node id, while the reply lines follow the walk
    // order, so the two indices differ in general.
    std::uint32_t entry = e->animNodeId;
    if (e->animNodeId == CModelElement::NO_ANIM_NODE) {
      if (e->parent) continue;  // only a static root is kept, in entry 0
      entry = 0;
    }
    std::istringstream want(lines[i]);
    for (int k = 0; k < 9; ++k) {
      float v = 0.0f;
      want >> v;
      EXPECT_NEAR(h->pNodeMatrices[entry].M[k], v, 1e-4f) << entry << " " << k;
    }
    Vector3 p;
    want >> p.x >> p.y >> p.z;
    EXPECT_LT((h->pNodePositions[entry] - p).length(), 1e-3f) << entry;
    ++checked;
  }
  // Also guards against a loop that skips elements it should compare and passes without checking
  // them.
  EXPECT_EQ(checked, 3u);  // root, arm and hand have nodes; the prop has none

  // A second update in the same step moves nothing; the next step does.
  const Matrix3x3 placed = h->pNodeMatrices[1];
  // The node changes but the frame count does not, so the next update must leave both the counter
  // and entry 1 as they were.
  inst->animNodes[1].rotation = randomRotation();
  h->updateWorldTransform();
  EXPECT_EQ(worldTransformRecomputations(), before + perStep);
  EXPECT_EQ(h->pNodeMatrices[1].M[0], placed.M[0]);
  nextFrame();
  h->updateWorldTransform();
  // Two refreshed steps in all, 2 * 6 = 12 recomputations since the start; the update in between
  // added none.
  EXPECT_EQ(worldTransformRecomputations(), before + 2 * perStep);
  EXPECT_NE(h->pNodeMatrices[1].M[0], placed.M[0]);
  EXPECT_TRUE(manager->releaseResource(h->getResourceHandle()));
#else
  GTEST_SKIP() << "no Python with scipy for the reference";
#endif
}

}  // namespace collision_hierarchy_builder_test

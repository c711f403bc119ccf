// Mesh and dynamic mesh particles: their instances' transforms against scipy rotations,
// tumbling through pi, dampening, the colours handed to the materials and the collision
// radii; both kinds without their model.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StateBlocks.h"
#include "Effects/DynamicMeshParticles.h"
#include "Effects/MeshParticles.h"
#include "ParticleFixture.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/ModelUtil.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

namespace mesh_particles_test {

using testing_support::AssertCapture;

// Fixture that builds particle-system definitions as text, creates them through the manager and
// puts their particles in a known state. A test then calls Update for the per-step state and
// Render for the drawn transforms, and reads both back from the instances and the materials'
// texture factors. Rotations are also written as case lines for a Python script, whose matrices
// serve as the reference.
class MeshParticlesTest : public ParticleTest {
 protected:
  // The scene is opened here because Direct3D drawing belongs between BeginScene and EndScene, and
  // the tests call Render directly. The base fixture goes first, since the device is used straight
  // after it.
  void SetUp() override {
    ParticleTest::SetUp();
    ResetParticleKinds();
    ASSERT_EQ(DXInterface.ID3DDevice->BeginScene(), D3D_OK);
  }
  // The manager, and the effects it holds, goes before pieceModel is destroyed, because dynamic
  // systems were created from that model's pointer. The base fixture is torn down last.
  void TearDown() override {
    DXInterface.ID3DDevice->EndScene();
    manager.reset();
    if (pieceModel) DestroyModel(pieceModel, true);
    ParticleTest::TearDown();
  }

  // Zero gravity and zero emitter power keep the particles from drifting, so the positions a test
  // sets stay predictable across updates. The keys text is appended inside the particle block and
  // must bring its own indentation and line ends.
  static std::string meshSystem(const std::string& name, const std::string& kind, const std::string& keys) {
    return system(name, "", block(kind, "    render_type 1\n" + keys),
                  block("gravitycontrollernocollision", "    gravity 0, 0, 0\n"),
                  block("pointemitter", "    power 0\n    variation 0\n"));
  }

  // Returns null when precaching or creation fails. The cast to Kind is unchecked, so the template
  // argument must match the particle block named in the definition.
  template <typename Kind>
  Kind* make(const std::string& name, void* extra = nullptr) {
    if (!manager->PrecacheEffect(name.c_str())) return nullptr;
    ParticleSystem* system = createSystem(name, Vector3(0, 0, 0), extra);
    if (!system) return nullptr;
    auto* kind = static_cast<Kind*>(system->GetParticles());
    // Previous and current values are set alike, so drawing between two steps starts from a known
    // point. A test that then changes just the current position knows both ends of the
    // interpolation.
    for (std::int32_t i = 0; i < kind->GetCount(); ++i) {
      kind->states[i] = kind->previousStates[i] = ParticleState::ALIVE;
      kind->positions[i] = kind->previousPositions[i] = Vector3(100.0f, 0.0f, 0.0f);
    }
    return kind;
  }

  // The factor packs alpha in the top byte, then red, green and blue, which is why the expected
  // values are built with shifts of 24, 16 and 8.
  static std::uint32_t factor(std::uint32_t handle) { return GetSB(handle)->GMaterial->TextureFactor; }

  // Runs the rotation reference over the cases; empty when scipy is missing.
  std::vector<std::vector<double>> reference(const std::string& cases) {
    // The rows stay empty when the build defines no interpreter or script, when scipy can't be
    // imported or when the script fails; callers take that as a reason to skip. A filled row is a
    // 3x3 matrix, row by row.
    std::vector<std::vector<double>> rows;
#if defined(QUARNEL_NUMPY_PYTHON) && defined(QUARNEL_MESH_ROTATION_ORACLE)
    // Trying the import first tells a machine without scipy apart before any case file is written;
    // the redirect keeps Python's import error out of the test output.
    if (std::system((std::string(QUARNEL_NUMPY_PYTHON) + " -c 'import scipy' 2>/dev/null").c_str()) != 0) return rows;
    dir.writeFile("cases.txt", cases);
    const std::string command = std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_MESH_ROTATION_ORACLE + " < " +
                                dir.path() + "/cases.txt > " + dir.path() + "/rows.txt";
    if (std::system(command.c_str()) != 0) return rows;
    std::istringstream in(dir.readFile("rows.txt"));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream values(line);
      // The nine values start at zero, so a line with fewer numbers leaves zeros that the
      // comparison will show.
      rows.emplace_back(9);
      for (double& v : rows.back()) values >> v;
    }
#else
    (void)cases;
#endif
    return rows;
  }

  // Stays null unless a test loads a model into it. Keeping it in the fixture lets TearDown free
  // it even when an assertion or a skip leaves the test early.
  CModel* pieceModel = nullptr;
};

TEST_F(MeshParticlesTest, MissingModelOrExtraDataDrawsNothing) {
  // Three ways to lack a model: no model key, a key naming a file that isn't there, and a dynamic
  // kind created without its extra data.
  openDefinitions(meshSystem("nomodel", "meshparticles", "    count 2\n") +
                  meshSystem("badmodel", "meshparticles", "    count 2\n    model data\\missing.rsm\n") +
                  meshSystem("dyn", "dynamicmeshparticles", "    count 2\n"));
  AssertCapture asserts;
  for (const char* name : {"nomodel", "badmodel"}) {
    auto* kind = make<MeshParticles>(name);
    ASSERT_TRUE(kind) << name;
    // The systems themselves are still created; what is missing is the instance, so the radius
    // falls back to 0 and Render has to cope with a null instance.
    EXPECT_EQ(kind->GetInstance(0), nullptr);
    EXPECT_EQ(kind->GetCollisionRadius(0), 0.0f);
    kind->Render(3, 1.0f);
  }
  EXPECT_TRUE(asserts.sawExpression("0"));
  // No extra argument is given here, so null reaches the dynamic kind, which reports it and
  // carries on.
  auto* dyn = make<DynamicMeshParticles>("dyn");
  ASSERT_TRUE(dyn);
  EXPECT_TRUE(asserts.sawMessage("No Extra Effect Data was passed in to a dynamic mesh particles!!"));
  EXPECT_TRUE(asserts.sawExpression("pExtraEffectData"));
  EXPECT_EQ(dyn->GetInstance(1), nullptr);
  dyn->Update(nullptr, nullptr);
  dyn->Render(3, 0.5f);
  // Checked at the end, so it covers the Render calls of the two mesh systems as well as this one.
  EXPECT_TRUE(device()->draws().empty());
}

TEST_F(MeshParticlesTest, MeshInstancesTumbleKeyedAndColoured) {
  if (!writeSphereModel()) GTEST_SKIP() << "no model writer";
  // Both keys of each track hold the same value, so the keyed angle and colour come out the same
  // whatever the particle's age at the time of drawing.
  openDefinitions(meshSystem("mesh", "meshparticles",
                             "    count 3\n    lifespan 11\n    model data\\sphere.rsm\n    rotation 40, 50, 60\n"
                             "    rotation_dampening 50\n    anglekeys\n    {\n      a\n      {\n        angle 10, 20, 30\n"
                             "      }\n      b\n      {\n        angle 10, 20, 30\n      }\n    }\n"
                             "    colourkeys\n    {\n      a\n      {\n        colour 10.9, 20.5, 30.99\n      }\n"
                             "      b\n      {\n        colour 10.9, 20.5, 30.99\n      }\n    }\n"));
  auto* kind = make<MeshParticles>("mesh");
  ASSERT_TRUE(kind);
  ASSERT_NE(kind->GetInstance(0), nullptr);
  const auto* data = static_cast<const MeshParticlesData*>(kind->data);
  ASSERT_FALSE(data->materials.empty());
  // Rates within the limits; dampening 50 halves them.
  const Vector3 rate = kind->GetRotationRate(0);
  // The key is in degrees and the rate in radians: 60 degrees is about 1.0472. The largest of the
  // three limits is used, with a little room for rounding.
  EXPECT_LE(std::fabs(rate.x), 60 * 0.017453292f + 1e-6f);
  kind->OnBounce(0);
  EXPECT_FLOAT_EQ(kind->GetRotationRate(0).x, rate.x * 0.5f);
  kind->OnBounce(0);
  // Two bounces have passed by now, and the halving compounds: 0.5 * 0.5 = 0.25 of the starting
  // rate.
  EXPECT_FLOAT_EQ(kind->GetRotationRate(0).y, rate.y * 0.25f);

  kind->Update(nullptr, nullptr);
  kind->Update(nullptr, nullptr);
  // Moved after the updates so that the previous position stays at (100, 0, 0). Drawing a quarter
  // of the way then gives x = 100 + 0.25 * 10 = 102.5 and y = 0.25 * 4 = 1.
  kind->positions[1] = Vector3(110.0f, 4.0f, 0.0f);
  Matrix3x3 turn;
  turn.setRotationZ(0.7f);
  *kind->system->GetOrientation() = turn;
  kind->Render(3, 0.25f);
  // Colours truncated; alpha 1 without keys.
  for (std::uint32_t handle : data->materials) EXPECT_EQ(factor(handle), 1u << 24 | 10u << 16 | 20u << 8 | 30u);
  // The system's turn of 0.7 is already set, yet the expected translation is the plain
  // interpolated position: the turn goes into the rotation and doesn't swing the particle around
  // the system.
  const TCascadedNode& node = kind->GetInstance(1)->transform;
  EXPECT_NEAR(node.translation.x, 102.5f, 1e-4);
  EXPECT_NEAR(node.translation.y, 1.0f, 1e-4);
  EXPECT_EQ(node.scale, Vector3(1, 1, 1));

  // The rotation against scipy: the keyed turn, the tumble part way, the effect's turn.
  std::ostringstream cases;
  // Nine significant digits are enough to carry a float through text unchanged, so the reference
  // works on the same angles as the code.
  cases.precision(9);
  const Vector3 keyed = data->angleKeys->GetValue(0);
  // A case line holds the previous angles, the current angles, the fraction, the keyed angles and
  // the nine elements of the turn. The fraction 0.25 must match the one given to Render above.
  for (int i = 0; i < 3; ++i) {
    const Vector3 a = kind->GetPreviousAngles(i), b = kind->GetAngles(i);
    cases << "euler " << a.x << " " << a.y << " " << a.z << " " << b.x << " " << b.y << " " << b.z << " 0.25 "
          << keyed.x << " " << keyed.y << " " << keyed.z;
    for (float m : turn.M) cases << " " << m;
    cases << "\n";
  }
  // The skip comes this late so that the colour, position and rate checks above still run on
  // machines without scipy.
  const auto rows = reference(cases.str());
  if (rows.empty()) GTEST_SKIP() << "no scipy";
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(kind->GetInstance(i)->transform.rotation.M[k], rows[i][k], 2e-5) << i;
}

TEST_F(MeshParticlesTest, AnglesTakeTheShortWayThroughPi) {
  // From 3 to -3 the plain difference is -6, but the short way is +0.2832, so halfway lies 3.1416.
  // From -3 to 3 a quarter of -0.2832 gives -3.0708. From 0.5 to -0.5 the plain way is already the
  // short one and passes through 0.
  const struct {
    float a, b, t, expected;
  } cases[] = {{3.0f, -3.0f, 0.5f, 3.14159265f}, {-3.0f, 3.0f, 0.25f, -3.0f - 0.0707963f},
               {0.5f, -0.5f, 0.5f, 0.0f},   {3.0f, -3.0f, 1.0f, -3.0f}};
  for (const auto& c : cases) {
    // The result may be a full turn away from the expected angle. Taking the remainder by 2 pi
    // removes that: 3.2832 against -3 differs by 6.2832, which leaves about 0.
    const float v = LerpParticleAngle(c.a, c.b, c.t);
    // pi and -pi are the same turn.
    EXPECT_NEAR(std::remainder(v - c.expected, 6.2831853f), 0.0f, 1e-5) << c.a << " " << c.b << " " << c.t;
  }
}

TEST_F(MeshParticlesTest, MeshCollisionRadiusFromScaleAndModel) {
  if (!writeSphereModel()) GTEST_SKIP() << "no model writer";
  openDefinitions(meshSystem("mesh", "meshparticles",
                             "    count 1\n    model data\\sphere.rsm\n    scale_variation 0.5\n"
                             "    scalekeys\n    {\n      a\n      {\n        scale 1, 2, 3\n      }\n      b\n      {\n"
                             "        scale 1, 2, 3\n      }\n    }\n") +
                  meshSystem("fixed", "meshparticles", "    count 1\n    model data\\sphere.rsm\n    collisionradius 7\n"));
  auto* kind = make<MeshParticles>("mesh");
  ASSERT_TRUE(kind);
  const float radius = static_cast<const MeshParticlesData*>(kind->data)->model->radius;
  EXPECT_GT(radius, 0.0f);
  // The 2.0 is neither the smallest nor the largest of the keyed scales 1, 2 and 3, so using
  // either of those would fail. The variation is read back from the particle and added before the
  // model's radius is multiplied in.
  EXPECT_FLOAT_EQ(kind->GetCollisionRadius(0), (2.0f + kind->GetScaleVariation(0)) * radius);
  auto* fixed = make<MeshParticles>("fixed");
  // An explicit collisionradius replaces the value worked out from the model and is used as it
  // stands.
  EXPECT_EQ(fixed->GetCollisionRadius(0), 7.0f);
}

TEST_F(MeshParticlesTest, DynamicPiecesSlerpScaleAndFade) {
  if (!writeSphereModel()) GTEST_SKIP() << "no model writer";
  pieceModel = CModelUtil::LoadModel("data\\sphere.rsm", 0);
  ASSERT_TRUE(pieceModel);
  // One system leaves rotation out and so shows the start orientation unchanged; the other tumbles
  // and has keyed scale and colour. Equal keys again make the results independent of age.
  openDefinitions(meshSystem("still", "dynamicmeshparticles", "    count 2\n    lifespan 20\n") +
                  meshSystem("spin", "dynamicmeshparticles",
                             "    count 2\n    lifespan 20\n    rotation 30\n    rotation_dampening 0\n"
                             "    scalekeys\n    {\n      a\n      {\n        scale 2\n      }\n      b\n      {\n"
                             "        scale 2\n      }\n    }\n"
                             "    colourkeys\n    {\n      a\n      {\n        colour 10.5, 20.4, 30.6\n      }\n"
                             "      b\n      {\n        colour 10.5, 20.4, 30.6\n      }\n    }\n"));
  Matrix3x3 start;
  eulerZYXToMatrix(0.3f, -0.2f, 1.1f, start);
  // The model and start matrix are handed over by pointer, and piece itself through extra, so
  // these locals must stay in scope while systems are created from them.
  DynamicMeshParticlesExtra piece;
  piece.model = pieceModel;
  piece.orientation = &start;
  piece.scale = 3.0f;
  ParticleSystemExtra extra;
  extra.particleExtra = &piece;

  // No tumbling: drawn exactly as the start matrix; alpha is the fade, rounded.
  auto* still = make<DynamicMeshParticles>("still", &extra);
  ASSERT_TRUE(still);
  still->Update(nullptr, nullptr);
  still->system->SetFadeFactor(1.0f);
  still->Render(3, 0.5f);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(still->GetInstance(0)->transform.rotation.M[k], start.M[k], 1e-5);
  EXPECT_EQ(factor(still->GetMaterial()), 1u << 24 | 255u << 16 | 255u << 8 | 255u);
  // Alpha is the fade rounded to a whole number, so 0.4 becomes 0 while 1.0 above gave 1.
  still->system->SetFadeFactor(0.4f);
  still->Render(3, 0.5f);
  EXPECT_EQ(factor(still->GetMaterial()) >> 24, 0u);
  // The collision radius ignores the extra scale.
  EXPECT_FLOAT_EQ(still->GetCollisionRadius(0), pieceModel->radius);

  auto* spin = make<DynamicMeshParticles>("spin", &extra);
  ASSERT_TRUE(spin);
  spin->Update(nullptr, nullptr);
  spin->Update(nullptr, nullptr);
  spin->Render(3, 0.3f);
  // MeshParticles truncates 30.99 to 30, but here 30.6 becomes 31. The 10.5 comes out as 10, so a
  // half isn't simply rounded up.
  EXPECT_EQ(factor(spin->GetMaterial()), 1u << 24 | 10u << 16 | 20u << 8 | 31u);  // rounded
  // The keyed scale 2 is multiplied by the extra scale 3, and the variation is added afterwards
  // without that factor: 6 plus the particle's own variation.
  const float s = 2.0f * 3.0f + spin->GetScaleVariation(1);
  EXPECT_EQ(spin->GetInstance(1)->transform.scale, Vector3(s, s, s));
  // The extra scale of 3 is left out, so the radius is twice the model's and not six times.
  EXPECT_FLOAT_EQ(spin->GetCollisionRadius(1), 2.0f * pieceModel->radius);
  // Dampening 0: one bounce stops the tumbling.
  spin->OnBounce(0);
  EXPECT_EQ(spin->GetRotationRate(0), Vector3(0, 0, 0));

  // The use-colour flag replaces the colour keys; the fade still applies.
  piece.useColour = 1;
  // The colour's top byte, 0x12, is dropped; alpha still comes from the fade, hence 1 in the
  // expected factor. The fields are set before the next system is created, as that is when piece
  // is handed over.
  piece.colour = 0x12345678u;
  auto* coloured = make<DynamicMeshParticles>("spin", &extra);
  coloured->Update(nullptr, nullptr);
  coloured->Render(3, 1.0f);
  EXPECT_EQ(factor(coloured->GetMaterial()), 1u << 24 | 0x34u << 16 | 0x56u << 8 | 0x78u);

  // The slerp against scipy, in the convention the start quaternion's matrix shows.
  std::ostringstream cases;
  cases.precision(9);
  // No Update runs on this system after its Render, so these are still the two orientations the
  // drawn matrix was blended from.
  const Quaternion& q0 = spin->GetPreviousOrientation(1);
  const Quaternion& q1 = spin->GetOrientation(1);
  // A fraction of 0 asks for the matrix of q0 alone, which reveals the convention; the second case
  // uses the 0.3 given to Render.
  cases << "slerp " << q0.x << " " << q0.y << " " << q0.z << " " << q0.w << " " << q1.x << " " << q1.y << " " << q1.z
        << " " << q1.w << " 0\n";
  cases << "slerp " << q0.x << " " << q0.y << " " << q0.z << " " << q0.w << " " << q1.x << " " << q1.y << " " << q1.z
        << " " << q1.w << " 0.3\n";
  const auto rows = reference(cases.str());
  if (rows.empty()) GTEST_SKIP() << "no scipy";
  Matrix3x3 m0;
  quaternionToMatrix(q0, m0);
  // Elements 1 and 3 mirror each other across the diagonal. If either disagrees with the
  // reference, the matrices are taken to be transposed, as happens between row-vector and
  // column-vector conventions.
  bool transposed = std::fabs(m0.M[1] - rows[0][1]) > 1e-4 || std::fabs(m0.M[3] - rows[0][3]) > 1e-4;
  const Matrix3x3& drawn = spin->GetInstance(1)->transform.rotation;
  // When transposed, row and column swap in the lookup: r = 0, c = 1 reads element 3 instead of 1.
  // Comparing m0 in full confirms that choice, so an error in the drawn matrix can't hide behind
  // it.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(m0(r, c), transposed ? rows[0][3 * c + r] : rows[0][3 * r + c], 1e-4);
      EXPECT_NEAR(drawn(r, c), transposed ? rows[1][3 * c + r] : rows[1][3 * r + c], 1e-4);
    }
}

}  // namespace mesh_particles_test

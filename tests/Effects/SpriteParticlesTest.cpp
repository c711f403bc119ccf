// Sprite particles: their records (cells, colours, sizes, angles, order) and the triangle
// list the headless device records for them.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/DynamicBuffers.h"
#include "utility/VisualRandom.h"
#include "Effects/ParticleKindRead.h"
#include "Effects/SpriteParticles.h"
#include "SpriteFixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

namespace sprite_particles_test {

using testing_support::AssertCapture;

// Loads three definitions: one with out-of-range sheet counts, one with a bad render type and no
// texture, and one with no render_type at all. Only the last is refused, and the first must load
// without a single assert.
TEST_F(SpriteParticlesTest, DefinitionKeysAndTheirChecks) {
  openDefinitions(sprites("    count 2\n    x_frames 0\n    y_frames -3\n    rotation 90\n    sizecap 50\n"
                          "    rotation_dampening 25\n    sort_particles 1\n") +
                  system("odd", "", block("spriteparticles", "    count 1\n    render_type 7\n"),
                         block("gravitycontroller"), block("pointemitter")) +
                  system("nopass", "", block("spriteparticles", "    count 1\n    texture streak.tga\n"),
                         block("gravitycontroller"), block("pointemitter")));
  AssertCapture asserts;
  ASSERT_TRUE(manager->PrecacheEffect("sys"));
  EXPECT_EQ(asserts.count(), 0u);
  const auto* data = static_cast<const ParticleSystemData*>(manager->FindDefinition("sys")->data);
  const auto* d = static_cast<const SpriteParticlesData*>(data->particleData);
  // A sheet of no columns or rows is one cell wide and high.
  EXPECT_EQ(d->x_frames, 1);
  EXPECT_EQ(d->y_frames, 1);
  EXPECT_EQ(d->cells, 1);
  // Angles in the block are degrees and become radians; sizecap and rotation_dampening are
  // percentages, so 50 is kept as 0.5 and 25 as 0.25.
  EXPECT_FLOAT_EQ(d->rotation, 90 * 0.017453292f);
  EXPECT_FLOAT_EQ(d->sizecap, 0.5f);
  EXPECT_FLOAT_EQ(d->rotation_dampening, 0.25f);
  EXPECT_TRUE(d->sort_particles);
  EXPECT_FALSE(d->fade_frames);
  EXPECT_NE(d->material, NO_STATEBLOCK_HANDLE);
  // A render type of no pass and a missing texture are reported; the kind still loads.
  ASSERT_TRUE(manager->PrecacheEffect("odd"));
  EXPECT_TRUE(asserts.sawExpression("0"));
  const auto* odd = static_cast<const SpriteParticlesData*>(
      static_cast<const ParticleSystemData*>(manager->FindDefinition("odd")->data)->particleData);
  // Render type 7 leaves -1, which matches no pass number, and without a texture no state block is
  // made.
  EXPECT_EQ(odd->renderPass, -1);
  EXPECT_EQ(odd->material, NO_STATEBLOCK_HANDLE);
  // This block has a texture but no render_type, and that fails the whole load, unlike the
  // out-of-range value above.
  EXPECT_FALSE(manager->PrecacheEffect("nopass"));
}

// A 4 by 2 sheet has 8 cells, so over a lifespan of 80 each cell lasts 10 updates. Cells run along
// a row first, then down to the next.
TEST_F(SpriteParticlesTest, SheetCellsFollowTheAge) {
  SpriteParticles* kind = make("    count 4\n    lifespan 80\n    x_frames 4\n    y_frames 2\n");
  ASSERT_TRUE(kind);
  // These ages fall in cells 0, 1, 5 and 7. Age 50 gives cell 5, which is row 1, column 1: u from
  // 0.25 to 0.5 and v from 0.5 to 1.
  const int ages[] = {0, 10, 50, 79};
  for (int i = 0; i < 4; ++i) kind->ages[i] = ages[i];
  kind->Render(0, 1.0f);
  ASSERT_EQ(kind->GetSpriteCount(), 4);
  struct Cell {
    float uL, uR, vT, vB;
  };
  const Cell expected[] = {{0, 0.25f, 0, 0.5f}, {0.25f, 0.5f, 0, 0.5f}, {0.25f, 0.5f, 0.5f, 1}, {0.75f, 1, 0.5f, 1}};
  for (int i = 0; i < 4; ++i) {
    const TSpriteData& r = kind->GetSprites()[i];
    // Exact comparison holds because quarters and halves have exact float values.
    EXPECT_EQ(r.uL, expected[i].uL) << i;
    EXPECT_EQ(r.uR, expected[i].uR) << i;
    EXPECT_EQ(r.vT, expected[i].vT) << i;
    EXPECT_EQ(r.vB, expected[i].vB) << i;
  }
}

// Rebuilds the six vertices of each sprite by hand from the camera matrix and compares them with
// what the device recorded.
TEST_F(SpriteParticlesTest, VerticesFromTheCameraAxesWithUnclampedColours) {
  // Each track has the same value at both of its keys, so the result does not depend on the
  // particle's age. A sizecap of 1000 percent keeps the cap from shrinking size 4.
  SpriteParticles* kind = make(
      "    count 2\n    sizecap 1000\n    sizekeys\n    {\n      a\n      {\n        size 4\n      }\n      b\n      {\n"
      "        size 4\n      }\n    }\n    alphakeys\n    {\n      a\n      {\n        alpha 300\n      }\n      b\n"
      "      {\n        alpha 300\n      }\n    }\n    colourkeys\n    {\n      a\n      {\n        colour 255, 256, -1\n"
      "      }\n      b\n      {\n        colour 255, 256, -1\n      }\n    }\n    anglekeys\n    {\n      a\n      {\n"
      "        angle 90\n      }\n      b\n      {\n        angle 90\n      }\n    }\n");
  ASSERT_TRUE(kind);
  // Setting the previous position too makes the interpolated position the same for every render
  // fraction.
  kind->positions[1] = kind->previousPositions[1] = Vector3(200.0f, 10.0f, -5.0f);
  device()->clearRecords();
  kind->Render(0, 1.0f);
  const std::vector<SpriteVertex> v = drawnVertices();
  ASSERT_EQ(v.size(), 12u);
  const Matrix4x4& cm = Scene.cameraMatrix;
  const Vector3 L(cm(0, 1), cm(1, 1), cm(2, 1));
  const Vector3 U0(cm(0, 2), cm(1, 2), cm(2, 2));
  const float angle = 90 * 0.017453292f;
  // The sprite's axes are the camera's two screen axes turned by the angle. At 90 degrees the sine
  // is 1 and the cosine about 0, so U is close to -L and V close to U0.
  const Vector3 U = L * -std::sin(angle) + U0 * std::cos(angle);
  const Vector3 V = L * std::cos(angle) + U0 * std::sin(angle);
  // 300 keeps its low byte 44; 256 gives 0 and -1 gives 255.
  const std::uint32_t colour = 44u << 24 | 255u << 16 | 0u << 8 | 255u;
  for (int s = 0; s < 2; ++s) {
    const Vector3 W = kind->positions[s];
    // Size is the full edge length: size 4 puts each corner 2 units from the centre along both
    // axes.
    const Vector3 P[4] = {W - V * 2 - U * 2, W + V * 2 - U * 2, W - V * 2 + U * 2, W + V * 2 + U * 2};
    // Two triangles share the edge between corners 1 and 2. The u and v lists follow the same
    // order, so a shared corner must repeat its texture coordinates: corner 1 is (0, 1) at both k
    // = 1 and k = 5.
    const int order[6] = {0, 1, 2, 3, 2, 1};
    const float us[6] = {1, 0, 1, 0, 1, 0}, vs[6] = {1, 1, 0, 0, 0, 1};
    for (int k = 0; k < 6; ++k) {
      const SpriteVertex& x = v[6 * s + k];
      // Positions get a tolerance because the test may round in another order than the renderer;
      // colours and texture coordinates must match exactly.
      EXPECT_NEAR(x.x, P[order[k]].x, 1e-4) << s << k;
      EXPECT_NEAR(x.y, P[order[k]].y, 1e-4) << s << k;
      EXPECT_NEAR(x.z, P[order[k]].z, 1e-4) << s << k;
      EXPECT_EQ(x.colour, colour);
      EXPECT_EQ(x.u, us[k]);
      EXPECT_EQ(x.v, vs[k]);
    }
  }
}

// The colour bytes of every float: the integer path must give the bytes the wide remainder
// gives, past 2^31 and at non-finite values included.
TEST(TruncatedLowByte, EqualsTheRemainderOfTheTruncatedValue) {
  // The slow but plain reference. A double holds every float exactly and fmod adds no rounding, so
  // the remainder lies strictly between -256 and 256 and fits an int32. For -257.5 the truncated
  // value is -257, the remainder -1, and the mask gives 255.
  auto byRemainder = [](float v) -> std::uint32_t {
    // Infinities and NaN have no remainder to convert, so zero is the agreed byte for them.
    if (!std::isfinite(v)) return 0;
    const double low = std::fmod(std::trunc(static_cast<double>(v)), 256.0);
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(low)) & 0xFFu;
  };
  std::uint64_t checked = 0;
  // Every 997th bit pattern covers all exponents and signs; the range around the bytes densely.
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 997) {
    float v;
    // The loop counter is 64 bits wide so that it can pass 0xFFFFFFFF and end the loop; its value
    // still fits 32 bits here.
    const auto b = static_cast<std::uint32_t>(bits);
    std::memcpy(&v, &b, sizeof v);
    ASSERT_EQ(TruncatedLowByte(v), byRemainder(v)) << v << " bits " << b;
    ++checked;
  }
  // A step of 0.25 is exact throughout this range, so the sum never drifts and every quarter is
  // really visited.
  for (float v = -70000.0f; v <= 70000.0f; v += 0.25f) ASSERT_EQ(TruncatedLowByte(v), byRemainder(v)) << v;
  // Values on both sides of the int32 limits and of the byte's wrap. 2147483520 is the largest
  // float below 2^31, and its low byte is 128.
  for (float v : {2147483648.0f, -2147483648.0f, 2147483520.0f, -2147483520.0f, 4294967296.0f, -0.0f, 0.999f,
                  -0.999f, 255.9f, -255.9f, 256.0f, -256.0f})
    EXPECT_EQ(TruncatedLowByte(v), byRemainder(v)) << v;
  // Stepping through 2^32 patterns by 997 gives about 4.3 million values, so this fails if the
  // loop above ends early.
  EXPECT_GT(checked, 4000000u);
}

// With no sizecap key the default applies, which the check below shows to be 0.2. The near sprite
// must be shrunk to exactly that share, the far one left alone.
TEST_F(SpriteParticlesTest, SizeCapShrinksToAFifthOfTheScreen) {
  SpriteParticles* kind = make("    count 2\n    sizekeys\n    {\n      a\n      {\n        size 5000\n      }\n"
                               "      b\n      {\n        size 5000\n      }\n    }\n");
  ASSERT_TRUE(kind);
  kind->positions[1] = kind->previousPositions[1] = Vector3(1e6f, 0.0f, 0.0f);
  kind->Render(0, 1.0f);
  const Matrix4x4& P = D3DCore.ProjectionMatrix;
  for (int s = 0; s < 2; ++s) {
    const TSpriteData& r = kind->GetSprites()[s];
    const float z = kind->positions[s].x;  // looking along +x: the depth
    // Projects the size as a sideways offset at the sprite's depth, using row vectors. Clip x over
    // w spans -1 to 1 across the screen, so half of it is the share of the screen's width.
    const float f = std::fabs(0.5f * (r.size * P(0, 0) + z * P(2, 0) + P(3, 0)) / (r.size * P(0, 3) + z * P(2, 3) + P(3, 3)));
    if (s == 0) {
      EXPECT_LT(r.size, 5000.0f);
      EXPECT_NEAR(f, 0.2f, 1e-4);
    } else {
      EXPECT_EQ(r.size, 5000.0f);  // far away: under the cap
    }
  }
}

// With orient_to_travel the angle comes from the direction of the velocity as seen on screen, not
// from the angle track.
TEST_F(SpriteParticlesTest, OrientToTravelAndSpin) {
  SpriteParticles* kind = make("    count 2\n    orient_to_travel 1\n");
  ASSERT_TRUE(kind);
  kind->velocities[0] = Vector3(0.0f, 5.0f, 0.0f);  // across the screen, level
  kind->velocities[1] = Vector3(0.0f, 5.0f, 5.0f);
  kind->Render(0, 1.0f);
  EXPECT_EQ(kind->GetSprites()[0].angle, 0.0f);
  // Up and to the left on the screen: a turn between the half and the whole turn.
  const TSpriteData& r = kind->GetSprites()[1];
  // The bounds also settle the range of the result: an angle left negative would fail the first
  // one.
  EXPECT_GT(r.angle, 3.14159265f);
  EXPECT_LT(r.angle, 2 * 3.14159265f);
}

TEST_F(SpriteParticlesTest, SpinInterpolatesBetweenUpdates) {
  // The spin rate is drawn at random, so a fixed seed makes each run use the same one.
  seedVisualRand(5);
  SpriteParticles* kind = make("    count 1\n    rotation 10\n");
  ASSERT_TRUE(kind);
  const float rate = kind->GetSpinRate(0);
  // The rotation key limits the rate's magnitude; the sign may go either way.
  EXPECT_LE(std::fabs(rate), 10 * 0.017453292f);
  kind->Update(nullptr, nullptr);
  // Both states are set so that the particle counts as alive before and after the next update,
  // which drawing needs.
  kind->states[0] = kind->previousStates[0] = ParticleState::ALIVE;
  kind->Update(nullptr, nullptr);
  kind->Render(0, 0.25f);
  // After two updates the spin goes from one rate to two, so a quarter of the way is 1.25 rates: a
  // rate of 0.1 would be drawn at 0.125.
  EXPECT_NEAR(kind->GetSprites()[0].angle, rate + 0.25f * rate, 1e-6);
  kind->OnBounce(0);
  EXPECT_EQ(kind->GetSpinRate(0), rate);  // dampening 100
}

// Eight cells over 80 updates last 10 each, and the alpha climbs from zero again at the start of
// each cell.
TEST_F(SpriteParticlesTest, FadeFramesRampWithinEachCell) {
  SpriteParticles* kind = make("    count 3\n    lifespan 80\n    x_frames 4\n    y_frames 2\n    fade_frames 1\n");
  ASSERT_TRUE(kind);
  kind->ages[0] = 10;  // start of cell 1
  kind->ages[1] = 15;  // half way through cell 1
  kind->ages[2] = 19;
  kind->Render(0, 1.0f);
  EXPECT_EQ(kind->GetSprites()[0].colour >> 24, 0u);
  // Age 15 is half way through its cell: 0.5 times 255 is 127.5, cut to 127. Age 19 is nine tenths
  // through: 229.5, cut to 229.
  EXPECT_EQ(kind->GetSprites()[1].colour >> 24, 127u);
  EXPECT_EQ(kind->GetSprites()[2].colour >> 24, 229u);
}

TEST_F(SpriteParticlesTest, EffectFadeScalesTheKeyedAlpha) {
  SpriteParticles* kind = make("    count 1\n");
  ASSERT_TRUE(kind);
  kind->system->SetFadeFactor(0.5f);
  kind->Render(0, 1.0f);
  // The default alpha of 255 times 0.5 is 127.5, and the fraction is dropped, not rounded up to
  // 128.
  EXPECT_EQ(kind->GetSprites()[0].colour >> 24, 127u);
}

// Goes through the system's own updates, with no states set by hand, so the real order of birth
// and drawing is what gets tested.
TEST_F(SpriteParticlesTest, ABornParticleIsFirstDrawnAfterTheNextUpdate) {
  openDefinitions(sprites("    count 1\n"));
  ASSERT_TRUE(manager->PrecacheEffect("sys"));
  ParticleSystem* system = createSystem("sys");
  ASSERT_TRUE(system);
  auto* kind = static_cast<SpriteParticles*>(system->GetParticles());
  ASSERT_TRUE(system->Update());  // born during this update
  // The particle is already alive, yet nothing is drawn below. Tests that need a sprite at once
  // therefore set previousStates as well as states.
  ASSERT_EQ(kind->states[0], ParticleState::ALIVE);
  device()->clearRecords();
  system->Render(0, 1.0f);
  EXPECT_EQ(kind->GetSpriteCount(), 0);
  EXPECT_TRUE(device()->draws().empty());
  ASSERT_TRUE(system->Update());
  system->Render(0, 1.0f);
  EXPECT_EQ(kind->GetSpriteCount(), 1);
  EXPECT_EQ(device()->draws().size(), 1u);
  system->Render(1, 1.0f);  // another pass draws nothing
  EXPECT_EQ(device()->draws().size(), 1u);
}

// While the level loads, each pass draws every precached definition of that pass once, with
// the state and format a live system's draw has (so the renderer makes the same program),
// covering no pixel and starting no effect; otherwise a pass draws only live effects.
TEST_F(SpriteParticlesTest, TheWarmUpDrawsEachPrecachedDefinitionAsItsLiveSystemsDo) {
  openDefinitions(sprites("    count 1\n"));
  ASSERT_TRUE(manager->PrecacheEffect("sys"));
  device()->clearRecords();
  // Outside the warm-up a precached definition with no live effect must leave no draw.
  manager->RenderPass(0);
  EXPECT_TRUE(device()->draws().empty());

  manager->SetWarmingUp(true);
  for (std::int32_t pass = 0; pass < 5; ++pass) manager->RenderPass(pass);
  manager->SetWarmingUp(false);
  EXPECT_EQ(manager->GetLiveEffectCount(), 0u);
  ASSERT_EQ(device()->draws().size(), 1u);  // render_type 0: pass 0 only
  // This has to be a copy, because clearRecords empties the device's list before the comparison at
  // the end.
  const d3d8::RecordedDraw warm = device()->draws()[0];
  const std::vector<SpriteVertex> corners = drawnVertices();
  ASSERT_EQ(corners.size(), 6u);
  // All six vertices are equal byte for byte, so both triangles have no area and touch no pixel.
  for (const SpriteVertex& v : corners) EXPECT_EQ(std::memcmp(&v, &corners[0], sizeof v), 0);
  device()->clearRecords();
  manager->RenderPass(0);
  EXPECT_TRUE(device()->draws().empty());

  ParticleSystem* system = createSystem("sys");
  ASSERT_TRUE(system);
  auto* kind = static_cast<SpriteParticles*>(system->GetParticles());
  // Marks the particle alive now and before, so that the first render draws it without waiting for
  // two updates.
  kind->states[0] = kind->previousStates[0] = ParticleState::ALIVE;
  kind->positions[0] = kind->previousPositions[0] = Vector3(100.0f, 0.0f, 0.0f);
  device()->clearRecords();
  system->Render(0, 1.0f);
  ASSERT_EQ(device()->draws().size(), 1u);
  const d3d8::DeviceState& live = device()->draws()[0].state;
  // Only the state that selects and feeds the program is compared; vertex positions differ between
  // the two draws by design.
  EXPECT_EQ(warm.state.vertexShader, live.vertexShader);
  EXPECT_EQ(warm.state.renderStates, live.renderStates);
  EXPECT_EQ(warm.state.stageStates, live.stageStates);
  EXPECT_EQ(warm.state.textures, live.textures);
  EXPECT_EQ(warm.state.lightCount, live.lightCount);
}

TEST_F(SpriteParticlesTest, ManySpritesGoOutInBatchesOfWholeSprites) {
  SpriteParticles* kind = make("    count 7\n");
  ASSERT_TRUE(kind);
  // The buffer belongs to D3DCore and outlives this test, so its limit must be put back. Nothing
  // between the change and the restore is an ASSERT, which would return early and leave the small
  // limit in place.
  DynamicVB* buffer = D3DCore.DynamicVBFor(D3DCore.GetDynamicVB(SPRITE_FVF));
  ASSERT_TRUE(buffer);
  const std::uint32_t saved = buffer->MaxVertices;
  buffer->MaxVertices = 36;  // a third is two sprites
  device()->clearRecords();
  {
    AssertCapture asserts;
    kind->Render(0, 1.0f);
    EXPECT_EQ(asserts.count(), 0u);
  }
  buffer->MaxVertices = saved;
  // Seven sprites at two per batch go out as 2, 2, 2 and 1, which is four draws, and 7 times 6
  // vertices is 42. Asserts stay silent throughout.
  ASSERT_EQ(device()->draws().size(), 4u);
  EXPECT_EQ(drawnVertices().size(), 42u);
}

#if defined(QUARNEL_NUMPY_PYTHON) && defined(QUARNEL_SPRITE_SORT_ORACLE)
// Runs the sort on the same keys in an outside script and compares the two orders slot by slot.
TEST_F(SpriteParticlesTest, SortedOrderMatchesTheReferenceQuicksort) {
  const int counts[] = {1, 5, 6, 7, 40, 300};
  std::mt19937 rng(61);
  for (int n : counts) {
    SpriteParticles* kind = make("    count " + std::to_string(n) + "\n    sort_particles 1\n    sizecap 1000\n");
    ASSERT_TRUE(kind);
    std::ostringstream keys;
    for (int i = 0; i < n; ++i) {
      // Few distinct distances, so equal keys are common.
      const float d = 100.0f + static_cast<float>(rng() % 9) * 10.0f;
      kind->positions[i] = kind->previousPositions[i] = Vector3(d, 0.0f, 0.0f);
      kind->ages[i] = i;  // tells the records apart
      // The sort key is the squared distance. The squares run from 10000 to 32400, so the stream's
      // default six digits write them exactly.
      keys << (d * d) << " ";
    }
    kind->Render(0, 1.0f);
    dir.writeFile("keys.txt", keys.str() + "\n");
    const std::string command = std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_SPRITE_SORT_ORACLE + " < " +
                                dir.path() + "/keys.txt > " + dir.path() + "/order.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::istringstream order(dir.readFile("order.txt"));
    for (int k = 0; k < n; ++k) {
      int index = -1;
      // The script prints particle indices in sorted order: the k-th number says which particle
      // belongs in slot k.
      ASSERT_TRUE(order >> index);
      const TSpriteData& r = kind->GetSprites()[k];
      const Vector3 expected = kind->positions[index];
      EXPECT_EQ(r.worldPosition.x, expected.x) << n << " " << k;
      if (k > 0) {
        EXPECT_LE(kind->GetSprites()[k - 1].distance, r.distance);
      }
    }
    // Drops the manager with its system so that the next count starts from a fresh definition;
    // kind must not be used after this.
    manager.reset();
  }
}
#endif

#if defined(QUARNEL_NUMPY_PYTHON) && defined(QUARNEL_SPRITE_VERTEX_ORACLE)
// Checks the step from sprite records to vertices against an outside script. The script is given
// the finished records, so the sizes, angles and colours themselves are taken as input here.
TEST_F(SpriteParticlesTest, VertexStreamMatchesTheNumpyReference) {
  seedVisualRand(9);
  SpriteParticles* kind = make("    count 40\n    lifespan 60\n    x_frames 3\n    y_frames 2\n    rotation 25\n"
                               "    size_variation 3\n    sizecap 1000\n");
  ASSERT_TRUE(kind);
  // A camera turned off the axes, so that every axis component counts.
  Matrix3x3 view;
  eulerZYXToMatrix(0.4f, -0.3f, 0.2f, view);
  SetCameraPositionOrientation(Vector3(-50, 20, 10), view);
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> spread(-40.0f, 40.0f);
  for (int i = 0; i < 40; ++i) {
    kind->positions[i] = Vector3(150.0f + spread(rng), spread(rng), spread(rng));
    kind->previousPositions[i] = kind->positions[i] + Vector3(spread(rng), spread(rng), spread(rng)) * 0.1f;
    kind->ages[i] = i;
  }
  kind->Update(nullptr, nullptr);  // spins move; states stay alive
  // Set after the update so that the update cannot replace it. At fraction 0.3 the sprites stand
  // 0.7 of this offset from their positions, which is (0.7, -1.4, 0.35).
  for (int i = 0; i < 40; ++i) kind->previousPositions[i] = kind->positions[i] + Vector3(1, -2, 0.5f);
  device()->clearRecords();
  kind->Render(0, 0.3f);
  std::ostringstream input;
  // Nine significant digits are enough to read any float back unchanged, so the script works from
  // the same values.
  input.precision(9);
  for (float m : Scene.cameraMatrix.M) input << m << " ";
  input << "\n";
  for (int s = 0; s < kind->GetSpriteCount(); ++s) {
    const TSpriteData& r = kind->GetSprites()[s];
    input << r.worldPosition.x << " " << r.worldPosition.y << " " << r.worldPosition.z << " " << r.size << " "
          << r.angle << " " << r.colour << " " << r.uL << " " << r.vT << " " << r.uR << " " << r.vB << "\n";
  }
  dir.writeFile("sprites.txt", input.str());
  const std::string command = std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_SPRITE_VERTEX_ORACLE + " < " +
                              dir.path() + "/sprites.txt > " + dir.path() + "/vertices.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<SpriteVertex> drawn = drawnVertices();
  // All 40 ages stay below the lifespan of 60, so each particle gives its 6 vertices.
  ASSERT_EQ(drawn.size(), 240u);
  std::istringstream expected(dir.readFile("vertices.txt"));
  for (const SpriteVertex& v : drawn) {
    double x, y, z, u, w;
    std::uint32_t colour;
    ASSERT_TRUE(expected >> x >> y >> z >> colour >> u >> w);
    EXPECT_NEAR(v.x, x, 1e-3);
    EXPECT_NEAR(v.y, y, 1e-3);
    EXPECT_NEAR(v.z, z, 1e-3);
    EXPECT_EQ(v.colour, colour);
    EXPECT_FLOAT_EQ(v.u, static_cast<float>(u));
    EXPECT_FLOAT_EQ(v.v, static_cast<float>(w));
  }
}
#endif

// The rows listed by age (track values, colour bytes, cell corners) must draw the bytes the
// tracks and the cell arithmetic give, at every kind of age: before birth, on and between
// keys, past the listed ages, past the last key.
TEST_F(SpriteParticlesTest, ListedAgesAndCellsDrawTheBytesWorkedOutOnes) {
  // Builds a track of four keys. The first and last have no time of their own; the middle two sit
  // at 0.3 and 0.6 of the life.
  auto track = [](const char* name, const char* key, const char* a, const char* b, const char* c, const char* d) {
    return std::string("    ") + name + "\n    {\n      a\n      {\n        " + key + " " + a + "\n      }\n" +
           "      m1\n      {\n        time 0.3\n        " + key + " " + b + "\n      }\n" +
           "      m2\n      {\n        time 0.6\n        " + key + " " + c + "\n      }\n" +
           "      b\n      {\n        " + key + " " + d + "\n      }\n    }\n";
  };
  // With a lifespan of 1500 the middle keys fall at ages 450 and 900. The other values lie around
  // the end of the list at 1024, around the last key at 1500, before birth and past the end.
  const int ages[] = {-5, 0, 1, 7, 449, 450, 451, 900, 1023, 1024, 1025, 1499, 1500, 1600};
  constexpr int N = sizeof ages / sizeof ages[0];
  SpriteParticles* kind =
      make("    count " + std::to_string(N) + "\n    lifespan 1500\n    x_frames 4\n    y_frames 3\n    anim_count 2\n" +
           "    sizecap 1000\n" + track("sizekeys", "size", "2", "9.5", "3.25", "40") +
           track("alphakeys", "alpha", "255", "17", "300", "-3") +
           track("colourkeys", "colour", "1, 2, 3", "255, 256, -1", "99.5, 0.25, 7", "3, 2, 1") +
           track("anglekeys", "angle", "0", "45", "-30", "720"));
  ASSERT_TRUE(kind);
  for (int i = 0; i < N; ++i) {
    kind->ages[i] = ages[i];
    kind->positions[i] = kind->previousPositions[i] = Vector3(100.0f + 3.0f * i, 2.0f * i, -1.0f * i);
  }
  // The definition is const to its users; the cast lets the test empty the table that kind reads
  // when it draws.
  auto* data = const_cast<SpriteParticlesData*>(static_cast<const SpriteParticlesData*>(
      static_cast<const ParticleSystemData*>(manager->FindDefinition("sys")->data)->particleData));
  // The list stops at 1024 rows although the particles live for 1500 updates, so ages 0 to 1023
  // are listed and later ones are worked out.
  EXPECT_EQ(data->ageRows.size(), 1024u);

  AssertCapture asserts;  // ages past the last key are reported, by both ways alike
  // Returns the raw bytes of the draw, so that even a difference in the last bit or in the sign of
  // zero shows up.
  auto drawn = [&] {
    device()->clearRecords();
    kind->Render(0, 1.0f);
    std::vector<SpriteVertex> v = drawnVertices();
    std::vector<unsigned char> bytes(v.size() * sizeof(SpriteVertex));
    if (!v.empty()) std::memcpy(bytes.data(), v.data(), bytes.size());
    return bytes;
  };
  const std::vector<unsigned char> listed = drawn();
  // Taken before the second draw, because the same capture goes on counting.
  const std::size_t listedReports = asserts.count();
  // With no rows left, every age must be worked out from the tracks and the cell arithmetic.
  data->ageRows.clear();
  const std::vector<unsigned char> workedOut = drawn();
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(N) * 6 * sizeof(SpriteVertex));
  EXPECT_TRUE(listed == workedOut);
  // The second draw must report as often as the first, so the total is exactly double; the next
  // check rules out a match of zero with zero.
  EXPECT_EQ(asserts.count(), 2 * listedReports);
  EXPECT_GT(listedReports, 0u);
}

}  // namespace sprite_particles_test

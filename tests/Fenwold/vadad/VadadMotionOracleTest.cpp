// The motion formulas against an independent numpy model on random inputs: the Euler
// rotation builder, aim points, the slope factor, the downhill vector, the speed approach,
// banking and the recovery blend.
#include "VadadMotionFixture.h"

#include "support/ScratchDir.h"

#include <cstdio>
#include <random>
#include <string>

namespace vadad_motion_oracle_test {

namespace {

#if defined(QUARNEL_PYTHON3) && defined(QUARNEL_VADAD_MOTION_ORACLE)
// Each case is one text line: a keyword, the inputs, then the result the C++ code gave. The script
// named on the command line reads them all after the loop, so a field added or moved here has to
// change there too.
TEST_F(VadadMotionTest, FormulasMatchTheNumpyModelOnRandomInputs) {
  testing_support::ScratchDir dir;
  const std::string path = dir.path() + "/cases.txt";
  std::FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::mt19937 rng(86);
  std::uniform_real_distribution<float> angle(-3.1f, 3.1f), unit(-1.0f, 1.0f), big(-500.0f, 500.0f);
  auto unitVector = [&] {
    Vector3 v;
    // Short draws are thrown away so that the scaling to length 1 never divides by a value near
    // zero.
    do v = Vector3(unit(rng), unit(rng), unit(rng));
    while (v.lengthSquared() < 0.05f);
    return v * (1.0f / std::sqrt(v.lengthSquared()));
  };
  // Nine significant digits are enough to bring a float back exactly, so printing adds no error to
  // the comparison.
  auto put = [out](float v) { std::fprintf(out, " %.9g", static_cast<double>(v)); };
  auto put3 = [&](const Vector3& v) { put(v.x), put(v.y), put(v.z); };

  for (int i = 0; i < 200; ++i) {
    const float z = angle(rng), y = angle(rng), x = angle(rng);
    Matrix3x3 m;
    eulerZYXToMatrix(z, y, x, m);
    std::fprintf(out, "euler");
    put(z), put(y), put(x);
    for (float e : m.M) put(e);
    std::fputc('\n', out);

    // Aim point A of the free-aim body's rotation.
    const Vector3 world(big(rng), big(rng), big(rng)), offset(big(rng), big(rng), big(rng));
    motion->worldPos() = world;
    motion->offsetA = offset;
    motion->freeAimMovement.setYaw(angle(rng));
    motion->freeAimMovement.setPitch(angle(rng));
    motion->freeAimMovement.setRoll(angle(rng));
    motion->freeAimMovement.updateVectors();
    motion->updateAimPoints();
    std::fprintf(out, "aim");
    put3(world), put3(offset);
    // The angles are read back from the body, so the line holds what the body keeps even if a
    // setter changes the value drawn.
    put(motion->freeAimMovement.getYaw()), put(motion->freeAimMovement.getPitch()), put(motion->freeAimMovement.getRoll());
    put3(motion->aimPointA);
    std::fputc('\n', out);

    // Ground normals facing up, travel directions level.
    Vector3 n = unitVector();
    // The lift keeps the normal off the horizontal: (1, 0, 0) becomes (1, 0, 0.3), and z is about
    // 0.287 once rescaled.
    n.z = std::fabs(n.z) + 0.3f;
    n = n * (1.0f / std::sqrt(n.lengthSquared()));
    Vector3 d(unit(rng), unit(rng), 0.0f);
    // The small term keeps the division finite should both components be drawn as 0.
    d = d * (1.0f / std::sqrt(d.lengthSquared() + 1e-12f));
    const float maxElevation = 0.2f + 0.8f * std::fabs(unit(rng));
    std::fprintf(out, "slope");
    put3(n), put3(d), put(maxElevation), put(CVadadMotion::slopeFactor(n, d, maxElevation));
    std::fputc('\n', out);
    std::fprintf(out, "downhill");
    put3(n), put3(CVadadMotion::downhillVector(n));
    std::fputc('\n', out);

    // Both speeds span 0 to 200, so the cases cover speeding up as well as slowing down.
    const float c = 100.0f * unit(rng) + 100.0f, t = 100.0f * unit(rng) + 100.0f, decel = 300.0f * std::fabs(unit(rng));
    std::fprintf(out, "approach");
    put(c), put(t), put(decel), put(0.033f), put(motion->record.FlyingAccnInertia);
    put(motion->approachSpeed(c, t, decel));
    std::fputc('\n', out);

    const float impulse = unit(rng), yawRate = 2.0f * unit(rng), pitch = angle(rng), bank0 = unit(rng);
    motion->recovering = 0;
    motion->bankImpulse = impulse;
    motion->bankAngle = bank0;
    motion->inertiaMovement.m_yawRate = yawRate;
    motion->inertiaMovement.setPitch(pitch);
    motion->updateBank();
    std::fprintf(out, "bank");
    // The starting angle comes from bank0, because the field already holds the updated angle here.
    put(impulse), put(yawRate), put(motion->record.FlyingYawSpeed), put(motion->inertiaMovement.getPitch()), put(bank0);
    put(motion->bankTarget), put(motion->bankAngle);
    std::fputc('\n', out);

    const Vector3 a = unitVector() * (1.0f + 3.0f * std::fabs(unit(rng))), b = unitVector();
    std::fprintf(out, "blend");
    // The third argument is not written to the line, so a different vector here would go unseen by
    // the script.
    put3(a), put3(b), put3(CVadadMotion::blendRecovery(a, b, Vector3(1, 0, 0)));
    std::fputc('\n', out);
  }
  // The level-ground normal exactly.
  std::fprintf(out, "downhill 0 0 1");
  put3(CVadadMotion::downhillVector(Vector3(0, 0, 1)));
  std::fputc('\n', out);
  // Closing flushes the buffered lines before the script opens the file.
  std::fclose(out);

  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_VADAD_MOTION_ORACLE + " " + path;
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string report;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) report += line;
  EXPECT_EQ(pclose(pipe), 0) << report;
  // Seven lines in each of 200 rounds make 1400, and the level-ground case makes 1401. Checking
  // the count catches cases that were skipped.
  EXPECT_NE(report.find("1401 cases, 0 off"), std::string::npos) << report;
}
#endif

}  // namespace

}  // namespace vadad_motion_oracle_test

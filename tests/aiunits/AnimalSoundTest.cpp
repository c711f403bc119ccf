// The units' sounds through the audio manager (silent back end): one-shots wait for the last
// unless they may cut it off, the engine loops from the first step and stops with the unit.
#include "AnimalFixture.h"

#include "Audio/AudioManager.h"
#include "ai/AnimalTypes.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace animal_sound_test {

namespace {

using namespace animal_fixture;

// A second of a 16-bit mono tone: long enough to still play within a test.
void writeTone(const std::string& path) {
  const std::uint32_t rate = 22050, count = rate;
  std::vector<std::int16_t> samples(count);
  for (std::uint32_t i = 0; i < count; ++i)
    samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(2.0 * 3.14159265 * 440.0 * i / rate));
  auto u32 = [](std::ofstream& o, std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::ofstream& o, std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  u32(out, 36 + count * 2);
  out.write("WAVEfmt ", 8);
  u32(out, 16);
  u16(out, 1);
  u16(out, 1);
  u32(out, rate);
  u32(out, rate * 2);
  u16(out, 2);
  u16(out, 16);
  out.write("data", 4);
  u32(out, count * 2);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(count * 2));
}

class AnimalSoundTest : public AnimalWorld {
 protected:
  void SetUp() override {
    AnimalWorld::SetUp();
    ASSERT_TRUE(audio.init());
    getProjData()->setAudioManager(&audio);
    const std::string file = scratch.path() + "/tone.wav";
    writeTone(file);
    tone = audio.loadSample3D(file.c_str(), 1);
    ASSERT_NE(tone, 0u);
  }
  void TearDown() override {
    AnimalWorld::TearDown();
    getProjData()->setAudioManager(nullptr);
  }
  bool playing(std::int32_t effect) { return effect != 0 && !audio.isEffectFinished(effect); }

  CAudioManager audio;
  AudioFileHandle tone = 0;
};

TEST_F(AnimalSoundTest, OneShotsPlayAtTheUnitAndWaitForTheLastUnlessTheyInterrupt) {
  TAnimalDefSlot& slot = define(0, ANIMAL_BLOKE_ISC, MOTION_UPRIGHT);
  slot.aiDef.d_samples[CAnimalDefReader::SAMPLE_PAIN] = tone;
  slot.aiDef.d_samples[CAnimalDefReader::SAMPLE_DEATH] = tone;
  slot.aiDef.d_samples[CAnimalDefReader::SAMPLE_GIB] = tone;
  CAnimal* unit = make(0, Vector3(100.0f, 200.0f, 0.0f));
  ASSERT_TRUE(unit);

  unit->takeDamage(1000.0f, nullptr);  // torn apart: the gib sample
  const std::int32_t death = unit->d_lastSoundEffect;
  EXPECT_TRUE(playing(death));
  const std::uint32_t deathSound = unit->d_lastSound;
  EXPECT_EQ(deathSound, CAnimalDefReader::SAMPLE_GIB + 1u);

  // Still playing: a pain sound without interrupt is dropped, with interrupt it cuts in.
  EXPECT_TRUE(unit->playSound(CAnimalDefReader::SAMPLE_PAIN, false, 500.0f, -1.0f));
  EXPECT_EQ(unit->d_lastSoundEffect, death);
  EXPECT_EQ(unit->d_lastSound, deathSound);
  EXPECT_TRUE(unit->playSound(CAnimalDefReader::SAMPLE_PAIN, true, 500.0f, -1.0f));
  EXPECT_FALSE(playing(death));
  EXPECT_TRUE(playing(unit->d_lastSoundEffect));
  EXPECT_EQ(unit->d_lastSound, CAnimalDefReader::SAMPLE_PAIN + 1u);

  // A slot without a sample plays nothing and says so by no effect.
  EXPECT_TRUE(unit->playSound(CAnimalDefReader::SAMPLE_LONELY, true, 500.0f, -1.0f));
  EXPECT_EQ(unit->d_lastSoundEffect, 0);
}

TEST_F(AnimalSoundTest, TheEngineLoopsFromTheFirstStepAndStopsWithTheUnit) {
  define(0, ANIMAL_LANDVEHICLE_ISC, MOTION_GROUND_VEHICLE).aiDef.d_samples[CAnimalDefReader::SAMPLE_ENGINE] = tone;
  define(1, ANIMAL_LANDVEHICLE_ISC, MOTION_GROUND_VEHICLE);  // no engine sample
  CAnimal* tank = make(0);
  CAnimal* quiet = make(1);
  ASSERT_TRUE(tank && quiet);
  EXPECT_EQ(tank->d_engineSound, 0u);
  tank->animate(STEP_MS);
  quiet->animate(STEP_MS);
  const auto engine = static_cast<std::int32_t>(tank->d_engineSound);
  EXPECT_TRUE(playing(engine));
  EXPECT_EQ(quiet->d_engineSound, 0u);
  tank->animate(STEP_MS);
  EXPECT_EQ(static_cast<std::int32_t>(tank->d_engineSound), engine);  // one loop, moved along

  // Death stops it, and so does the removal of a unit whose engine runs.
  tank->takeDamage(1000.0f, nullptr);
  EXPECT_FALSE(playing(engine));
  CAnimal* other = make(0);
  ASSERT_TRUE(other);
  other->animate(STEP_MS);
  const auto running = static_cast<std::int32_t>(other->d_engineSound);
  EXPECT_TRUE(playing(running));
  remove(other);
  EXPECT_FALSE(playing(running));
}

}  // namespace

}  // namespace animal_sound_test

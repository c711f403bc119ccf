#include "Audio/AudioManager.h"
#include "Audio/NullAudioResourceManager.h"
#include "RecordingBackEnd.h"
#include "platform/dsound/DSoundControl.h"

#include <gtest/gtest.h>

namespace null_back_end_test {

TEST(NullBackEnd, HandsOutCountersAndRemembersTheListener) {
  CAudioManager owner;
  RecordingBackEnd::install(owner);  // the owner's own back end stays out of the way
  CNullAudioResourceManager silent(&owner);
  EXPECT_TRUE(silent.init());
  EXPECT_FALSE(silent.hasDevice());
  EXPECT_EQ(silent.loadSample2D("a.wav", 1), 1u);
  EXPECT_EQ(silent.loadSample3D("b.wav", 1), 2u);
  EXPECT_EQ(silent.deriveSample(2, true, 0), 2u);
  EXPECT_EQ(silent.play(1, 1, 1, false, 1, 2, -1, 0, 0), 0);
  EXPECT_EQ(silent.play(2, 1, 1, true, 1, 2, -1, 0, 0), 1);
  EXPECT_EQ(silent.openStream("m.ogg", 1, true, 0), 0);
  EXPECT_EQ(silent.openStream("n.ogg", 1, true, 0), 1);
  EXPECT_FALSE(silent.isEffectFinished(1));  // a loop plays until it is stopped
  silent.stopEffect(1, 0);
  EXPECT_TRUE(silent.isEffectFinished(1));
  EXPECT_TRUE(silent.isStreamFinished(0));
  EXPECT_EQ(silent.maxVoices(), 1);
  EXPECT_EQ(silent.freeVoices(), 1);
  EXPECT_EQ(silent.sampleMemory(ALL_AUDIO_CATEGORIES), 0u);
  EXPECT_EQ(silent.reserved0(1, 2, 3, 4, 5, 6), -1);
  EXPECT_EQ(silent.reserved3(1, 2), 0);

  const Vector3 start = silent.getListenerPosition();
  EXPECT_EQ(start.x, 0.0f);
  EXPECT_EQ(start.y, 0.0f);
  EXPECT_EQ(start.z, 0.0f);
  silent.setListenerPosition(1.5f, -2.0f, 3.0f);
  silent.setListenerVelocity(4.0f, 5.0f, 6.0f);
  const Vector3 p = silent.getListenerPosition();
  EXPECT_EQ(p.x, 1.5f);
  EXPECT_EQ(p.y, -2.0f);
  EXPECT_EQ(p.z, 3.0f);
  EXPECT_EQ(silent.getListenerVelocity().z, 6.0f);
}

// The update reports each one-shot of an unreadable file (no length) once, in order, to the
// owning manager.
TEST(NullBackEnd, UpdateReportsEveryEffectPlayedSinceTheLastOne) {
  CAudioManager owner;
  platform::dsound::failNextCreates(1);  // no sound device: the silent back end takes over
  ASSERT_TRUE(owner.init());
  auto& silent = *owner.m_pResourceManager;
  const AudioFileHandle h = owner.loadSample("a.wav", 1);
  std::vector<std::int32_t> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(owner.playEffect(h, 0, false, 1, 1, 0, 0, 0, -1, 0, -1, 0, 0));
  // Submixes show which records the manager still holds.
  auto heldByManager = [&owner, h](std::int32_t id) {
    return owner.playEffect(h, 0, false, 1, 1, 0, 0, 0, -1, 0, id, 0, 0) != -1;
  };
  EXPECT_TRUE(heldByManager(ids[2]));
  silent.update();
  for (std::int32_t id : ids) EXPECT_FALSE(heldByManager(id)) << id;
  const std::int32_t later = owner.playEffect(h, 0, false, 1, 1, 0, 0, 0, -1, 0, -1, 0, 0);
  EXPECT_TRUE(heldByManager(later));
  silent.update();
  EXPECT_FALSE(heldByManager(later));
}

}  // namespace null_back_end_test

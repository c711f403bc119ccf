/*
 * Drives CAudioManager on top of a back end that records the calls it receives as lines of text,
 * so a test can check what the manager returns and also what it passes down, in order. The two
 * sides count separately: manager effect ids start at 1, back-end effects at 0 and back-end sample
 * handles at 100, so the expected strings hold other numbers than the calls that caused them.
 * Tests clear the recorded calls before the step they are about. The AudioManagerInit tests go
 * through init instead and end on the silent back end.
 */
#include "Audio/AudioManager.h"
#include "Audio/NullAudioResourceManager.h"
#include "RecordingBackEnd.h"
#include "platform/dsound/DSoundControl.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace audio_manager_test {

using testing_support::AssertCapture;

namespace {

// Neither NaN nor infinity may reach the back end as part of a position or velocity.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Each test gets a new manager and back end, so handles and ids restart and the tests can use
// literal numbers. backEnd must stay declared after manager, because install needs a constructed
// one.
class AudioManagerTest : public testing::Test {
 protected:
  CAudioManager manager;
  RecordingBackEnd* backEnd = RecordingBackEnd::install(manager);

  // A 3D effect of priority p at (x, 0, 0); the listener stays at the origin.
  std::int32_t play3D(AudioFileHandle h, std::int32_t priority, float x, std::int32_t submix = -1) {
    // The distances -1 and 0 ask for the defaults, which arrive at the back end as 250 and 1e+09.
    return manager.playEffect(h, priority, false, 1.0f, 1.0f, x, 0.0f, 0.0f, -1.0f, 0.0f, submix, 0, 0);
  }
};

}  // namespace

// Name without regard to case, category and dimension form the key of a shared sample. When only
// the name matches, the second load gets its own handle but reuses the data already loaded.
TEST_F(AudioManagerTest, SamplesAreSharedByNameCategoryAndDimension) {
  struct Case {
    const char* name;
    const char* firstName;
    std::int32_t firstCategory;
    bool first3D;
    const char* secondName;
    std::int32_t secondCategory;
    bool second3D;
    bool sameHandle;
    const char* secondBackEndCall;  // the back-end call the second load makes, if any
  };
  // 100 is the back-end handle of the first load. A deriveSample line names it as the source,
  // followed by the category and dimension of the second load.
  const Case cases[] = {
      {"same file twice", "a.wav", 1, false, "a.wav", 1, false, true, nullptr},
      {"letter case", "Sounds\\Boom.WAV", 1, true, "sounds\\boom.wav", 1, true, true, nullptr},
      {"2D then 3D shares data", "a.wav", 1, false, "a.wav", 1, true, false, "deriveSample 100 1 1"},
      {"other category shares data", "a.wav", 1, false, "A.wav", 0, false, false, "deriveSample 100 0 0"},
      {"other file", "a.wav", 1, false, "b.wav", 1, false, false, "loadSample2D b.wav 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAudioManager m;
    RecordingBackEnd* b = RecordingBackEnd::install(m);
    auto load = [&m](const char* n, std::int32_t cat, bool is3D) { return is3D ? m.loadSample3D(n, cat) : m.loadSample(n, cat); };
    const AudioFileHandle first = load(c.firstName, c.firstCategory, c.first3D);
    // Counted after the first load, so a shared second load can be shown to make no back-end call
    // at all.
    const std::size_t callsAfterFirst = b->calls.size();
    const AudioFileHandle second = load(c.secondName, c.secondCategory, c.second3D);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(first == second, c.sameHandle);
    if (c.secondBackEndCall) {
      EXPECT_EQ(b->lastCall(), c.secondBackEndCall);
    } else {
      EXPECT_EQ(b->calls.size(), callsAfterFirst);
    }
    // Each load is one reference: the back end hears of the release with the last one.
    m.releaseSample(first);
    EXPECT_EQ(b->count("releaseSample"), c.sameHandle ? 0 : 1);
    m.releaseSample(second);
    // sameHandle counts as 1 when true: a shared record is released once in the back end, two
    // separate handles twice.
    EXPECT_EQ(b->count("releaseSample"), 2 - c.sameHandle);
    m.releaseSample(first);  // already gone: ignored
    EXPECT_EQ(b->count("releaseSample"), 2 - c.sameHandle);
  }
}

TEST_F(AudioManagerTest, LoadRefusalsAndReports) {
  AssertCapture capture;
  // The limit is tried from both sides: 259 characters load, 260 are refused.
  const std::string longest(259, 'n');
  EXPECT_NE(manager.loadSample(longest.c_str(), 1), 0u);
  const std::string tooLong(260, 'n');
  EXPECT_EQ(manager.loadSample(tooLong.c_str(), 1), 0u);  // a cut name would find the 259-character record
  // Only the accepted name got as far as the back end; the one that was too long was refused
  // before it.
  EXPECT_EQ(backEnd->count("load"), 1);
  EXPECT_EQ(manager.loadSample(nullptr, 1), 0u);

  // A load that fails in the back end gives 0, the same answer as a refused name, so callers have
  // one value to test.
  backEnd->failLoads = true;
  EXPECT_EQ(manager.loadSample("bad.wav", 1), 0u);
  backEnd->failLoads = false;

  // Cleared so that the checks below can match only the report of this load.
  capture.clear();
  manager.ErrorOnAudioLoad = true;
  EXPECT_NE(manager.loadSample("late.wav", 1), 0u);  // reported, loaded all the same
  EXPECT_TRUE(capture.sawMessage("Attempting to load sample\nlate.wav"));
  EXPECT_TRUE(capture.sawExpression("!ErrorOnAudioLoad"));

  // In this mode a 3D load is turned into a 2D one before the key is formed, so the plain load of
  // the same name afterwards finds the same record.
  manager.setForce2DMode(true);
  const AudioFileHandle flat = manager.loadSample3D("f.wav", 1);
  EXPECT_EQ(backEnd->lastCall(), "loadSample2D f.wav 1");
  EXPECT_EQ(manager.loadSample("f.wav", 1), flat);
}

// The play call comes first and the position follows as a second call, because the position needs
// the back-end id that the play returned. A 2D sample gets no second call.
TEST_F(AudioManagerTest, PlayEffectCleansPositionAndDistances) {
  const AudioFileHandle h3 = manager.loadSample3D("s.wav", 1);
  const AudioFileHandle h2 = manager.loadSample("t.wav", 1);
  struct Case {
    const char* name;
    AudioFileHandle handle;
    float x, y, z, minDistance, maxDistance, defaultMin;
    // The fields are the back-end handle, the factors 0.5 and 1.5, the loop flag, the minimum and
    // maximum distance, the submix (-1 for none) and the last two arguments, 7 and 8.
    const char* play;      // back-end play call; handle 100 is s.wav, 101 t.wav
    const char* position;  // back-end position call, or null
  };
  // One bad coordinate resets all three: (1, -inf, 3) is placed at 0 0 0. A minimum of -1 takes
  // the default while 0 is kept as given. For the maximum, 0 and even 1e-7 count as not given and
  // become 1e+09.
  const Case cases[] = {
      {"given values", h3, 1, 2, 3, 10, 20, 250, "play 100 0.5 1.5 1 10 20 -1 7 8", "1 2 3"},
      {"NaN position", h3, kNaN, 2, 3, 10, 20, 250, "play 100 0.5 1.5 1 10 20 -1 7 8", "0 0 0"},
      {"infinite position", h3, 1, -kInf, 3, 10, 20, 250, "play 100 0.5 1.5 1 10 20 -1 7 8", "0 0 0"},
      {"default distances", h3, 1, 2, 3, -1, 0, 250, "play 100 0.5 1.5 1 250 1e+09 -1 7 8", "1 2 3"},
      {"project data default", h3, 1, 2, 3, -1, 1e-7f, 500, "play 100 0.5 1.5 1 500 1e+09 -1 7 8", "1 2 3"},
      {"zero minimum kept", h3, 1, 2, 3, 0, 20, 250, "play 100 0.5 1.5 1 0 20 -1 7 8", "1 2 3"},
      {"2D has no position", h2, 1, 2, 3, -1, 0, 250, "play 101 0.5 1.5 1 250 1e+09 -1 7 8", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.m_defaultMinDistance = c.defaultMin;
    backEnd->calls.clear();
    const std::int32_t id =
        manager.playEffect(c.handle, 0, true, 0.5f, 1.5f, c.x, c.y, c.z, c.minDistance, c.maxDistance, -1, 7, 8);
    EXPECT_GT(id, 0);
    ASSERT_GE(backEnd->calls.size(), 1u);
    EXPECT_EQ(backEnd->calls[0], c.play);
    if (c.position) {
      ASSERT_EQ(backEnd->calls.size(), 2u);
      // The manager is shared by all cases, so the back-end id grows from case to case and is read
      // from the counter instead of being written out.
      EXPECT_EQ(backEnd->calls[1], "setEffectPosition " + std::to_string(backEnd->nextEffect - 1) + " " + c.position);
    } else {
      EXPECT_EQ(backEnd->calls.size(), 1u);
    }
  }
}

TEST_F(AudioManagerTest, EffectIdsWrapToOneAndSkipLiveOnes) {
  // Callers keep 0 (and -1) for "no effect": the count must never hand either out, and
  // after the wrap an id still playing stays that effect's alone.
  const AudioFileHandle h = manager.loadSample("loop.wav", 1);
  auto playLoop = [&] { return manager.playEffect(h, 0, true, 1.0f, 1.0f, 0, 0, 0, -1.0f, 0.0f, -1, 0, 0); };
  const std::int32_t first = playLoop();
  const std::int32_t second = playLoop();
  ASSERT_EQ(first, 1);
  ASSERT_EQ(second, 2);
  // The next play gets the largest id. Counting on from there would overflow, so the count returns
  // to 1, passes over 1 and 2, which are still playing, and settles on 3.
  manager.continueEffectIdsAt(std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(playLoop(), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(playLoop(), 3);  // 1 and 2 still play
  manager.Stop(first);
  // Even when told to continue at 0 the manager gives 1, and it can do so because first was
  // stopped on the line above.
  manager.continueEffectIdsAt(0);
  EXPECT_EQ(playLoop(), 1);  // free again
  EXPECT_FALSE(manager.isEffectFinished(second));
}

TEST_F(AudioManagerTest, BadHandlesAndIdsAreRefusedOrIgnored) {
  AssertCapture capture;
  const AudioFileHandle h = manager.loadSample3D("s.wav", 1);
  // 0 is what a failed load returns, so playing it is refused without a report. A handle that is
  // not 0 but unknown points to a mistake in the caller and is reported.
  EXPECT_EQ(play3D(0, 0, 1), -1);
  EXPECT_EQ(capture.count(), 0u);
  EXPECT_EQ(play3D(h + 6, 0, 1), -1);
  EXPECT_TRUE(capture.sawMessage("Bad audio file handle: " + std::to_string(h + 6)));
  EXPECT_EQ(play3D(h, 0, 1, 99), -1);
  EXPECT_TRUE(capture.sawMessage("Bad submix effect manager handle: 99"));
  EXPECT_EQ(backEnd->count("play"), 0);

  // An id without a record counts as finished, so a caller that polls for the end of an effect
  // stops waiting.
  EXPECT_TRUE(manager.isEffectFinished(-1));
  EXPECT_TRUE(manager.isEffectFinished(12345));
  // None of these names a live effect or sample, so each must end in the manager without a
  // back-end call.
  backEnd->calls.clear();
  manager.Stop(-1);
  manager.rewindEffect(-1);
  manager.setEffectVolume(5, 1.0f);
  manager.setEffectFrequency(5, 1.0f);
  manager.setEffectPosition(5, 1, 2, 3);
  manager.releaseSample(0);
  manager.releaseSample(77);
  manager.stopSampleEffects(0);
  EXPECT_TRUE(backEnd->calls.empty());

  const std::int32_t id = play3D(h, 0, 1);
  backEnd->calls.clear();
  // One bad component drops the whole update and the effect keeps its old value, unlike
  // playEffect, which puts the new effect at the origin.
  manager.setEffectPosition(id, kNaN, 0, 0);
  manager.setEffectVelocity(id, 0, kInf, 0);
  EXPECT_TRUE(backEnd->calls.empty());
  manager.setEffectPosition(id, 4, 5, 6);
  manager.setEffectVelocity(id, 1, 1, 1);
  manager.rewindEffect(id);
  // The manager's id 1 is translated to back-end effect 0 on the way down.
  EXPECT_EQ(backEnd->calls, (std::vector<std::string>{"setEffectPosition 0 4 5 6", "setEffectVelocity 0 1 1 1",
                                                      "rewindEffect 0"}));
}

TEST_F(AudioManagerTest, VoiceStealingByPriorityAndDistance) {
  // At equal priority a voice is given up only to a nearer effect. A new one at 10 takes the voice
  // at 300, the farthest outside a submix, while one at 300 or 350 gets nothing.
  struct Case {
    const char* name;
    std::int32_t priority;
    bool is3D;
    float x;
    bool plays;
    int stolenBackEndId;  // -1: none
  };
  // Voices: effects 0..2 at x = 100, 300, 200 with priority 1, and effect 3 at 400 in a
  // submix of effect 0 (never stolen).
  const Case cases[] = {
      {"priority 0 cannot take priority 1", 0, true, 10, false, -1},
      {"nearer priority 1 takes the farthest", 1, true, 10, true, 1},
      {"equal to the farthest is not nearer", 1, true, 300, false, -1},
      {"farther fails", 1, true, 350, false, -1},
      {"2D counts as at the listener", 1, false, 999, true, 1},
      {"priority 2 takes priority 1", 2, true, 250, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAudioManager m;
    RecordingBackEnd* b = RecordingBackEnd::install(m);
    b->voices = 4;
    const AudioFileHandle h3 = m.loadSample3D("s.wav", 1);
    const AudioFileHandle h2 = m.loadSample("t.wav", 1);
    auto at = [&m](AudioFileHandle h, std::int32_t p, float x, std::int32_t submix) {
      return m.playEffect(h, p, false, 1, 1, x, 0, 0, -1, 0, submix, 0, 0);
    };
    const std::int32_t first = at(h3, 1, 100, -1);
    const std::int32_t farthest = at(h3, 1, 300, -1);
    at(h3, 1, 200, -1);
    // This one has the lowest priority and the greatest distance, so it would be the first choice
    // if effects inside a submix could be taken. The priority 0 case gets no voice because they
    // cannot.
    at(h3, 0, 400, first);
    ASSERT_EQ(b->freeVoices(), 0);
    // The four plays above have used up the voices; from here the log holds only the contested
    // play.
    b->calls.clear();
    const std::int32_t id = at(c.is3D ? h3 : h2, c.priority, c.x, -1);
    EXPECT_EQ(id != -1, c.plays);
    EXPECT_EQ(b->count("stopEffect"), c.stolenBackEndId >= 0 ? 1 : 0);
    // Back-end effect 1 is the second one played, the one at 300, so farthest is the id that must
    // have lost its record.
    if (c.stolenBackEndId >= 0) {
      EXPECT_TRUE(b->called("stopEffect " + std::to_string(c.stolenBackEndId)));
      EXPECT_TRUE(m.isEffectFinished(farthest));
    }
    EXPECT_EQ(b->count("play"), c.plays ? 1 : 0);
  }
}

TEST_F(AudioManagerTest, StealingPrefersTheFirstOfEqualDistancesAndSkipsTheListenerSpot) {
  backEnd->voices = 3;
  const AudioFileHandle h = manager.loadSample3D("s.wav", 1);
  const std::int32_t atListener = play3D(h, 0, 0);
  const std::int32_t firstFar = play3D(h, 0, -50);
  const std::int32_t secondFar = play3D(h, 0, 50);
  // -50 and 50 are equally far from the listener, so the one started first gives way.
  EXPECT_NE(play3D(h, 0, 10), -1);
  EXPECT_TRUE(manager.isEffectFinished(firstFar));
  EXPECT_FALSE(manager.isEffectFinished(secondFar));
  EXPECT_NE(play3D(h, 0, 5), -1);  // takes the second far one; the one at distance 0 is never a candidate
  EXPECT_TRUE(manager.isEffectFinished(secondFar));
  EXPECT_FALSE(manager.isEffectFinished(atListener));

  // A stream steals with priority 2 from the listener's position.
  backEnd->calls.clear();
  // The voices now belong to effects at 0, 10 and 5. The one at 10 is the farthest and was the
  // fourth play, hence back-end effect 3. It must stop before the stream opens, since the stream
  // needs its voice.
  EXPECT_EQ(manager.openStream("music.ogg", true, 0.5f, 9), 0);
  EXPECT_EQ(backEnd->calls, (std::vector<std::string>{"stopEffect 3", "openStream music.ogg 0.5 1 9"}));
}

// The only candidate for stealing is the submix the new effect wants to play into.
TEST_F(AudioManagerTest, StealingTheRequestedSubmixFailsThePlay) {
  backEnd->voices = 1;
  const AudioFileHandle h = manager.loadSample3D("s.wav", 1);
  const std::int32_t submix = play3D(h, 0, 100);
  // Making room stops the submix, so the new effect has nothing left to play into and is refused.
  // The voice taken is not given back: both effects are gone afterwards, and the one recorded play
  // is that of the submix.
  EXPECT_EQ(play3D(h, 0, 1, submix), -1);
  EXPECT_TRUE(manager.isEffectFinished(submix));
  EXPECT_EQ(backEnd->count("play"), 1);
}

// Builds a small tree: b and c play into a, and d plays into b, with back-end ids 0 to 3 in order
// of starting. Stopping a must reach d through b and leave the unrelated fifth effect alone.
TEST_F(AudioManagerTest, StopOfASubmixStopsEveryEffectStartedIntoIt) {
  const AudioFileHandle h = manager.loadSample3D("s.wav", 1);
  const std::int32_t a = play3D(h, 0, 1);
  const std::int32_t b = play3D(h, 0, 1, a);
  const std::int32_t c = play3D(h, 0, 1, a);
  const std::int32_t d = play3D(h, 0, 1, b);
  const std::int32_t other = play3D(h, 0, 1);
  EXPECT_TRUE(backEnd->called("play 100 1 1 0 250 1e+09 0 0 0"));  // b and c into a's back-end id
  EXPECT_EQ(backEnd->count("setEffectPosition"), 2);              // only effects in no submix are placed

  manager.Stop(c);  // leaves a's list
  backEnd->calls.clear();
  AssertCapture capture;
  manager.Stop(a);
  // A submix is stopped before the effects inside it, and each branch is followed to its end: a,
  // then b, then d. 2 is missing because c was stopped earlier.
  EXPECT_EQ(backEnd->calls, (std::vector<std::string>{"stopEffect 0", "stopEffect 1", "stopEffect 3"}));
  // The cascade must not come across an id that is already gone and report it.
  EXPECT_EQ(capture.count(), 0u);
  for (std::int32_t id : {a, b, c, d}) EXPECT_TRUE(manager.isEffectFinished(id)) << id;
  EXPECT_FALSE(manager.isEffectFinished(other));

  // An effect that finished leaves its submix's list, so the submix's Stop skips it.
  const std::int32_t e = play3D(h, 0, 1);
  const std::int32_t f = play3D(h, 0, 1, e);
  // nextEffect - 1 is f, the latest play, with back-end id 6. After the update only e, number 5,
  // is left to stop.
  backEnd->finishAtUpdate = {backEnd->nextEffect - 1};
  manager.update();
  EXPECT_TRUE(manager.isEffectFinished(f));
  backEnd->calls.clear();
  manager.Stop(e);
  EXPECT_EQ(backEnd->calls, (std::vector<std::string>{"stopEffect 5"}));
}

TEST_F(AudioManagerTest, ReleasingTheLastReferenceStopsTheSampleEffects) {
  const AudioFileHandle h = manager.loadSample3D("s.wav", 1);
  const AudioFileHandle other = manager.loadSample3D("o.wav", 1);
  // A second reference to s.wav; the handle is the one already in h, so the first release below
  // only counts down.
  manager.loadSample3D("s.wav", 1);
  const std::int32_t x = play3D(h, 0, 1);
  const std::int32_t y = play3D(other, 0, 1);
  manager.releaseSample(h);
  EXPECT_FALSE(manager.isEffectFinished(x));
  backEnd->calls.clear();
  manager.releaseSample(h);
  // The effect is stopped before its sample is released, so that no voice is still playing data
  // that has been freed.
  EXPECT_EQ(backEnd->calls, (std::vector<std::string>{"stopEffect 0", "releaseSample 100"}));
  EXPECT_TRUE(manager.isEffectFinished(x));
  EXPECT_FALSE(manager.isEffectFinished(y));
  // The freed slot serves the next new sample.
  EXPECT_EQ(manager.loadSample("n.wav", 2), h);
}

TEST_F(AudioManagerTest, StoppingBySampleOrCategoryForgetsTheRecords) {
  const AudioFileHandle s = manager.loadSample3D("s.wav", 1);
  const AudioFileHandle t = manager.loadSample3D("t.wav", 2);
  const std::int32_t x = play3D(s, 0, 1);
  const std::int32_t y = play3D(t, 0, 1);
  const std::int32_t z = play3D(t, 0, 1);
  backEnd->playing.clear();  // the back end frees its buffers without reporting them
  // The back end will not report these effects as finished, so the manager has to drop their
  // records itself, here by sample and below by category.
  manager.stopSampleEffects(s);
  EXPECT_EQ(backEnd->lastCall(), "stopSampleEffects 100");
  manager.stopCategoryEffects(2);
  EXPECT_EQ(backEnd->lastCall(), "stopCategoryEffects 2");
  backEnd->calls.clear();
  // A record left behind would show up here as a stopEffect for a buffer that no longer exists.
  for (std::int32_t id : {x, y, z}) manager.Stop(id);
  EXPECT_TRUE(backEnd->calls.empty());  // nothing left to stop
}

TEST_F(AudioManagerTest, PausingAllEffectsHoldsEachPlayingOneAndForgetsNone) {
  const AudioFileHandle s = manager.loadSample3D("s.wav", 1);
  const std::int32_t x = play3D(s, 0, 1);
  const std::int32_t y = play3D(s, 0, 2);
  backEnd->calls.clear();
  manager.pauseAllEffects();
  manager.resumeAllEffects();
  // Two effects make two pauses and two resumes. Only the kind of the first and last call is
  // checked, so the order among the effects stays open.
  ASSERT_EQ(backEnd->calls.size(), 4u);
  EXPECT_EQ(backEnd->calls[0].rfind("pauseEffect", 0), 0u);
  EXPECT_EQ(backEnd->calls[3].rfind("resumeEffect", 0), 0u);
  EXPECT_FALSE(manager.isEffectFinished(x));
  EXPECT_FALSE(manager.isEffectFinished(y));
}

// These calls need no record of an effect or sample; the log shows that each one reaches the back
// end once, in order and with its arguments unchanged.
TEST_F(AudioManagerTest, ForwardsStreamsCategoriesAndUpdate) {
  manager.setCategoryVolume(3, 0.25f);
  manager.pauseCategoryEffects(1);
  manager.resumeCategoryEffects(1);
  // The recorded line has the volume ahead of the flag, so false and 0.75 appear as 0.75 0.
  EXPECT_EQ(manager.openStream("x.wav", false, 0.75f, 4), 0);
  manager.pauseStream(0);
  manager.resumeStream(0);
  manager.setStreamVolume(0, 0.5f);
  EXPECT_FALSE(manager.isStreamFinished(0));
  manager.closeStream(0);
  manager.closeAllStreams();
  manager.update();
  manager.freeAllResources();
  EXPECT_EQ(backEnd->calls,
            (std::vector<std::string>{"setCategoryVolume 3 0.25", "pauseCategoryEffects 1", "resumeCategoryEffects 1",
                                      "openStream x.wav 0.75 0 4", "pauseStream 0", "resumeStream 0",
                                      "setStreamVolume 0 0.5", "isStreamFinished 0", "closeStream 0",
                                      "closeAllStreams", "update", "freeAll"}));
}

TEST(AudioManagerInit, AFailingBackEndIsReplacedBySilence) {
  CAudioManager manager;
  bool destroyed = false;
  // The manager holds its back end through a plain pointer, so the current one is deleted by hand
  // before the failing one takes its place.
  delete manager.m_pResourceManager;
  auto* failing = new RecordingBackEnd(&manager, &destroyed);
  failing->initResult = false;
  manager.m_pResourceManager = failing;
  // init still succeeds: it deletes the back end that failed, which sets destroyed, and carries on
  // with the silent one. A missing sound device therefore does not stop the program from starting.
  EXPECT_TRUE(manager.init());
  EXPECT_TRUE(destroyed);
  EXPECT_NE(dynamic_cast<CNullAudioResourceManager*>(manager.m_pResourceManager), nullptr);
}

// A machine without a sound device: the manager runs on the silent back end, where loops
// play until stopped and a one-shot of a file it cannot read (no length) ends at the next
// update.
TEST(AudioManagerInit, OnTheSilentBackEndLoopsPlayOnAndOneShotsEndAtTheNextUpdate) {
  CAudioManager manager;
  // Has to come before init, which then finds no device and falls back to silence.
  platform::dsound::failNextCreates(1);
  ASSERT_TRUE(manager.init());
  EXPECT_FALSE(manager.m_pResourceManager->hasDevice());
  EXPECT_EQ(manager.m_defaultMinDistance, 250.0f);
  EXPECT_EQ(manager.m_defaultMaxDistance, 1e9f);
  const AudioFileHandle h = manager.loadSample3D("s.wav", 1);
  ASSERT_NE(h, 0u);
  const std::int32_t a = manager.playEffect(h, 0, true, 1, 1, 0, 0, 0, -1, 0, -1, 0, 0);
  const std::int32_t b = manager.playEffect(h, 0, false, 1, 1, 0, 0, 0, -1, 0, -1, 0, 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_FALSE(manager.isEffectFinished(a));
  EXPECT_FALSE(manager.isEffectFinished(b));
  // Before the update the records are there: b can be a submix.
  const std::int32_t c = manager.playEffect(h, 0, true, 1, 1, 0, 0, 0, -1, 0, b, 0, 0);
  // b is a one-shot that will end at the next update, but until then its record exists and a play
  // into it is accepted.
  EXPECT_EQ(c, 3);
  manager.update();
  EXPECT_FALSE(manager.isEffectFinished(a));
  EXPECT_TRUE(manager.isEffectFinished(b));
  AssertCapture capture;
  // The same play is refused once the update has removed b, and the report names the manager's id,
  // 2.
  EXPECT_EQ(manager.playEffect(h, 0, false, 1, 1, 0, 0, 0, -1, 0, b, 0, 0), -1);
  EXPECT_TRUE(capture.sawMessage("Bad submix effect manager handle: 2"));
  manager.Stop(a);
  EXPECT_TRUE(manager.isEffectFinished(a));
  // Stream numbers start at 0, unlike effect ids, so 0 is a valid stream here and not a sign of
  // failure.
  EXPECT_EQ(manager.openStream("m.ogg", true, 1, 0), 0);
  EXPECT_EQ(manager.openStream("n.ogg", true, 1, 0), 1);
}

}  // namespace audio_manager_test

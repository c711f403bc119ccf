// A random run of loads, plays, stops, releases and updates, checked after every step
// against a small model of what the manager promises: sample sharing and reference
// counts, effect ids, submix cascades and which effects have finished.
#include "Audio/AudioManager.h"
#include "RecordingBackEnd.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <string>

namespace audio_manager_model_test {

namespace {

// Mirror of one sample record. Name, category and is3D together are the key: a load that matches
// all three shares the record, one that matches only the name gets a handle of its own.
struct ModelSample {
  std::string name;  // lower case
  std::int32_t category;
  bool is3D;
  int references;
  AudioFileHandle backEndHandle;
};

// Stored in live under the manager's id. Those ids start at 1, so a submix of 0 cannot be an
// effect; backEndId is a separate count kept by the back end.
struct ModelEffect {
  AudioFileHandle sample;
  std::int32_t backEndId;
  std::int32_t submix;  // 0: none
};

class Model {
 public:
  std::map<AudioFileHandle, ModelSample> samples;
  std::map<std::int32_t, ModelEffect> live;  // effects the manager still holds
  std::int32_t nextId = 1;
  std::int32_t issued = 0;  // every id up to here was handed out

  const ModelSample* sameKey(const std::string& name, std::int32_t category, bool is3D, AudioFileHandle* handle) const {
    for (const auto& [h, s] : samples) {
      if (s.name == name && s.category == category && s.is3D == is3D) {
        *handle = h;
        return &s;
      }
    }
    return nullptr;
  }
  bool nameLoaded(const std::string& name) const {
    return std::any_of(samples.begin(), samples.end(), [&](const auto& e) { return e.second.name == name; });
  }
  // Mostly a live effect, otherwise any id handed out so far.
  template <class Pick>
  std::int32_t someId(Pick& pick) const {
    // Needs issued to be at least 1, since pick takes a remainder by its argument. With issued at
    // 5 this branch gives 1 to 5, live or finished, which is how stale ids reach the manager.
    if (live.empty() || pick(3) == 0) return 1 + pick(issued);
    auto it = live.begin();
    std::advance(it, pick(static_cast<int>(live.size())));
    return it->first;
  }
  // Follows the cascade down: with 2 playing into 1 and 3 into 2, stop(1) records the back-end ids
  // of all three and removes them from live. An id that is not live adds nothing.
  void stop(std::int32_t id, std::vector<std::int32_t>* stoppedBackEnd) {
    auto it = live.find(id);
    if (it == live.end()) return;
    stoppedBackEnd->push_back(it->second.backEndId);
    // Collected first because the recursive calls erase from live, which could invalidate the
    // iterator of a loop still walking it.
    std::vector<std::int32_t> sources;
    for (const auto& [other, e] : live)
      if (e.submix == id) sources.push_back(other);
    for (std::int32_t s : sources) stop(s, stoppedBackEnd);
    live.erase(id);
  }
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Each step draws one operation, applies it to manager and model, and compares return values and
// back-end calls. The seed fixes the whole sequence, so a failure can be repeated from the seed
// and step in the trace.
void runModel(unsigned seed) {
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  testing_support::AssertCapture quiet;  // bad handles and submixes are expected and reported

  CAudioManager manager;
  RecordingBackEnd* backEnd = RecordingBackEnd::install(manager);
  backEnd->voices = 1 << 20;  // stealing has tests of its own
  Model model;
  const char* names[] = {"a.wav", "B.wav", "data\\Sounds\\c.wav", "D.WAV"};

  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    const int op = pick(100);
    if (op < 20) {  // load
      std::string name = names[pick(4)];
      for (char& c : name)
        if (pick(2)) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const std::int32_t category = pick(2);
      const bool is3D = pick(2) != 0;
      // Taken before the load: once a record has the file, in whatever category or dimension, a
      // new key must derive from it instead of loading the file again.
      const bool derive = model.nameLoaded(lower(name));
      AudioFileHandle existing = 0;
      ModelSample* same = const_cast<ModelSample*>(model.sameKey(lower(name), category, is3D, &existing));
      const std::size_t callsBefore = backEnd->calls.size();
      const AudioFileHandle h = is3D ? manager.loadSample3D(name.c_str(), category) : manager.loadSample(name.c_str(), category);
      ASSERT_NE(h, 0u);
      if (same) {
        ASSERT_EQ(h, existing);
        ASSERT_EQ(backEnd->calls.size(), callsBefore);
        same->references++;
      } else {
        ASSERT_EQ(model.samples.count(h), 0u) << "a live handle handed out twice";
        ASSERT_EQ(backEnd->lastCall().rfind(derive ? "deriveSample" : "loadSample", 0), 0u) << backEnd->lastCall();
        // nextHandle has already moved past the handle given to this load, so the one before it
        // belongs to the new record.
        model.samples[h] = ModelSample{lower(name), category, is3D, 1, backEnd->nextHandle - 1};
      }
    } else if (op < 50) {  // play, sometimes into a submix, sometimes with a stale handle
      AudioFileHandle h = 0;
      if (!model.samples.empty() && pick(8)) {
        auto it = model.samples.begin();
        std::advance(it, pick(static_cast<int>(model.samples.size())));
        h = it->first;
      } else {
        // 0 to 7 can be no handle, a freed one or by chance a live one, so valid asks the model
        // instead of assuming a refusal.
        h = static_cast<AudioFileHandle>(pick(8));
      }
      std::int32_t submix = -1;
      if (pick(3) == 0 && model.issued > 0) submix = model.someId(pick);
      const bool valid = model.samples.count(h) && (submix == -1 || model.live.count(submix));
      const std::int32_t id = manager.playEffect(h, 0, false, 1, 1, 1, 2, 3, -1, 0, submix, 0, 0);
      if (!valid) {
        ASSERT_EQ(id, -1);
        continue;
      }
      // A refused play uses up no id, so nextId moves on only after a play that worked.
      ASSERT_EQ(id, model.nextId);
      model.nextId++;
      model.issued = id;
      model.live[id] = ModelEffect{h, backEnd->nextEffect - 1, submix == -1 ? 0 : submix};
    } else if (op < 65) {  // stop
      if (model.issued == 0) continue;
      const std::int32_t id = pick(10) == 0 ? pick(2) - 1 : model.someId(pick);  // -1 and 0 now and then
      std::vector<std::int32_t> expected;
      model.stop(id, &expected);
      const std::size_t before = backEnd->calls.size();
      manager.Stop(id);
      std::vector<std::int32_t> got;
      for (std::size_t i = before; i < backEnd->calls.size(); ++i) {
        ASSERT_EQ(backEnd->calls[i].rfind("stopEffect ", 0), 0u);
        got.push_back(std::stoi(backEnd->calls[i].substr(11)));
      }
      // The order of stops within a cascade is left open here; only the set of stopped effects
      // must agree.
      std::sort(expected.begin(), expected.end());
      std::sort(got.begin(), got.end());
      ASSERT_EQ(got, expected);
    } else if (op < 80) {  // release, sometimes of a handle already gone
      const AudioFileHandle h = static_cast<AudioFileHandle>(1 + pick(6));
      const std::size_t before = backEnd->calls.size();
      manager.releaseSample(h);
      auto it = model.samples.find(h);
      if (it == model.samples.end()) {
        ASSERT_EQ(backEnd->calls.size(), before);
        continue;
      }
      if (--it->second.references > 0) {
        ASSERT_EQ(backEnd->calls.size(), before);
        continue;
      }
      ASSERT_EQ(backEnd->lastCall(), "releaseSample " + std::to_string(it->second.backEndHandle));
      // Only the effects of this sample go. An effect of another sample that played into one of
      // them stays live.
      for (auto e = model.live.begin(); e != model.live.end();) e = e->second.sample == h ? model.live.erase(e) : std::next(e);
      model.samples.erase(it);
    } else {  // update: the back end finishes some of what plays
      // Chosen before update runs, so that manager and model drop the same effects. An effect
      // playing into a finished submix is not dropped with it.
      for (const auto& [id, e] : model.live)
        if (pick(3) == 0) backEnd->finishAtUpdate.insert(e.backEndId);
      for (std::int32_t b : backEnd->finishAtUpdate)
        for (auto e = model.live.begin(); e != model.live.end();) e = e->second.backEndId == b ? model.live.erase(e) : std::next(e);
      manager.update();
    }
    // The range reaches past the ids handed out: -1, 0 and the next unused id must read as
    // finished too.
    for (std::int32_t id = -1; id <= model.issued + 1; ++id) {
      ASSERT_EQ(manager.isEffectFinished(id), model.live.count(id) == 0) << "effect " << id;
    }
  }
}

}  // namespace

TEST(AudioManagerModel, RandomRunsAgreeWithTheModel) {
  for (unsigned seed : {1u, 2u, 3u, 20261212u}) runModel(seed);
}

}  // namespace audio_manager_model_test

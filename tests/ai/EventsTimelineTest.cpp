// The event connections of a scripted level against the Python model of delivery: both run
// events_timeline.txt and must give the same trace.
#include "EventsFixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace events_timeline_test {

using namespace events_test;

namespace {

// Replays a text timeline against the event code and compares the trace it leaves with the one a
// Python model prints for the same file. The test runs the model first, then splits each timeline
// line into words and hands them to run(), which turns the first word into a call on the fixture
// or on an object's record. The objects map carries names from one command to the next, so a
// create has to come before the commands that use its name.
class EventsTimelineTest : public EventsFixture {
 protected:
  // Runs one command of the timeline; false for one it cannot run.
  bool run(const std::vector<std::string>& w) {
    const std::string& cmd = w[0];
    if (cmd == "step") {
      trace().push_back("step " + w[1]);
      getProjData()->setTime(static_cast<std::uint32_t>(std::stoul(w[1])));
      CEvents::updateTimed();
      return true;
    }
    if (cmd == "create") {
      // The optional third word names the object itself, "-" meaning no name; the map key stays
      // the second word, so "create a b" is still addressed as a.
      const std::string name = w.size() > 2 ? w[2] : w[1];
      EventObject* object = create(w[1], name == "-" ? "" : name);
      objects[w[1]] = object;
      return object != nullptr;
    }
    // An unknown name inserts a null entry here, so it fails below just as a deleted object does.
    EventObject* object = objects[w[1]];
    if (!object) return false;
    auto id = [&](std::size_t i) { return static_cast<std::uint32_t>(std::stoul(w[i])); };
    if (cmd == "handles") {
      for (std::size_t i = 2; i < w.size(); ++i)
        if (!record(object)->addInProcess(id(i), handlerFor(id(i)))) return false;
    } else if (cmd == "record") {
      return record(object) != nullptr;
    } else if (cmd == "out") {
      return record(object)->addOutProcess(id(2), w[3] == "1" ? &countingValue : nullptr, w[4] == "1") != 0;
    } else if (cmd == "timed") {
      return record(object)->addTimedOutProcess(id(2), &answerTest, id(3), w[4] == "1" ? &countingValue : nullptr,
                                                w[5] == "1") != 0;
    } else if (cmd == "recipient") {
      return record(object)->addOutRecipient(id(2), w[3].c_str());
    } else if (cmd == "timedrecipient") {
      return record(object)->addTimedOutRecipient(id(2), w[3].c_str());
    } else if (cmd == "answer") {
      object->answer = w[2] == "1";
    } else if (cmd == "trigger") {
      // The answer goes into the trace instead of failing the command, since a refused trigger is
      // a valid outcome ("trigger bell 3 0"). Lines added during the call come before this one.
      const bool result = record(object)->triggerEvent(id(2));
      trace().push_back("trigger " + w[1] + " " + w[2] + " " + (result ? "1" : "0"));
    } else if (cmd == "rename") {
      object->rename(w[2].c_str());
    } else if (cmd == "delete") {
      destroy(object);
      // Clearing the entry keeps later commands off the destroyed object.
      objects[w[1]] = nullptr;
    } else {
      return false;
    }
    return true;
  }

  std::map<std::string, EventObject*> objects;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

}  // namespace

TEST_F(EventsTimelineTest, TheScriptedLevelDeliversAsTheModelDoes) {
#ifndef QUARNEL_PYTHON3
  GTEST_SKIP() << "python3 not found";
#else
  const std::string timeline = std::string(QUARNEL_AI_TEST_DIR) + "/events_timeline.txt";
  // The output path is relative, so this relies on the working directory being the one scratch
  // reads from.
  const std::string command =
      std::string(QUARNEL_PYTHON3) + " " + QUARNEL_AI_TEST_DIR + "/events_model.py " + timeline + " > model.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<std::string> expected = lines(scratch.readFile("model.txt"));

  std::ifstream in(timeline);
  ASSERT_TRUE(in);
  for (std::string line; std::getline(in, line);) {
    // Without a '#', find gives npos and substr keeps the whole line.
    std::istringstream words(line.substr(0, line.find('#')));
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (!w.empty()) {
      ASSERT_TRUE(run(w)) << line;
    }
  }

  const std::vector<std::string>& got = trace();
  // Running to the longer length makes a missing tail show up as "(end)" against a real line.
  for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
    ASSERT_EQ(i < got.size() ? got[i] : "(end)", i < expected.size() ? expected[i] : "(end)")
        << "first difference at line " << i + 1;
  }
  // The timeline reaches every case it describes.
  for (const char* line : {"recv siren 8 1", "recv counter 7 2", "recv counter 7 4", "recv sp1 1 0",
                           "trigger bell 3 0", "recv watcher 9 4"})
    EXPECT_NE(std::find(got.begin(), got.end(), line), got.end()) << line;
  // rfind from position 0 matches a prefix, so "recv sp1 1 0" above does not count as "recv sp1
  // 12".
  for (const std::string prefix : {"recv newcomer", "recv sp1 13", "recv sp1 12", "recv ghost2"})
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }), 0)
        << prefix;
#endif
}

}  // namespace events_timeline_test

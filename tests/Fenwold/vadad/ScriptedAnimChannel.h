#pragma once
// A scripted animation channel for the animation scheduler and control tests: it holds
// animations 0..42 (or a given set), reports the current animation, positions and finished
// flags the case sets, and logs every operation as text ("play 9", "speed 1 0.5").
#include "Fenwold/vadad/AnimAccess.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

class ScriptedAnimChannel : public CAnimAccess {
 public:
  ScriptedAnimChannel() {
    for (int id = 0; id <= 42; ++id) known.insert(id);
  }

  bool hasAnim(std::int32_t id) override { return known.count(id) != 0; }
  bool GetCurrentAnim(TCurrentAnim* out) override {
    if (current.id == -1) return false;
    *out = current;
    return true;
  }
  void SetAnimSpeed(std::int32_t id, float speed) override {
    speeds[id] = speed;
    if (id == current.id) current.speed = speed;
    log("speed", id, speed);
  }
  void SetAnimTimeMs(std::int32_t id, float ms) override { log("time", id, ms); }
  void SetAnimPlayTime(std::int32_t id, float ms) override { log("playtime", id, ms); }
  void SetAnimDirection(std::int32_t id, std::uint32_t direction) override {
    log("direction", id, static_cast<float>(direction));
  }
  void JumpToAnimEnd(std::int32_t id) override { log("toend", id); }
  bool IsAnimFinished(std::int32_t id) override { return finished.count(id) != 0; }
  float GetAnimDuration(std::int32_t id) override { return durations.count(id) ? durations[id] : 1000.0f; }
  float GetAnimTimeMs(std::int32_t id) override { return timesMs.count(id) ? timesMs[id] : 0.0f; }
  float GetAnimPosition(std::int32_t id) override { return id == current.id ? current.position : 0.0f; }
  void play(std::int32_t id) override { log("play", id); }
  void blend(std::int32_t id) override { log("blend", id); }
  bool isSettled() override { return settled; }
  void resume() override { calls.push_back("resume"); }

  // The channel now shows animation id at position p.
  void show(std::int32_t id, float p = 0.0f) {
    current.id = id;
    current.position = p;
  }
  bool called(const std::string& call) const {
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }
  // The calls of one kind ("play", "blend"), in order, as their ids.
  std::vector<std::int32_t> ids(const std::string& kind) const {
    std::vector<std::int32_t> out;
    for (const std::string& c : calls)
      if (c.rfind(kind + " ", 0) == 0) out.push_back(std::stoi(c.substr(kind.size() + 1)));
    return out;
  }

  std::set<std::int32_t> known;
  TCurrentAnim current;
  std::set<std::int32_t> finished;
  std::map<std::int32_t, float> durations, timesMs, speeds;
  bool settled = false;
  std::vector<std::string> calls;

 private:
  void log(const char* kind, std::int32_t id) { calls.push_back(std::string(kind) + " " + std::to_string(id)); }
  void log(const char* kind, std::int32_t id, float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %d %g", kind, id, static_cast<double>(v));
    calls.push_back(text);
  }
};

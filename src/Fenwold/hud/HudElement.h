#pragma once
// HudElement: one part of a HUD (shield pips, cursors, radar, ...) or one of the text
// displays shared by all HUDs. The HUD calls its elements in fixed orders: init at level
// load with the frame they draw in, update with the player machine (or none) and render
// with the frame time every drawn frame, free at level unload.
#include <cstdint>

class AnimalVadad;
struct HudFrame;

class HudElement {
 public:
  virtual ~HudElement() = default;
  virtual void init(HudFrame* owner) { frame = owner; }
  virtual void render(std::uint32_t frameTimeMs) { (void)frameTimeMs; }
  virtual void update(AnimalVadad* machine) { (void)machine; }
  virtual void free() {}
  // A slot every element leaves empty.
  virtual void unused(std::uint32_t value) { (void)value; }

 protected:
  HudFrame* frame = nullptr;
};

#pragma once
// HudMessagePool: five message boxes the coms manager shows radio texts in. A box is taken
// by add and given back by the first update after its message has ended.
#include "Fenwold/hud/HudTextDisplay.h"

#include <cstdint>

class HudMessagePool : public HudElement {
 public:
  static constexpr std::int32_t NUM_BOXES = 5;

  void init(HudFrame* owner) override;
  // Frees the boxes whose messages have ended.
  void update(AnimalVadad* machine) override;
  void render(std::uint32_t frameTimeMs) override;
  void free() override;

  // Index of the box the text went to, or -1 when all five are in use.
  std::int32_t add(const char16_t* text, const HudTextRecord* record);
  bool isBoxActive(std::int32_t box) const;
  void clearAll();
  void setOpacityReference(const std::uint8_t* opacity);
  HudTextDisplay& box(std::int32_t i) { return boxes[i]; }
  bool boxInUse(std::int32_t i) const { return inUse[i]; }

 private:
  HudTextDisplay boxes[NUM_BOXES];
  bool inUse[NUM_BOXES] = {};
};

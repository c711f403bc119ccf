// The five message boxes (see the header).
#include "Fenwold/hud/HudMessagePool.h"

#include "Fenwold/hud/HudFrame.h"

// Runs a fixed set of text boxes with an in-use flag each: add claims a box, render draws the
// claimed ones and update gives back those no longer active. Update must therefore run regularly,
// or ended messages keep their boxes.
void HudMessagePool::init(HudFrame* owner) {
  HudElement::init(owner);
  for (HudTextDisplay& b : boxes) b.init(owner);
  for (bool& u : inUse) u = false;
}

void HudMessagePool::update(AnimalVadad*) {
  for (std::int32_t i = 0; i < NUM_BOXES; ++i)
    if (inUse[i] && !boxes[i].isActive()) inUse[i] = false;
}

void HudMessagePool::render(std::uint32_t frameTimeMs) {
  for (std::int32_t i = 0; i < NUM_BOXES; ++i)
    if (inUse[i]) boxes[i].render(frameTimeMs);
}

void HudMessagePool::free() {
  for (HudTextDisplay& b : boxes) b.free();
}

std::int32_t HudMessagePool::add(const char16_t* text, const HudTextRecord* record) {
  // The lowest free index wins: with boxes 0 and 2 taken, the text goes to box 1.
  for (std::int32_t i = 0; i < NUM_BOXES; ++i) {
    if (inUse[i]) continue;
    boxes[i].show(text, record);
    inUse[i] = true;
    return i;
  }
  // With every box taken the text is dropped, not queued.
  return -1;
}

bool HudMessagePool::isBoxActive(std::int32_t box) const {
  return box >= 0 && box < NUM_BOXES && boxes[box].isActive();
}

// Flags stay set until the next update, so add cannot reuse these boxes straight away.
void HudMessagePool::clearAll() {
  for (std::int32_t i = 0; i < NUM_BOXES; ++i)
    if (inUse[i]) boxes[i].expire();
}

void HudMessagePool::setOpacityReference(const std::uint8_t* opacity) {
  for (HudTextDisplay& b : boxes)
    if (HudFrame* f = b.getFrame()) f->opacity = opacity;
}

// The HUD's red flash of a body hit (see the header).
#include "Fenwold/hud/HudRedOut.h"

#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudMachineLink.h"
#include "Fenwold/hud/HudOverlayPage.h"
#include "MatCore8/MatCore.h"
#include "utility/blockFile.h"

#include <algorithm>

namespace {
constexpr std::uint32_t START_PERIOD_MS = 300;
constexpr float PERIOD_SPAN_MS = 400.0f;
constexpr float PERIOD_BASE_MS = 200.0f;
}  // namespace

bool HudRedOut::readSettings(CBlock* first) {
  CBlock* block = nullptr;
  if (!first || !first->findSubBlock("RedOut", &block)) return false;
  return block->parseInt("MaxDamage", &maxDamage);
}

void HudRedOut::init(HudFrame* owner) {
  HudElement::init(owner);
  page = loadHudOverlayPage("data\\hudii", "hud1.tga", "vc1.mtl", "hud2pos.txt", nullptr);
  pulse.init(1, START_PERIOD_MS);
  hitAmount = 0;
}

// hitAmount changes only on a body hit, so a fading flash keeps the strength of the hit that
// started it. When the machine cannot be read, the previous state stays.
void HudRedOut::update(AnimalVadad* machine) {
  HudMachineState m;
  if (!readHudMachine(machine, &m)) return;
  bodyHit = m.bodyHit;
  if (!bodyHit) return;
  pulse.trigger();
  hitAmount = m.lastHitAmount;
}

float HudRedOut::strength() const {
  // Without a usable MaxDamage every body hit counts as a full one.
  float s = 255.0f;
  // With maxDamage 100 a hit of 50 gives 127.5, a hit of 20 gives 51 and is raised to the floor of
  // 95, and anything over 100 counts as 100.
  if (maxDamage > 0)
    s = static_cast<float>(std::min(hitAmount, maxDamage)) / static_cast<float>(maxDamage) * 255.0f;
  return std::max(s, FLOOR_STRENGTH);
}

void HudRedOut::render(std::uint32_t dt) {
  const float s = strength();
  pulse.update(dt);
  // Maps strength to duration: the floor of 95 gives about 349 ms, a full 255 gives 600 ms.
  pulse.period = static_cast<std::uint32_t>(s / 255.0f * PERIOD_SPAN_MS + PERIOD_BASE_MS);
  if (pulse.value == 0) return;
  const float w = frame->glyphWidth(page, 0), h = frame->glyphHeight(page, 0);
  if (w <= 0.0f || h <= 0.0f) return;  // no page, or an empty sprite: nothing to stretch
  MatCore.BeginOverlay(page);
  // The scale that stretches one sprite over the viewport: a 64 pixel sprite needs 10 for a width
  // of 640.
  const float sx = static_cast<float>(frame->width) / w;
  const float sy = static_cast<float>(frame->height) / h;
  // The pulse runs from 0 to 255 and s caps it, so at the pulse's peak the alpha equals s.
  const auto alpha = static_cast<std::uint32_t>(static_cast<float>(pulse.value) / 255.0f * s);
  const std::uint32_t colour = frame->applyOpacity((alpha << 24) | 0xFF0000u);
  hudDrawSprite(*frame, 0, frame->toPixelX(0.0f) - 1.0f, frame->toPixelY(0.0f) - 1.0f, frame->scaledWidth(sx),
                frame->scaledHeight(sy), colour);
  MatCore.EndOverlay();
}

void HudRedOut::free() {
  if (page >= 0) MatCore.FreeOverlayPage(page);
  // The -1 makes a second call free nothing.
  page = -1;
}

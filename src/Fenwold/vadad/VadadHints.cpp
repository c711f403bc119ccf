/*
 * Builds radio-line requests and hands them to RequestMessage. Both queue functions form the
 * sample path from the project's current Language and place the line through the player's
 * viewport, which the screen helpers turn into fractions of the whole screen. Hints must first
 * pass the level and mission table; the auto-aim announcement skips that test.
 */
#include "Fenwold/vadad/VadadHints.h"

#include "D3DCore8/D3DCore.h"
#include "Fenwold/hud/ComsManager.h"
#include "Fenwold/hud/HudManager.h"
#include "global/ProjectData.h"

#include <cstdio>
#include <strings.h>

namespace {

struct TrainingLevel {
  const char* path;
  const char* missions[2];
};
// Missions are matched per path: "d" counts on desert01 but not on the grass levels.
constexpr TrainingLevel TRAINING_LEVELS[] = {
    {"data\\grass\\grass02\\", {"", "a"}},
    {"data\\grass\\grass01\\", {"", "a"}},
    {"data\\grass\\desert01\\", {"", "d"}},
};

// Where on the screen a line goes: a point of the player's viewport as a fraction of the screen.
float screenX(const ViewportInfo& v, float across) {
  // With InnerX 320, InnerWidth 320 and a 640-wide screen, across 0.5 gives (320 + 160) / 640 =
  // 0.75.
  return (static_cast<float>(v.InnerX) + across * static_cast<float>(v.InnerWidth)) /
         static_cast<float>(D3DCore.GetScreenWidth());
}
float screenY(const ViewportInfo& v, float down) {
  return (static_cast<float>(v.InnerY) + down * static_cast<float>(v.InnerHeight)) /
         static_cast<float>(D3DCore.GetScreenHeight());
}

}  // namespace

bool isHintLevel() {
  const CGlobal* proj = getProjData();
  for (const TrainingLevel& level : TRAINING_LEVELS) {
    if (strcasecmp(proj->getCurrentLevelPath(), level.path) != 0) continue;
    for (const char* mission : level.missions)
      if (strcasecmp(proj->missionExtension, mission) == 0) return true;
  }
  return false;
}

bool queueVadadHint(std::int32_t textId, const char* sampleName, std::uint32_t player) {
  // Refused before anything is queued, so a caller that sets its flag on true can try again later.
  if (!isHintLevel()) return false;
  char sample[300];
  std::snprintf(sample, sizeof sample, "data\\coms\\samples\\%s\\%s", getProjData()->Language, sampleName);
  const ViewportInfo v = HudGetViewport(player);
  ComsRequest r;
  r.type = ComsRequest::TYPE_GENERAL;
  r.scriptWavId = 0;
  r.textId = textId;
  r.samplePath = sample;
  r.x = screenX(v, 0.5f);
  r.y = screenY(v, 0.3f);
  r.centred = 1;
  r.wrapWidth = -1;
  r.largeText = 0;
  RequestMessage(&r);
  return true;
}

void queueAutoAimAnnouncement(bool enabled, bool textOnly, std::uint32_t player, std::uintptr_t argument) {
  char sample[300];
  std::snprintf(sample, sizeof sample, "data\\coms\\samples\\%s\\%s", getProjData()->Language,
                enabled ? "AutoAimOn.wav" : "AutoAimOff.wav");
  // At a level's start only the text shows: the pilot has not touched the switch.
  if (textOnly) sample[0] = 0;
  const ViewportInfo v = HudGetViewport(player);
  ComsRequest r;
  r.type = ComsRequest::TYPE_VITAL;
  r.scriptWavId = 0;
  r.textId = enabled ? AUTO_AIM_ON_TEXT : AUTO_AIM_OFF_TEXT;
  r.callbackArgument = argument;
  r.samplePath = sample;
  r.x = 0.6671875f;
  r.y = screenY(v, enabled ? 0.2f : 0.23125f);
  r.centred = 0;
  // Unlike x and y, this is scaled by the screen width: 640 gives 180.
  r.wrapWidth = static_cast<std::int32_t>(static_cast<float>(D3DCore.GetScreenWidth()) * 0.28125f);
  r.largeText = 0;
  RequestMessage(&r);
}

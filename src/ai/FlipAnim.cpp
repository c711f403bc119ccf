// One flip animation: its file, its handler, its tween table and its part in every
// instance's state machine (begin, during, end).
#include "ai/FlipAnim.h"

#include "D3DCore8/D3DCore.h"
#include "ai/AnimStop.h"
#include "ai/ModelSetHandler.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/iniManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Turns a parsed MODEL_ANIM block into a playable animation and carries an instance through begin,
// during and end. The script is filled through attach, checked and converted by finish, then
// copied by the constructor, which also loads the model set. An animation is shared by the group's
// instances, so everything about one instance's progress lives in its CAnimationParam. In the
// three state methods, true leaves p->type as it was, while false follows a change of it to the
// next phase. A change of animation passes through tweenStep, called from begin, before the new
// one becomes current.
CModelSetHandler* makeHandlerForDevice() {
  // The graphics card blends when the device runs vertex shaders; otherwise the processor.
  if (D3DCore.CurrentDevice && D3DCore.CurrentDevice->VertexShaders) return new CVShaderModelHandler;
  return new CVertexModelHandler;
}

// The cast is unchecked: whatever drives these states must pass a CAnimationParam.
CAnimationParam* paramOf(CFStateData* data) { return static_cast<CAnimationParam*>(data); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Comma-separated floats into table; false when the text is not such a list. Values past
// the table are read and dropped.
bool parseFloatList(const char* text, float* table, std::size_t size) {
  // "0,250" gives table[0] = 0 and table[1] = 250. An empty entry, as in "1,,2" or after a closing
  // comma, makes the list malformed because no number can be read there. Entries read before the
  // fault stay in the table.
  std::size_t index = 0;
  const char* p = text;
  while (true) {
    while (*p == ' ' || *p == '\t') ++p;
    char* end = nullptr;
    const double value = crt::strtod(p, &end);
    if (end == p) return false;
    if (index < size) table[index] = static_cast<float>(value);
    ++index;
    p = end;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') return true;
    if (*p != ',') return false;
    ++p;
  }
}

}  // namespace

// Read each time an animation is constructed, so a replacement affects only animations made after
// it. A null factory gives animations that are not valid.
CFlipAnim::HandlerFactory CFlipAnim::s_handlerFactory = &makeHandlerForDevice;

// ---------------------------------------------------------------------------
// Paths

void flipFolderOf(const char* file, char* folder, std::size_t size) {
  if (size == 0) return;
  folder[0] = '\0';
  if (!file) return;
  std::size_t length = std::strlen(file);
  // The length serves as "no separator found", since no character has that index.
  std::size_t last = length;
  for (std::size_t i = 0; i < length; ++i)
    if (isSeparator(file[i])) last = i;
  ASSERT_TEXT(last != length, "counter!=l");
  if (last == length) return;
  std::size_t end = last + 1;
  // Separators right before the last go too, unless the folder is the root itself.
  while (end > 0 && isSeparator(file[end - 1])) --end;
  if (end == 0) end = last + 1;
  if (end >= size) end = size - 1;
  std::memcpy(folder, file, end);
  folder[end] = '\0';
}

// A folder that already ends in a separator, such as the root "\", gets no second one. Both
// strings must be non-null.
bool flipJoinPath(const char* folder, const char* name, char* out, std::size_t size) {
  const std::size_t f = std::strlen(folder);
  int written = 0;
  if (f == 0)
    written = std::snprintf(out, size, "%s", name);
  else if (isSeparator(folder[f - 1]))
    written = std::snprintf(out, size, "%s%s", folder, name);
  else
    written = std::snprintf(out, size, "%s\\%s", folder, name);
  // snprintf returns the length it needed without the terminator, so a result equal to size
  // already means the text was cut. In that case out holds the cut text and must not be used.
  return written >= 0 && static_cast<std::size_t>(written) < size;
}

// ---------------------------------------------------------------------------
// The MODEL_ANIM block

void CFlipAnimScript::attach(CIniManager* iniManager) {
  d_numFrames = 0;
  d_modelHeader[0] = '\0';
  d_transitionFrame = 0;
  d_time = 0.0f;
  d_distX = 0.0f;
  d_angleZ = 0.0f;
  for (Vector3& offset : d_collisionOffsets) offset = Vector3(0.0f, 0.0f, 0.0f);
  // Without a manager the call is a plain reset to the defaults.
  if (!iniManager) return;
  const char* block = "MODEL_ANIM";
  auto bind = [&](const char* key, void* value, std::uint32_t type) {
    if (!iniManager->registerItem(block, key, value, type)) ASSERT_TEXT(false, "0");
  };
  if (!iniManager->registerItem(block, "indexedmodelname", d_modelHeader, INITYPE_STRING)) ASSERT_TEXT(false, "0");
  bind("numframes", &d_numFrames, INITYPE_INT);
  bind("transitionframe", &d_transitionFrame, INITYPE_INT);
  bind("time", &d_time, INITYPE_FLOAT);
  bind("distx", &d_distX, INITYPE_FLOAT);
  bind("anglez", &d_angleZ, INITYPE_FLOAT);
  // The keys run from collisionoffsetx0 to collisionoffsetz63, and the longest takes 18 characters
  // plus the terminator.
  for (int i = 0; i < MAX_FLIP_COLLISION_OFFSETS; ++i) {
    char key[40];
    std::snprintf(key, sizeof key, "collisionoffsetx%d", i);
    bind(key, &d_collisionOffsets[i].x, INITYPE_FLOAT);
    std::snprintf(key, sizeof key, "collisionoffsety%d", i);
    bind(key, &d_collisionOffsets[i].y, INITYPE_FLOAT);
    std::snprintf(key, sizeof key, "collisionoffsetz%d", i);
    bind(key, &d_collisionOffsets[i].z, INITYPE_FLOAT);
  }
}

void CFlipAnimScript::finish() {
  // The comparison d_time > 0 also turns away a NaN. With 8 frames the transition frame may be 0
  // to 7.
  const bool valid = d_numFrames > 0 && d_numFrames <= MAX_FLIP_FRAMES && d_time > 0.0f && d_transitionFrame >= 0 && d_transitionFrame <= d_numFrames - 1;
  if (!valid) {
    char text[160];
    std::snprintf(text, sizeof text, "MODEL_ANIM with numframes %d, transitionframe %d and time %g is not an animation",
                  d_numFrames, d_transitionFrame, static_cast<double>(d_time));
    anim::animStop(text);
  }
  // Done after the check, so the message above shows the time as the file gave it. A second call
  // without a new reading would multiply by 1000 again.
  d_time *= 1000.0f;
}

// ---------------------------------------------------------------------------
// One animation

CFlipAnim::CFlipAnim(CFlipAnimGroup* group, const CFlipAnimScript& script, std::int32_t animId, const char* tween,
                     const char* folder)
    : d_numModels(script.d_numFrames),
      d_transitionFrame(script.d_transitionFrame),
      d_time(script.d_time),
      d_animId(animId),
      d_pMyGroup(group) {
  // The script gives distance and angle for a whole run; dividing by the run's milliseconds and
  // multiplying by 1000 makes them rates. A distx of 300 over 1500 ms becomes 200 a second.
  d_distX = d_time > 0.0f ? script.d_distX / d_time * 1000.0f : 0.0f;
  d_angleZ = d_time > 0.0f ? script.d_angleZ / d_time * 1000.0f : 0.0f;
  ASSERT_TEXT(group, "pMyGroup");
  const char* path = folder ? folder : "";
  ASSERT_TEXT(std::strlen(script.d_modelHeader) + std::strlen(path), "strlen(script.d_modelHeader) + strlen(path)");
  ASSERT_TEXT(d_numModels > 0, "d_numModels>0");
  ASSERT_TEXT(d_transitionFrame < d_numModels, "(int)d_transitionFrame<d_numModels");
  ASSERT_TEXT(d_time > 0.0f, "d_time>0");
  ASSERT_TEXT(d_angleZ >= 0.0f && d_distX >= 0.0f, "d_angleZ>=0 && d_distX>=0");
  // A model name the file names cannot hold is refused rather than cut to another file.
  if (std::strlen(script.d_modelHeader) >= FLIP_NAME_LIMIT || !flipJoinPath(path, script.d_modelHeader, d_file, FLIP_NAME_LIMIT)) {
    assertFailedMsg("Flip animation model name of 256 characters or more", "0", __FILE__, __LINE__);
    // Leaves d_valid false and both owned pointers null, so the destructor can still run on the
    // object.
    return;
  }
  // Must come before the division by d_numModels and the array allocation, which a negative count
  // would break.
  if (d_numModels <= 0 || d_time <= 0.0f) return;

  d_msPerFrame = d_time / static_cast<float>(d_numModels);
  // A null or empty list is allowed and leaves every tween time at 0, which means switching
  // without a blend.
  if (tween && tween[0] && !parseFloatList(tween, d_tweenTimes, MAX_FLIP_ANIMS)) {
    char text[600];
    std::snprintf(text, sizeof text, "Malformed tween list \"%s\" of animation %d", tween, animId);
    anim::animStop(text);
  }
  // One entry is allocated for each frame, so getCollisionOffset needs to check its index only
  // against d_numModels.
  d_pCollisionOffsets = new Vector3[static_cast<std::size_t>(d_numModels)];
  // The script holds 64 offsets; frames past them have none.
  for (std::int32_t i = 0; i < d_numModels; ++i)
    d_pCollisionOffsets[i] = i < MAX_FLIP_COLLISION_OFFSETS ? script.d_collisionOffsets[i] : Vector3(0.0f, 0.0f, 0.0f);

  // The animation owns the handler and deletes it in the destructor, also when init fails.
  d_pModels = s_handlerFactory ? s_handlerFactory() : nullptr;
  // A handler without its set leaves the animation missing: it could never be drawn.
  d_valid = d_pModels && d_pModels->init(d_file, static_cast<std::uint32_t>(d_numModels));
}

CFlipAnim::~CFlipAnim() {
  delete d_pModels;
  delete[] d_pCollisionOffsets;
}

float CFlipAnim::getTweenTime(std::int32_t id) const {
  return id >= 0 && id < MAX_FLIP_ANIMS ? d_tweenTimes[id] : 0.0f;
}

Vector3 CFlipAnim::getCollisionOffset(std::int32_t frame) const {
  if (!d_pCollisionOffsets || frame < 0 || frame >= d_numModels) return Vector3(0.0f, 0.0f, 0.0f);
  return d_pCollisionOffsets[frame];
}

// Matches on the desired animation, not the current one, so an instance whose request fits no id
// is matched by none.
bool CFlipAnim::test(CFStateData* data) { return data && paramOf(data)->desiredAnimId == d_animId; }

// The object running this is the animation being entered; the one being left is found through
// currentAnimId. That is why begin may set currentAnimId only after the tween is over.
bool CFlipAnim::tweenStep(CAnimationParam* p) {
  // A request that returned to the animation still shown cancels the blend.
  if (p->desiredAnimId == p->currentAnimId) {
    p->blending = 0;
    return false;
  }
  CFlipAnim* current = d_pMyGroup ? d_pMyGroup->getAnim(p->currentAnimId) : nullptr;
  if (!current) anim::animStop("Tween from an animation the group does not hold");
  // The time comes from the table of the animation being left, indexed by the one wanted: "0,250"
  // on animation 0 blends for 250 ms into animation 1. Fractions of a millisecond are dropped, so
  // 0.9 means no tween.
  const float t = std::trunc(current->getTweenTime(p->desiredAnimId));
  if (!(t > 0.0f)) {
    p->blending = 0;
    return false;
  }
  const std::uint32_t now = getProjData()->getTime();
  if (!p->blending) {
    p->blending = 1;
    // Counting from the last update rather than from now includes the time since the old animation
    // last moved. With an update at 1000, a clock of 1020 and a tween of 250 ms, the first
    // interval is 20 / 250 = 0.08.
    p->tweenStart = p->lastUpdateTime;
  }
  const float elapsed = static_cast<float>(now - p->tweenStart);
  if (elapsed < t) {
    p->tweenInterval = elapsed / t;
    ASSERT_TEXT(p->tweenInterval >= 0 && p->tweenInterval < 1.0f,
                "pAnimParam->tweenInterval>=0 && pAnimParam->tweenInterval<1.0f");
    return true;
  }
  p->blending = 0;
  // Without this the next animateInstance would take the whole tween as elapsed time and jump the
  // new animation ahead.
  p->lastUpdateTime = now;
  return false;
}

bool CFlipAnim::begin(CFStateData* data) {
  ASSERT_TEXT(data, "pStateData");
  CAnimationParam* p = paramOf(data);
  ASSERT_TEXT(p->getStateType() == CFStateData::BEGIN, "p->getStateType()==CFStateData::BEGIN");
  // The request may change while a tween is running, so a mismatch is accepted only then. Once
  // that tween ends or is cancelled, the check below sends the instance back to SELECT.
  if (p->desiredAnimId != d_animId && !p->blending) anim::animStop("Flip animation begun that is not the desired one");
  // State 0 has no pose to blend from, so the tween is skipped.
  if (p->currentAnimState == 0)
    p->blending = 0;
  else if (tweenStep(p))
    return true;
  if (p->desiredAnimId != d_animId) {
    p->type = CFStateData::SELECT;
    return false;
  }
  // Mode 2 holds a frame, 3 loops and 4 runs once. Holding the animation already shown keeps its
  // frame; the other cases start from the transition frame.
  switch (p->desiredAnimState) {
    case 2:
      if (p->currentAnimState == 0 || p->currentAnimId != p->desiredAnimId) {
        p->endCount = 0;
        p->currentFrame = static_cast<float>(d_transitionFrame);
      }
      break;
    case 3:
    case 4:
      p->endCount = 0;
      p->currentFrame = static_cast<float>(d_transitionFrame);
      break;
    default:
      anim::animStop("Flip animation asked for an unknown play mode");
  }
  // Makes the two equal so that later comparisons do not mistake the jump to the start frame for a
  // wrap.
  p->lastFrame = p->currentFrame;
  p->currentAnimId = p->desiredAnimId;
  p->currentAnimState = p->desiredAnimState;
  p->type = CFStateData::DURING;
  ASSERT(p->currentAnimId == p->desiredAnimId && p->currentAnimId == d_animId);
  p->logState("begin");
  return false;
}

bool CFlipAnim::during(CFStateData* data) {
  ASSERT_TEXT(d_pMyGroup, "d_pMyGroup");
  ASSERT_TEXT(data, "pStateData");
  CAnimationParam* p = paramOf(data);
  ASSERT_TEXT(p->getStateType() == CFStateData::DURING, "p->getStateType()==CFStateData::DURING");
  // A changed animation or mode skips this block and goes to END without advancing the frame here.
  if (p->desiredAnimId == d_animId && p->desiredAnimState == p->currentAnimState) {
    d_pMyGroup->animateInstance(p);
    switch (p->currentAnimState) {
      case 2:
      case 3:
        return true;
      case 4:
        // With 10 frames, a step from 8.6 to 9.2 reaches the last frame, and one from 8.6 to 10.3
        // wraps to 0.3, below lastFrame. Both end the run, and the frame is then pinned to 9.
        if (p->lastFrame <= p->currentFrame && p->currentFrame < static_cast<float>(d_numModels - 1)) return true;
        p->type = CFStateData::END;
        p->endCount = 1;
        p->currentFrame = static_cast<float>(d_numModels - 1);
        return false;
      default:
        anim::animStop("Flip animation playing in an unknown mode");
    }
  }
  p->type = CFStateData::END;
  // State 1 tells end to keep playing until the transition frame. Without finish the mode stays as
  // it was and end leaves at once.
  if (p->finish) p->currentAnimState = 1;
  p->logState("during");
  return false;
}

bool CFlipAnim::end(CFStateData* data) {
  ASSERT_TEXT(d_pMyGroup, "d_pMyGroup");
  ASSERT_TEXT(data, "pStateData");
  CAnimationParam* p = paramOf(data);
  ASSERT_TEXT(p->getStateType() == CFStateData::END, "p->getStateType()==CFStateData::END");
  d_pMyGroup->animateInstance(p);
  switch (p->currentAnimState) {
    case 1: {
      const float T = static_cast<float>(d_transitionFrame);
      // With T = 3, a step from 2.5 to 3.2 crosses it. The equality covers a one-frame animation,
      // whose frame does not move.
      bool done = !p->finish || p->currentFrame == T || (p->lastFrame < T && p->currentFrame >= T);
      // After a wrap the step covers the tail and the start of the run: going from 8.5 to 0.4
      // passes T = 9 and T = 0, but not T = 3, which has to wait.
      if (p->lastFrame > p->currentFrame) done = done || p->lastFrame <= T || p->currentFrame >= T;
      if (!done) return true;
      p->type = CFStateData::SELECT;
      // An unchanged request turns into a hold. Otherwise the overshoot is dropped, so the next
      // animation blends from exactly the transition frame.
      if (p->currentAnimState == p->desiredAnimState && p->currentAnimId == p->desiredAnimId)
        p->desiredAnimState = 2;
      else
        p->currentFrame = T;
      p->logState("end");
      return false;
    }
    case 2:
      p->type = CFStateData::SELECT;
      return false;
    case 3:
    case 4:
      p->type = CFStateData::SELECT;
      // Were the mode left at 4, begin would restart the run from the transition frame. With mode
      // 2 and the same animation, begin leaves the frame where it is.
      if (p->currentAnimState == p->desiredAnimState && p->currentAnimId == p->desiredAnimId)
        p->desiredAnimState = 2;  // a finished run holds
      p->logState("end");
      return false;
    default:
      anim::animStop("Flip animation ending in an unknown mode");
  }
}

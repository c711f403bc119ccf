/*
 * Loads boned animations from scripts and plays them for the instances of one group. addAnimation
 * reads a definition and an optional tween table, then stores both at the same position of two
 * parallel arrays. createInstance registers these animations as states of each new instance, so
 * all instances share the group's animation and model objects and keep just their own parameters.
 * The states call back into animateInstance to advance a pose and into GetTween for switch timing,
 * while renderInstance draws the model of the current animation.
 */
#include "animation/BonedAnim.h"

#include "animation/ModelAnim.h"
#include "R3Adudez/ModelInst.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/iniManager.h"

#include <cstdio>

// ---------------------------------------------------------------------------
// Tween readers

void CNumTweenReader::attach(CIniManager* iniManager) {
  // Without a manager nothing is bound and numTweens keeps its earlier value.
  if (!iniManager) return;
  iniManager->registerItem("NUM_TWEEN_DATA", "numtweens", &numTweens, INITYPE_INT);
}

// Binds two numbered keys per entry, so entry 2 is read from transitiontime2 and
// transitionduration2. The count must be set beforehand because it decides which keys exist; -1
// binds none and 50 binds 43.
void CTweenDataReader::attach(CIniManager* iniManager) {
  if (!iniManager) return;
  // Only entries that fit the table are bound; the count was checked by the caller.
  const std::int32_t n = count < 0 ? 0 : (count > MAX_ANIMS ? MAX_ANIMS : count);
  for (std::int32_t i = 0; i < n; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "transitiontime%i", i);
    iniManager->registerItem("TWEEN_DATA", key, &tweens.pairs[i].transitionTime, INITYPE_INT);
    std::snprintf(key, sizeof key, "transitionduration%i", i);
    iniManager->registerItem("TWEEN_DATA", key, &tweens.pairs[i].transitionDuration, INITYPE_INT);
  }
}

// ---------------------------------------------------------------------------
// Group

CBonedAnimGroup::~CBonedAnimGroup() {
  // Counts the deletions to check that the array and d_numAnims agree.
  std::int32_t numDeleted = 0;
  for (CBonedAnim*& anim : anims) {
    if (!anim) continue;
    delete anim;
    anim = nullptr;
    ++numDeleted;
  }
  ASSERT(numDeleted == d_numAnims);
  // The instances go with the base, after the states they referred to: they do not own them.
}

// Returns false when the group is full, the script cannot be read or the id is taken. A tween file
// that is absent or unreadable does not fail the call; the animation then gets an empty table.
bool CBonedAnimGroup::addAnimation(const char* scriptFile, std::int32_t id, const char* tweenFile) {
  if (d_numAnims >= MAX_ANIMS) return false;
  if (!CScriptReader::readScript(&definition, scriptFile)) return false;

  TTweenInfo tweenInfo{};
  if (tweenFile && tweenFile[0]) {
    // The tween file is read twice: first for its count, then for that many numbered entries.
    if (CScriptReader::readScript(&numTweenReader, tweenFile)) {
      const std::int32_t count = numTweenReader.numTweens;
      ASSERT_TEXT(count <= MAX_ANIMS && count >= 0,
                  "this->TweenInfo.MaxTweenData<= MAX_ANIMS && this->TweenInfo.MaxTweenData >=0");
      // A count the table cannot hold is refused: the animation keeps an empty tween table.
      if (count <= MAX_ANIMS && count >= 0) {
        tweenReader.count = count;
        if (CScriptReader::readScript(&tweenReader, tweenFile)) {
          // Copied as a whole because tweenReader is reused by the next addAnimation; the count is
          // set separately since the reader does not fill it.
          tweenInfo = tweenReader.tweens;
          tweenInfo.MaxTweenData = count;
        }
      }
    }
  }

  // Lookups return the first match, so a second animation with the same id could not be found by
  // it.
  if (findAnimation(id) != -1) {
    assertFailed("findAnimation(id)==-1", __FILE__, __LINE__);
    return false;
  }
  // The definition is a shared buffer that the next script overwrites; the new animation takes
  // what it needs from it during construction.
  anims[d_numAnims] = new CBonedAnim(this, definition, id);
  tweens[d_numAnims] = tweenInfo;
  ++d_numAnims;
  return true;
}

// Gives null when the group is empty or no slot is free. The new instance starts with the first
// animation as its current one, at that animation's transition frame.
CAnimInstance* CBonedAnimGroup::createInstance() {
  ASSERT(d_numAnims > 0);
  if (d_numAnims <= 0) return nullptr;  // nothing to play: an instance would have no state
  CAnimInstance** slot = allocInstanceSlot();
  if (!slot) return nullptr;
  auto* pInst = new CBonedAnimInstance(this);
  pInst->d_animationParam.currentAnimId = anims[0]->id;
  pInst->d_animationParam.currentFrame = static_cast<float>(anims[0]->transitionFrame);
  // Every animation is made the default in turn, so the last one added stays the default.
  for (std::int32_t i = 0; i < d_numAnims; ++i) pInst->stateMgr().addState(anims[i], true);
  *slot = pInst;
  return pInst;
}

// Turns an id into a position in anims. The two can differ, as ids are chosen by the caller; with
// ids 5 and 9 added in that order, 9 gives 1 and 7 gives -1.
std::int32_t CBonedAnimGroup::findAnimation(std::int32_t id) {
  for (std::int32_t i = 0; i < d_numAnims; ++i)
    if (anims[i] && anims[i]->id == id) return i;
  return -1;
}

std::int32_t CBonedAnimGroup::renderInstance(CAnimInstance* instance, const TCascadedNode* transform) {
  if (!instance) return -2;
  const CAnimationParam& p = instance->d_animationParam;
  if (p.currentAnimState == 0) return -2;
  const std::int32_t position = findAnimation(p.currentAnimId);
  CBonedAnim* anim = position == -1 ? nullptr : anims[position];
  if (!anim || !anim->modelInst) return -2;
  // Each animation has one model shared by the group's instances, so the transform has to be set
  // right before drawing. A null transform leaves the previous one in place.
  if (transform) anim->modelInst->transform = *transform;
  return anim->modelInst->Render();
}

bool CBonedAnimGroup::getAnimMotion(std::int32_t, float* anglePerSecond, float* distancePerSecond) {
  if (anglePerSecond) *anglePerSecond = 0.0f;
  if (distancePerSecond) *distancePerSecond = 0.0f;
  return false;
}

// Advances the current animation by one frame time. Outside a blend it plays alone; during one,
// blendPosition moves toward 1 and is used as the mix weight against the animation being left.
void CBonedAnimGroup::animateInstance(CAnimationParam* param) {
  CAnimationParam* p = param;
  if (!p) return;
  const std::int32_t anim = findAnimation(p->currentAnimId);
  ASSERT(anim!=-1);
  if (anim == -1) return;
  CModelAnim* playing = anims[anim]->pAnimInst;
  const std::uint32_t step = getProjData()->getFrameTime();
  if (!p->blending) {
    if (playing) playing->Update(step);
    return;
  }
  const bool haveLast = p->lastAnimId != -1;
  ASSERT_TEXT(haveLast, "pAnimParam->lastAnimId!=-1");
  CBonedAnim* last = haveLast ? GetAnim(p->lastAnimId) : nullptr;
  // Also keeps a zero duration out of the division.
  if (p->transitionDuration > 0.0f) {
    p->blendPosition += 1000.0f / (static_cast<float>(step) * p->transitionDuration);
    // Capping at 1 keeps the weight within the range PlayBlend accepts. The flag drops now, yet
    // this step still goes through PlayBlend, showing the new animation's full pose.
    if (p->blendPosition >= 1.0f) {
      p->blending = 0;
      p->blendPosition = 1.0f;
    }
  }
  if (!playing) return;
  if (last && last->pAnimInst)
    playing->PlayBlend(step, last->pAnimInst, p->blendPosition);
  else
    playing->Update(step);  // nothing to blend from
}

CBonedAnim* CBonedAnimGroup::GetAnim(std::int32_t position) {
  const bool inRange = position >= 0 && position < d_numAnims;
  ASSERT_TEXT(inRange, "index< d_numAnims");
  return inRange ? anims[position] : nullptr;
}

// An entry beyond the source's table gives time 0 and duration 0, which during treats as an
// immediate cut. With 3 entries, destinations 0 to 2 are looked up and 3 gets the zeros.
TTweenPair CBonedAnimGroup::GetTween(std::int32_t source, std::int32_t dest) {
  const bool sourceOk = source >= 0 && source < MAX_ANIMS;
  const bool destOk = dest >= 0 && dest < MAX_ANIMS;
  ASSERT_TEXT(sourceOk, "source < MAX_ANIMS");
  ASSERT_TEXT(destOk, "dest < MAX_ANIMS");
  if (!sourceOk || !destOk || dest >= tweens[source].MaxTweenData) return TTweenPair{0, 0};
  return tweens[source].pairs[dest];
}

// One animation of a boned group: its model instance, its bound keyframe animation, and
// its part in every instance's state machine (begin, during, end).
#include "animation/BonedAnim.h"

#include "animation/ModelAnim.h"
#include "GameManagement/GameObjectManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelInst.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Passed to instantiateByName as the manager id for models; the resource that comes back still has
// its type checked.
constexpr std::uint32_t MODEL_OBJECT_MANAGER_ID = 0x83000000;
constexpr std::uint32_t TWEEN_NEVER = 0xFFFFFFFF;  // transition time: switch at once, still blended

// Reports the failed condition, then ends the program. Since it is declared noreturn, the switch
// defaults that call it need no break or return value.
[[noreturn]] void stopOn(const char* text) {
  assertFailed(text, __FILE__, __LINE__);
  fatalStop(text);
}

CAnimationParam* paramOf(CFStateData* data) { return static_cast<CAnimationParam*>(data); }

}  // namespace

// Copies the model name first because InstantiateModel reads it from d_file. A model that cannot
// be created leaves modelInst null, and Attach then fails and is reported; the object is still
// constructed, so users of modelInst have to check it.
CBonedAnim::CBonedAnim(CBonedAnimGroup* group, const CBonedAnimDef& def, std::int32_t animId)
    : transitionFrame(def.transitionFrame), id(animId), d_pMyGroup(group) {
  // Both buffers have the same size and the definition's is terminated: the copy always fits.
  std::snprintf(d_file, sizeof d_file, "%s", def.modelName);
  modelInst = InstantiateModel();
  pAnimInst = new CModelAnim(def.animFileName);
  CModelClass* pClass = nullptr;
  if (modelInst && modelInst->GetModel()) {
    const std::uint32_t classId = modelInst->GetModel()->classId;
    ASSERT_TEXT(classId < ModelClassManager::GetNumClasses(), "id < numClasses");
    // An id outside the class table leaves pClass null, which makes Attach return false instead of
    // indexing past the table.
    if (classId < ModelClassManager::GetNumClasses()) pClass = ModelClassManager::GetClass(classId);
  }
  if (!pAnimInst->Attach(pClass, modelInst)) {
    char message[2 * BONED_ANIM_NAME_SIZE + 128];
    std::snprintf(message, sizeof message,
                  "Failed to attach model to animation.\nAnimation file %s and model %s have different classes",
                  def.animFileName, def.modelName);
    assertFailedMsg(message, "0", __FILE__, __LINE__);
  }
}

// The keyframe animation is owned here and deleted. The model instance belongs to the object
// manager, so it is given back through its handle and not deleted.
CBonedAnim::~CBonedAnim() {
  if (theObjectManager && modelHandle) theObjectManager->releaseResource(modelHandle);
  ASSERT_TEXT(pAnimInst, "this->pAnimInst");
  delete pAnimInst;
}

// Creates the model from d_file, keeps its handle in modelHandle for AcquireModel and the
// destructor, and fetches the object behind it. The resource type is checked before the cast; any
// failed step is reported and gives null.
CModelInst* CBonedAnim::InstantiateModel() {
  CResource* resource = nullptr;
  bool ok = theObjectManager && theObjectManager->instantiateByName(MODEL_OBJECT_MANAGER_ID, d_file, &modelHandle);
  ok = ok && theObjectManager->acquireResource(modelHandle, &resource) && resource &&
       resource->getResourceType() == CResource::RESOURCETYPE_MODEL;
  auto* inst = ok ? static_cast<CModelInst*>(resource) : nullptr;
  if (!inst) {
    char message[BONED_ANIM_NAME_SIZE + 64];
    std::snprintf(message, sizeof message, "Failed to instantiate model %s", d_file);
    assertFailedMsg(message, "0", __FILE__, __LINE__);
    return nullptr;
  }
  // Posed by animation, the model's file bounds do not hold: it must never be culled by them.
  if (inst->GetModel()) inst->GetModel()->flags |= CModel::UNBOUNDED;
  return inst;
}

// Fetches the model again through the handle stored by InstantiateModel, so no second instance is
// created.
CModelInst* CBonedAnim::AcquireModel() {
  CResource* resource = nullptr;
  if (!theObjectManager || !theObjectManager->acquireResource(modelHandle, &resource) || !resource ||
      resource->getResourceType() != CResource::RESOURCETYPE_MODEL) {
    char message[BONED_ANIM_NAME_SIZE + 64];
    std::snprintf(message, sizeof message, "Failed to acquire model %s", d_file);
    assertFailedMsg(message, "0", __FILE__, __LINE__);
    return nullptr;
  }
  return static_cast<CModelInst*>(resource);
}

// Matches the instance's wanted id against this animation; null data matches nothing.
bool CBonedAnim::test(CFStateData* data) { return data && paramOf(data)->desiredAnimId == id; }

// Enters this animation for one instance. The play modes seen here are 2 for hold, 3 for loop and
// 4 for play once; any other wanted mode stops the program. Writing DURING into type hands control
// on to during.
bool CBonedAnim::begin(CFStateData* data) {
  CAnimationParam* p = paramOf(data);
  if (p->desiredAnimId != id) stopOn("pAnimParam->desiredAnimId==this->id");
  switch (p->desiredAnimState) {
    case 2:
      // The transition frame is taken only when nothing has played yet or another animation was
      // current. Holding the animation that is already current keeps its frame.
      if (p->currentAnimState == 0 || p->currentAnimId != id) p->currentFrame = static_cast<float>(transitionFrame);
      p->type = CFStateData::DURING;
      p->currentAnimId = id;
      p->currentAnimState = 2;
      break;
    case 3:
      pAnimInst->loopMode = 1;
      break;
    case 4:
      pAnimInst->SetTime(0.0f);
      pAnimInst->loopMode = 0;
      break;
    default:
      stopOn("unexpected dState in begin");
  }
  if (p->desiredAnimState == 3 || p->desiredAnimState == 4) {
    // The blending flag was set by end when the previous animation was left. Its id must go into
    // lastAnimId before currentAnimId is overwritten below: going from 0 to 3 gives last 0 and
    // current 3, and the blend starts at position 0.
    if (p->blending) {
      if (p->currentAnimId == -1) p->currentAnimId = p->desiredAnimId;
      p->lastAnimId = p->currentAnimId;
      p->blendPosition = 0.0f;
    }
    p->type = CFStateData::DURING;
    p->currentAnimId = p->desiredAnimId;
    p->currentAnimState = p->desiredAnimState;
  }
  p->logState("begin");
  return false;
}

// Runs one step while request and play mode still match, returning true once the instance has been
// animated. Otherwise it sets type to END, prepares the transition values that end reads, and
// returns false.
bool CBonedAnim::during(CFStateData* data) {
  CAnimationParam* p = paramOf(data);
  if (p->desiredAnimId == id && p->desiredAnimState == p->currentAnimState) {
    switch (p->currentAnimState) {
      case 2:
      case 3:
        d_pMyGroup->animateInstance(p);
        p->logState("during");
        return true;
      case 4:
        // A play-once animation that has run out leaves only after its blend-in is complete; until
        // then it keeps being animated.
        if (pAnimInst->IsFinished() && !p->blending) {
          p->type = CFStateData::END;
          return false;
        }
        d_pMyGroup->animateInstance(p);
        p->logState("during");
        return true;
      default:
        stopOn("unexpected cState in during");
    }
  }
  // Another animation or play mode is wanted: wait for the tween's moment in end.
  p->type = CFStateData::END;
  const TTweenPair tween = d_pMyGroup->GetTween(p->currentAnimId, p->desiredAnimId);
  // The unsigned cast turns a stored time of -1 into TWEEN_NEVER, which clears finish so that end
  // does not wait.
  p->transitionTime = static_cast<std::uint32_t>(tween.transitionTime);
  p->transitionDuration = static_cast<float>(static_cast<std::uint32_t>(tween.transitionDuration));
  if (p->transitionTime == TWEEN_NEVER) p->finish = 0;
  const std::int32_t position = d_pMyGroup->findAnimation(p->currentAnimId);
  CBonedAnim* playing = position == -1 ? nullptr : d_pMyGroup->anims[position];
  // A moment beyond the animation's length could not be reached, so it is cut to the whole
  // duration: 5000 against a duration of 1500.5 becomes 1500.
  if (playing && static_cast<float>(p->transitionTime) > playing->pAnimInst->Duration) {
    const float duration = playing->pAnimInst->Duration;
    p->transitionTime = duration > 0.0f ? static_cast<std::uint32_t>(std::trunc(duration)) : 0;
  }
  // A zero duration, which GetTween also returns for a missing entry, means a hard cut: no waiting
  // and no blend.
  if (tween.transitionDuration == 0) {
    p->finish = 0;
    p->blending = 0;
  }
  // Mode 1 marks a transition in progress; end branches on it, and playOnce looks for it when a
  // new request arrives.
  p->currentAnimState = 1;
  p->logState("during");
  return false;
}

// Leaves this animation. In mode 1 it may keep animating until the tween's moment; otherwise it
// sets type to SELECT so that the wanted animation can be chosen.
bool CBonedAnim::end(CFStateData* data) {
  CAnimationParam* p = paramOf(data);
  switch (p->currentAnimState) {
    case 1: {
      CModelAnim* anim = pAnimInst;
      // An animation slowed below 0.3 is put back to normal speed, so a nearly stopped one does
      // not delay the switch.
      if (anim->speed < 0.3f) anim->speed = 1.0f;
      const std::int32_t remaining = anim->GetPlayTimeMs(static_cast<float>(p->transitionTime));
      // The moment counts as reached within 100 ms on either side, since steps seldom land on it
      // exactly: 60 or -60 lets the switch go ahead, 250 keeps waiting.
      const bool farFromMoment = remaining >= 100 || remaining <= -100;
      if (p->transitionDuration != 0.0f && farFromMoment && !anim->IsFinished() && p->finish) {
        d_pMyGroup->animateInstance(p);
        p->logState("end");
        return true;
      }
      p->type = CFStateData::SELECT;
      // Read by the next animation's begin, which starts the blend from the one being left.
      p->blending = p->transitionDuration > 0.0f ? 1 : 0;
      p->logState("end");
      return false;
    }
    case 2:
      p->type = CFStateData::SELECT;
      p->logState("end");
      return false;
    case 3:
    case 4:
      p->type = CFStateData::SELECT;
      if (p->currentAnimState == p->desiredAnimState) p->desiredAnimState = 2;  // a finished play-once holds its last pose
      p->logState("end");
      return false;
    default:
      stopOn("unexpected cState in end");
  }
}

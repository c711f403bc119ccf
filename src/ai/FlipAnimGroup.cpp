// The flip group: its animations, its instances, the frame arithmetic of every instance
// and the drawing of one instance through its animation's model set.
#include "ai/FlipAnim.h"

#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/SceneCore.h"
#include "ai/AnimStop.h"
#include "ai/ModelSetHandler.h"
#include "ai/VisMgr.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/Log.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Keeps a unit's animations, advances the frame of each instance and draws it. The animations are
// owned here and packed from index 0 of d_pModelDefs, with d_numAnims as their count, and the
// other methods find them by id through findAnimation. They have to be added before
// createInstance, which starts from the first and registers those present at that moment. The
// state methods of CFlipAnim call animateInstance to move currentFrame; renderInstance later reads
// that frame, or the tween interval, and poses the shared model set just before drawing it.
CFlipAnimGroup::~CFlipAnimGroup() {
  std::uint32_t numDeleted = 0;
  for (CFlipAnim*& anim : d_pModelDefs) {
    if (!anim) continue;
    delete anim;
    anim = nullptr;
    ++numDeleted;
  }
  ASSERT(numDeleted == d_numAnims);
  // The instances go with the base; their machines do not own the animations.
}

// On each failure the animation list stays as it was; only d_script may have been overwritten.
bool CFlipAnimGroup::addAnimation(const char* file, std::int32_t id, const char* tween) {
  if (!file) return false;
  const std::size_t l = std::strlen(file);
  ASSERT(l < 256);
  if (l >= FLIP_NAME_LIMIT) return false;  // the name would be cut to another file's
  char folder[FLIP_NAME_LIMIT];
  // The model set is looked for in the folder of the animation file, so the folder is passed on to
  // the constructor.
  flipFolderOf(file, folder, sizeof folder);
  bool read = false;
  {
    const anim::FileScope reading(file);  // a MODEL_ANIM that is no animation names its file
    // d_script is reused for every file. This works because CFlipAnim copies what it needs and
    // keeps no pointer into it.
    read = CScriptReader::readScript(&d_script, file);
  }
  if (!read) {
    char text[300];
    std::snprintf(text, sizeof text, "couldn't load flip animation file <%s>", file);
    assertFailedMsg(text, "0", __FILE__, __LINE__);
    return false;
  }
  // Ids must be unique because findAnimation returns the first match, and a second entry could not
  // be reached.
  if (findAnimation(id) != -1) {
    ASSERT_TEXT(false, "0");
    return false;
  }
  if (d_numAnims >= static_cast<std::uint32_t>(MAX_FLIP_ANIMS)) return false;
  auto* anim = new CFlipAnim(this, d_script, id, tween, folder);
  if (!anim->isValid()) {
    char text[600];
    std::snprintf(text, sizeof text, "Flip animation %d has no model set (%s)", id, anim->d_file);
    assertFailedMsg(text, "0", __FILE__, __LINE__);
    delete anim;
    return false;
  }
  // Stored only once valid, so the array has no gaps and d_numAnims is both the count and the next
  // free index.
  d_pModelDefs[d_numAnims++] = anim;
  return true;
}

CAnimInstance* CFlipAnimGroup::createInstance() {
  ASSERT(d_numAnims > 0);
  if (d_numAnims == 0) return nullptr;  // an instance would have nothing to play
  CAnimInstance** slot = allocInstanceSlot();
  if (!slot) return nullptr;
  auto* pInst = new CFlipAnimInstance(this);
  // The starting animation is the first one added, whatever its id.
  pInst->d_animationParam.currentAnimId = d_pModelDefs[0]->d_animId;
  // No animation is requested yet; -1 is meant to match no id in CFlipAnim::test.
  pInst->d_animationParam.desiredAnimId = -1;
  pInst->d_animationParam.currentFrame = static_cast<float>(d_pModelDefs[0]->d_transitionFrame);
  // The states are registered once, so an animation added afterwards is unknown to this instance's
  // machine.
  for (std::uint32_t i = 0; i < d_numAnims; ++i) pInst->stateMgr().addState(d_pModelDefs[i], true);
  *slot = pInst;
  return pInst;
}

// Returns an index, not an id: after adding ids 5 and 2, looking for 2 gives 1.
std::int32_t CFlipAnimGroup::findAnimation(std::int32_t id) {
  for (std::uint32_t i = 0; i < d_numAnims; ++i)
    if (d_pModelDefs[i] && d_pModelDefs[i]->d_animId == id) return static_cast<std::int32_t>(i);
  return -1;
}

CFlipAnim* CFlipAnimGroup::getAnim(std::int32_t id) {
  const std::int32_t index = findAnimation(id);
  return index == -1 ? nullptr : d_pModelDefs[index];
}

void CFlipAnimGroup::animateInstance(CAnimationParam* p) {
  ASSERT_TEXT(p && p->currentAnimState != -1, "pAnimParam->currentAnimState!=-1");
  // Returns before lastUpdateTime moves, so this method does not discard the time spent invisible.
  if (!p || p->currentAnimState == 0 || !p->visible) return;
  CFlipAnim* a = getAnim(p->currentAnimId);
  ASSERT_TEXT(a, "anim!=-1");
  if (!a) return;
  const std::uint32_t elapsed = getProjData()->getTime() - p->lastUpdateTime;
  // Only one adjustment applies, in the order speed factor, distance, turn. The speed factor
  // multiplies the frame time, so 2 turns 150 ms into 300 ms and plays at half speed. Likewise an
  // animation made for 200 a second on a body moving 100 gets 200 / 100 * 150 = 300 ms, which
  // keeps its steps in line with the ground covered.
  float frameMs = a->d_msPerFrame;
  if (p->speedFactor != 1.0f)
    frameMs = a->d_msPerFrame * p->speedFactor;
  else if (p->moveDistance != 0.0f && a->d_distX > 0.0f)
    frameMs = a->d_distX / p->moveDistance * a->d_msPerFrame;
  else if (p->turnAngle != 0.0f && a->d_angleZ > 0.0f)
    frameMs = a->d_angleZ / p->turnAngle * a->d_msPerFrame;
  // Whole milliseconds; a frame time beyond them (or not a number) does not advance.
  const double whole = std::trunc(static_cast<double>(frameMs));
  // Negated so that NaN also returns, and bounded so that the cast to a 32-bit integer is defined.
  // A negative moveDistance or turnAngle gives a negative frame time and stops here too. Mode 2
  // holds its frame by this same return.
  if (!(whole >= 1.0) || whole > 2147483647.0 || a->d_numModels == 1 || p->currentAnimState == 2) return;
  const auto m = static_cast<std::int32_t>(whole);

  // Frames are fractional: 40 ms at 150 ms a frame moves the animation by about 0.27.
  const float step = static_cast<float>(elapsed) / static_cast<float>(m);
  p->lastFrame = p->currentFrame;
  // Brings the update time up to the clock value read above, so a second call at the same time
  // advances by nothing.
  p->lastUpdateTime += elapsed;
  if (p->advance)
    p->currentFrame += step;
  else
    p->currentFrame -= step;
  const auto n = a->d_numModels;
  // A single run whose frame went down is put on its last frame, which CFlipAnim::during takes as
  // the end. It must precede the wrapping below, after which a lower frame could also mean a
  // forward run past the end.
  if (p->currentAnimState == 4 && p->currentFrame < p->lastFrame) p->currentFrame = static_cast<float>(n - 1);

  float& f = p->currentFrame;
  // A rounding error just below zero would otherwise count as a wrap and raise endCount.
  if (f > -0.001f && f < 0.0f) f = 0.0f;
  if (f >= static_cast<float>(n)) {
    const float intPart = std::trunc(f);
    // The whole part is wrapped and the fraction added back: with 10 frames, 23.4 becomes 3 + 0.4
    // = 3.4. endCount rises by one however many runs the step covered.
    const double wrapped = std::fmod(static_cast<double>(intPart), static_cast<double>(n));
    f = static_cast<float>(wrapped) + (f - intPart);
    ++p->endCount;
    if (!(f >= 0.0f && f < static_cast<float>(n))) {
      char text[80];
      std::snprintf(text, sizeof text, "fixing +ve wrapped frame number %f", static_cast<double>(f));
      assertFailedMsg(text, "0", __FILE__, __LINE__);
    }
  } else if (f < 0.0f) {
    const float before = f;
    const float intPart = std::trunc(f);
    const float fraction = f - intPart;
    // fmod keeps the sign of its first argument, so the frame count is added to come back into
    // range: with 10 frames, -12.3 gives -2 - 0.3 + 10 = 7.7.
    float s = static_cast<float>(std::fmod(static_cast<double>(intPart), static_cast<double>(n))) + fraction +
              static_cast<float>(n);
    // An exact multiple such as -10 gives 0 + 0 + 10, one past the last valid value, and becomes
    // frame 0.
    if (s >= static_cast<float>(n)) s = fraction;
    if (s < 0.0f) s += static_cast<float>(n);
    f = s;
    ++p->endCount;
    if (!(f >= 0.0f && f < static_cast<float>(n))) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "fixing -ve wrapped initial frame number %f, frame number %f, lastIdxI %i, lastIdx %f",
                    static_cast<double>(before), static_cast<double>(f), static_cast<int>(intPart),
                    static_cast<double>(fraction));
      assertFailedMsg(text, "0", __FILE__, __LINE__);
    }
  }
  // A NaN passes both wrap branches, since every comparison with it is false; the negated range
  // catches it here.
  if (!(f >= 0.0f && f <= static_cast<float>(n))) {
    char text[64];
    std::snprintf(text, sizeof text, "bad frame number %f", static_cast<double>(f));
    assertFailedMsg(text, "0", __FILE__, __LINE__);
    f = 0.0f;  // a frame no set has would be read past its end
  }
}

// Returns -2 when nothing is drawn, whether for lack of a state, body or model or because the
// sphere is out of view; otherwise the result of Render.
std::int32_t CFlipAnimGroup::renderInstance(CAnimInstance* instance, const TCascadedNode* placement) {
  ASSERT_TEXT(instance, "pMyInst");
  if (!instance) return -2;
  CAnimationParam& p = instance->d_animationParam;
  if (p.currentAnimState == 0) return -2;
  TPhysicalRecord* phys = instance->d_pPhysical;
  ASSERT_TEXT(phys, "pPhys");
  if (!phys) return -2;

  CFlipAnim* previous = nullptr;
  CFlipAnim* a = nullptr;
  if (!p.blending) {
    a = getAnim(p.currentAnimId);
    ASSERT_TEXT(a, "animId!=-1");
  } else {
    // During a tween currentAnimId still names the animation being left, and the model drawn is
    // that of the desired one.
    previous = getAnim(p.currentAnimId);
    ASSERT_TEXT(previous, "prevAnimId!=-1");
    a = getAnim(p.desiredAnimId);
    ASSERT_TEXT(a, "animId!=-1");
  }
  if (!a || (p.blending && !previous)) return -2;
  CModelInst* m = a->d_pModels ? a->d_pModels->getModelInst() : nullptr;
  ASSERT_TEXT(m, "pM");
  if (!m || !m->GetModel()) return -2;

  // Without a placement the body's own position, orientation and scale are used; a given one
  // replaces all three.
  if (!placement) {
    m->transform.rotation = phys->orientation;
    m->transform.translation = phys->position;
    m->transform.scale = phys->scale;
  } else {
    m->transform = *placement;
  }
  CModel* model = m->GetModel();
  const TCascadedNode& t = m->transform;
  // The model's sphere is scaled, rotated and moved into the world. Only scale.x is used, so the
  // sphere fits a uniform scale.
  const Vector3 c = model->centre * t.scale.x;
  const Vector3 centre = t.rotation.transformRowVector(c) + t.translation;
  const float radius = model->radius * t.scale.x;
  // Tested before posing, so an instance out of view costs no frame blending. Its stored bounds
  // then keep their last values.
  if (!IsModelSphereVisible(centre, radius, model->GetVisibilityType())) return -2;

  if (!p.blending) {
    a->d_pModels->setPosition(p.currentFrame, nullptr, 0);
    debugPrintf(DEBUG_ANIMATION, "\n current anim %i, desired anim %i, current frame %.2f", p.currentAnimId,
                p.desiredAnimId, static_cast<double>(p.currentFrame));
  } else {
    // The first argument here is the blend from 0 to below 1, not a frame number. The pose being
    // left is a whole frame of the previous set, so 9.7 is taken as 9.
    a->d_pModels->setPosition(p.tweenInterval, previous->d_pModels, static_cast<std::int32_t>(p.currentFrame));
    debugPrintf(DEBUG_ANIMATION, "\nTWEENING current anim %i, desired anim %i, current frame %.2f", p.currentAnimId,
                p.desiredAnimId, static_cast<double>(p.tweenInterval));
  }
  // The distances are set on the model, which instances share, so each draw has to set its own
  // body's values before Render.
  if (CVisMgr* vis = getWorldMgr()->d_pVisMgr) vis->setModelDistances(model, phys->fadeDistance, phys->drawDistance);
  // The collision offset is the logic's: the instance's step sets it (a draw happens only in
  // view, and only on passes that draw).

  const std::int32_t result = m->Render();
  phys->boundsCentre = centre;
  phys->boundsRadius = radius;
  return result;
}

Vector3 CFlipAnimGroup::collisionOffsetOf(const CAnimationParam& p) {
  if (p.currentAnimState == 0) return Vector3(0.0f, 0.0f, 0.0f);
  // Picks the same animation that renderInstance draws, so the offset belongs to the visible
  // model.
  CFlipAnim* a = getAnim(p.blending ? p.desiredAnimId : p.currentAnimId);
  if (!a || a->d_numModels <= 0) return Vector3(0.0f, 0.0f, 0.0f);
  // While tweening the frame number is the previous animation's: it is kept within the
  // new animation's table.
  std::int32_t frame = static_cast<std::int32_t>(p.currentFrame);
  // Leaving frame 12 for an animation of 8 frames uses entry 7.
  if (frame >= a->d_numModels) frame = a->d_numModels - 1;
  if (frame < 0) frame = 0;
  return a->getCollisionOffset(frame);
}

// An unknown id writes zeros and returns false, as does an animation without movement or turn.
// Either output pointer may be null.
bool CFlipAnimGroup::getAnimMotion(std::int32_t id, float* anglePerSecond, float* distancePerSecond) {
  CFlipAnim* a = getAnim(id);
  const float angle = a ? a->d_angleZ : 0.0f;
  const float distance = a ? a->d_distX : 0.0f;
  if (anglePerSecond) *anglePerSecond = angle;
  if (distancePerSecond) *distancePerSecond = distance;
  return a && (angle != 0.0f || distance != 0.0f);
}

// The sphere is in model space, without the scale or position of a body. On failure the outputs
// are left untouched.
bool CFlipAnimGroup::getBoundingSphere(std::int32_t id, std::int32_t, Vector3* centre, float* radius) {
  CFlipAnim* a = getAnim(id);
  ASSERT_TEXT(a, "id!=-1");
  CModel* model = a && a->d_pModels ? a->d_pModels->getModel() : nullptr;
  ASSERT_TEXT(model, "pM");
  if (!model) return false;
  if (centre) *centre = model->centre;
  if (radius) *radius = model->radius;
  return true;
}

// The first animation's model stands for the whole group; null when there is no animation or it
// has no handler.
CModel* CFlipAnimGroup::getModel() {
  ASSERT_TEXT(d_numAnims > 0 && d_pModelDefs[0], "d_pModelDefs[0]");
  if (d_numAnims == 0 || !d_pModelDefs[0] || !d_pModelDefs[0]->d_pModels) return nullptr;
  CModel* model = d_pModelDefs[0]->d_pModels->getModel();
  ASSERT_TEXT(model, "pM");
  return model;
}

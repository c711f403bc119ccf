/*
 * Plays a keyframed node tree: construction loads it, each update moves a playback position and
 * evaluates every node at the resulting time. The position is a fraction of Duration, so updating,
 * seeking and reporting play time all convert to or from milliseconds through it. Single-tree
 * walks go through NextInWalk, which follows parent and sibling links instead of recursing, so
 * both links must be set when a node joins the tree. Setup, pausing and seeking all re-read the
 * clock, because an update plays whatever time has passed since the last reading.
 */
#include "animation/Animation.h"

#include "animation/AnimController.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// Nodes

CAnimationNode::CAnimationNode(std::uint16_t nodeId, CAnimationNode* parentNode) : id(nodeId), parent(parentNode) {}

CAnimationNode::~CAnimationNode() { delete ControllerData; }

void CAnimationNode::Evaluate(float timeMs, bool interpolateKeys, bool loop) {
  if (!ControllerData) return;
  scale = ControllerData->EvaluateScale(timeMs, interpolateKeys, loop);
  translation = ControllerData->EvaluateTranslation(timeMs, interpolateKeys, loop);
  orientation = ControllerData->EvaluateRotation(timeMs, interpolateKeys, loop);
  // Derived from the quaternion assigned just above, so this step comes last. An empty track
  // overwrites its member with the track default rather than keeping the previous value.
  quaternionToMatrix(orientation, rotation);
}

CAnimationNode* CAnimationNode::FirstChild() const {
  return ChildNodes.pHead ? static_cast<CAnimationNode*>(ChildNodes.pHead->pData) : nullptr;
}

// Goes down first, otherwise climbs until some ancestor has a next sibling. With A holding B and
// C, and B holding D, the order is A, B, D, C: from D the climb reaches B and finds C. The loop
// ends at top before looking at its siblings.
CAnimationNode* CAnimationNode::NextInWalk(const CAnimationNode* top) const {
  if (CAnimationNode* child = FirstChild()) return child;
  for (const CAnimationNode* n = this; n && n != top; n = n->parent) {
    if (n->siblingLink && n->siblingLink->next) return static_cast<CAnimationNode*>(n->siblingLink->next->pData);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Life

CAnimation::CAnimation(const char* fileName) {
  loadResult = Load(fileName);
  if (loadResult != ANIM_LOAD_OK) {
    // A partly read hierarchy is of no use to anyone: the animation stays unloaded for good.
    DeleteHierarchy();
    return;
  }
  // Both flags come before Reset, which returns at once while loaded is 0 and samples whichever
  // clock useOwnClock selects.
  loaded = 1;
  useOwnClock = 1;
  Reset();
}

CAnimation::~CAnimation() { DeleteHierarchy(); }

// Children first, without recursion: always the first child of the deepest node left.
void CAnimation::DeleteHierarchy() {
  CAnimationNode* n = RootNode;
  while (n) {
    if (CAnimationNode* child = n->FirstChild()) {
      n = child;
      continue;
    }
    // Read before the delete, which takes the parent link with it.
    CAnimationNode* up = n->parent;
    ASSERTMSG(n->ChildNodes.Empty(), "Atempt to delete animation node that still has children");
    delete n;
    --NumNodes;
    // The descent takes first children, so the node just deleted is the head of its parent's list.
    // The entry must go before the next pass calls FirstChild on the parent.
    if (up) {
      up->ChildNodes.gotoHead();
      up->ChildNodes.removeCurrent();
    }
    n = up;
  }
  if (RootNode) ASSERT(NumNodes == 0);
  // After a failed load the destructor runs this a second time; the null root leaves it nothing to
  // do.
  RootNode = nullptr;
  empty = 1;
}

// ---------------------------------------------------------------------------
// Playback

std::uint32_t CAnimation::GetClock() const { return useOwnClock ? ownClock : timeGetTime(); }

float CAnimation::GetMaxKeyTime() const {
  float maxTime = 0.0f;
  for (CAnimationNode* n = RootNode; n; n = n->NextInWalk(RootNode))
    if (n->maxKeyTime > maxTime) maxTime = n->maxKeyTime;
  return maxTime;
}

void CAnimation::Reset() {
  if (!loaded) return;
  ownClock = 0;
  CurrentFrame = 0.0f;
  elapsed = 0;
  // Sampled after ownClock is zeroed, so the first update counts only the time from here on.
  lastClock = GetClock();
  speed = 1.0f;
  Resume();
  interpolate = 1;
  loopMode = 1;
  SetDirection(0);
  if (!RootNode) return;
  if (RootNode->controllerType == ANIM_CONTROLLER_LINEAR) {
    length = GetMaxKeyTime();
    Duration = length;
    return;
  }
  // The frame count comes from the root's translation track, else its rotation track, else its
  // scale track.
  NumFrames = 0;
  if (auto* c = dynamic_cast<CCaptureController*>(RootNode->ControllerData)) {
    if (c->TranslationData.GetTotalElements())
      NumFrames = static_cast<std::int32_t>(c->TranslationData.GetTotalElements());
    else if (c->RotationData.GetTotalElements())
      NumFrames = static_cast<std::int32_t>(c->RotationData.GetTotalElements());
    else
      NumFrames = static_cast<std::int32_t>(c->ScaleData.GetTotalElements());
  }
  ASSERTMSG(NumFrames > 0, "Animation file contains 0 frames of data");
  // Seconds per frame times frames, in ms: 0.05 s and 40 frames give 2000.
  Duration = RootNode->rate * static_cast<float>(NumFrames) * 1000.0f;
}

void CAnimation::Update(std::uint32_t stepMs) {
  ASSERT_TEXT(Duration != 0, "this->Duration!=0");
  ownClock += stepMs;
  if (!loaded) return;
  if (!paused) {
    const std::uint32_t now = GetClock();
    // Unsigned subtraction keeps the step right when the 32-bit clock wraps. With a Duration of
    // 2000 and speed 1, 50 ms moves the position by 0.025.
    elapsed = now - lastClock;
    lastClock = now;
    // A zero-length animation is a single pose: its position stays at 0.
    if (speed != 0.0f && Duration != 0.0f)
      CurrentFrame += static_cast<float>(sign) * speed * static_cast<float>(elapsed) / Duration;
  }
  // Done while paused as well, so a position set by SetTime still gets wrapped and shown.
  CurrentFrame = WrapPosition(CurrentFrame);
  ASSERT_TEXT(CurrentFrame >= 0, "this->CurrentFrame >=0");
  EvaluateNodes(CurrentFrame * Duration);
}

float CAnimation::WrapPosition(float p) const {
  if (loopMode == 0) {
    if (p > 0.998f) return 0.998f;
    if (p < 0.0f) return 0.0f;
    return p;
  }
  if (loopMode == 1) {
    if (p >= 1.0f) return std::fmod(p, 1.0f);
    if (p < 0.0f) return std::fmod(p, 1.0f) + 1.0f;
  }
  return p;
}

bool CAnimation::IsFinished() const {
  if (loopMode != 0) return false;
  // A single pose has nothing left to play.
  if (Duration == 0.0f) return true;
  // The same 0.998 that WrapPosition clamps to, so the two must change together.
  return direction == 0 ? CurrentFrame >= 0.998f : CurrentFrame <= 0.0f;
}

void CAnimation::SetDirection(std::uint32_t newDirection) {
  direction = newDirection;
  if (newDirection == 0) sign = 1;
  if (newDirection == 1) sign = -1;
}

void CAnimation::SetTime(float seconds) {
  if (loaded) {
    const float t = seconds * 1000.0f;
    // The exact end maps to 1.0, since fmod would turn it into 0: with a Duration of 2000, 2 s
    // gives 1.0 and 2.5 s gives 0.25.
    if (Duration == 0.0f)
      CurrentFrame = 0.0f;
    else
      CurrentFrame = t == Duration ? 1.0f : std::fmod(t / Duration, 1.0f);
    lastClock = GetClock();
  }
  // Backwards, the time counts from the end, so 0 s starts at 1.0. The direction therefore has to
  // be set before the time.
  if (direction == 1) CurrentFrame = 1.0f - CurrentFrame;
}

std::int32_t CAnimation::GetPlayTimeMs(float offsetMs) const {
  if (speed == 0.0f) return 0;
  // Position and offset are each scaled by speed and truncated before subtracting: position 0.5 of
  // 2000 ms at speed 2 with offset 100 gives 500 - 50 = 450.
  const double played = std::trunc(static_cast<double>(CurrentFrame) * Duration / speed);
  const double offset = std::trunc(static_cast<double>(offsetMs) / speed);
  const double diff = played - offset;
  // Beyond the int range only by absurd speeds: held at the limit rather than converted wrongly.
  if (!(diff > -2147483648.0)) return INT32_MIN;
  if (!(diff < 2147483647.0)) return INT32_MAX;
  return static_cast<std::int32_t>(diff);
}

void CAnimation::Pause() {
  if (loaded) paused = 1;
}

void CAnimation::Resume() {
  if (!loaded) return;
  paused = 0;
  lastClock = GetClock();  // time spent paused is not played
}

void CAnimation::EvaluateNodes(float timeMs) {
  ASSERT_TEXT(RootNode != nullptr, "hn != NULL");
  // Only loop mode 1 lets a captured track blend its last frame into its first.
  const bool loop = loopMode == 1;
  for (CAnimationNode* n = RootNode; n; n = n->NextInWalk(RootNode)) n->Evaluate(timeMs, interpolate != 0, loop);
}

// ---------------------------------------------------------------------------
// Walks

CAnimationNode* CAnimation::FindNode(std::uint16_t nodeId) const {
  for (CAnimationNode* n = RootNode; n; n = n->NextInWalk(RootNode))
    if (n->id == nodeId) return n;
  return nullptr;
}

CAnimationNode* CAnimation::FindNodeByName(const char* nodeName) const {
  if (!RootNode)
    assertFailedMsg("No hierarchy has been created.\nCheck hierarchy is correct", "this->RootNode!=NULL", __FILE__,
                    __LINE__);
  if (!nodeName) return nullptr;
  for (CAnimationNode* n = RootNode; n; n = n->NextInWalk(RootNode))
    if (std::strcmp(n->name, nodeName) == 0) return n;
  return nullptr;
}

bool CAnimation::ForEachNode(NodeCallback callback, void* context) const {
  for (CAnimationNode* n = RootNode; n; n = n->NextInWalk(RootNode))
    if (!callback(n, context)) return false;
  return true;
}

bool CAnimation::ForEachNodePair(CAnimationNode* secondRoot, NodePairCallback callback, void* context) const {
  CAnimationNode* n = RootNode;
  CAnimationNode* o = secondRoot;
  if (!n || !o) return true;
  for (;;) {
    if (!callback(n, o, context)) return false;
    CAnimationNode* nChild = n->FirstChild();
    CAnimationNode* oChild = o->FirstChild();
    if (nChild && oChild) {
      n = nChild;
      o = oChild;
      continue;
    }
    if (nChild) {
      // The second hierarchy ends here: this subtree has no partner and is left out.
      assertFailedMsg("Failed to treverse second hierarchy during PlayBlend.\nCheck that both animations have the "
                      "same hierarchy!!",
                      "!SecondTree->ChildNodes.Empty()", __FILE__, __LINE__);
    }
    // Next pair: the next siblings of both, else climb the two trees together.
    for (;;) {
      // Both sides climb in step, so when n is back at RootNode, o is back at secondRoot. Testing
      // this before the siblings keeps the walk inside both trees.
      if (n == RootNode) return true;
      LListElement* nNext = n->siblingLink ? n->siblingLink->next : nullptr;
      LListElement* oNext = o->siblingLink ? o->siblingLink->next : nullptr;
      if (nNext && oNext) {
        n = static_cast<CAnimationNode*>(nNext->pData);
        o = static_cast<CAnimationNode*>(oNext->pData);
        break;
      }
      n = n->parent;
      o = o->parent;
      if (!n || !o) return true;
    }
  }
}

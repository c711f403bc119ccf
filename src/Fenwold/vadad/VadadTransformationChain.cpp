/*
 * Runs the walker's change of shape as six small states that share one value, the control's
 * request code. The base state turns that code into a choice of sequence, and each sequence names
 * its own successor. A change to plane goes through PREPARATION and TO_PLANE back to base; a
 * change to walker goes through TO_WALKER, HOVER_POSE and LANDING. Entry and exit hooks fire the
 * control's events and set the code that the next state will read, so their order matters. The
 * chain object owns the states, which point back to it to look up successors.
 */
#include "Fenwold/vadad/VadadTransformationChain.h"

#include "Fenwold/vadad/AnimAccess.h"
#include "Fenwold/vadad/VadadAnimControl.h"

// The context must be the control's own address converted to an integer unchanged, since the cast
// checks nothing.
CVadadAnimControl* controlOf(std::intptr_t context) { return reinterpret_cast<CVadadAnimControl*>(context); }

namespace {

using C = CVadadAnimControl;

// A step of a sequence: the legs (and optionally the torso) animation it plays, started from
// time 0 on entry and played again every update.
class CSequenceState : public CStateChain {
 public:
  CSequenceState(std::uint16_t id, CTransformationChain* chain, std::int32_t legsAnim, std::int32_t torsoAnim)
      : CStateChain(id), chain(chain), legsAnim(legsAnim), torsoAnim(torsoAnim) {}

 protected:
  C* control() const { return controlOf(m_context); }
  // A negative torsoAnim means the sequence has no torso part: TO_PLANE passes 7 and -1, so only
  // legs animation 7 is rewound and played.
  void restart() {
    control()->legs()->SetAnimTimeMs(legsAnim, 0.0f);
    if (torsoAnim >= 0) control()->torso()->SetAnimTimeMs(torsoAnim, 0.0f);
  }
  void playBoth() {
    control()->legs()->play(legsAnim);
    if (torsoAnim >= 0) control()->torso()->play(torsoAnim);
  }
  bool legsFinished() { return control()->legs()->IsAnimFinished(legsAnim); }

  CTransformationChain* chain;
  std::int32_t legsAnim, torsoAnim;
};

class CBaseState : public CStateChain {
 public:
  explicit CBaseState(CTransformationChain* chain) : CStateChain(CTransformationChain::BASE), chain(chain) {}
  // The control's code as it stands: a sequence leaving in this same pass has reset it, and
  // the code the pass began with would start that sequence over.
  std::int32_t update(std::intptr_t, std::intptr_t context) override {
    // Any other code, such as the REQUEST_IDLE left by a finished sequence, keeps the chain
    // waiting here.
    switch (controlOf(context)->requestCode) {
      case C::REQUEST_TO_PLANE: chainNext(chain->state(CTransformationChain::PREPARATION)); break;
      case C::REQUEST_TO_WALKER: chainNext(chain->state(CTransformationChain::TO_WALKER)); break;
      case C::REQUEST_HOVER: chainNext(chain->state(CTransformationChain::HOVER_POSE)); break;
      default: break;
    }
    return 0;
  }
  CTransformationChain* chain;
};

class CPreparationState : public CSequenceState {
 public:
  explicit CPreparationState(CTransformationChain* c) : CSequenceState(CTransformationChain::PREPARATION, c, 20, 26) {}
  void enter() override {
    restart();
    control()->fireEvent(C::EVENT_PREPARE);
  }
  std::int32_t update(std::intptr_t, std::intptr_t) override {
    // Written again on every update, so a different request made meanwhile is overwritten and the
    // sequence runs to its end.
    control()->requestCode = C::REQUEST_TO_PLANE;
    playBoth();
    if (legsFinished()) chainNext(chain->state(CTransformationChain::TO_PLANE));
    return 0;
  }
  void exit() override { control()->fireEvent(C::EVENT_WALKER); }
};

class CToPlaneState : public CSequenceState {
 public:
  explicit CToPlaneState(CTransformationChain* c) : CSequenceState(CTransformationChain::TO_PLANE, c, 7, -1) {}
  void enter() override {
    restart();
    control()->fireEvent(C::EVENT_TO_PLANE);
  }
  std::int32_t update(std::intptr_t, std::intptr_t) override {
    control()->requestCode = C::REQUEST_TO_PLANE;
    playBoth();
    if (legsFinished()) chainNext(chain->base());
    return 0;
  }
  void exit() override {
    // Base would read the REQUEST_TO_PLANE that update keeps writing and go back to PREPARATION,
    // so the code has to be cleared on the way out.
    control()->requestCode = C::REQUEST_IDLE;
    control()->fireEvent(C::EVENT_PLANE);
  }
};

class CToWalkerState : public CSequenceState {
 public:
  explicit CToWalkerState(CTransformationChain* c) : CSequenceState(CTransformationChain::TO_WALKER, c, 8, -1) {}
  void enter() override {
    restart();
    control()->fireEvent(C::EVENT_TO_WALKER);
  }
  std::int32_t update(std::intptr_t, std::intptr_t) override {
    control()->requestCode = C::REQUEST_TO_WALKER;
    playBoth();
    if (legsFinished()) chainNext(chain->state(CTransformationChain::HOVER_POSE));
    return 0;
  }
  // The request code is left alone here because HOVER_POSE replaces it on entry.
  void exit() override { control()->fireEvent(C::EVENT_WALKER); }
};

class CHoverPoseState : public CSequenceState {
 public:
  explicit CHoverPoseState(CTransformationChain* c) : CSequenceState(CTransformationChain::HOVER_POSE, c, 22, 28) {}
  void enter() override {
    restart();
    // Replaces the walker request left by TO_WALKER; with that still in place the first update
    // would go straight on to LANDING.
    control()->requestCode = C::REQUEST_HOVER;
  }
  // Its own entry sets code 9; the code as it stands is what a request changed since.
  std::int32_t update(std::intptr_t, std::intptr_t) override {
    playBoth();
    const std::int32_t input = control()->requestCode;
    // A plane request goes to base with the code untouched, so base can pass it on to PREPARATION.
    // Idle or a walker request lands instead.
    if (input == C::REQUEST_TO_PLANE) chainNext(chain->base());
    else if (input != C::REQUEST_HOVER) chainNext(chain->state(CTransformationChain::LANDING));
    return 0;
  }
};

class CLandingState : public CSequenceState {
 public:
  explicit CLandingState(CTransformationChain* c) : CSequenceState(CTransformationChain::LANDING, c, 21, 27) {}
  void enter() override { restart(); }
  std::int32_t update(std::intptr_t, std::intptr_t) override {
    playBoth();
    if (legsFinished()) chainNext(chain->base());
    return 0;
  }
  // Unlike the other timed sequences, landing does not rewrite the code while it runs. Clearing it
  // here drops a request made during the landing, and keeps an old walker request from starting
  // TO_WALKER again from base.
  void exit() override { control()->requestCode = C::REQUEST_IDLE; }
};

}  // namespace

CTransformationChain::CTransformationChain() {
  // Each slot must hold the state built with the same id, because state() looks successors up by
  // index alone.
  states[BASE] = new CBaseState(this);
  states[PREPARATION] = new CPreparationState(this);
  states[TO_PLANE] = new CToPlaneState(this);
  states[TO_WALKER] = new CToWalkerState(this);
  states[HOVER_POSE] = new CHoverPoseState(this);
  states[LANDING] = new CLandingState(this);
}

CTransformationChain::~CTransformationChain() {
  // Taken by reference so that the null is stored in the array itself and not in a copy of the
  // pointer.
  for (CStateChain*& s : states) {
    delete s;
    s = nullptr;
  }
}

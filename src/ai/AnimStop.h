#pragma once
// Animation data the program cannot go on from (a MODEL_ANIM file that is no animation, a
// malformed tween list, one id listed twice, a morph set the processor cannot blend): the
// reason is reported and the process stops through fatalStop (non-zero exit). A fuzz harness
// installs a handler that throws; nothing half-made is left behind at those points.
namespace anim {

using StopHandler = void (*)(const char* reason);

[[noreturn]] void animStop(const char* reason);
// Null restores the stopping behaviour. A handler must not return.
void setStopHandler(StopHandler handler);

}  // namespace anim

/*
 * Stores the motion, both animation instances and the event callback, calling none.
 */
#include "Fenwold/VadadAnimLink.h"

CVadadAnimLink::CVadadAnimLink(CVadadMotion* motion, CAnimInstance* legs, CAnimInstance* torso,
                               EventCallback callback)
    : motion(motion), legs(legs), torso(torso), callback(callback) {}

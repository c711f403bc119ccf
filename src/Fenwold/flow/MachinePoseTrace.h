#pragma once
// Where a player machine stands and looks, for following a run from its trace: with
// QUARNEL_TRACE=1 the logic step writes, every POSE_TRACE_PERIOD steps, the line
// "trace: machine at <x> <y> <z> heading <degrees> time <ms>": the model's origin, the heading
// of its front (from +x towards +y) and the game time. A driver outside the program reads it
// to turn the machine by its controls towards what it must shoot, and measures its waits in
// game time: on a busy machine the game runs slower than the wall clock.
#include <cstdint>

class AnimalVadad;

constexpr std::uint32_t POSE_TRACE_PERIOD = 5;  // logic steps between pose lines

// Writes the machine's pose line; nothing for a null machine or one without its motion.
void traceMachinePose(AnimalVadad* machine, std::uint32_t gameTime);

#pragma once
// Player 0's control style while a demo replays: the style the recording was made with, the
// player's own set aside until the replay ends, as the replay's key bindings are.
//
// A recording made with the keyboard and mouse says so itself (its steps carry the keyboard
// and mouse, and their bindings, from the first one on); for any other the demo settings the
// front end read for it (the link's DemoControlStyle, -1 when none were read) name the pad
// style; without either the player's own style stays.
#include <cstdint>

// True when the first step of the named demo that sampled a pad carries the keyboard and
// mouse: a keyboard-and-mouse recording. False for a pad recording and for a file that is
// not a demo or cannot be read.
bool demoRecordedWithKeyboardMouse(const char* demoFileName);

// The style the replay of the named demo plays with; the player's own is kept to give back.
// Taking it again while taken keeps the player's style first set aside.
void takeRecordedControlStyle(const char* demoFileName);
// The player's own style back; true when one had been set aside.
bool givePlayerControlStyleBack();
// Forgets a style taken and not given back, touching nothing else (test fixtures).
void resetRecordedControlStyle();

#pragma once
// Starting the program again at its very end. The game flow raises RelaunchRequested when
// the player returns to the main front end with the [PC] setting "Reboot" on; the last act
// of the program is then RelaunchIfRequested, which starts a fresh copy of this executable
// in the current folder, without arguments, and does not wait for it. A start that fails
// is not reported: the program is ending anyway.
extern bool RelaunchRequested;

void RelaunchIfRequested();

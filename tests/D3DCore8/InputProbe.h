#pragma once
// Keyboard and mouse on the headless input back end, reached from tests that also
// include the Direct3D headers (the two platform layers cannot share a source file).
namespace inputprobe {

bool start();  // COM, keyboard and mouse set up and acquired
void stop();
bool keyboardReads();  // a keyboard state read succeeds
bool mouseReads();     // a mouse read succeeds at its first try
int keyboardAcquireRequests();
int mouseAcquireRequests();

}  // namespace inputprobe

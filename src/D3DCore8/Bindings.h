#pragma once
// Forgets what the wrapper believes is bound (streams, vertex and pixel shaders, the last
// pass), so its next draw binds everything again. The state restore uses it, and so does
// code that draws on the device directly behind the wrapper's back (the debug lines).
class D3DCore;
void forgetBindings(class D3DCore& core);

/*
 * Resolves the back end afresh on each call from a borrowed pointer, so a swap takes effect at
 * once.
 */
#include "platform/dinput/InputBackend.h"

#include "platform/dinput/HeadlessInput.h"

namespace platform::dinput {

namespace {
InputBackend* g_backend = nullptr;
}

InputBackend& currentInputBackend() { return g_backend != nullptr ? *g_backend : headlessInput(); }

void setInputBackend(InputBackend* backend) { g_backend = backend; }

}  // namespace platform::dinput

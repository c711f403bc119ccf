#include "platform/win32/FileView.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// A page of a view whose file was cut short raises SIGBUS on access. While a copy runs on this
// thread, the handler jumps back to it; any other SIGBUS goes where it went before.
// Only the handler reads the guard, and the compiler cannot see it do so: volatile keeps the
// store before the copy (without it the optimiser drops it as overwritten unread), and the
// signal fences around the copy keep the copy's reads between the two stores.
thread_local sigjmp_buf* volatile t_copyGuard = nullptr;
struct sigaction g_previousBus {};
std::once_flag g_busHandlerInstalled;

void onBusError(int signal, siginfo_t* info, void* context) {
  if (sigjmp_buf* guard = t_copyGuard) {
    t_copyGuard = nullptr;
    siglongjmp(*guard, 1);
  }
  if (g_previousBus.sa_flags & SA_SIGINFO) {
    if (g_previousBus.sa_sigaction) {
      g_previousBus.sa_sigaction(signal, info, context);
      return;
    }
  } else if (g_previousBus.sa_handler != SIG_DFL && g_previousBus.sa_handler != SIG_IGN) {
    g_previousBus.sa_handler(signal);
    return;
  }
  // The fault comes back when the handler returns, and then ends the process as it would have.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(SIGBUS, &standard, nullptr);
}

void installBusHandler() {
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  // SA_NODEFER: the jump out of the handler restores no signal mask (that would be a system
  // call per copy), so SIGBUS must not be blocked while the handler runs.
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &g_previousBus);
}

}  // namespace

bool copyFromFileView(const FileView& view, std::size_t offset, void* out, std::size_t count) {
  if (!view.bytes || offset > view.size || count > view.size - offset) return false;
  std::call_once(g_busHandlerInstalled, installBusHandler);
  sigjmp_buf guard;
  if (sigsetjmp(guard, 0) != 0) return false;
  t_copyGuard = &guard;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(out, view.bytes + offset, count);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_copyGuard = nullptr;
  return true;
}

}  // namespace platform

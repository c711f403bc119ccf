// Start-up options of the sanitizer builds (the game and every test program), read by the
// address sanitizer's runtime before main; ASAN_OPTIONS still overrides each of them.
//
// intercept_tls_get_addr=0: the runtime records each thread's dynamic TLS blocks (those of
// libraries loaded later: Mesa's driver, LLVM, PulseAudio) as extra roots for the leak check,
// and guesses each block's extent from a header that an old C library put in front of it.
// Today's C library takes the block from malloc, so whenever a block happens to start 16
// bytes past a page boundary the runtime reads its own allocation header as that header and
// records a garbage range, which the leak check at exit then reads and dies on ("Tracer
// caught signal 11"). Without the records nothing is lost: the blocks are heap allocations
// that the leak check reaches through each thread's TLS vector, pointers held in them
// included.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}

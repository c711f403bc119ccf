// LeakSanitizer reads these suppressions from the test program itself. Mesa's software
// rasteriser keeps a few caches (shader variants compiled by LLVM, per-context tables)
// that it frees only when the driver is unloaded, which the offscreen context never
// does (GlContext.cpp); under load their release can race the exit-time leak check.
// Only allocations made inside the driver and LLVM are suppressed; our own are checked
// as everywhere else.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n";
}

// Built into every program and test of a sanitizer build: the sanitizers
// read these at start and at exit, before any option of the environment
// (which still overrides them).

// LeakSanitizer: allocations that system libraries keep for the life of
// the process are theirs, not ours, and must not decide a run's exit code.
// Everything reached only through our own code is still checked.
extern "C" const char* __lsan_default_suppressions() {
    // Qt's D-Bus connection (platform theme, accessibility) leaves the
    // library's own connection data behind on some runs.
    return "leak:libdbus-1.so\n";
}

// The leak check's own bookkeeping of the thread-local storage of loaded
// libraries goes wrong in this compiler's runtime once a database client
// has run on a thread of ours (the bounded opening of a connection): the
// check then crashes at exit ("Tracer caught signal 11") instead of
// reporting. Without that bookkeeping the check runs; only pointers kept
// solely in a loaded library's thread-local storage go unseen.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

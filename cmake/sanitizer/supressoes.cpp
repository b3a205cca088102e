// Built into every program and test of a sanitizer build. LeakSanitizer
// reads this list at exit: allocations that system libraries keep for the
// life of the process are theirs, not ours, and must not decide a run's
// exit code. Everything reached only through our own code is still checked.
extern "C" const char* __lsan_default_suppressions() {
    // Qt's D-Bus connection (platform theme, accessibility) leaves the
    // library's own connection data behind on some runs.
    return "leak:libdbus-1.so\n";
}

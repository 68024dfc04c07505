// Linked only into the web engine's test programs in the sanitizer build. The engine's own
// code (libQt6WebEngineCore, not built with the sanitizers) frees objects through a
// base-class sized delete, which AddressSanitizer reports as new-delete-type-mismatch when
// a page goes away, and keeps process-lifetime objects it never frees. Both are off for
// these programs alone and for the engine's library alone; every other check stays on.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libQt6WebEngineCore.so\n"; }

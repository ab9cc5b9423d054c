// The font configuration library keeps caches for the life of the process and
// never frees them; the leak checker of sanitized builds would report them on
// every test that draws text. The checker asks for this function by name.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

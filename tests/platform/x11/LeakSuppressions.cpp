// Libraries that Qt's X11 platform loads keep allocations for the life of the
// process and never free them: the font configuration library's caches and
// the message bus library's connection state. The leak checker of sanitized
// builds would report them on every test that opens a Qt window; it asks for
// this function by name.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

#pragma once

// What the leak check of sanitizer builds must not blame on our programs and
// tests: memory that the libraries under Qt keep to the end by design. Included
// once per program, by the file that holds its main().
//
// - Qt 6.4 keeps the images of a Qt Quick scene (its pixmap cache and the
//   textures made from it) past the scene's end, on the software renderer as on
//   the others.
// - On a real X display, Qt asks the session bus about the desktop, and libdbus
//   keeps a read buffer of that to the end.

#ifdef __SANITIZE_ADDRESS__
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QQuickPixmap::load\n"
           "leak:QSGRenderContext::textureForFactory\n"
           "leak:libdbus-1.so\n";
}

// Qt is built without frame pointers: only the slow unwinder reaches the Qt
// frames that the suppressions name.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif

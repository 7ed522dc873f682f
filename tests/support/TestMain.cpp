// Test main: GoogleTest under the program's offscreen application object with the C numeric locale, as the
// program itself runs.
#include "platform/ui/KorvaApplication.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

// The leak check's guess at the size of a library's thread-local block (libjpeg's, loaded with
// Qt's JPEG plugin) takes a block that merely lies 16 bytes into a page for one behind a header
// of old glibc, reads a size from before it and crashes the scan ("Tracer caught signal 11"),
// as the heap happens to fall. Those blocks are ordinary heap blocks here, reached through the
// thread's block table, so the check still sees what they hold without the guess.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    korva::KorvaApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}

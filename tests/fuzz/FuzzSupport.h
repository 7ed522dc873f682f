#pragma once
// Shared set-up for fuzz targets that need Qt (fonts, painting): an offscreen application
// object and the C numeric locale, created once.
#include <QGuiApplication>

#include <clocale>
#include <cstdlib>

namespace korva::fuzz {

inline void EnsureGuiApplication()
{
    static int argc = 1;
    static char name[] = "korva-fuzz";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace korva::fuzz

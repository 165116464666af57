#pragma once

#include <QApplication>

// One QApplication for the whole test program, created on first use.
inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "jotlet-help-test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

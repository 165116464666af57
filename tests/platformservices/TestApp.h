#pragma once

#include <QApplication>

// One QApplication for the whole test program, created on first use and kept
// reachable until exit.
inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

/*
 * Registers a QApplication environment during static initialisation, for tests that use widgets.
 */
#pragma once

#include <QApplication>

#include "QtTestEnvironment.h"

inline ::testing::Environment* const g_qtTestApp =
    ::testing::AddGlobalTestEnvironment(new QtTestEnvironment<QApplication>);

/*
 * Registers a QGuiApplication environment during static initialisation, for tests without widgets.
 */
#pragma once

#include <QGuiApplication>

#include "QtTestEnvironment.h"

inline ::testing::Environment* const g_qtTestApp =
    ::testing::AddGlobalTestEnvironment(new QtTestEnvironment<QGuiApplication>);

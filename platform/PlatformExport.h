#pragma once

// What the platform library offers the programs and libraries that link it.
// The library is built with hidden symbols, so that the code it holds of its
// own (and of the static libraries inside it) stays inside it; a class or
// function a platform header declares for use outside is marked
// JOTLET_PLATFORM_API. A Qt class (Q_OBJECT) is marked as a whole, so that
// its meta-object goes with it.

#define JOTLET_PLATFORM_API __attribute__((visibility("default")))

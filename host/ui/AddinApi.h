#pragma once

// The host's names for the add-in entry point. The contract itself belongs to
// the host automation interface (addin/host/AddinServer.h), so that add-in
// libraries see nothing of host/: they include that header and export
//
//   extern "C" JOTLET_ADDIN_EXPORT void jotlet_register_addins(hostapi::IClassRegistry* registry);

#include "addin/host/AddinServer.h"

#define JOTLET_ADDIN_EXPORT __attribute__((visibility("default")))

namespace hostui {

using IAddin = hostapi::IAddin;
using IAddinRegistry = hostapi::IClassRegistry;
using JotletRegisterAddinsFn = hostapi::RegisterAddinsFn;
inline constexpr const char* kRegisterAddinsSymbol = hostapi::kRegisterAddinsSymbol;

}  // namespace hostui

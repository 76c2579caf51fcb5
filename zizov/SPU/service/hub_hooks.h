// What the hub's core asks of the image and of the services that come later.
#pragma once

#include <cstdint>

#include "kernel/arch/image.h"

namespace spu::hooks {

inline const char* KernelVersion() { return _mrl_version_string; }
inline constexpr unsigned kBuildNumber = 1;

/// The image's what-strings, each ending in its newline, one after the other.
const char* WhatStrings();

/// Systick's: its watchdogs stay quiet while any reason bit is set.
void SuspendSystickWatchdogs(uint32_t reason, bool suspend);

}  // namespace spu::hooks

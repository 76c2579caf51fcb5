// How the projector control logs: errors and warnings at the owning filter's debug level, with
// the source file of the call; traces and log lines as they stand.
#pragma once

#include "vrn/core/CLogger.h"

#define PROJECTOR_ERROR(...) \
  VRN_LOG_AT(host_.DebugLevel(), vrn::kErrorLevel, vrn::prefix::kError, __VA_ARGS__)
#define PROJECTOR_WARNING(...) \
  VRN_LOG_AT(host_.DebugLevel(), vrn::kWarningLevel, vrn::prefix::kWarning, __VA_ARGS__)

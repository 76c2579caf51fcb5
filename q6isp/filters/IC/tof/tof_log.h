// How the sequencer logs: errors and warnings at the owning filter's debug level, with the source
// file of the call; plain lines as they stand.
#pragma once

#include "vrn/core/CLogger.h"

#define TOF_ERROR(...) \
  VRN_LOG_AT(host_->DebugLevel(), vrn::kErrorLevel, vrn::prefix::kError, __VA_ARGS__)
#define TOF_WARNING(...) \
  VRN_LOG_AT(host_->DebugLevel(), vrn::kWarningLevel, vrn::prefix::kWarning, __VA_ARGS__)

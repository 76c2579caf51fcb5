// The detection code's error lines, from the library's own log source.
#pragma once

#include "vrn/core/CLogger.h"

namespace ac_det_log {
inline constexpr char kSource[] = "acallcpp";
}

/// One error line of the detection node or its entry points.
#define AC_DET_ERROR(...) \
  CLogger::Error(vrn::prefix::kError, ac_det_log::kSource, __LINE__, __VA_ARGS__)

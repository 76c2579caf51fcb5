// How the tracker's code reports an error: the framework logger's error call, under the
// library's source name.
#pragma once

#include "vrn/core/CLogger.h"

namespace ac_trk {
inline constexpr char kLogSource[] = "acallcpp";
}  // namespace ac_trk

#define AC_TRK_ERROR(...) \
  CLogger::Error(vrn::prefix::kError, ac_trk::kLogSource, __LINE__, __VA_ARGS__)

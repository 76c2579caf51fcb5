// The boards' connectivity and group tables, as the board selection chooses among them.
#pragma once

#include <span>

#include "q6isp/common/misc/channel_connectivity.h"

namespace board_tables {

struct sConnectivityTables {
  std::span<const sVirtualChannel, 6> z7vP1, z7vP2, z7vEvt, z7vCard2, z7vCard3, z7vCard4;
  std::span<const sVirtualChannel, 6> w905P1, w905P2, w905Evt, w905Card1, w905Card2;
  std::span<const sVirtualChannel, 6> t8q;
  std::span<const sVirtualChannel, 4> defaults;
  std::span<const sMultiChannelGroup, 2> z7vGroups, w905Groups, t8qGroups;
  std::span<const sMultiChannelGroup, 1> defaultGroups;
};

extern const sConnectivityTables kConnectivityTables;

}  // namespace board_tables

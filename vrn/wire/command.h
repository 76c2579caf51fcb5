// The records that begin the framework's command protocol on a host channel "IO": the header of
// every record, and the two system commands whose records every image shares. The reply is written
// over the request. Records may lie at any address, so their fields have no alignment. Each image
// names its own statuses, so the records take the status type as a parameter.
#pragma once

#include <cstdint>

#include "base/wire.h"

namespace vrn::wire {

/// The start of every record, and the whole of one without arguments.
template <typename Status>
struct CommandHeader {
  base::Le<uint32_t> host_word;  ///< Comes back unchanged.
  base::Le<uint16_t> id;
  base::Le<Status> status;
};

template <typename Status>
struct PrintEnableCommand {
  CommandHeader<Status> header;
  base::Le<uint32_t> enable;  ///< The reply holds the previous setting.
};

template <typename Status>
struct BuildInfoCommand {
  CommandHeader<Status> header;
  char platform[32];
  char link_time[32];
  char release[32];
  char toolchain_name[32];
  char toolchain_version[32];
};

}  // namespace vrn::wire

// The host's VIO commands as the channel-command switch hands them to the VIO filter: one row a
// command id, each turning the record's channel and argument words into one filter call. Group
// 0x62xx properties reach the filter as property writes of channel 0.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "q6isp/wire/command.h"

class CVioProcQ8;

namespace vio {

/// Runs the command in `record` (the whole record as received, its reply written over it) on
/// `filter`; nothing when the id is not a VIO command. The list of CISP_CMD_CH_VIO_SET_CONFIG
/// is taken from the record only as far as the record reaches.
std::optional<q6isp::wire::Status> HostCommand(CVioProcQ8& filter, std::span<std::byte> record);

}  // namespace vio

// One valid command record for each of the camera's 854 command ids, as the host's driver sends
// it: the id's record from q6isp/wire with plausible values. An id whose record has no layout of
// its own is its header: the 8-byte command header for a system command, and for a channel
// command the channel header with zero arguments and room for a short reply. The hostile host
// bends these; a scenario may send them as they stand. SYNTHETIC: the values are plausible ones
// chosen for the rig, not taken from a host driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"

namespace rig::camera_records {

/// A channel command whose arguments no q6isp/wire record lays out: its channel header, then
/// words of 0, which most such commands read as their arguments or write as their reply.
using UnlaidChannelRecord = q6isp::wire::sCIspCmdChArray<uint32_t, 13>;
static_assert(sizeof(UnlaidChannelRecord) == 64 &&
              offsetof(UnlaidChannelRecord, values) ==
                  sizeof(q6isp::wire::sCIspControllerCmdHdrCh));

/// The host memory that records name, as the host placed it: rings of the two links, and a
/// block for the tables, files, frames and names that a record points at. Addresses as the
/// camera sees them; 0 where the host placed nothing, which leaves the record's field 0.
struct HostPlaces {
  /// The neural engine's link (CISP_CMD_IPC_ENDPOINT_SET): read ring, then write ring.
  q6isp::wire::EndpointRings neural{};
  /// The always-on processor's link, endpoints 0 to 2 (CISP_CMD_CH_MC_AOP_ISP_ENDPOINT_INFO_SET).
  q6isp::wire::EndpointRings motion[3]{};
  /// A block of host memory that records point into.
  uint32_t block = 0;
  uint32_t block_size = 0;
};

/// Writes the plausible values of one record, beyond its header and channel word.
using Fill = void (*)(std::span<std::byte> record, const HostPlaces& places);

/// One row: an id, the size of its record, and whether it is a channel command, whose channel
/// word lies at byte 8 (every id that the system command processor does not take itself).
struct CameraRecord {
  uint16_t id;
  uint32_t size;
  bool channel;
  Fill fill;
};

/// Every id's row, in the order of the camera's name table.
std::span<const CameraRecord> CameraRecords();
/// The row of `id`; null for an id that no row has.
const CameraRecord* FindRecord(uint16_t id);

/// "CISP_CMD_" and the rest of the id's name; "?" for an id that no row has.
const char* CommandName(uint16_t id);

/// The bytes of `row`'s record: header (id, status 0), `channel_word` at byte 8 of a channel
/// command, the row's plausible values.
std::vector<std::byte> Encode(const CameraRecord& row, uint32_t channel_word,
                              const HostPlaces& places);

/// Whether the system command processor takes `id` itself: 0x0000-0x0021 where it has a row,
/// the neural-engine endpoints, SPMI, multi-camera sessions and the motion link.
constexpr bool IsSystemCommand(uint16_t id) {
  using namespace q6isp::wire;
  if (id <= CISP_CMD_SUSPEND) {
    return id != CISP_CMD_REG_FILE_LOAD && id != CISP_CMD_BOOT && id != CISP_CMD_PING;
  }
  return id == CISP_CMD_IPC_ENDPOINT_SET || id == CISP_CMD_IPC_ENDPOINT_UNSET ||
         (id >= CISP_CMD_SPMI_READ && id <= CISP_CMD_SET_DSID_CLR_REG_BASE) ||
         (id >= CISP_CMD_MULTICAM_SESSION_CREATE && id <= CISP_CMD_MULTICAM_SESSION_STATUS) ||
         (id >= CISP_CMD_CH_MC_ACCELERATE_SET && id <= CISP_CMD_CH_MC_DATARATE_GET);
}

}  // namespace rig::camera_records

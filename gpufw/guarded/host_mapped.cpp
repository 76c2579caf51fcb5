// gpufw_b takes the init data through the host's own mappings, runs the host's power-up sequence,
// and turns map requests into secure cache flushes in the guarded section.
#include "gpufw/access.h"
#include "gpufw/guarded/gate.h"
#include "gpufw/mmu.h"
#include "gpufw/settings.h"
#include "gpufw/wire/messages.h"
#include "kernel/abort.h"
#include "kernel/dev/timeout.h"
#include "kernel/endpoints/mbi.h"

namespace gpufw {

void orvInitRecordsFind();

namespace {

/// Rows 0, then 6, 7, 5, 8, 9, 10, 11, 2 and 12 when the host names them.
constexpr uint32_t kWindows[] = {0, 6, 7, 5, 8, 9, 10, 11, 2, 12};
constexpr uint32_t kMaxSequence = 4096;

}  // namespace

void OrvInitDataReceiveHostMapped() {
  uint64_t word = 0;
  const MRL_status status =
      MRL_mbi_endpoint_receive_msg(wire::kMessagesEndpoint, &word, MRL_WAIT_FOREVER);
  if (status != MRL_ST_OK || (word & wire::gfx_msgs::kTypeMask) != wire::gfx_msgs::kInit)
    MRL_abort("Unable to grab init data from host");
  const uint64_t address = wire::kAddress.in(word) | wire::kHostMappedBase;
  const auto bytes = HostBytes(address, sizeof(wire::GfxInitData));
  if (!bytes) MRL_abort("Unable to grab init data from host");
  orvHost.init = *base::Load<wire::GfxInitData>(*bytes);
  if (orvHost.init.host_mapped == 0)
    MRL_abort(
        "Host-mapped FW allocations are disabled, but FW only supports enabled "
        "(init_data_addr=0x%llx)!",
        static_cast<unsigned long long>(address));
  orvInitRecordsFind();
  const wire::GfxWindowRow& main = orvHost.config->windows[wire::kMainWindow];
  orvWindows.rows[wire::kMainWindow] = {
      .physical = main.physical, .base = hal::Address(main.virtual_address), .size = main.size};
  orvSettingsLoad(*orvHost.config, *orvHost.control);
}

void OrvInitDataApplyHostMapped() {
  for (const uint32_t index : kWindows) {
    const wire::GfxWindowRow& row = orvHost.config->windows[index];
    if (index != 0 && row.physical == 0) continue;
    orvWindows.rows[index] = {
        .physical = row.physical, .base = hal::Address(row.virtual_address), .size = row.size};
  }
}

void OrvAInitSequence() {
  const Registers gpu = Gpu();
  uint64_t address = orvHost.init.init_sequence;
  // The host must end the list; it is bounded by its mapping and by a fixed count all the same.
  for (uint32_t i = 0; i < kMaxSequence; ++i, address += sizeof(wire::GfxInitSequenceEntry)) {
    const auto bytes = HostBytes(address, sizeof(wire::GfxInitSequenceEntry));
    if (!bytes) MRL_abort("OrvAInitSequence unknown seq type %u", 0xFFFFFFFFu);
    const auto entry = *base::Load<wire::GfxInitSequenceEntry>(*bytes);
    switch (entry.kind) {
      case wire::GfxInitSequenceEntry::kEnd:
        return;
      case wire::GfxInitSequenceEntry::kWrite32:
        gpu.write32(entry.offset, static_cast<uint32_t>(entry.value));
        break;
      case wire::GfxInitSequenceEntry::kWrite64:
        gpu.write64(entry.offset, entry.value);
        break;
      case wire::GfxInitSequenceEntry::kWriteShifted:
        gpu.write64(entry.offset, entry.value >> (entry.shift % 64));
        break;
      default:
        MRL_abort("OrvAInitSequence unknown seq type %u", static_cast<unsigned>(entry.kind));
    }
  }
}

void OrvSecureCacheFlush() {
  orvForEachMapRow([](const wire::GfxInitRegion& row) {
    const uint32_t context = row.context;
    const MRL_status result = JkgFlush(context);
    if (result == MRL_ST_BAD_ARGUMENT)
      MRL_abort("Unable to perform secure cache flush, invalid context ID:0x%X", context);
    if (result != MRL_ST_OK && result != 2)
      MRL_abort("Unable to perform secure cache flush, MRL_status:0x%X", result);
  });
}

}  // namespace gpufw

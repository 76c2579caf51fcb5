// A console's input and output devices.
#include "kernel/endpoints/console.h"

#include <algorithm>
#include <array>

#include "kernel/core/heap.h"

namespace {

// Control operations that a console asks of a character device.
constexpr mrl_dev_operation kSetReceiveCallback = 21;
constexpr mrl_dev_operation kSetReceiveThreshold = 33;
constexpr mrl_dev_operation kSetTimeoutCallback = 34;
constexpr mrl_dev_operation kEnableReceiveTimeout = 37;

constexpr uint32_t kReceiveThreshold = 4;

// True when the device accepted the callback. The device is given the address of the console's
// semaphore, so the console must stay where it is while the device may call.
bool OfferCallback(mrl_console& console, mrl_device& device, mrl_dev_operation operation) {
  return device.Control(operation, &_mrl_semaphore_signal_callback, &console.received) == MRL_ST_OK;
}

// Advances by what the device took, not by what was offered: if it takes 20 bytes of a 32-byte
// chunk, the next chunk starts at byte 20 of the rest.
MRL_status WriteTo(mrl_device& device, std::string_view text) {
  std::array<std::byte, 32> chunk;  // A transfer wants memory that it may write to.
  while (!text.empty()) {
    const size_t size = std::min(text.size(), chunk.size());
    std::ranges::copy(std::as_bytes(std::span(text).first(size)), chunk.begin());
    size_t moved = 0;
    MRL_TRY(device.TransferBlocking(MRL_XFER_MEM_TO_DEV, std::span(chunk).first(size), moved));
    // A success that moved nothing would otherwise repeat the same chunk forever.
    if (moved == 0) return MRL_ST_FULL;
    text.remove_prefix(moved);
  }
  return MRL_ST_OK;
}

}  // namespace

MRL_status MRL_console_set_input_device(mrl_console* console, mrl_device* device) {
  console->input_signals = OfferCallback(*console, *device, kSetReceiveCallback);
  if (console->input_signals) {
    // Characters may be batched only if the device also reports a batch that stays short.
    const bool batches = OfferCallback(*console, *device, kSetTimeoutCallback);
    if (batches) device->Control(kSetReceiveThreshold, kReceiveThreshold);
    device->Control(kEnableReceiveTimeout, batches);
  }
  console->input = device;
  return MRL_ST_OK;
}

MRL_status MRL_console_add_output_device(mrl_console* console, mrl_device* device) {
  const size_t count = console->outputs.size() + 1;
  // The first call passes null, which makes this a plain allocation. On failure the old array is
  // still valid and the console is unchanged. On success the array may have moved, so nobody may
  // be walking it meanwhile.
  void* grown = realloc(console->outputs.data(), count * sizeof(mrl_device*));
  if (grown == nullptr) return MRL_ST_NO_MEMORY;
  console->outputs = {static_cast<mrl_device**>(grown), count};
  console->outputs.back() = device;
  return MRL_ST_OK;
}

MRL_status MRL_console_write(const mrl_console* console, std::string_view text) {
  MRL_status result = MRL_ST_OK;
  for (mrl_device* device : console->outputs) {
    const MRL_status status = WriteTo(*device, text);
    // A failing device does not keep the text from the devices after it.
    if (result == MRL_ST_OK) result = status;
  }
  return result;
}

// The host's GPU driver, as far as the firmware's host link goes: it lays out the init data and
// the shared records, maps them for the firmware (or names its own mappings to a guarded image),
// sends the init word, and speaks "gfx_msgs" and "gfx_ints" with the rings behind them.
//
//   GpuDriver driver(gpu, {.host_mapped = false});
//   gpu.Boot();
//   driver.SendInit();
//   driver.AwaitReady();
//   driver.DeviceControl(wire::ValueArguments{.type = 20});
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gpufw/wire/messages.h"
#include "gpufw/wire/shared_layout.h"
#include "rig/hosts/kernel/coprocessor.h"

namespace rig {

class GpuDriver {
 public:
  struct Options {
    /// The image reaches host memory through the host's own mappings (gpufw_b).
    bool host_mapped = false;
  };

  struct LogLine {
    uint32_t queue;
    uint32_t number;
    uint64_t time;
    std::string text;
  };

  GpuDriver(Coprocessor& gpu, Options options);

  /// Where the firmware sees a buffer of the host's.
  uint64_t FirmwareAddress(uint64_t bus_address) const;
  uint64_t FirmwareAddress(const HostBuffer& buffer) const {
    return FirmwareAddress(buffer.address);
  }
  bool host_mapped() const { return options_.host_mapped; }
  /// The bus address of a firmware address of host memory.
  uint64_t BusOf(uint64_t firmware_address) const { return firmware_address - FirmwareAddress(0); }

  /// The init word: the block's physical address, or the low bits of its host mapping.
  uint64_t InitWord() const;
  void SendInit();
  /// Until the firmware has set its ready word.
  void AwaitReady(Duration limit = kReplyLimit);

  gpufw::wire::GfxInitData& init() { return At<gpufw::wire::GfxInitData>(init_); }
  gpufw::wire::GfxRootRecord& root() { return At<gpufw::wire::GfxRootRecord>(root_); }
  gpufw::wire::GfxControlRecord& control() { return At<gpufw::wire::GfxControlRecord>(control_); }
  gpufw::wire::GfxConfigRecord& config() { return At<gpufw::wire::GfxConfigRecord>(config_); }
  gpufw::wire::GfxFaultRecord& fault() { return At<gpufw::wire::GfxFaultRecord>(fault_); }

  /// Adds a row to the region list, which the firmware maps at start-up.
  void AddRegion(uint64_t firmware_address, uint64_t bus_address, uint16_t pages, bool cacheable);

  /// Appends an entry to the device-control ring and kicks.
  template <typename Arguments>
  void DeviceControl(const Arguments& arguments, uint32_t kick = 0) {
    PushEntry(gpufw::wire::kDeviceControlRing, base::BytesOf(arguments));
    Kick(kick);
  }
  void PushWork(uint32_t ring, const gpufw::wire::GfxWorkEntry& entry) {
    PushEntry(ring, base::BytesOf(entry));
  }
  void Kick(uint32_t ring) {
    gpu_.host().Send(gpufw::wire::kInterruptsEndpoint, gpufw::wire::gfx_ints::Kick(ring));
  }
  /// The firmware's read index of a host ring.
  uint32_t RingRead(uint32_t ring);
  /// Waits until the firmware has taken every entry of the ring.
  void AwaitRingDrained(uint32_t ring, Duration limit = kReplyLimit);

  /// Appends a map request and tells the firmware.
  void RequestMapping(const gpufw::wire::GfxInitRegion& row);
  uint32_t MapRingRead();

  /// New lines of the firmware log, oldest first; advances the host's read indices.
  std::vector<LogLine> ReadLog();
  /// The index words of log queue `queue`.
  gpufw::wire::GfxRingIndices& log_indices(uint32_t queue) {
    return gpu_.host().board().bus().At<gpufw::wire::GfxRingIndices>(log_indices_.address +
                                                                     queue * 32);
  }
  /// Waits for a line that contains `text`, after the one that the last call found.
  LogLine AwaitLog(std::string_view text, Duration limit = kReplyLimit);
  /// Every line that the waits have read.
  const std::vector<LogLine>& log() const { return log_; }
  /// Notification words received so far.
  uint64_t notifications() const { return notifications_; }
  /// Until more than `count` have come.
  void AwaitNotifications(uint64_t count, Duration limit = kReplyLimit);

  /// The statistics records written since the last call.
  std::vector<gpufw::wire::GfxStatsEntry> ReadStatistics();
  std::vector<gpufw::wire::GfxTraceRecord> ReadTrace();

  /// The bus address of the init block.
  uint64_t init_address() const { return init_.address; }

  /// The page shared with the page-protection layer.
  uint64_t handoff_address() const { return handoff_.address; }
  /// The table of the GPU contexts' address spaces, which the page-protection layer fills.
  uint64_t context_table_address() const { return contexts_.address; }

  /// The counter-sample ring, which the host sets with device-control type 4.
  const HostBuffer& sample_ring() const { return sample_ring_; }

 private:
  template <typename T>
  T& At(const HostBuffer& buffer) {
    return gpu_.host().board().bus().At<T>(buffer.address);
  }
  HostBuffer Shared(uint64_t size);
  void Lay();
  void LayInitData();
  void LayRootRecord();
  void LayMapRing();
  void LayWindows();
  void LayHandoff();
  void LayRing(gpufw::wire::GfxRingPointers& pointers, uint64_t entries_size);
  void PushEntry(uint32_t ring, std::span<const std::byte> bytes);

  Coprocessor& gpu_;
  Options options_;
  std::vector<HostBuffer> shared_;
  HostBuffer init_, regions_, root_, control_, config_, fault_, map_ring_, map_indices_, map_rows_,
      power_, utilisation_, log_indices_, log_entries_, log_texts_, sample_ring_;
  HostBuffer handoff_, contexts_;
  uint32_t region_rows_ = 0;
  uint64_t notifications_ = 0;
  std::vector<LogLine> log_;
  size_t log_matched_ = 0;
};

}  // namespace rig

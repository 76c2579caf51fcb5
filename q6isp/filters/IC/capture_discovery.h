// Device discovery of a capture filter's channel, shared by both capture lines over the capture
// filter's face: the image sensor, its calibration memory and sections, the focus actuator or
// stabiliser, the strobe and the LED, each found by probing its table and remembered per channel
// by the table index that answered. The lines differ only in the rows of sDiscoveryLine.
//
// Everything runs on the filter's task. The host's module description is copied out of the host
// window before a probe sees it; a block that does not lie whole inside the window is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "q6isp/bases/probe_tables.h"
#include "q6isp/drivers/NVMParser/CNVStorage.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

class CCaptureFilterFace;
class CImageSensor;

/// The display ambient-light calibration: a window of the calibration memory.
class CNVStorageDispAlsCal final : public CNVStorage {
 public:
  static constexpr uint32_t kDeviceId = 0x20E;
  static constexpr int32_t kStart = 0x20E;
  CNVStorageDispAlsCal(const char* name, CObject* parent, CNVStorage* memory, uint32_t size);
  /// 0 without access when `offset` is negative or the range leaves the window.
  uint32_t Read(int offset, uint8_t* buffer, uint32_t length) override;
  uint32_t Write(int offset, const uint8_t* buffer, uint32_t length) override;
  uint32_t SetBank(uint32_t) override { return 1; }
  uint32_t GetCurrentBank() override { return 0; }
  uint32_t GetBankCount() override { return 1; }
  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }
  uint32_t SizeGet() const { return size_; }

 private:
  bool Inside(int offset, uint32_t length) const;
  CNVStorage* memory_;
  uint32_t size_;
};

namespace capture_discovery {

/// The fake-sensor id that asks for the real sensor back, which no filter supports.
inline constexpr uint32_t kRealSensorId = 0;

/// The table index a search ends on. From `start`, each entry that `present` reports is probed;
/// the search moves to the next entry, or to 0 after the last one, until `probe` answers true or
/// the start comes round again. A missing start entry probes nothing. Answers the entry that
/// answered, else `start`.
template <typename Present, typename Probe>
uint64_t SearchFrom(uint64_t start, Present present, Probe probe) {
  if (!present(start)) return start;
  uint64_t index = start;
  do {
    if (probe(index)) return index;
    index = present(index + 1) ? index + 1 : 0;
  } while (index != start);
  return start;
}

/// The host's module description block: this header, then `payloadBytes` of NVM image.
struct sHostModuleHeader {
  uint32_t expectedSensorId;  ///< 0 accepts any chip.
  uint32_t nvmImageBytes;
  uint32_t reserved[6];
  uint32_t payloadBytes;  ///< The header's ninth word.
};
static_assert(sizeof(sHostModuleHeader) == 36 && offsetof(sHostModuleHeader, payloadBytes) == 32);

/// The largest payload a module description may carry: the largest NVM image a driver copies.
inline constexpr uint32_t kMaxModulePayload = 16 * 1024;

/// Whether [address, address + bytes) lies inside [base, base + size), without wrapping.
constexpr bool InsideWindow(uint64_t base, uint64_t size, uint64_t address, uint64_t bytes) {
  if (address < base || bytes > size) return false;
  return address - base <= size - bytes;
}
/// The bytes to copy of a module block at `address` whose header says `payloadBytes`: header and
/// payload, when both lie inside the host window [base, base + size) and the payload is at most
/// kMaxModulePayload; 0 otherwise.
constexpr uint64_t ModuleBlockBytes(uint64_t base, uint64_t size, uint64_t address,
                                    uint32_t payloadBytes) {
  if (payloadBytes > kMaxModulePayload) return 0;
  const uint64_t bytes = uint64_t{sizeof(sHostModuleHeader)} + payloadBytes;
  return InsideWindow(base, size, address, bytes) ? bytes : 0;
}

/// The module description a sensor probe is handed, copied from the host's block.
class CModuleDeviceData {
 public:
  /// Copies the block at `hostAddress` (0: none). Without a block, or when the header or header
  /// plus payload does not lie inside the host window, or the payload is longer than
  /// kMaxModulePayload, there is no module data. The NVM image is the payload, at most its length.
  bool Load(uint64_t hostAddress);
  /// Null without module data.
  const sSensorModuleDeviceData* Get() const { return loaded_ ? &record_ : nullptr; }

 private:
  sSensorModuleDeviceData record_{};
  std::unique_ptr<uint8_t[]> payload_;
  bool loaded_ = false;
};

/// Where the two lines' discovery differs.
struct sDiscoveryLine {
  /// The module description's boot argument of each channel.
  const uint8_t* moduleBootArguments;
  size_t moduleBootArgumentCount;
  /// The sensor's input clock is switched on for the probe.
  bool clockForProbe;
  /// "SMB HW not ok" is logged only at debug level 10 and above.
  bool busErrorAtErrorLevel;
  /// The sensor discovery's own name line.
  bool printName;
};
extern const sDiscoveryLine kClassicDiscovery;
extern const sDiscoveryLine kCoreDiscovery;

/// The memory formats' section layout.
struct sNVSectionLayout {
  uint32_t offset;
  uint32_t size;
};
struct sNVLayout {
  sNVSectionLayout serialNumber;
  sNVSectionLayout colorCal;
  sNVSectionLayout lscCal;
  sNVSectionLayout dpc;
  sNVSectionLayout dispAlsCal;  ///< In the memory itself, not in a page.
};
/// The layout of memory format `format` (1-4); every size 0 for another format.
sNVLayout NVLayoutOf(uint32_t format);

/// The discovery of one filter's channel, over its face.
class CDeviceDiscovery {
 public:
  CDeviceDiscovery(CCaptureFilterFace& filter, const sDiscoveryLine& line);

  /// The sensor probe; `clockWasOn`: the sensor's input clock stays on afterwards.
  uint64_t SensorDiscover(bool clockWasOn);
  uint64_t FakeSensorDiscover(uint64_t index, const char* name, const sFakeSensorProbeRow* table,
                              uint32_t fakeId);
  uint64_t AutoFocusDiscover(uint64_t index, const char* name, const AutoFocusProbe* table);
  uint64_t StrobeDiscover(uint64_t index, const char* name);
  uint64_t NVStorageDiscover(uint64_t index, const char* name);
  uint64_t LEDDiscover(uint64_t index, const char* name);
  void ProcessNVStorage();
  /// The reset's sequence: calibration memory, the found sensor's start-up (`bootSpawn` starts the
  /// sensor's boot task when it needs one), focus, strobe, LED, the middle three each followed by
  /// its trace event (the caller traces the reset's start). Only while the devices are not
  /// initialised and the bus works.
  void DevicesDiscover(void (*bootSpawn)(CCaptureFilterFace& filter));

  /// The three task signals a sensor is handed (frame start, vertical sync, DMA done).
  void SensorSignalsAttach(CImageSensor* sensor);
  /// Default tuning parameters in place of the channel's (unregistered and deleted first).
  void DefaultTuningInstall();
  /// The module's ids for the lens service.
  void LensServiceTell(CImageSensor* sensor);
  /// A fake sensor in place of the channel's: the dummy (0xBEEF) or, for any other id but 0, the
  /// fake-sensor table's first that answers `id`; the table index found. Nothing when the dummy is
  /// asked for and the filter has none. The caller then starts its capture configuration again.
  std::optional<uint64_t> FakeSensorInstall(uint32_t id);

 private:
  /// Deletes the discovered sensor before a fake one takes its place, once nothing that outlives it
  /// (the power supply's device of the sensor rail, the tuning parameters) points to it. The dummy
  /// sensor, which the filter keeps, is only forgotten.
  void DiscoveredSensorDelete();
  void TuningInstall(CImageSensor* sensor, SensorTuningCreate create);
  void NVSectionsGive(CImageSensor* sensor);
  /// The module configuration byte of the serial-number section.
  uint8_t ModuleConfigByte();
  uint64_t ModuleBootArgument() const;

  CCaptureFilterFace& filter_;
  const sDiscoveryLine& line_;
};

}  // namespace capture_discovery

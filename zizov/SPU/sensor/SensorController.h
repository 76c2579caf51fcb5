// The multiplexer between one physical sensor and its clients (host endpoints and other services).
//
// It keeps a fixed table of clients with the interval, batch interval, delivery mode and power mode
// each asks for; works out from them what the sensor must run at; and for every report the driver
// produces decides which clients get it (decimation by due time), dithers the axis values by up to
// half a count, and hands the report to each chosen client's data callback.
//
// Everything runs on the sensor service's loop. The earliest due time is a cache: every change of
// intervals or phases, and every sample delivery, makes it unknown.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/SPU/service/spu.h"

class PellumSensor;

/// One client's requests. Kinds, as `set` and `get` name them:
namespace client_kind {
inline constexpr uint32_t kDeliveryMode = 1;  ///< 1 decimated by due time, else every report.
inline constexpr uint32_t kInterval = 2;      ///< µs; 0 = none.
inline constexpr uint32_t kBatch = 3;         ///< µs.
inline constexpr uint32_t kPowerMode = 4;     ///< 0, 1 or 2.
inline constexpr uint32_t kFirstExtra = 256, kSecondExtra = 257;
}  // namespace client_kind

class SensorClientEntry {
 public:
  static constexpr uint8_t kDecimated = 1;

  const void* client() const { return client_; }
  bool free() const { return client_ == nullptr; }
  /// Has a client that wants data.
  bool active() const { return client_ != nullptr && interval_ != 0; }

  void claim(const void* client) { client_ = client; }
  void release() { *this = SensorClientEntry(); }
  /// An unknown kind changes nothing, and reads 0.
  void set(uint32_t kind, uint32_t value);
  uint32_t get(uint32_t kind) const;

  uint32_t interval() const { return interval_; }
  uint8_t delivery_mode() const { return delivery_mode_; }
  uint32_t phased_interval() const { return phased_interval_; }
  uint64_t due() const { return due_; }
  void phase(uint32_t sensor_interval, uint64_t due) {
    phased_interval_ = sensor_interval;
    due_ = due;
  }

 private:
  const void* client_ = nullptr;
  uint32_t phased_interval_ = 0;  ///< The sensor's interval when the entry was phased, µs.
  uint64_t due_ = 0;              ///< Report time from which the next report is wanted, µs.
  uint32_t interval_ = 0;
  uint32_t batch_ = 0;
  uint8_t delivery_mode_ = kDecimated;
  uint8_t power_mode_ = 0;
  uint32_t extras_[2] = {};
};

class SensorController {
 public:
  static constexpr size_t kClients = 8;
  static constexpr uint64_t kUnknown = UINT64_MAX;

  /// Bits of `flags()`.
  static constexpr uint8_t kFlagProperty34 = 1 << 0, kFlagBelowCap = 1 << 1, kFlagCap = 1 << 2,
                           kFlagDecimation = 1 << 3;

  /// Links the sensor to this controller.
  explicit SensorController(PellumSensor& sensor, uint8_t flags = kFlagDecimation);
  SensorController(const SensorController&) = delete;
  SensorController& operator=(const SensorController&) = delete;

  virtual spu::Status start() { return spu::kOk; }
  /// The interval the sensor must run at, 0 when no client wants data.
  virtual uint32_t requestedInterval();
  void setClientInterval(uint32_t interval, const void* client);
  void setClientBatch(uint32_t batch, const void* client);
  uint32_t effectiveBatchInterval() const;
  void setClientPowerMode(uint32_t mode, const void* client);
  /// The smallest non-zero request of the active clients.
  uint32_t powerModeRequest() const;
  /// The sensor now runs at `interval`: every active client keeps its phase.
  void rateChanged(uint32_t interval);

  /// `report` is a report header followed by its payload; `attachments` a chain of records whose
  /// u32 at offset 4 is the record's size, appended in order.
  void deliverReport(spu::Bytes report, SPUServiceDescriptor* descriptor, bool index1,
                     uint32_t flags, spu::Bytes attachments = {});

  // The table.
  SensorClientEntry* find(const void* client);
  /// Stops the processor with "mux table full" when no entry is left.
  SensorClientEntry& findOrClaim(const void* client);
  void setKind(const void* client, uint32_t kind, uint32_t value);
  uint32_t getKind(const void* client, uint32_t kind);
  std::array<SensorClientEntry, kClients>& entries() { return entries_; }

  uint8_t flags() const { return flags_; }
  void setFlag(uint8_t flag, bool on) { flags_ = on ? flags_ | flag : flags_ & ~flag; }
  uint32_t testMode() const { return test_mode_; }
  void setTestMode(uint32_t mode) { test_mode_ = mode; }
  void setTestSignal(uint32_t sub_mode, uint32_t level) {
    test_sub_mode_ = sub_mode;
    test_level_ = level;
  }
  void setTestClient(const void* client) { test_client_ = client; }

 protected:
  uint32_t SmallestActiveInterval();

 private:
  static constexpr size_t kLongestReport = 256;

  uint32_t Smallest(uint32_t kind, bool active_only) const;
  uint64_t EarliestDue();
  void Perturb(std::span<std::byte> report, size_t count, size_t stride);
  bool Wants(const SensorClientEntry& entry, uint64_t time, bool index1, uint32_t flags) const;

  PellumSensor& sensor_;
  uint64_t earliest_due_ = kUnknown;
  std::array<SensorClientEntry, kClients> entries_{};
  const void* test_client_ = nullptr;
  uint32_t test_mode_ = 0;
  uint32_t test_deliveries_ = 0;
  uint8_t flags_;
  uint32_t test_sub_mode_ = 0;
  uint32_t test_level_ = 0x8000;
};

/// A controller as the accelerometer has it: the interval it asks for is capped at 1250 µs.
class CappedSensorController final : public SensorController {
 public:
  static constexpr uint32_t kCap = 1250;

  explicit CappedSensorController(PellumSensor& sensor)
      : SensorController(sensor, kFlagProperty34 | kFlagCap | kFlagDecimation) {}

  uint32_t requestedInterval() override;
};

/// Report types whose payload carries x, y, z at offsets 6, 10 and 14.
constexpr bool SPU_is_axis_report(uint16_t type) {
  return type == 193 || type == 194 || type == 195 || type == 211;
}

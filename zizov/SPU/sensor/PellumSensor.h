// The base of every physical sensor service. It turns the interval and batch requests of many
// clients into one sampling configuration (through its sample controller), powers the sensor up
// and down in order, decides whether a freshly read sample may be emitted, and answers the
// properties that all sensors share. A chip driver supplies the device operations.
//
// Everything runs on the service's loop; the drivers' sample paths call `acceptSample` there too.
#pragma once

#include <cstdint>
#include <span>

#include "zizov/SPU/service/ResidencyChannel.h"
#include "zizov/SPU/service/spu.h"

class SensorController;
struct SensorStatistics;

/// Entries {i32 key, i32 value}: rate tables and a driver's code tables.
struct SensorTableEntry {
  int32_t key;
  int32_t value;
};
using SensorTable = std::span<const SensorTableEntry>;

/// The first entry whose key is at least `key`, else the last (ascending tables).
const SensorTableEntry& SPU_table_at_least(SensorTable table, int32_t key);
/// The first entry whose key is at most `key`, else the last and false (descending tables).
bool SPU_table_at_most(SensorTable table, int32_t key, const SensorTableEntry*& found);
/// The entry whose value is `value`, if any.
const SensorTableEntry* SPU_table_with_value(SensorTable table, int32_t value);

class PellumSensor : public SPUService {
 public:
  /// The values of the output mode.
  static constexpr uint32_t kRaw = 1, kCalibrated = 2;
  /// Bits of the power state.
  static constexpr uint8_t kPoweredForClients = 1 << 0, kPoweredOther = 1 << 1;

  void attachController(SensorController& controller) { controller_ = &controller; }
  SensorController& controller() const;

  // The device operations, which a driver supplies.

  /// The table's interval closest to `interval` from below, else its last one.
  virtual uint32_t closestInterval(uint32_t interval);
  /// What a raw count in 16.16 is worth in output units (16.16); 0x7FFFFFFF when unknown.
  virtual int32_t rawToUnits(int32_t) { return 0x7FFFFFFF; }
  virtual Status setPower(bool) { return spu::kUnsupported; }
  virtual Status setStreaming(bool) { return spu::kOk; }
  virtual Status setSampleInterval(uint32_t /*interval*/, uint32_t /*batch*/) {
    return spu::kUnsupported;
  }
  virtual Status runSelfCheck(bool) { return spu::kUnsupported; }
  /// With an empty `out` only the count.
  virtual Status listIntervals(std::span<uint32_t> out, uint32_t& count);
  virtual Status readRegisters(uint16_t reg, spu::MutableBytes buffer) = 0;
  virtual Status writeRegisters(uint16_t reg, Bytes data) = 0;
  virtual Status setTestMode(uint32_t old_mode, uint32_t new_mode, Bytes data);
  virtual std::span<const uint8_t> registerDumpList() { return {}; }
  virtual void printStatus(uint32_t kind, spu::Reply& stream);
  virtual Status currentInterval(uint32_t&) { return spu::kUnsupported; }
  /// Writes the mode word, and more when the room allows; sets the length.
  virtual Status currentPowerMode(Reply&) { return spu::kUnsupported; }

  // For the drivers.

  /// Whether a sample of `time` may be emitted.
  [[nodiscard]] bool acceptSample(base::Micros time);
  void setCurrentInterval(uint32_t interval, uint32_t ratio = 1);
  void setBatchInterval(uint32_t batch);
  void setProperty64(uint32_t value);
  void notifySystick(uint64_t time);
  void setIdentity(uint32_t value, const char* name, const char* description, const char* version);
  uint32_t currentInterval() const { return current_interval_; }
  uint32_t requestedPowerMode() const { return power_mode_; }
  uint32_t outputMode() const { return output_mode_; }
  bool locked() const { return locked_ != 0; }
  bool rawAttachments() const { return raw_attachments_ != 0; }
  SensorStatistics* statistics() const { return statistics_; }

 protected:
  constexpr explicit PellumSensor(uint32_t settle_time) : settle_time_(settle_time) {}
  ~PellumSensor() = default;

  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;
  void broadcast(uint32_t code, uint64_t argument, Bytes data, Context context) override;

  void setRateTable(SensorTable table) { rates_ = table; }
  /// The residency channels; with `record`, the statistics record too.
  void setUpChannels(const char* sensor_name, SensorStatistics* record);
  void setOutputMode(uint32_t mode) { output_mode_ = mode; }
  void setAccept(uint32_t accept) { accept_ = accept; }
  void setReconfigurationDeadline(base::Micros deadline) { reconfiguration_deadline_ = deadline; }
  /// Where a driver's sample path closes an open gap.
  void closeGap(base::Micros time);

 private:
  Status ClientUpdate(uint32_t interval, const void* client);
  Status PowerUp();
  Status PowerDown(uint8_t mask);
  void UpdatePowerMode(bool reprogram);
  Status SetBatch(Bytes data, Context context);
  Status Lock(bool on);
  void Locking(bool on);
  Status TestMode(Bytes data);
  Status RegisterDump(Reply& reply);
  Status SupportedRates(Reply& reply);
  Status ClientList(Bytes in, Reply& reply);
  Status GetFixed(uint32_t key, Reply& reply, bool& handled);
  void GapCheck(base::Micros now);
  const void* EndpointClient() const { return endpoint(); }
  const void* TestContext() const { return reinterpret_cast<const std::byte*>(this) + 1; }

  uint8_t power_ = 0;
  uint8_t locked_ = 0;
  uint8_t raw_attachments_ = 0;
  SensorController* controller_ = nullptr;
  SensorTable rates_{};
  base::Micros power_on_deadline_{};
  base::Micros reconfiguration_deadline_{};
  uint32_t accept_ = 0;
  uint32_t output_mode_ = kCalibrated;
  uint32_t settle_time_;
  uint32_t accepted_samples_ = 0;
  ResidencyChannel name_channel_;
  ResidencyChannel power_channel_;
  ResidencyChannel interval_channel_;
  ResidencyChannel batch_channel_;
  uint32_t identity_ = 0;
  const char* name_ = nullptr;
  const char* description_ = nullptr;
  const char* version_ = nullptr;
  uint32_t effective_batch_ = 0;
  uint32_t current_interval_ = 0;
  uint32_t batch_interval_ = 0;
  uint32_t power_mode_ = 0;
  uint32_t forced_power_mode_ = 0;
  uint32_t property64_ = 0;
  uint32_t endpoint_batch_ = 0;
  SensorStatistics* statistics_ = nullptr;
  uint32_t endpoint_interval_ = 0;
  base::Micros last_sample_time_{};
  bool gap_open_ = false;
};

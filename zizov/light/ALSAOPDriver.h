// The ambient-light service "als" (endpoint 17), as any light chip serves it: its properties, the
// wake hint that starts an idle sensor, and the residency of its two power states. A chip's class
// derives from it and supplies the operations after those of the service.
#pragma once

#include <cstdint>

#include "kernel/core/lock.h"
#include "zizov/SPU/bus/KQSMBDevice.h"
#include "zizov/SPU/service/ResidencyChannel.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/SPU/service/SensorService.h"
#include "zizov/SPU/service/spu.h"

namespace light {

class ALSAOPDriver : public SensorService, public SensorServiceDriver {
 public:
  static constexpr uint32_t kUsagePage = 0xFF00, kUsage = 4;

  bool matches(uint32_t usage_page, uint32_t usage) const override {
    return usage_page == kUsagePage && usage == kUsage;
  }

 protected:
  ALSAOPDriver(KQSMBScmDevice& device)
      : SensorService(static_cast<SensorServiceDriver&>(*this)), device_(device) {}
  ~ALSAOPDriver() = default;

  Status init(RunLoop& loop) override;
  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;

  // The sensor service's register access, through the bus device.
  spu::Status readRegisters(uint16_t address, spu::MutableBytes out) override;
  spu::Status writeRegisters(uint16_t address, spu::Bytes data) override;
  void identity(IdentityRecord record) override;

  // What a chip supplies.
  virtual bool dataReady() { return true; }
  virtual uint32_t integrationTime() const { return 0; }
  void setIdentity(uint32_t chip_id, const char* family, const char* chip, const char* revision);
  virtual Status loadCalibration(Bytes) { return spu::kUnsupported; }
  virtual void enableSensor(bool) {}
  virtual void setReportInterval(uint32_t) {}
  /// Property 0: what an interval changes, given the wake-hint mode and the sensor's state.
  virtual void setReportIntervalProperty(uint32_t) {}
  virtual void applyGain() {}
  void updatePowerStatistics();
  virtual void wake() {}

  KQSMBScmDevice& device_;
  RunLoop* loop_ = nullptr;
  uint32_t chip_id_ = 0;
  const char* family_ = "";
  const char* chip_ = "";
  const char* revision_ = "";
  uint32_t log_level_ = 0;
  uint8_t raw_values_ = 0, test_mode_ = 0, host_mode_ = 0;
  bool enabled_ = false;
  bool wake_hint_mode_ = false;
  bool calibrated_ = false;
  uint32_t started_ = 0, channels_ = 0;  ///< Properties 30 and 46.
  RunLoopEventSource wake_source_;

 private:
  static void OnWakeHint(void* self, SPUServiceDescriptor*, const spu::Report&);
  void RunWake() { wake(); }

  ResidencyChannel residency_;
};

}  // namespace light

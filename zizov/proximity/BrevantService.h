// The proximity service "prox" (endpoint 16): repeated scans of the VL62L0 in the host's mode,
// presence detection on each, input reports to the host, the state and mode events of subscribed
// services, the projector's coexistence, state residency and analytics.
//
// Scanning runs on the "prox" loop. Feature reports and commands come on the hub's command path
// and touch the configuration only under the service lock; they start work only by firing the scan
// timer. Counters, flags and residency are under the statistics lock.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/core/lock.h"
#include "zizov/SPU/service/ResidencyChannel.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/SPU/service/SPUService.h"
#include "zizov/proximity/BrevantAOPClientManager.h"
#include "zizov/proximity/BrevantConfiguration.h"
#include "zizov/proximity/BrevantHalvexCoexManager.h"
#include "zizov/proximity/BrevantStatistics.h"
#include "zizov/proximity/DetectionCalibration.h"
#include "zizov/proximity/DummyHalvexDriver.h"
#include "zizov/proximity/PresenceDetection.h"
#include "zizov/proximity/SpadSelection.h"
#include "zizov/proximity/VL62L0.h"

namespace proximity {

enum class Phase : uint8_t { kIdle, kStarting, kMeasuring, kFinishing, kScheduling, kWaiting };

class BrevantService final : public SPUService {
 public:
  BrevantService();

 protected:
  Status init(RunLoop& loop) override;
  Status start(RunLoop& loop) override;
  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status getNamedProperty(std::string_view name, Reply& reply, SPUClient* client) override;
  Status getReportDescriptor(Reply& reply) override;
  Status getReport(Bytes in, Reply& reply) override;
  Status setReport(Bytes in, Reply& reply) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;
  void dispatchCommand(SPUCommand& command) override;
  void endpointPowerChanged(SPUEndpoint&, bool) override {}

 private:
  struct Modes {
    uint8_t current = 1;
    uint8_t requested = 1;
    uint8_t host = 0;  ///< The last host mode that the scheduler took.
    uint8_t previous = 1;
    uint8_t mode_class = 0;
    bool host_change = false;
    uint8_t host_mode = 0;
    bool automatic_change = false;
    uint8_t automatic_mode = 0;
    bool reevaluate = false;
    bool first_subscriber = false;
    bool forced_report = false;
  };

  // Feature reports.
  Status ReadReport(uint8_t id, Reply& reply);
  Status WriteReport(uint8_t id, Bytes value);
  Status WriteMode(uint8_t mode);
  Status WriteCalibration(Bytes block);
  Status WriteRegisters(Bytes value);
  Status Subscribe(Bytes in, Reply& reply, Context context);

  // Scanning.
  void OnScanTimer();
  void StartScan();
  static void OnScanFinished(void* self, bool success, base::Micros finish);
  void FinishScan(bool success, base::Micros finish);
  void ProcessScan();
  ScanSettings SettingsForScan() const;
  void SendEvents();
  bool UpdateReportedState();
  spu::proximity::StateReport BuildStateReport() const;
  spu::proximity::RatesReport BuildRatesReport() const;
  spu::proximity::DetectionReport BuildDetectionReport() const;
  spu::proximity::PileupReport BuildPileupReport() const;
  spu::proximity::SelectionReport BuildSelectionReport() const;
  void NotifyClients();
  void SendAnalytics();
  void ArmScanTimerNow();

  // The scheduler.
  void Schedule();
  void QueueAutomaticChange();
  void ChangeMode(uint8_t from, uint8_t to, bool host);
  void RunSlotClock();
  void FollowBaselineControl();
  void SelectSpads();
  void WritePendingUpdates();
  void RunCalibrations();
  void ChooseVariant();
  void ScheduleNextScan(bool mode_changed);

  uint32_t StatusWord();
  void SendLastState(uint8_t mode_left);
  void ApplyCalibrationIndex();
  float DistanceOffset() const;
  base::Micros Period() const;
  void SetStatusFlag(uint16_t bit, bool on);

  RunLoop* loop_ = nullptr;
  TimerEventSource scan_timer_;
  TimerEventSource coexistence_timer_;
  mrl_lock lock_{};
  mrl_lock statistics_lock_{};
  BrevantConfiguration config_;
  uint16_t pending_ = 0;
  Modes modes_;
  Phase phase_ = Phase::kIdle;
  bool ready_ = false;
  uint32_t scans_ = 0;
  uint8_t sequence_ = 0;
  base::Micros scan_start_{}, scan_finish_{};
  uint16_t status_flags_ = 0;
  uint16_t status_extra_ = 0;
  SensorCounters counters_{};
  uint8_t calibration_events_ = 0;
  uint16_t reported_state_ = 0;
  bool state_reported_ = false;
  uint8_t spad_byte_ = 0xFF;  ///< What the sensor starts with: the selection once it is written.
  uint8_t selection_ = 0xFF;
  uint8_t slot_marker_ = 2;
  base::Micros slot_mark_{};
  bool freeze_ = false;  ///< The baseline freeze that detection receives.
  bool ece_ = false;
  uint16_t level_written_ = 0;
  base::Micros threshold_clock_{}, trim_clock_{};
  bool index_changed_ = false;
  bool timing_mode3_ = false;
  base::Micros mode3_entered_{};
  bool host_restart_pending_ = false;
  float host_restart_value_ = 0;
  bool custom_map_ = false;  ///< The SPAD map of report 0x47 rather than the memory's.
  bool host_restart_counted_ = false;
  unsigned clients_state_ = 0;  ///< State subscribers at the last scan.
  std::array<std::byte, sizeof(CalibrationBlock)> calibration_{};
  DerivedCalibration derived_ = DefaultDerivedCalibration();
  float gain_factor_ = 1;
  float distance_offset_ = 0;

  VL62L0 sensor_;
  PresenceDetection detection_;
  AdaptiveSpadSelection adaptive_;
  BrevantStatistics statistics_;
  BrevantHalvexCoexManager coexistence_{coexistence_timer_};
  DummyHalvexDriver dummy_{coexistence_};
  BrevantAOPClientManager clients_;
  ResidencyChannel residency_;
  uint32_t residency_state_ = 0;
  std::array<std::byte, sizeof(spu::proximity::CoexistenceSnapshot)> snapshot_{};
};

}  // namespace proximity

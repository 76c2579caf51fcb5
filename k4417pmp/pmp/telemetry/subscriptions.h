// The subscriptions of one PMU ADC: up to four clients, each wanting some channels of the ADC's
// table at its own periods. Their union becomes the sequence that the ADC driver runs; a finished
// window is taken apart into values again for each of them.
//
// Every change is made with the telemetry work loop's gate closed, so that it never interleaves
// with a window being processed.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "k4417pmp/main/trace.h"
#include "k4417pmp/pmp/dev_pmu_adc_velmo/pmu_adc.h"
#include "k4417pmp/pmp/telemetry/telemetry_config.h"
#include "kernel/core/timer_call.h"
#include "kernel/core/workloop.h"

namespace k4417pmp {

/// A client's wish. `argument` points to the client's values, one u32 a selected channel in
/// channel order, written before each call of `callback`.
struct pmu_telemetry_client {
  uint64_t channel_mask;
  uint32_t hardware_period;  ///< µs between conversion rounds, at most
  uint32_t software_period;  ///< µs between windows
  void (*callback)(uint32_t elapsed, void* argument);
  void* argument;
};

/// Millivolts of each rail identifier, refreshed from the power-domain controller.
using VoltageTable = std::array<uint16_t, kRailIdentifiers>;

class AdcSubscriptions {
 public:
  static constexpr uint32_t kSlots = 4;

  /// `adc` is 0 or 1; the records come from the heap at set-up.
  void Init(uint32_t adc, const pmu_telemetry_config& config, pmu_adc_client* sequence,
            uint8_t* row_of, mrl_event_source* source, VoltageTable* voltages);

  /// 0; MRL_ST_BAD_ARGUMENT when no channel is left after clipping; MRL_ST_NO_MEMORY when all
  /// slots hold other clients. Without a client: starts again from the state as it is.
  MRL_status Subscribe(pmu_telemetry_client* client);
  /// 0, or MRL_ST_NOT_FOUND for a client that is not subscribed. Without a client: stops the ADC
  /// and keeps the clients.
  MRL_status Unsubscribe(pmu_telemetry_client* client);

  uint64_t combined_mask() const { return combined_mask_; }
  const pmu_adc_client& sequence() const { return *sequence_; }
  pmu_telemetry_client& hub_client() { return hub_client_; }
  pmu_telemetry_client& host_client() { return host_client_; }

  /// The action of the ADC's event source: takes the window apart.
  void OnWindow();
  /// The driver's completion callback, in its interrupt path.
  static void OnRoundComplete(uint32_t adc);

 private:
  struct Group;

  void Rebuild();
  void Start();
  void Stop();
  /// The µs since the previous window, which `now` becomes. None for a window without rounds, or
  /// for the first after a start, which only records its time.
  std::optional<uint64_t> SinceLastWindow(uint32_t rounds, uint64_t now);
  /// Converts, groups, traces and accounts the rows, and fills the clients' value arrays.
  void TakeApart(const AdcResults& results, uint64_t now, uint64_t elapsed);
  void Emit(const Group& group, uint64_t time_us, uint64_t elapsed);
  void CallClients(uint64_t elapsed) const;
  void RefreshVoltages() const;
  mrl_device* device() const { return config_->adcs[adc_]; }
  std::span<const pmu_channel> channels() const { return config_->Channels(adc_); }

  uint32_t adc_ = 0;
  const pmu_telemetry_config* config_ = nullptr;
  std::array<pmu_telemetry_client*, kSlots> clients_{};
  uint64_t combined_mask_ = 0;
  std::atomic<uint32_t> effective_period_ = UINT32_MAX;
  uint32_t hardware_period_ = UINT32_MAX;
  pmu_adc_client* sequence_ = nullptr;
  uint8_t* row_of_ = nullptr;  ///< For each place of the code list, the row it samples.
  /// For each place of the code list, the trace code of its row: a window groups rows by it.
  std::array<uint32_t, kAdcCodes> trace_code_of_{};
  mrl_event_source* source_ = nullptr;
  VoltageTable* voltages_ = nullptr;
  bool running_ = false;
  _mrl_timer_call timer_{};
  uint64_t last_window_us_ = 0;  ///< 0: none yet.
  pmu_telemetry_client hub_client_{};
  pmu_telemetry_client host_client_{};
  TraceWriter trace_;
};

/// Both ADCs, and the voltages that ADC 0's windows refresh.
AdcSubscriptions& Subscriptions(uint32_t adc);

}  // namespace k4417pmp

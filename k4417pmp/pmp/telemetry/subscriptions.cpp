/*
 * Merges the wishes of an ADC's clients into one code list for its driver and decides what ends a
 * window. Subscribe stops the ADC, lets Rebuild work out the union and the periods, and starts it
 * again; Start arms the timer only if Rebuild chose no completion callback. Both ways signal the
 * same event source. Stopping without a client keeps the slots and the mask, so that a later start
 * without one resumes the same sequence.
 */
#include "k4417pmp/pmp/telemetry/subscriptions.h"

#include <algorithm>
#include <bit>

#include "base/bits.h"
#include "kernel/core/event_sources.h"
#include "kernel/interrupts.h"

namespace k4417pmp {
namespace {

constinit AdcSubscriptions adcs[2];
/// No window comes faster than this, whatever the clients ask.
constexpr uint32_t kShortestPeriod = 1000;  ///< µs

}  // namespace

AdcSubscriptions& Subscriptions(uint32_t adc) { return adcs[adc & 1]; }

void AdcSubscriptions::Init(uint32_t adc, const pmu_telemetry_config& config,
                            pmu_adc_client* sequence, uint8_t* row_of, mrl_event_source* source,
                            VoltageTable* voltages) {
  adc_ = adc;
  config_ = &config;
  sequence_ = sequence;
  row_of_ = row_of;
  source_ = source;
  voltages_ = voltages;
  timer_ = {.callback = _mrl_timer_source_signal, .argument = source};
}

void AdcSubscriptions::OnRoundComplete(uint32_t adc) {
  AdcSubscriptions& self = Subscriptions(adc);
  if (self.source_ != nullptr && self.source_->enabled)
    static_cast<void>(_mrl_event_source_signal(self.source_));
}

MRL_status AdcSubscriptions::Subscribe(pmu_telemetry_client* client) {
  if (sequence_ == nullptr) return MRL_ST_NOT_INITIALIZED;
  if (client != nullptr) {
    const uint64_t mask = client->channel_mask & base::LowBits(channels().size());
    if (mask == 0) return MRL_ST_BAD_ARGUMENT;
    // A client that subscribes again keeps its slot, so it is not listed twice.
    auto slot = std::ranges::find(clients_, client);
    if (slot == clients_.end()) slot = std::ranges::find(clients_, nullptr);
    if (slot == clients_.end()) return MRL_ST_NO_MEMORY;
    *slot = client;
    client->channel_mask = mask;
    // Takes the sequence back from the driver before Rebuild rewrites its codes. With an empty
    // combined mask the call returns at once.
    static_cast<void>(Unsubscribe(nullptr));
    Rebuild();
  }
  Start();
  return MRL_ST_OK;
}

MRL_status AdcSubscriptions::Unsubscribe(pmu_telemetry_client* client) {
  if (combined_mask_ == 0) return MRL_ST_OK;
  if (client != nullptr) {
    const auto slot = std::ranges::find(clients_, client);
    if (slot == clients_.end()) return MRL_ST_NOT_FOUND;
    *slot = nullptr;
    Rebuild();
  }
  Stop();
  if (client != nullptr && combined_mask_ != 0) Start();
  return MRL_ST_OK;
}

void AdcSubscriptions::Rebuild() {
  // A client's mask may have been rewritten since its subscribe clipped it (a failed subscribe
  // leaves the table as it was): only the rows that the table has are merged.
  const uint64_t rows = base::LowBits(channels().size());
  uint64_t mask = 0;
  uint32_t hardware = UINT32_MAX;
  uint32_t software = UINT32_MAX;
  for (const pmu_telemetry_client* client : clients_) {
    if (client == nullptr) continue;
    mask |= client->channel_mask & rows;
    hardware = std::min(hardware, client->hardware_period);
    software = std::min(software, client->software_period);
  }
  combined_mask_ = mask;
  hardware_period_ = hardware;
  effective_period_.store(std::max(software, hardware));

  pmu_adc_client& sequence = *sequence_;
  uint32_t type7 = 0;
  uint32_t places = 0;
  // Rows 0, 2 and 3 of a mask 0b1101 take places 0, 1 and 2; row_of_ leads back from a place to
  // its row when the window is taken apart.
  for (const unsigned row : base::SetBits(mask)) {
    if (places == kAdcCodes) break;
    const pmu_channel& channel = channels()[row];
    sequence.codes[places] = channel.adc_code;
    trace_code_of_[places] = TraceCodeOf(channel);
    row_of_[places++] = static_cast<uint8_t>(row);
    if (channel.type == ChannelType::kPowerAuxiliary) type7 |= uint32_t{1} << channel.identifier;
  }
  if (places < kAdcCodes) sequence.codes[places] = kEndOfCodes;
  // Equal periods make each round a window, so the driver's callback ends it. Hardware periods 250
  // and 500 with software periods 1000 and 250 merge to 250 and 250: every round. A hardware
  // period of 0 with a software period of 1000 leaves it to the timer.
  const bool every_round = hardware == effective_period_.load();
  sequence.callback = every_round ? OnRoundComplete : nullptr;
  sequence.callback_argument = every_round ? adc_ : 0;
  sequence.auxiliary_flags = type7;
  sequence.interval = hardware;
}

void AdcSubscriptions::Start() {
  if (device() != nullptr)
    static_cast<void>(device()->Control(pmu_adc_device::kAttach, adc_, sequence_));
  if (adc_ == 0) RefreshVoltages();
  running_ = true;
  if (sequence_->callback == nullptr) {
    const uint32_t period =
        std::max({effective_period_.load(), sequence_->interval, kShortestPeriod});
    const kernel::InterruptsMasked masked;
    MRL_timer_call_every(&timer_, base::Micros(period));
  }
  // With 0, the next window only records its time, so the time spent stopped is not counted as
  // elapsed.
  last_window_us_ = 0;
}

void AdcSubscriptions::Stop() {
  MRL_timer_cancel(&timer_);
  // A signal raised before the timer was cancelled may still reach OnWindow, which returns early
  // while this is false.
  running_ = false;
  if (device() != nullptr)
    static_cast<void>(device()->Control(pmu_adc_device::kAttach, adc_, nullptr));
}

}  // namespace k4417pmp

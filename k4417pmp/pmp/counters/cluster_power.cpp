#include "k4417pmp/pmp/counters/cluster_power.h"

#include "base/arithmetic.h"
#include "base/bits.h"
#include "k4417pmp/pmp/counters/counters.h"

namespace k4417pmp {
namespace {

/// The offsets of one cluster layout in the model's window.
struct ClusterLayout {
  uint64_t states;      ///< 16 descriptors of 32 bytes.
  uint64_t thresholds;  ///< Counter selectors, 16 bytes a register; the threshold is at +8.
  float volts_at_zero;
  float capacitance;  ///< Farads a core.
};
constexpr ClusterLayout kLayouts[] = {
    {.states = 0x60000,
     .thresholds = ClusterPowerModel::ThresholdsOf(0),
     .volts_at_zero = 0.5f,
     .capacitance = 1.3039680e-11f},
    {.states = 0x50000,
     .thresholds = ClusterPowerModel::ThresholdsOf(1),
     .volts_at_zero = 0.375f,
     .capacitance = 1.2641980e-11f},
};
constexpr uint64_t kStateStride = 32;
constexpr uint64_t kThresholdValue = 8;
constexpr uint64_t kLimitControl = 0x28400, kLimitLow = 0x28420, kLimitHigh = 0x28428;
constexpr base::Bit kLimitEnable{63};
/// The older layout's two-core clusters carry a fixed leakage term.
constexpr float kTwoCoreOffset = 8.365564f;

namespace descriptor {
inline constexpr base::Bit kPllOn{21};
inline constexpr base::Field kPreDivider{.shift = 0, .width = 4};
inline constexpr base::Field kMultiplier{.shift = 4, .width = 9};
inline constexpr base::Field kFraction{.shift = 14, .width = 3};  ///< Fifths.
inline constexpr base::Field kVoltage{.shift = 56, .width = 8};   ///< 3.125 mV steps.
}  // namespace descriptor
constexpr float kReferenceHz = 24e6f, kPllStepHz = 12e6f, kVoltStep = 0.003125f;

const ClusterLayout& Layout(uint8_t kind) { return kLayouts[kind == 1 ? 1 : 0]; }

float FrequencyHz(uint64_t word) {
  using namespace descriptor;
  if (!kPllOn.in(word)) return kReferenceHz;
  const float multiplier =
      static_cast<float>(kFraction.in(word)) * 0.2f + static_cast<float>(kMultiplier.in(word));
  return multiplier * kPllStepHz / static_cast<float>(kPreDivider.in(word) + 1);
}

}  // namespace

MRL_status ClusterPowerModel::Init() {
  if (!is_mapped() && register_range().base) MRL_TRY(MapRegisters());
  if (config_.cluster_counters != nullptr)
    static_cast<void>(config_.cluster_counters->Control(MRL_DEV_INIT));
  cores_ = 0;
  for (ScaledCounter* core : config_.core_counters) {
    if (core == nullptr) continue;
    static_cast<void>(core->Control(MRL_DEV_INIT));
    ++cores_;
  }
  ComputeCoefficients();
  WriteThresholds();
  return MRL_ST_OK;
}

void ClusterPowerModel::ComputeCoefficients() {
  const ClusterLayout& layout = Layout(config_.kind);
  const auto cores = static_cast<float>(cores_);
  for (uint32_t k = 0; k < kStates; ++k) {
    const uint64_t word = registers().read64(layout.states + kStateStride * k);
    const float volts =
        layout.volts_at_zero + static_cast<float>(descriptor::kVoltage.in(word)) * kVoltStep;
    float c = volts * (layout.capacitance * FrequencyHz(word)) * cores;
    if (config_.kind == 0 && cores_ == 2) c -= kTwoCoreOffset;
    coefficients_[k] = c;
  }
}

void ClusterPowerModel::WriteThresholds() {
  const ClusterLayout& layout = Layout(config_.kind);
  for (uint32_t i = 0; i < kThresholds; ++i) {
    if (config_.threshold_values[i] == 0) continue;
    registers().write64(
        layout.thresholds + kThresholdStride * config_.threshold_registers[i] + kThresholdValue,
        config_.threshold_values[i]);
  }
}

void ClusterPowerModel::SetLimit(uint32_t limit) {
  const hal::Window window = registers();
  const uint64_t control = window.read64(kLimitControl);
  window.write64(kLimitControl, kLimitEnable.with(control, false));
  if (limit == 0) return;
  std::array<uint64_t, 2> packed{};
  const float budget = static_cast<float>(limit) / 1000.0f;
  for (uint32_t k = 0; k < kStates; ++k) {
    // A zero, negative or not-a-number coefficient saturates to 255 or 0, never traps.
    const uint64_t t = base::SaturateCast<uint8_t>(budget / coefficients_[k]);
    packed[k / 8] |= t << (8 * (k % 8));
  }
  window.write64(kLimitLow, packed[0]);
  window.write64(kLimitHigh, packed[1]);
  window.write64(kLimitControl, kLimitEnable.with(control, true));
}

MRL_status ClusterPowerModel::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                        mrl_argument out) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Init();
    case MRL_DEV_WAKE:
      if (is_mapped()) WriteThresholds();
      return MRL_ST_OK;
    case kCounterConfigure:
      if (argument.number() == 0 && is_mapped()) SetLimit(out.number());
      return MRL_ST_OK;
    case kCounterRead:
      return AnswerCounterRead(*this, argument, out);
    case MRL_DEV_STOP:
    case MRL_DEV_REINIT:
    case MRL_DEV_IDLE:
      return MRL_ST_OK;
    default:
      return MRL_ST_BAD_REQUEST;
  }
}

}  // namespace k4417pmp

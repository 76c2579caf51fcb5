// The handlers of the defect-pixel filter's commands, run in its task. They store what they are
// given; only the static table and the low-light threshold reach the per-frame settings.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/DPC/CDPCVelmo.h"
#include "q6isp/filters/DPC/dpc_records.h"
#include "q6isp/service/NoiseModel/noise_model_curve.h"
#include "vrn/core/CLogger.h"

namespace {

using namespace dpc;

constexpr char kLogSource[] = "q6isp/filters/DPC/CDPCVelmo";

// The cast is unchecked and the handlers leave their size argument unused, so the sender has to
// pair each code with the record that dpc_commands.h defines for it.
template <typename Record>
Record& As(void* record) {
  return *static_cast<Record*>(record);
}

}  // namespace

// Indexed by command code. The null at 7 matches the clear bit 6 of kValidCodes; a new code needs
// an entry here, its bit there and a higher kLastCode.
const CDPCVelmo::Handler CDPCVelmo::kHandlers[kLastCode + 1] = {
    nullptr,                                  // 0: no such code
    &CDPCVelmo::CmdCaptureInfoSet,            // 1
    &CDPCVelmo::CmdCaptureInfoGet,            // 2
    &CDPCVelmo::CmdStaticDefectsTableSet,     // 3
    &CDPCVelmo::CmdLux2KnobTableSet,          // 4
    &CDPCVelmo::CmdKnob2SettingsTableSet,     // 5
    &CDPCVelmo::CmdPerFrameParamsGet,         // 6
    nullptr,                                  // 7: refused
    &CDPCVelmo::CmdCtrlValueOverride,         // 8
    &CDPCVelmo::CmdMaxDynCountOverride,       // 9
    &CDPCVelmo::CmdDynThreshold0Override,     // 10
    &CDPCVelmo::CmdDynThreshold1Override,     // 11
    &CDPCVelmo::CmdDespThreshold0Override,    // 12
    &CDPCVelmo::CmdDespThreshold1Override,    // 13
    &CDPCVelmo::CmdMaxCornerOverride,         // 14
    &CDPCVelmo::CmdMaxEdgeOverride,           // 15
    &CDPCVelmo::CmdMaxCenterOverride,         // 16
    &CDPCVelmo::CmdSensorNoiseModelParamSet,  // 17
    &CDPCVelmo::CmdSensorNoiseModelParamSet,  // 18
    &CDPCVelmo::CmdSensorNoiseModelParamSet,  // 19
    &CDPCVelmo::CmdCorrectionModeSet,         // 20
    &CDPCVelmo::CmdCoeffParamSet,             // 21
    &CDPCVelmo::CmdGainCapSet,                // 22
    &CDPCVelmo::CmdLowLightLuxSet,            // 23
    &CDPCVelmo::CmdPropertyWrite,             // 24
    &CDPCVelmo::CmdPropertyRead,              // 25
};

void CDPCVelmo::CmdCaptureInfoSet(size_t, void* record) {
  const auto& info = As<CaptureInfo>(record);
  captureInfo[0] = info.value[0];
  captureInfo[1] = info.value[1];
}

// The answer goes into the sender's own record, which has to stay valid until the command has run.
void CDPCVelmo::CmdCaptureInfoGet(size_t, void* record) {
  auto& info = As<CaptureInfo>(record);
  info.value[0] = captureInfo[0];
  info.value[1] = captureInfo[1];
}

void CDPCVelmo::CmdStaticDefectsTableSet(size_t, void* record) {
  const auto& command = As<StaticDefectsTable>(record);
  // A null table counts as an empty list and clears the stored one, whereas for the two knob
  // tables null leaves the old content in place.
  uint32_t count = command.table != nullptr ? command.count : 0;
  // The output buffer has room for kOutputStaticEntries before the settings.
  if (count > kOutputStaticEntries) {
    VRN_WARNING("%s: %u static defect entries, the first %u kept\n", NameGet(),
                static_cast<unsigned>(count), static_cast<unsigned>(kOutputStaticEntries));
    // Of 600 entries sent, the last 87 are dropped; in sDPCOutputBuffer a 514th would fall on the
    // settings.
    count = kOutputStaticEntries;
  }
  // The entries are copied, so this handler needs the sender's table only until it returns.
  std::copy_n(command.table, count, staticTable);
  staticCount = count;
}

void CDPCVelmo::CmdLux2KnobTableSet(size_t, void* record) {
  const auto& command = As<KnobTable>(record);
  // The length comes from the member, not the command, so the sender's table must hold at least
  // that many bytes.
  if (command.table != nullptr) std::memcpy(lux2KnobTable, command.table, sizeof(lux2KnobTable));
}

void CDPCVelmo::CmdKnob2SettingsTableSet(size_t, void* record) {
  const auto& command = As<KnobTable>(record);
  if (command.table != nullptr) {
    std::memcpy(knob2SettingsTable, command.table, sizeof(knob2SettingsTable));
  }
}

void CDPCVelmo::CmdPerFrameParamsGet(size_t, void* record) {
  // Reserved fields of the record are not written and keep what the sender left in them.
  auto& answer = As<PerFrameParams>(record);
  answer.lux = frameValues.lux;
  answer.sensorMode = frameValues.sensorMode;
  answer.integrationLines = frameValues.integrationLines;
  answer.thirdExposure = frameValues.thirdExposure;
  answer.analogGain = frameValues.analogGain;
  answer.digitalGain = frameValues.digitalGain;
  answer.ispGain = frameValues.ispGain;
}

void CDPCVelmo::CmdCtrlValueOverride(size_t, void* record) {
  ctrlValue = As<ValueOverride<int32_t>>(record);
}

void CDPCVelmo::CmdMaxDynCountOverride(size_t, void* record) {
  maxDynCount = As<ValueOverride<uint32_t>>(record);
}

namespace {

// A template because thresholds are 16-bit and limits 8-bit. All four values and the mask are
// replaced whatever the mask selects, so overrides do not add up: a record for plane 0 followed by
// one for plane 1 leaves only plane 1 selected.
template <typename Override, typename Record>
void StoreOverride(Override& stored, const Record& record) {
  std::copy_n(record.value, 4, stored.value);
  stored.planeMask = record.planeMask;
}

}  // namespace

void CDPCVelmo::CmdDynThreshold0Override(size_t, void* record) {
  StoreOverride(dynThreshold0, As<ThresholdOverride>(record));
}

void CDPCVelmo::CmdDynThreshold1Override(size_t, void* record) {
  StoreOverride(dynThreshold1, As<ThresholdOverride>(record));
}

void CDPCVelmo::CmdDespThreshold0Override(size_t, void* record) {
  StoreOverride(despThreshold0, As<ThresholdOverride>(record));
}

void CDPCVelmo::CmdDespThreshold1Override(size_t, void* record) {
  StoreOverride(despThreshold1, As<ThresholdOverride>(record));
}

void CDPCVelmo::CmdMaxCornerOverride(size_t, void* record) {
  StoreOverride(maxCorner, As<LimitOverride>(record));
}

void CDPCVelmo::CmdMaxEdgeOverride(size_t, void* record) {
  StoreOverride(maxEdge, As<LimitOverride>(record));
}

void CDPCVelmo::CmdMaxCenterOverride(size_t, void* record) {
  StoreOverride(maxCenter, As<LimitOverride>(record));
}

// Codes 17, 18 and 19 share this one parameter set, so the latest command wins. Gain2ThresholdsQ4
// takes its noise figures from CNoiseModel::instance, not from these curves.
void CDPCVelmo::CmdSensorNoiseModelParamSet(size_t, void* record) {
  const auto& command = As<NoiseModelParams>(record);
  std::copy_n(command.words, 4, noise.parameters);
  // Initialised by position, so the order of the record's words has to match the model's fields.
  const sSensorNoiseModel model{noise.parameters[0], noise.parameters[1], noise.parameters[2],
                                noise.parameters[3]};
  // The curves are recomputed at once, so they match the stored parameters when the handler
  // returns.
  for (size_t g = 0; g < 4; ++g) {
    uint32_t curve[5];
    computeNoiseModelCurve(&model, NoiseCurves::kGains[g], 8, NoiseCurves::kLevels, 5, curve);
    // Saturation holds a value such as 70000 at 65535, where a plain cast would wrap it to 4464.
    for (size_t i = 0; i < 5; ++i) noise.curve[g][i] = base::SaturateCast<uint16_t>(curve[i]);
  }
}

void CDPCVelmo::CmdCorrectionModeSet(size_t, void* record) {
  // Kept as received; the mode bytes that SetCorrectionCoefficientsQ4 writes come from DPCModeGet.
  correctionMode = As<CorrectionMode>(record).mode;
}

void CDPCVelmo::CmdCoeffParamSet(size_t, void* record) {
  const auto& command = As<CoeffParam>(record);
  uint8_t* set = nullptr;
  // Type 2 has a single set, so its index is ignored; types 0 and 1 have two each. Anything else,
  // such as type 1 with index 2, leaves `set` null and nothing is stored.
  if (command.type == 2) {
    set = coeffParams.type2;
  } else if (command.type <= 1 && command.index <= 1) {
    set = command.type == 0 ? coeffParams.type0[command.index] : coeffParams.type1[command.index];
  }
  if (set != nullptr) std::memcpy(set, command.data, sizeof(command.data));
}

void CDPCVelmo::CmdGainCapSet(size_t, void* record) {
  const auto& command = As<GainCap>(record);
  gainCap[0] = command.cap[0];
  gainCap[1] = command.cap[1];
}

void CDPCVelmo::CmdLowLightLuxSet(size_t, void* record) {
  const auto& command = As<LowLightLux>(record);
  // SetCorrectionCoefficientsQ4 tests for lux strictly below the threshold, so 0 switches its
  // low-light case off.
  lowLightLux = command.lux;
  lowLightFlag = command.flag;
}

void CDPCVelmo::CmdPropertyWrite(size_t, void* record) {
  const auto& command = As<Property>(record);
  // Any nonzero value counts as on, so writing 5 reads back as 1. Other ids change nothing.
  if (command.id == kDPCOffProperty) dpcOffProperty = command.value != 0;
}

void CDPCVelmo::CmdPropertyRead(size_t, void* record) {
  auto& command = As<Property>(record);
  // For other ids `value` stays as sent.
  if (command.id == kDPCOffProperty) command.value = dpcOffProperty;
}

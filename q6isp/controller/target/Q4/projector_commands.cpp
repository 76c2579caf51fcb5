// The Q4 layer's projector, LED and module-validation commands. Each drives the channel's capture
// filter, which fires the projector and the LEDs frame by frame, and answers its result; the
// module validation answers 0 and carries the outcome in its reply.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/controller/target/Q4/projector_modes.h"
#include "q6isp/controller/target/Q4/q4_rows_projector.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/wire/stream_commands.h"
#include "rtxc/rtxc.h"

namespace q6isp::controller::q4 {
namespace {

using namespace q6isp::wire;

/// The capture property whose bit 19 holds the sensor in its validation mode.
constexpr uint32_t kValidationProperty = 0x5A2;
constexpr base::Bit kValidationMode{19};
/// Ticks of the validation's wait are this over the module's validation rate.
constexpr uint32_t kValidationWaitNumerator = 1'024'000;
constexpr uint32_t kIRSelectProperty = 0xE00;

/// Both arrays of a projector sequence, zero-filled.
struct Sequence {
  uint16_t entries[kProjectorSequenceLength] = {};
  uint16_t values[kProjectorSequenceLength] = {};
};

int SendSequence(Q4Call& call, const Sequence& sequence) {
  return call.Capture().ProjectorSequenceSet(call.channel, sequence.entries, sequence.values);
}

}  // namespace

int LEDParametersSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChLEDParametersSet>();
  const uint16_t type = command.type;
  const int result =
      call.Capture().LEDParmsSet(call.channel, LEDTypeOfHost(type), command.parameter);
  call.Trace("[%s] CH = 0x%x   Projector Sel  [Type %u, Param %u] %s\n", call.Name(),
             call.ChannelNumber(), type, unsigned{command.parameter}, FailedText(result));
  return result;
}

int ProjectorParamsSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChProjectorParamsSet>();
  const ProjectorMode mode = ProjectorParamsMode(command);
  const int result = call.Capture().ProjectorLUTSet(call.channel, &mode, 0);
  call.Trace(
      "[%s] CH = 0x%x   Projector Params  [mode %d, low %u, high %u, flood %u, delay %d, width %d] "
      "%s\n",
      call.Name(), call.ChannelNumber(), command.mode, unsigned{mode.pulses[0].current},
      unsigned{mode.pulses[1].current}, unsigned{mode.pulses[2].current},
      static_cast<int>(uint32_t{mode.pulses[0].delay}),
      static_cast<int>(uint32_t{mode.pulses[0].width}), FailedText(result));
  return result;
}

int ProjectorLUTEntryParamSet(Q4Call& call) {
  const ProjectorMode mode =
      ProjectorLUTEntryParamMode(call.Record<sCIspCmdChProjectorLUTEntryParam>());
  const int result = call.Capture().ProjectorLUTSet(call.channel, &mode, 0);
  const auto& p = mode.pulses;
  call.Trace(
      "[%s] CH = 0x%x   Projector Mode %d, [curr %u, dly %d, pulse %d], [%d, %d, %d], [%d, %d, %d] "
      "%s\n",
      call.Name(), call.ChannelNumber(), static_cast<int>(uint32_t{mode.lutEntry}),
      unsigned{p[0].current}, static_cast<int>(uint32_t{p[0].delay}),
      static_cast<int>(uint32_t{p[0].width}), static_cast<int>(uint32_t{p[1].current}),
      static_cast<int>(uint32_t{p[1].delay}), static_cast<int>(uint32_t{p[1].width}),
      static_cast<int>(uint32_t{p[2].current}), static_cast<int>(uint32_t{p[2].delay}),
      static_cast<int>(uint32_t{p[2].width}), FailedText(result));
  return result;
}

int ProjectorLUTEntryAttrSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChProjectorLUTEntryAttr>();
  const ProjectorMode mode = ProjectorLUTEntryAttrMode(command);
  const int result = call.Capture().ProjectorLUTSet(call.channel, &mode, command.repeatCount);
  call.Trace("[%s] CH = 0x%x   Projector Entry %d repeat %d times, attr %u %s\n", call.Name(),
             call.ChannelNumber(), int{command.entry}, int{command.repeatCount},
             unsigned{command.attribute}, FailedText(result));
  return result;
}

int ProjectorSpecGet(Q4Call& call) {
  auto& reply = call.Record<sCIspCmdChProjectorSpecGet>();
  uint16_t vendor = 0, capabilities = 0, entryCount = 0;
  uint32_t currents[kProjectorPulses] = {}, delays[kProjectorPulses] = {},
           widths[kProjectorPulses] = {};
  const int result = call.Capture().ProjectorSpecGet(call.channel, &vendor, &capabilities, currents,
                                                     delays, widths, &entryCount);
  reply.vendor = vendor;
  reply.capabilities = capabilities;
  for (size_t i = 0; i < kProjectorPulses; ++i) {
    reply.currents[i] = currents[i];
    reply.delays[i] = delays[i];
    reply.widths[i] = widths[i];
  }
  reply.entryCount = entryCount;
  reply.version = sCIspCmdChProjectorSpecGet::kVersion;
  call.Trace("[%s] CH = 0x%x   Projector Spec Get v%x c%x %u [%u, %u, %u, %u], %s\n", call.Name(),
             call.ChannelNumber(), unsigned{reply.version}, unsigned{capabilities},
             unsigned{vendor}, currents[0], currents[1], currents[2], unsigned{entryCount},
             FailedText(result));
  return result;
}

int ProjectorForceOff(Q4Call& call) { return call.Capture().ProjectorForceOff(call.channel); }

int ProjectorAllowOn(Q4Call& call) { return call.Capture().ProjectorAllowOn(call.channel); }

int ProjectorWDTSet(Q4Call& call) {
  return call.Capture().ProjectorWDTSet(call.channel,
                                        call.Record<sCIspCmdChValue<uint32_t>>().value);
}

int ProjectorRequest(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChProjectorRequest>();
  return call.Capture().ProjectorRequest(call.channel, command.first, command.second);
}

namespace {

/// A pattern of `count` values for the LUT entries 0, 1, ... 63; the entries past the pattern's
/// get 0.
template <size_t kCount>
int PatternSet(Q4Call& call, const base::Le<uint16_t> (&pattern)[kCount]) {
  Sequence sequence;
  for (size_t i = 0; i < kProjectorSequenceLength; ++i) {
    sequence.entries[i] = static_cast<uint16_t>(i);
  }
  std::copy(std::begin(pattern), std::end(pattern), sequence.values);
  const int result = SendSequence(call, sequence);
  const uint16_t* v = sequence.values;
  call.Trace("[%s] CH = 0x%x Projector Pattern  [%u, %u, %u, %u, %u, %u, %u, %u] %s\n", call.Name(),
             call.ChannelNumber(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
             FailedText(result));
  return result;
}

/// A sequence of `kCount` LUT entries and values; the slots past it get 0.
template <size_t kCount>
int SequenceSet(Q4Call& call, const base::Le<uint16_t> (&entries)[kCount],
                const base::Le<uint16_t> (&values)[kCount]) {
  Sequence sequence;
  std::copy(std::begin(entries), std::end(entries), sequence.entries);
  std::copy(std::begin(values), std::end(values), sequence.values);
  const int result = SendSequence(call, sequence);
  const uint16_t* e = sequence.entries;
  const uint16_t* v = sequence.values;
  call.Trace("[%s] CH = 0x%x Projector Sequence  [%u, %u], [%u, %u], [%u, %u], [%u, %u] %s\n",
             call.Name(), call.ChannelNumber(), e[0], v[0], e[1], v[1], e[2], v[2], e[3], v[3],
             FailedText(result));
  return result;
}

}  // namespace

int ProjectorPatternSet(Q4Call& call) {
  return PatternSet(call, call.Record<sCIspCmdChProjectorPatternSet>().pattern);
}

int ProjectorPatternSetShort(Q4Call& call) {
  return PatternSet(call, call.Record<sCIspCmdChProjectorPatternSetShort>().pattern);
}

int ProjectorSequenceSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChProjectorSequenceSet>();
  return SequenceSet(call, command.entries, command.values);
}

int ProjectorSequenceSetShort(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChProjectorSequenceSetShort>();
  return SequenceSet(call, command.entries, command.values);
}

int ProjectorUsageGet(Q4Call& call) {
  auto& reply = call.Record<sCIspCmdChProjectorUsageGet>();
  sProjectorUsage usage{};
  const int result = call.Capture().ProjectorUsageGet(call.channel, &usage);
  reply.version = sCIspCmdChProjectorUsageGet::kVersion;
  reply.usage = usage;
  call.Trace(
      "[%s] CH = 0x%x   Projector Usage Get dh %d dl %d sh %d sl %d, fl %d, pa %d, pb %d, sd %d, "
      "cd {%d %d %d %d} %s\n",
      call.Name(), call.ChannelNumber(), static_cast<int>(uint32_t{usage.dotHigh}),
      static_cast<int>(uint32_t{usage.dotLow}), static_cast<int>(uint32_t{usage.spotHigh}),
      static_cast<int>(uint32_t{usage.spotLow}), static_cast<int>(uint32_t{usage.flood}),
      static_cast<int>(uint32_t{usage.pulsesA}), static_cast<int>(uint32_t{usage.pulsesB}),
      static_cast<int>(uint32_t{usage.shutdowns}), static_cast<int>(uint32_t{usage.counters[0]}),
      static_cast<int>(uint32_t{usage.counters[1]}), static_cast<int>(uint32_t{usage.counters[2]}),
      static_cast<int>(uint32_t{usage.counters[3]}), FailedText(result));
  return result;
}

int ProximityOff(Q4Call& call) {
  const uint64_t value =
      call.Record<sCIspCmdChValue<uint32_t>>().value == 0 ? 0 : cic_special::kProximityOffMarker;
  if (CObject* capture = call.CaptureObject()) {
    (void)capture->SpecialFn(0, cic_special::kProximityOff, value, 0);
  }
  return 0;
}

int ProjectorChangeOTPPage(Q4Call& call) {
  uint32_t answer = 0;
  return call.Capture().ProjectorChangeOTPPage(
      call.channel, call.Record<sCIspCmdChValue<uint32_t>>().value, &answer);
}

int ProjectorEnableTestMode(Q4Call& call) {
  uint32_t answer = 0;
  return call.Capture().ProjectorEnableTestMode(
      call.channel, call.Record<sCIspCmdChValue<uint8_t>>().value != 0, &answer);
}

int PDEIRSelect(Q4Call& call) {
  const uint16_t type = call.Record<sCIspCmdChValue<uint16_t>>().value;
  const int result = call.Capture().PropertyWrite(call.channel, kIRSelectProperty, type);
  call.Trace("[%s] CH = 0x%x   IR Select  [Type %u] %s\n", call.Name(), call.ChannelNumber(),
             unsigned{type}, FailedText(result));
  return result;
}

int ValidateConfig(Q4Call& call) {
  CICBase& capture = call.Capture();
  const unsigned long channel = call.channel;
  sCICInfo info{};
  (void)capture.InfoGet(channel, &info);

  uint32_t property = 0;
  (void)capture.PropertyRead(channel, kValidationProperty, &property);
  (void)capture.PropertyWrite(channel, kValidationProperty, kValidationMode.with(property, true));
  (void)capture.PropertyRead(channel, kValidationProperty, &property);
  if (kValidationMode.in(property)) {
    const uint32_t ticks =
        base::DivideOrZero(kValidationWaitNumerator, uint32_t{info.metaDataValue});
    KS_delay(SELFTASK, static_cast<TICKS>(ticks));
  }

  uint32_t projector = 0, sensor = 0, supply = 0;
  (void)capture.ProjectorValidateConfig(
      channel, static_cast<int32_t>(uint32_t{info.frameStartCount}), &projector);
  (void)capture.PropertyWrite(channel, kValidationProperty, kValidationMode.with(property, false));
  (void)capture.SensorValidateConfig(channel, &sensor);
  (void)capture.PowerSupplyValidateConfig(channel, &supply);

  auto& reply = call.Record<sCIspCmdChValidateConfig>();
  const bool valid = projector == 0 && sensor == 0 && supply == 0;
  reply.valid = valid ? 1 : 0;
  reply.failures = projector | sensor | supply;
  call.Trace("[%s] CH = 0x%x Validate:%d (Projector=%d Sensor=%d PowerSupply=%d)\n", call.Name(),
             call.ChannelNumber(), valid ? 1 : 0, static_cast<int>(projector),
             static_cast<int>(sensor), static_cast<int>(supply));
  return 0;
}

}  // namespace q6isp::controller::q4

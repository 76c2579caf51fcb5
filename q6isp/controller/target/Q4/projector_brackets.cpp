// The Q4 layer's brackets and exposures with the projector: the manual bracket with a projector
// mode a frame, the manual exposure with the projector, the projector's repeat sequence on the
// infrared camera, and the face-identification brackets.
#include <algorithm>
#include <bit>
#include <optional>

#include "base/arithmetic.h"
#include "q6isp/controller/target/Q4/bracket_record.h"
#include "q6isp/controller/target/Q4/projector_exposure.h"
#include "q6isp/controller/target/Q4/projector_modes.h"
#include "q6isp/controller/target/Q4/q4_rows_projector_brackets.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/IC/CICCommand.h"

namespace q6isp::controller::q4 {
namespace {

using namespace q6isp::wire;

/// The only channel with a projector repeat sequence: the infrared camera.
constexpr unsigned long kRepeatSequenceChannel = 3;
constexpr uint16_t kDefaultDoubletFrames = 10;
/// The context-switch configuration "any" of ConfigurationGet.
constexpr auto kAnyContext = static_cast<eContextSwitchConfiguration>(-1);

/// The exposure filter's repeat sequence, as this layer fills it.
struct RepeatSequence {
  uint8_t count;
  uint8_t floodCount;
  uint8_t master;
  uint8_t reserved3;
  uint32_t patterns[kBracketFrames];
};
static_assert(sizeof(RepeatSequence) == sizeof(sAEProjectorRepeatSequenceParams));

bool Master(Q4Call& call) { return sCIspControllerCmdHdrCh::kMaster.in(call.Header().channel); }

int SendRepeatSequence(Q4Call& call, const RepeatSequence& sequence) {
  const auto params = std::bit_cast<sAEProjectorRepeatSequenceParams>(sequence);
  CAEVelmo* exposure = call.AE();
  return exposure ? exposure->ProjectorRepeatParamsSet(call.channel, &params, true) : -1;
}

int SendBracket(Q4Call& call, sAEBracketingRecord& record) {
  call.info.brackets.bracketTag = bracket_tag::Next(call.info.brackets.bracketTag, true, false);
  const sAEBracketingParams params = AsAEBracketingParams(record);
  CAEVelmo* exposure = call.AE();
  return exposure ? exposure->BracketingParamsSet(call.channel, &params, true) : -1;
}

}  // namespace

int AEBracketingProjectorManualSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChAEBracketingProjectorManual>();
  const size_t frames = command.frameCount;
  if (frames > kBracketFrames) return -1;
  call.Trace("[%s] CH = 0x%x  AE-Projector Manual Bracketing Set [#%d], %s\n", call.Name(),
             call.ChannelNumber(), static_cast<int>(frames), "");
  if (!call.info.streaming || frames == 0) {
    *call.detail = 1;
    return 0;
  }
  sAEBracketingRecord record{};
  record.mode = static_cast<uint32_t>(BracketMode::kProjectorManual);
  record.master = Master(call);
  record.frameCount = static_cast<uint8_t>(frames);
  for (size_t i = 0; i < frames; ++i) {
    record.exposures[i] = command.exposures[i];
    record.gains[i] = command.gains[i];
    record.projectors[i] = ProjectorModeOfBlock(command.projectors[i]);
    const auto& pulses = record.projectors[i].pulses;
    call.Trace(" Bracketing [#%d, ExpTime %d, Gain 0x%x, Proj (%u, %u, %u)]\n", static_cast<int>(i),
               static_cast<int>(record.exposures[i]), unsigned{record.gains[i]},
               unsigned{pulses[0].current}, unsigned{pulses[1].current},
               unsigned{pulses[2].current});
  }
  return SendBracket(call, record);
}

int AEIntegrationGainProjectorSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChAEIntegrationGainProjector>();
  if (call.info.switches.aeEnabled && !call.info.switches.aeSuspended) return -1;
  const uint32_t gain = TotalGain(command.analogGain, command.ispGain, command.digitalGain);
  call.Trace(
      "[%s] CH = 0x%x   Manual AE Projector  [EXP %d, GAIN 0x%x (AG: 0x%x, ISP: 0x%x DG: 0x%x), "
      "FRAMERATE %d, tag %u]\n",
      call.Name(), call.ChannelNumber(), static_cast<int>(uint32_t{command.exposure}), gain,
      unsigned{command.analogGain}, unsigned{command.ispGain}, unsigned{command.digitalGain},
      static_cast<int>(uint32_t{command.frameRate}), unsigned{command.tag});

  CICBase& capture = call.Capture();
  sCICConfigurationGet configuration{};
  int result = capture.ConfigurationGet(call.channel, call.info.config.sensorConfig, &configuration,
                                        kAnyContext);
  if (result != 0) return result;
  const std::optional<uint32_t> exposure = ExposureWithinRates(
      command.exposure, command.frameRate, configuration.minFrameRate, configuration.maxFrameRate);
  if (!exposure) return -1;

  // The capture filter reads the row when it runs the command, after this call has returned.
  ProjectorMode& projector = call.q4.manualProjector;
  projector = ProjectorModeOfBlock(command.projector);
  result = capture.ManualExposureGainProjectorSet(call.channel, *exposure, command.analogGain,
                                                  command.ispGain, command.digitalGain,
                                                  command.frameRate, &projector, command.tag, true);
  if (result == 0) {
    CAEVelmo* ae = call.AE();
    result = ae ? ae->IntegrationTimeSet(call.channel, *exposure, true) |
                      ae->GainSet(call.channel, base::SaturateCast<uint16_t>(gain), true)
                : -1;
  }
  call.Trace("[%s] CH = 0x%x   Manual AE-Projector set %s\n", call.Name(), call.ChannelNumber(),
             FailedText(result));
  return result;
}

int AEProjectorRepeatSequenceSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChAEProjectorRepeatSequence>();
  if (call.channel != kRepeatSequenceChannel || command.count > kBracketFrames) {
    *call.detail = 1;
    return -1;
  }
  RepeatSequence sequence{};
  sequence.count = static_cast<uint8_t>(command.count);
  sequence.master = Master(call);
  for (size_t i = 0; i < sequence.count; ++i) {
    sequence.patterns[i] = ProjectorPatternCode(command.patterns[i]);
    if (command.patterns[i] == kProjectorPatternFlood) ++sequence.floodCount;
  }
  int result = -1;
  if (FloodsAdjacent(sequence.patterns, sequence.count)) {
    *call.detail = 1;
  } else {
    result = SendRepeatSequence(call, sequence);
  }
  call.Trace("[%s] CH = 0x%x  Projector repeat sequence %s, [#%d] with %u flood, %s\n", call.Name(),
             call.ChannelNumber(), sequence.count != 0 ? "set" : "clear", int{sequence.count},
             unsigned{sequence.floodCount}, FailedText(result));
  if (result == 0) {
    for (size_t i = 0; i < sequence.count; ++i) {
      call.Trace("\t\t [#%d, strobePattern %u]\n", static_cast<int>(i), sequence.patterns[i]);
    }
  }
  return result;
}

int AEProjectorRepeatSequenceCancel(Q4Call& call) {
  RepeatSequence sequence{};
  sequence.master = Master(call);
  const int result = SendRepeatSequence(call, sequence);
  call.Trace("[%s] CH = 0x%x  Projector repeat sequence canceled. Projector is off. %s\n",
             call.Name(), call.ChannelNumber(), FailedText(result));
  return result;
}

int QvnProjectorBracketingManualSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChQvnProjectorBracketingManual>();
  const size_t frames = command.frameCount;
  if (frames > kBracketFrames) return -1;
  call.Trace("[%s] CH = 0x%x  QVN-Projector Manual Bracketing Set [#%d], %s\n", call.Name(),
             call.ChannelNumber(), static_cast<int>(frames), "");
  if (!call.info.streaming || frames == 0) {
    *call.detail = 1;
    return 0;
  }
  sAEBracketingRecord record{};
  record.mode = static_cast<uint32_t>(BracketMode::kQvnProjectorManual);
  record.master = Master(call);
  record.frameCount = static_cast<uint8_t>(frames);
  for (size_t i = 0; i < frames; ++i) {
    record.exposures[i] = command.exposures[i];
    record.gains[i] = command.gains[i];
    record.frameWords[i] = command.frameWords[i];
    record.face.patterns[i] = ProjectorPatternCode(command.strobePatterns[i]);
    record.face.probes[i] = command.probes[i];
    call.Trace("\t\t [#%d, ExpTime %d, Gain 0x%x, strobePattern %u, probe %u]\n",
               static_cast<int>(i), static_cast<int>(record.exposures[i]),
               unsigned{record.gains[i]}, record.face.patterns[i], unsigned{record.face.probes[i]});
  }
  return SendBracket(call, record);
}

int QvnDoubletBracketingSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChQvnDoubletBracketing>();
  const size_t pairs = command.pairCount;
  if (pairs > kBracketMaxPairs) return -1;
  const uint16_t frames = pairs == 0 ? kDefaultDoubletFrames : static_cast<uint16_t>(2 * pairs);
  call.Trace(
      "[%s] CH = 0x%x  QVN-Projector Doublet Bracketing Set #%d, rnd %d, powerProfile %d(%d), %s\n",
      call.Name(), call.ChannelNumber(), static_cast<int>(pairs), int{command.random},
      int{command.powerProfile}, int{command.powerProfileParameter}, "");
  if (!call.info.streaming) {
    *call.detail = 1;
    return 0;
  }
  sAEBracketingRecord record{};
  record.mode = static_cast<uint32_t>(BracketMode::kQvnDoublet);
  record.master = Master(call);
  record.frameCount = static_cast<uint8_t>(frames);
  record.face.words[0] = command.random;
  record.face.words[1] = command.powerProfile;
  record.face.words[2] = command.powerProfileParameter;
  for (size_t i = 0; i < pairs; ++i) {
    record.face.orders[i] = static_cast<uint16_t>(uint32_t{command.orders[i]});
    record.face.probes[i] = static_cast<uint16_t>(uint32_t{command.probePatterns[i]});
    call.Trace(" ---- pair[%i] order %d, probePattern %d\n", static_cast<int>(i),
               int{record.face.orders[i]}, int{record.face.probes[i]});
  }
  return SendBracket(call, record);
}

int QvnSecretValidation(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChQvnSecretValidation>();
  uint16_t profile = command.profile;
  if (profile > sCIspCmdChQvnSecretValidation::kMaxProfile) {
    call.Trace("[%s] CH = 0x%x  QVN-Projector secret validation Set: invalid profile %u\n",
               call.Name(), call.ChannelNumber(), unsigned{profile});
    profile = 0;
  }
  int result = 0;
  if (call.info.streaming) {
    sAEBracketingRecord record{};
    record.mode = static_cast<uint32_t>(BracketMode::kQvnSecretValidation);
    record.master = Master(call);
    record.frameCount = command.useDoublet != 0 ? 2 : 1;
    record.face.words[1] = profile;
    record.face.probes[0] = command.probePattern;
    result = SendBracket(call, record);
  } else {
    *call.detail = 1;
  }
  call.Trace(
      "[%s] CH = 0x%x  QVN-Projector secret validation Set: useDoublet %u, profile %u, "
      "probePattern %u %s\n",
      call.Name(), call.ChannelNumber(), unsigned{command.useDoublet}, unsigned{profile},
      unsigned{command.probePattern}, FailedText(result));
  return result;
}

}  // namespace q6isp::controller::q4

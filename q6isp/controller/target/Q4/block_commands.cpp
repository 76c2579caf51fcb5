// The Q4 layer's processing-block commands: lens shading and ambient light, sharpness, noise and
// lux adaptation, local contrast and tone mapping, tile distortion, the VIS block, finger
// occlusion, the hardware block switches, temporal and spatial noise filtering and defect-pixel
// correction. Almost all of them forward to algorithm control or one of its block processors,
// which map the camera channel onto their instances; the rows say which.
#include "q6isp/wire/block_commands.h"

#include <algorithm>

#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/controller/target/Q4/block_table.h"
#include "q6isp/controller/target/Q4/q4_rows_blocks.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/CLSC2.h"
#include "q6isp/filters/Algorithm/FingerOcclusionDetection/FOD.h"
#include "q6isp/filters/DPC/CDPCVelmo.h"
#include "q6isp/wire/lens_shading.h"
#include "q6isp/wire/stream_commands.h"

namespace q6isp::controller::q4 {
namespace {

using namespace q6isp::wire;

constexpr unsigned kVisProperty = 0x802;
// First of a run of property ids: VISAlgParameter writes parameter k to 0x804 + k, so k = 2 goes
// to 0x806.
constexpr unsigned kVisParameterProperty = 0x804;
// Written in place of a negative host value, whatever its size.
constexpr uint32_t kVisParameterUnchanged = 0xFFFFFFFF;
constexpr unsigned kLTMProcessingModeProperty = 0x74A;
constexpr int kNoTimeout = -1;
/// The lux-adaptation input mode that scales its input.
constexpr uint16_t kScaledInput = 1;
/// The temporal filter's average only runs in mode 1.
constexpr uint32_t kTNRAverageMode = 1;
/// Bits 0-6 of the focus-pixel word switch its seven paths.
constexpr size_t kFocusPixelPaths = 7;

// Bit 0 is the lowest: Bit(0x5, 2) shifts down to 1 and is true, Bit(0x5, 1) is false. The bit
// number must stay below 32, as a wider shift is undefined.
bool Bit(uint32_t word, unsigned bit) { return ((word >> bit) & 1) != 0; }

}  // namespace

// Start and stop switch the same Bayer component and differ in the third argument alone; the
// processor's result is the command's result.
int ColorLSCStart(Q4Call& call) {
  return call.Bayer().ComponentEnable(call.channel, kLSCComponent, true, true);
}
int ColorLSCStop(Q4Call& call) {
  return call.Bayer().ComponentEnable(call.channel, kLSCComponent, false, true);
}

int ScalerSharpnessSet(Q4Call& call) {
  return call.BES().ScalerSharpnessKnobSet(call.channel, kScalerSharpnessOutput,
                                           call.Record<sCIspCmdChValue<uint8_t>>().value);
}

// The processor answers in an unsigned int and the record holds a byte, so the cast keeps the low
// eight bits. The record is written whatever the result is; a call that fills nothing in replies
// 0.
int ScalerSharpnessGet(Q4Call& call) {
  unsigned int knob = 0;
  const int result = call.BES().ScalerSharpnessKnobGet(call.channel, kScalerSharpnessOutput, &knob);
  call.Record<sCIspCmdChValue<uint8_t>>().value = static_cast<uint8_t>(knob);
  return result;
}

// The result of algorithm control is dropped and the command answers 0, as in the other knob
// commands that cast the call to void. The braces convert the wire field to a plain uint32_t
// before the cast to the enum.
int SharpnessSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChUseCaseKnob>();
  (void)call.Algo().SHKnobSet(call.channel, command.knob,
                              static_cast<eCIspNoiseReductionUseCase>(uint32_t{command.useCase}));
  return 0;
}

// The use case is an input and the knob the output, both in the same record: the reply overwrites
// the knob and keeps the use case.
int SharpnessGet(Q4Call& call) {
  auto& command = call.Record<sCIspCmdChUseCaseKnob>();
  unsigned int knob = 0;
  (void)call.Algo().SHKnobGet(call.channel, &knob,
                              static_cast<eCIspNoiseReductionUseCase>(uint32_t{command.useCase}));
  command.knob = static_cast<uint8_t>(knob);
  return 0;
}

int NoiseReductionSet(Q4Call& call) {
  (void)call.NoiClr().NFKnobSet(call.channel, call.Record<sCIspCmdChValue<uint8_t>>().value);
  return 0;
}

int NoiseReductionGet(Q4Call& call) {
  unsigned int knob = 0;
  (void)call.NoiClr().NFKnobGet(call.channel, &knob);
  call.Record<sCIspCmdChValue<uint8_t>>().value = static_cast<uint8_t>(knob);
  return 0;
}

namespace {

// Turns the host's knob number into a lux-adaptation table and sets the operating mode of that
// table. A knob without a table is refused with -1 before the processor is called.
int KnobManualControl(Q4Call& call, uint32_t mode) {
  const std::optional<uint16_t> table =
      LuxAdaptationTableOfKnob(call.Record<sCIspCmdChValue<uint32_t>>().value);
  if (!table) return -1;
  return call.NoiClr().LuxAdaptationOpModeSet(call.channel, *table, mode);
}

}  // namespace

// The mode runs opposite to the command: enabling manual control sends 0, disabling it sends 1.
int KnobManualControlEnable(Q4Call& call) { return KnobManualControl(call, 0); }
int KnobManualControlDisable(Q4Call& call) { return KnobManualControl(call, 1); }

int LuxAdaptationSettingSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChBELASetting>();
  const uint16_t id = command.tableId;
  // The id both names the processor's table and indexes laTableSet below, so the bound has to be
  // checked before either use.
  if (id >= sCIspCmdChBELASetting::kTables) return -1;
  sAlgoLuxAdaptationTable table{};
  table.first = command.first;
  // The lengths come from the record's arrays, so the table's arrays must be at least as long as
  // those.
  std::copy(std::begin(command.points), std::end(command.points), table.points);
  std::copy(std::begin(command.values), std::end(command.values), table.values);
  table.bias[0] = command.bias[0];
  table.bias[1] = command.bias[1];
  const int result = call.NoiClr().LuxAdaptationTableSet(call.channel, id, &table);
  // Notes that the host has sent this table; it does not depend on the processor's result, which
  // goes back separately.
  call.info.blocks.laTableSet[id] = true;
  return result;
}

// Works on a local table and fills the record after the processor has succeeded. On a bad id or a
// failed read the host's record stays as it came.
int LuxAdaptationSettingGet(Q4Call& call) {
  auto& command = call.Record<sCIspCmdChBELASetting>();
  const uint16_t id = command.tableId;
  if (id >= sCIspCmdChBELASetting::kTables) return -1;
  sAlgoLuxAdaptationTable table{};
  const int result = call.NoiClr().LuxAdaptationTableGet(call.channel, id, &table);
  if (result != 0) return result;
  // The first table byte answers as a u16.
  command.first = table.first;
  // Cleared so that the reply does not carry back whatever the host left in this field.
  command.reserved15 = 0;
  std::copy(std::begin(table.points), std::end(table.points), command.points);
  std::copy(std::begin(table.values), std::end(table.values), command.values);
  command.bias[0] = table.bias[0];
  command.bias[1] = table.bias[1];
  return result;
}

// The value 1 selects scaled input; any other value, such as 0 or 2, is sent on as mode 0.
int LuxAdaptationInputModeSet(Q4Call& call) {
  const bool scaled = call.Record<sCIspCmdChBELAInputMode>().scale == kScaledInput;
  return call.NoiClr().LuxAdaptationInputModeSet(call.channel, scaled ? 1 : 0);
}

int LuxAdaptationInputModeGet(Q4Call& call) {
  unsigned int scale = 0;
  const int result = call.NoiClr().LuxAdaptationInputModeGet(call.channel, &scale);
  // A mode other than 0 or 1 is not reported: the record keeps the value it arrived with, while
  // the result still says success.
  if (result == 0 && (scale == 0 || scale == 1)) {
    call.Record<sCIspCmdChBELAInputMode>().scale = static_cast<uint16_t>(scale);
  }
  return result;
}

// The base layer runs first and its result is dropped, so the reply is the Bayer processor's.
// ALSDisable, ALSModeSet and ALSPolynomialSet keep the same order; ALSTestPatternSet reverses it.
int ALSEnable(Q4Call& call) {
  (void)call.BaseLayer();
  return call.Bayer().ALSEnableSet(call.channel, true,
                                   call.Record<sCIspCmdChValue<uint32_t>>().value);
}

// Enabling passes the method that the host chose; disabling reads nothing from the record and
// passes a fixed one.
int ALSDisable(Q4Call& call) {
  (void)call.BaseLayer();
  return call.Bayer().ALSEnableSet(call.channel, false, kALSDisableMethod);
}

int ALSModeSet(Q4Call& call) {
  (void)call.BaseLayer();
  const uint8_t mode = call.Record<sCIspCmdChValue<uint8_t>>().value;
  return call.Bayer().ALSCOperationModeSet(call.channel, NormalisedMode(mode));
}

// The processor gets a pointer into the record itself, not a copy. Moving or inserting a field
// from `first` onwards would change what it reads.
int ALSPolynomialSet(Q4Call& call) {
  (void)call.BaseLayer();
  const auto& command = call.Record<sCIspCmdChALSPolynomial>();
  // The table as the host laid it out, from byte 12 to the record's end.
  return call.Bayer().ALSPolynomialTableSet(call.channel, &command.first);
}

// Here the Bayer processor goes first with its result dropped, and the base layer gives the reply.
// The value 1 turns the pattern on; any other value turns it off.
int ALSTestPatternSet(Q4Call& call) {
  (void)call.Bayer().ALSTestPatternSet(call.channel,
                                       call.Record<sCIspCmdChValue<uint8_t>>().value == 1);
  return call.BaseLayer();
}

// The host's 16-bit value goes to the processor as it is, without the knob-to-table mapping of
// KnobManualControl. LuxAdaptationResume takes the same kind of value.
int LuxAdaptationSuspend(Q4Call& call) {
  return call.NoiClr().LuxAdaptationSuspend(call.channel,
                                            call.Record<sCIspCmdChValue<uint16_t>>().value);
}

int LuxAdaptationResume(Q4Call& call) {
  return call.NoiClr().LuxAdaptationResume(call.channel,
                                           call.Record<sCIspCmdChValue<uint16_t>>().value);
}

int CNRSet(Q4Call& call) {
  (void)call.NoiClr().CNFKnobSet(call.channel, call.Record<sCIspCmdChValue<uint8_t>>().value);
  return 0;
}

int CNRGet(Q4Call& call) {
  unsigned int knob = 0;
  (void)call.NoiClr().CNFKnobGet(call.channel, &knob);
  call.Record<sCIspCmdChValue<uint8_t>>().value = static_cast<uint8_t>(knob);
  return 0;
}

// CNRStart, CNRStop and CNRCaptureEnable share CNFEnable. Its last argument tells them apart:
// false for the plain switch, true for the capture one.
int CNRStart(Q4Call& call) {
  (void)call.NoiClr().CNFEnable(call.channel, true, false);
  return 0;
}

int CNRStop(Q4Call& call) {
  (void)call.NoiClr().CNFEnable(call.channel, false, false);
  return 0;
}

int CNRCaptureEnable(Q4Call& call) {
  (void)call.NoiClr().CNFEnable(call.channel, call.Record<sCIspCmdChValue<uint8_t>>().value != 0,
                                true);
  return 0;
}

// A request for another block does nothing and answers 0, so the host sees success. The two table
// commands below treat the block in the same way.
int GainAdaptationEnable(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChGainAdaptationEnable>();
  if (command.block != kGainAdaptationBlock) return 0;
  return call.Bayer().RNFKnobGainAdaptationEnable(call.channel, command.enable != 0);
}

int GainAdaptationTableSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChGainAdaptationTable>();
  if (command.block != kGainAdaptationBlock) return 0;
  // The count is checked against the array size because it travels on with the table. The copies
  // below take the whole arrays, so entries past the count are passed on too.
  if (command.count > sCIspCmdChGainAdaptationTable::kEntries) return -1;
  sAlgoGainAdaptationTable table{};
  table.count = command.count;
  std::copy(std::begin(command.gains), std::end(command.gains), table.gains);
  std::copy(std::begin(command.knobs), std::end(command.knobs), table.knobs);
  return call.Bayer().RNFKnobGainAdaptationTableSet(call.channel, &table);
}

// The table starts zeroed and is copied to the record whatever the result: a read that fills
// nothing in replies with count 0 and zero entries.
int GainAdaptationTableGet(Q4Call& call) {
  auto& command = call.Record<sCIspCmdChGainAdaptationTable>();
  if (command.block != kGainAdaptationBlock) return 0;
  sAlgoGainAdaptationTable table{};
  const int result = call.Bayer().RNFKnobGainAdaptationTableGet(call.channel, &table);
  command.count = table.count;
  std::copy(std::begin(table.gains), std::end(table.gains), command.gains);
  std::copy(std::begin(table.knobs), std::end(table.knobs), command.knobs);
  return result;
}

// The profile has two takers: the lens-shading filter, which may be absent, and the Bayer
// processor. The filter is served first and its result dropped; the reply is the processor's.
// ALSFastmodeEnable, FlashLSCEnable and ColorLSCTableSet follow the same pattern.
int ALS2ProfileSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChAls2ProfileSet>();
  if (CLSC* shading = call.LensShading()) (void)shading->ALS2ProfileSet(&command);
  return call.Bayer().ALS2ProfileSet(call.channel, &command);
}

int YCCHistogramEnable(Q4Call& call) {
  return call.NoiClr().ComponentEnable(call.channel, kYCCHistogramComponent,
                                       call.Record<sCIspCmdChValue<uint8_t>>().value != 0, true);
}

int LCEKnobSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChUseCaseKnob>();
  (void)call.Algo().LCEKnobSet(call.channel, command.knob, command.useCase);
  return 0;
}

int LCEKnobGet(Q4Call& call) {
  auto& command = call.Record<sCIspCmdChUseCaseKnob>();
  unsigned int knob = 0;
  (void)call.Algo().LCEKnobGet(call.channel, &knob, command.useCase);
  command.knob = static_cast<uint8_t>(knob);
  return 0;
}

// The record comes in two lengths, and `fourth` counts as sent only in the long one. For any other
// length `first` stands in for it, so a short record with first = 1 passes true for both of the
// first two switches.
int TileGDCEnable(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChTileGDCEnable>();
  const uint8_t fourth =
      call.length == sCIspCmdChTileGDCEnable::kLongLength ? command.fourth : command.first;
  // Kept on while either switch is on: a long record with first = 0 and fourth = 1 leaves it true.
  call.info.blocks.tileGdcEnable = command.first != 0 || fourth != 0;
  (void)call.Algo().TileGDCEnable(call.channel, command.first != 0, fourth != 0,
                                  command.second != 0, command.third != 0);
  return 0;
}

int ALSFastmodeEnable(Q4Call& call) {
  const uint8_t enable = call.Record<sCIspCmdChValue<uint8_t>>().value;
  if (CLSC* shading = call.LensShading()) (void)shading->ALSFastmodeEnable(enable, true);
  return call.Bayer().ALSFastmodeEnable(call.channel, enable != 0);
}

// Algorithm control gets the mode itself, while the focus filter, if there is one, learns just
// whether it is 1: mode 2 reaches it as false. Neither result is returned.
int LTMProcessingModeSet(Q4Call& call) {
  const uint32_t mode = call.Record<sCIspCmdChValue<uint32_t>>().value;
  (void)call.Algo().LTMProcModeSet(call.channel, mode);
  if (CAFVelmo* focus = call.Focus()) {
    (void)focus->PropertyWrite(call.channel, kLTMProcessingModeProperty, mode == 1, kNoTimeout);
  }
  return 0;
}

int FlashLSCEnable(Q4Call& call) {
  const uint8_t enable = call.Record<sCIspCmdChValue<uint8_t>>().value;
  if (CLSC* shading = call.LensShading()) (void)shading->FlashLSCEnable(enable, true);
  return call.Bayer().FlashLSCEnable(call.channel, enable != 0);
}

// The strength starts at 0, which is what the host reads if the call writes nothing, since the
// result is dropped.
int MaxGDCStrengthGet(Q4Call& call) {
  auto& command = call.Record<sCIspCmdChMaxGDCStrengthGet>();
  float strength = 0;
  (void)call.Algo().MaxGDCStrengthGet(call.channel, command.config.configuration, &strength);
  command.strength = strength;
  return 0;
}

int GDCStrengthSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChGDCStrengthSet>();
  (void)call.Algo().TileGDCStrengthSet(call.channel, command.first, command.second);
  return 0;
}

namespace {

// Locks or unlocks tone mapping in two places, the Chronel object and the noise and colour
// processor. Both are attempted: a missing Chronel counts as kFailed but does not keep the
// sub-block from being switched. The OR is nonzero if either part fails, so 0 and -1 give -1.
int LTMUpdateLock(Q4Call& call, bool lock) {
  CChronel* chronel = call.Chronel();
  const int history = chronel ? chronel->LockLTM(call.channel, lock) : kFailed;
  return history | call.NoiClr().SubBlockLock(call.channel, kLTMSubBlock, lock, true);
}

}  // namespace

int LTMUpdateSuspend(Q4Call& call) { return LTMUpdateLock(call, true); }
int LTMUpdateResume(Q4Call& call) { return LTMUpdateLock(call, false); }

int VISControl(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChVISControl>();
  const bool enable = command.enable != 0;
  call.info.blocks.visEnable = enable;
  // Bit 0 is the enable and bit 1 the second switch: enable = 1 with second = 1 gives 3, enable =
  // 0 with second = 5 gives 2.
  const uint32_t value = (enable ? 1u : 0u) | (command.second != 0 ? 2u : 0u);
  // The channel is taken from the record's head and not from call.channel; VISAlgParameter and
  // CTFParamSet do likewise.
  return call.BES().PropertyWrite(command.head.channel, kVisProperty, value);
}

int VISAlgParameter(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdChVISAlgParameter>();
  int result = 0;
  // One write per parameter, carried on after a failure, with the results ORed together. A 5 at k
  // = 0 writes 5 to 0x804; a -3 there writes 0xFFFFFFFF.
  for (size_t k = 0; k < sCIspCmdChVISAlgParameter::kParameters; ++k) {
    const int32_t value = command.values[k];
    result |= call.BES().PropertyWrite(
        command.head.channel, kVisParameterProperty + static_cast<unsigned>(k),
        value < 0 ? kVisParameterUnchanged : static_cast<uint32_t>(value));
  }
  return result;
}

// The filter pointer is null until the generation copies it from the graph; until then this
// command and FODEnableGet answer -1.
int FODEnable(Q4Call& call) {
  FOD* fod = call.Fod();
  return fod ? fod->Enable(call.Record<sCIspCmdChValue<uint8_t>>().value != 0) : -1;
}

int FODEnableGet(Q4Call& call) {
  FOD* fod = call.Fod();
  if (fod == nullptr) return -1;
  // A read that fills nothing in replies 0, as the record is written whatever the result.
  bool enabled = false;
  const int result = fod->EnableGet(&enabled);
  call.Record<sCIspCmdChValue<uint8_t>>().value = enabled ? 1 : 0;
  return result;
}

namespace {

// Looks the host's block number up in the table, whose row names the unit that owns the block and
// the component number inside it. The enable and disable commands share this path, so a new row
// serves both.
int HardwareBlockSwitch(Q4Call& call, bool enable) {
  const uint32_t block = call.Record<sCIspCmdChValue<uint32_t>>().value;
  const HardwareBlock* row = HardwareBlockOf(block);
  // An unknown block is logged and answered with 0, so the host does not see a failure. The number
  // in the log line is the block from the record.
  if (row == nullptr) {
    Q4_ERROR(call, "%s: Unsupported command request; CMD id = 0x%x", call.Name(), block);
    return 0;
  }
  switch (row->unit) {
    case HardwareBlock::Unit::kBayer:
      return call.Bayer().ComponentEnable(call.channel, row->component, enable, true);
    case HardwareBlock::Unit::kAlgoControl:
      return call.Algo().ComponentEnable(call.channel, row->component, enable, true);
    case HardwareBlock::Unit::kNoiseColour:
      return call.NoiClr().ComponentEnable(call.channel, row->component, enable, true);
    // This unit takes no component number: the switch goes to the channel's own vision resize, and
    // a channel without one answers -1.
    case HardwareBlock::Unit::kVisionResize: {
      CVisionResize* resize = call.q4.visionResize;
      return resize ? resize->PDPEnable(enable) : -1;
    }
  }
  // Each case above returns, so this is reached only when the unit matches none of them.
  return 0;
}

}  // namespace

int HardwareBlockEnable(Q4Call& call) { return HardwareBlockSwitch(call, true); }
int HardwareBlockDisable(Q4Call& call) { return HardwareBlockSwitch(call, false); }

int ColorLSCTableSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChLSCConfigure>();
  // The filter also receives the command's length, while the Bayer processor below gets the record
  // alone.
  if (CLSC* shading = call.LensShading())
    (void)shading->LSParamsFullImageSet(&command, call.length);
  const int result = call.Bayer().LsParamsFullImageSet(call.channel, &command);
  call.info.blocks.lscTableSet = true;
  return result;
}

int FlashLSCTableSet(Q4Call& call) {
  return call.Bayer().FlashLsParamsFullImageSet(call.channel,
                                                &call.Record<sCIspCmdVelmoChFlashLSCConfigure>());
}

int TemporalFilterStart(Q4Call& call) {
  // A second start changes nothing: it answers 0 and reports 2 in the detail word.
  // MotionHistoryStart does the same.
  if (call.q4.TemporalFilterStarted()) {
    *call.detail = 2;
    return 0;
  }
  // With sbsEnable set, the sizes below are halved: a width of 1921 becomes 1922 >> 1 = 961, and
  // 1920 becomes 1921 >> 1 = 960.
  const unsigned shift = call.info.zoom.sbsEnable ? 1 : 0;
  auto& controller = call.controller;
  unsigned long width = 0, height = 0;
  // A shared pool is sized by the largest output that the controller reports, a pool of the
  // channel's own by that channel's maximum. The same flag is passed on as the controller's
  // `allocate` argument.
  const bool shared = controller.ShouldEnableSharedCTFPool();
  if (shared) {
    controller.GetMaxFESOutputSize(&width, &height);
  } else {
    width = call.info.zoom.fsclMaxOutput[0];
    height = call.info.zoom.fsclMaxOutput[1];
  }
  return controller.TemporalFilterStart(call.channel, static_cast<uint32_t>((width + 1) >> shift),
                                        static_cast<uint32_t>((height + 1) >> shift), shared);
}

// Stopping a filter that was not started is a success with nothing done, so the host may send it
// at any time.
int TemporalFilterStop(Q4Call& call) {
  if (!call.q4.TemporalFilterStarted()) return 0;
  const auto& size = call.info.zoom.fsclOutputSize;
  return call.controller.TemporalFilterStop(call.channel, size[0], size[1]);
}

int MotionHistoryStart(Q4Call& call) {
  if (call.q4.motionHistoryOn) {
    *call.detail = 2;
    return 0;
  }
  const auto& size = call.info.zoom.fsclOutputSize;
  return call.controller.TemporalFilterMotionHistoryStart(call.channel, size[0], size[1]);
}

// Unlike TemporalFilterStop, this has no check of the channel's state: the controller is called
// even when motion history is off.
int MotionHistoryStop(Q4Call& call) {
  const auto& size = call.info.zoom.fsclOutputSize;
  return call.controller.TemporalFilterMotionHistoryStop(call.channel, size[0], size[1]);
}

int TNRAverageStart(Q4Call& call) {
  // The average has a single mode, so a value other than 1 is refused before the processor is
  // touched.
  if (call.Record<sCIspCmdChValue<uint32_t>>().value != 1) return -1;
  return call.NoiClr().TFTNRAverageEnable(call.channel, true, kTNRAverageMode);
}

// The average goes off first and its result is dropped. The temporal filter is then configured
// again from the two settings kept in the channel's record and the present motion-history state,
// and that result is the reply.
int TNRAverageStop(Q4Call& call) {
  (void)call.NoiClr().TFTNRAverageEnable(call.channel, false, kTNRAverageMode);
  return call.NoiClr().TFConfig(call.channel, call.q4.tfConfigA, call.q4.tfConfigB,
                                call.q4.motionHistoryOn, true);
}

int TemporalFilterEnable(Q4Call& call) {
  // Enabling needs a started filter: the host must send the start command first, or it gets -1 and
  // an error line. Disabling has no such condition.
  if (!call.q4.TemporalFilterStarted()) {
    Q4_ERROR(call, "%s: Temporal filtering is not started yet!", call.Name());
    return -1;
  }
  const int result = call.NoiClr().TFEnable(call.channel, true, true);
  // The flag follows the processor: a failed call leaves the earlier state in place.
  // TemporalFilterDisable, SNFStart and SNFStop keep their flags by the same rule.
  if (result == 0) call.q4.tfEnabled = true;
  return result;
}

int TemporalFilterDisable(Q4Call& call) {
  const int result = call.NoiClr().TFEnable(call.channel, false, true);
  if (result == 0) call.q4.tfEnabled = false;
  return result;
}

int TNRAverageFrameCountSet(Q4Call& call) {
  return call.NoiClr().TFTNRAverageFrameCountSet(call.channel,
                                                 call.Record<sCIspCmdChValue<uint32_t>>().value);
}

int CTFParamSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChCTFParamSet>();
  // Native arrays for the callee; copying converts the wire values one by one. The sizes 5, 5, 3
  // and 4 must not be less than those of the record's arrays.
  uint32_t first[5], second[5], third[3], fourth[4];
  std::copy(std::begin(command.first), std::end(command.first), first);
  std::copy(std::begin(command.second), std::end(command.second), second);
  std::copy(std::begin(command.third), std::end(command.third), third);
  std::copy(std::begin(command.fourth), std::end(command.fourth), fourth);
  return call.Algo().CTFParamSet(command.head.channel, first, second, third, fourth);
}

int SNFStart(Q4Call& call) {
  const int result = call.Bayer().RNFEnable(call.channel, true, true);
  if (result == 0) call.q4.snfEnabled = true;
  return result;
}

int SNFStop(Q4Call& call) {
  const int result = call.Bayer().RNFEnable(call.channel, false, true);
  if (result == 0) call.q4.snfEnabled = false;
  return result;
}

int SNFSet(Q4Call& call) {
  return call.Bayer().RNFKnobSet(call.channel, call.Record<sCIspCmdChValue<uint8_t>>().value);
}

int SNFGet(Q4Call& call) {
  unsigned int knob = 0;
  const int result = call.Bayer().RNFKnobGet(call.channel, &knob);
  call.Record<sCIspCmdChValue<uint8_t>>().value = static_cast<uint8_t>(knob);
  return result;
}

int SNFRadialGainSet(Q4Call& call) {
  // One word carries two things: the whole of it is the radius scale, and its low byte is the
  // number of gains that follow. A scale of 0x0120 announces 32 gains.
  const uint16_t scale = call.Record<sCIspCmdVelmoChSNFRadialGain>().radiusScale;
  const auto count = static_cast<uint8_t>(scale & 0xFF);
  // The gains follow the record; a count beyond its end is refused.
  const auto following = call.raw.record.subspan(sizeof(sCIspCmdVelmoChSNFRadialGain));
  // Counted in bytes: 32 gains need 64 bytes after the record. The check stands before the first
  // change, so a refused command leaves the channel as it was.
  if (size_t{count} * sizeof(uint16_t) > following.size()) return -1;
  // The vision resize reads a whole table of 257 gains: those the host left out stay 0.
  static_assert(sCIspCmdVelmoChSNFRadialGain::kMaxGains <= CVisionResize::kRadialGains);
  uint16_t gains[CVisionResize::kRadialGains] = {};
  // The count is a byte, at most 255, and so fits the table of 257. The unchecked dereference
  // relies on the length test above: for 32 gains the last read covers bytes 62 and 63.
  for (size_t i = 0; i < count; ++i) {
    gains[i] = *base::Load<base::Le<uint16_t>>(following, i * sizeof(uint16_t));
  }
  call.q4.rnfRadiusScale = scale;
  // The steps from here on all run even if one fails, and the OR keeps any failure. A channel
  // without a vision resize answers -1 although the Bayer processor has been given the scale and
  // the gains.
  int result = call.Bayer().RNFRadiusScaleSet(call.channel, scale);
  result |= call.Bayer().RNFRadialGainsInit(call.channel, gains);
  CVisionResize* resize = call.q4.visionResize;
  result |= resize ? resize->RadialGainInit(count, gains) : -1;
  call.q4.rnfRadialGainsSet = true;
  return result;
}

// This switch goes to the Bayer processor; the override, mode, start and stop commands below go to
// the channel's own defect filter instead.
int DPCEnable(Q4Call& call) {
  return call.Bayer().DPCEnable(call.channel, call.Record<sCIspCmdChValue<uint8_t>>().value != 0,
                                true);
}

namespace {

// May be null, so the commands that use it test the pointer and answer -1 without a filter.
CDPCVelmo* DefectPixel(Q4Call& call) { return call.q4.dpcFilter; }

}  // namespace

int DPCCtrlValueOverride(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChDPCValueOverride>();
  CDPCVelmo* dpc = DefectPixel(call);
  return dpc ? dpc->CtrlValueOverride(command.value, command.enable != 0) : -1;
}

int DPCMaxDynCountOverride(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChDPCValueOverride>();
  CDPCVelmo* dpc = DefectPixel(call);
  // Shares its record with DPCCtrlValueOverride, where the value is signed. It is widened to 32
  // bits with its sign and then cast, so -1 arrives as 0xFFFFFFFF.
  return dpc ? dpc->MaxDynCountOverride(static_cast<uint32_t>(int32_t{command.value}),
                                        command.enable != 0)
             : -1;
}

int DPCPlaneOverride(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChDPCPlaneOverride>();
  CDPCVelmo* dpc = DefectPixel(call);
  if (dpc == nullptr) return -1;
  const auto& v = command.values;
  // One handler serves several command ids with the same record, and the id picks the threshold to
  // override. An id without a case falls to the last threshold, so another command routed here
  // needs a case of its own.
  switch (call.id) {
    case 0xC505:
      return dpc->DynThreshold0Override(v[0], v[1], v[2], v[3], command.planeMask);
    case 0xC506:
      return dpc->DynThreshold1Override(v[0], v[1], v[2], v[3], command.planeMask);
    case 0xC507:
      return dpc->DespThreshold0Override(v[0], v[1], v[2], v[3], command.planeMask);
    default:
      return dpc->DespThreshold1Override(v[0], v[1], v[2], v[3], command.planeMask);
  }
}

int DPCByteOverride(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChDPCByteOverride>();
  CDPCVelmo* dpc = DefectPixel(call);
  if (dpc == nullptr) return -1;
  const auto& v = command.values;
  // The same scheme as DPCPlaneOverride for the byte-sized limits: corner, edge, and center for
  // whatever id remains.
  switch (call.id) {
    case 0xC509:
      return dpc->MaxCornerOverride(v[0], v[1], v[2], v[3], command.planeMask);
    case 0xC50A:
      return dpc->MaxEdgeOverride(v[0], v[1], v[2], v[3], command.planeMask);
    default:
      return dpc->MaxCenterOverride(v[0], v[1], v[2], v[3], command.planeMask);
  }
}

int DPCCorrectionModeSet(Q4Call& call) {
  CDPCVelmo* dpc = DefectPixel(call);
  return dpc ? dpc->CorrectionModeSet(call.Record<sCIspCmdChValue<uint8_t>>().value) : -1;
}

int DPCStart(Q4Call& call) {
  CDPCVelmo* dpc = DefectPixel(call);
  return dpc ? dpc->Start() : -1;
}

int DPCStop(Q4Call& call) {
  CDPCVelmo* dpc = DefectPixel(call);
  return dpc ? dpc->Stop() : -1;
}

int FocusPixelEnable(Q4Call& call) {
  const uint32_t bits = call.Record<sCIspCmdChValue<uint32_t>>().value;
  // Ties the constant to the seven Bit() arguments below: changing one without the other stops the
  // build.
  static_assert(kFocusPixelPaths == 7);
  // Bit k switches path k, so 0x05 enables the first and third paths and disables the other five.
  // Bits from 7 up are ignored.
  return call.Algo().FocusPixelEnable(call.channel, Bit(bits, 0), Bit(bits, 1), Bit(bits, 2),
                                      Bit(bits, 3), Bit(bits, 4), Bit(bits, 5), Bit(bits, 6));
}

int RawPDPEnable(Q4Call& call) {
  return call.Algo().RawPDPEnable(call.channel, call.Record<sCIspCmdChValue<uint8_t>>().value);
}

}  // namespace q6isp::controller::q4

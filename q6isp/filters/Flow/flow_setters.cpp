// The flow base's setters: each builds its command with the channel first and posts it under the
// command lock, waiting without limit for the flow's acknowledgement.
#include <algorithm>
#include <cstring>

#include "q6isp/filters/AlgoControl/algo_commands.h"
#include "q6isp/filters/Flow/CFlowBase.h"
#include "q6isp/filters/Flow/flow_base_commands.h"

// Sends commands to a flow and returns each result of Post to the caller; SetVIODownScaleFactor
// alone drops it. Each method fills a local record with the channel first, hands it to Post under
// its flow_code, and keeps no state of its own. The record lives on the caller's stack, which is
// enough because the sender waits for the acknowledgement. The code and the record type must
// match, since the flow decodes the arguments by the code alone.
int CFlowBase::StopFlow(unsigned long ch) {
  sFlowChannelCommand command{ch};
  return Post(flow_code::kStopFlow, command);
}

int CFlowBase::ExitFlow(unsigned long ch) {
  sFlowChannelCommand command{ch};
  return Post(flow_code::kExitFlow, command);
}

// The input configuration is copied into the command, so the caller's record is not referred to by
// the command itself.
int CFlowBase::UpdateInputConfig(const sFlowBaseInputConfig& input, unsigned long ch) {
  sFlowInputConfigCommand command{ch, input};
  return Post(flow_code::kUpdateInputConfig, command);
}

// The bool becomes a 0 or 1 byte. Members left out of the designated initialiser, here the
// padding, are zeroed, so no stack contents travel with the command.
int CFlowBase::EnableDma(uint32_t block, uint32_t bit, bool enable, unsigned long ch) {
  sFlowEnableDmaCommand command{.channel = ch, .block = block, .bit = bit, .enable = enable};
  return Post(flow_code::kEnableDma, command);
}

int CFlowBase::ConfigOutStreamSelect(eFlowBaseOutStrmSelect group, uint32_t pass, unsigned long ch,
                                     bool enable, bool toSink) {
  sFlowOutStreamSelectCommand command{
      .channel = ch, .group = group, .passIndex = pass, .enable = enable, .toSink = toSink};
  return Post(flow_code::kConfigOutStreamSelect, command);
}

int CFlowBase::ConfigOutStream(eFlowBaseOutStrmSelect group, const sFlowBaseOutStrmConfig* streams,
                               uint32_t count, unsigned long ch) {
  sFlowOutStreamCommand command{.channel = ch, .group = group};
  // The limit is applied before the copy because copy_n takes its length from command.count: a
  // request for 5 streams sends 3, and without the limit the copy would run past the array. The
  // surplus is dropped without an error.
  command.count = std::min<uint32_t>(count, sFlowOutStreamCommand::kRecords);
  if (streams != nullptr) std::copy_n(streams, command.count, command.streams);
  return Post(flow_code::kConfigOutStream, command);
}

// Shares its record with StopCTF, EnableBEIF and EnableTileGDC; here the `second` byte stays 0.
int CFlowBase::EnableSyncOutput(bool enable, unsigned long ch) {
  sFlowBoolCommand command{.channel = ch, .value = enable};
  return Post(flow_code::kEnableSyncOutput, command);
}

int CFlowBase::PropertyWrite(unsigned long ch, uint32_t id, uint32_t value) {
  sFlowPropertyCommand command{.channel = ch, .id = id, .value = value};
  return Post(flow_code::kPropertyWrite, command);
}

int CFlowBase::StartCTF(uint32_t dmaFormat, uint32_t packType, bool enable0, bool enable1,
                        uint16_t sizeLow, uint16_t sizeHigh, unsigned long ch) {
  sFlowStartCTFCommand command{.channel = ch,
                               .dmaFormat = dmaFormat,
                               .packType = packType,
                               .enable0 = enable0,
                               .enable1 = enable1,
                               .sizeLow = sizeLow,
                               .sizeHigh = sizeHigh};
  return Post(flow_code::kStartCTF, command);
}

int CFlowBase::StopCTF(unsigned long ch, bool release) {
  sFlowBoolCommand command{.channel = ch, .value = release};
  return Post(flow_code::kStopCTF, command);
}

int CFlowBase::EnableOptionalPipeDst(uint32_t mask, unsigned long ch) {
  sFlowMaskCommand command{.channel = ch, .mask = mask};
  return Post(flow_code::kEnableOptionalPipeDst, command);
}

int CFlowBase::EnableBEIF(bool enable, unsigned long ch) {
  sFlowBoolCommand command{.channel = ch, .value = enable};
  return Post(flow_code::kEnableBEIF, command);
}

// Nothing is checked here: the caller must keep mpMode at most 4 and msMode at most 5.
int CFlowBase::ConfigureMultiPassMultiStep(eMultiPassMode mpMode, uint32_t passes,
                                           eMultiStepMode msMode, uint32_t steps,
                                           unsigned long ch) {
  sFlowMultiPassCommand command{
      .channel = ch, .mpMode = mpMode, .passes = passes, .msMode = msMode, .steps = steps};
  return Post(flow_code::kConfigureMultiPassMultiStep, command);
}

int CFlowBase::SetMsMBNRM$Config(const sMsMbnrM$ConfigInfo& config, unsigned long ch) {
  sFlowMbnrCommand command{.channel = ch, .info = config};
  return Post(flow_code::kSetMsMBNRConfig, command);
}

int CFlowBase::SetPyramidConfig(const sFlowBasePyramidConfig& config, unsigned long ch) {
  sFlowPyramidCommand command{.channel = ch, .config = config};
  return Post(flow_code::kSetPyramidConfig, command);
}

void CFlowBase::SetVIODownScaleFactor(unsigned int factor, unsigned long ch) {
  // The cast keeps the low 16 bits, so 0x10400 is sent as 0x0400. The ratio sits in bits 10-15,
  // which makes that a ratio of 1.
  sFlowVioFactorCommand command{.channel = ch, .factor = static_cast<uint16_t>(factor)};
  (void)Post(flow_code::kSetVIODownScaleFactor, command);
}

int CFlowBase::EnableTileGDC(bool enable, bool second, unsigned long ch) {
  sFlowBoolCommand command{.channel = ch, .value = enable, .second = second};
  return Post(flow_code::kEnableTileGDC, command);
}

int CFlowBase::SetFrameCompanionM$Config(const sFrameCompanionM$ConfigInfo& config,
                                         eFlowBaseFrameCompanionGroupID group, unsigned long ch) {
  // Lines go in the low half and words in the high half: 0x10 lines and 0x20 words give
  // 0x00200010. Widening to uint32_t comes before the shift, so that the value is not shifted as a
  // signed int. The record's reserved4 is not sent.
  sFlowFrameCompanionCommand command{
      .channel = ch,
      .packed = uint32_t{config.lines} | uint32_t{config.words} << 16,
      .group = group};
  return Post(flow_code::kSetFrameCompanionConfig, command);
}

int CFlowBase::SetStripConfig(const sFlowBaseStripConfigInfo& config, unsigned long ch) {
  sFlowStripCommand command{.channel = ch, .info = config};
  return Post(flow_code::kSetStripConfig, command);
}

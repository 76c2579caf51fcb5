// The flow's command set: one row a code over one dispatcher, each row with the length its
// arguments need. The generation's handlers do the work where the record is its own; codes from 25
// go to ExtraCmdProcessor. The properties are here too.
#include "q6isp/filters/Flow/flow_base_commands.h"

#include <array>
#include <cstring>

#include "q6isp/filters/Flow/CFlowBase.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "CFlowBase";

/// Properties 0x2000-0x2007; 0x2100-0x2107 behave alike.
namespace flow_property {
inline constexpr uint32_t kDebugLevels = 0, kDumpRegisters = 2, kDumpLuts = 3, kExtraOutput = 5,
                          kDumpRegistersShadow = 6, kDumpRegistersExtended = 7;
inline constexpr uint32_t kExtendedOffset = 0x100000;
}  // namespace flow_property

template <typename T>
T& As(void* arguments) {
  return *static_cast<T*>(arguments);
}
}  // namespace

int CFlowBase::CmdProcessor(int kind, size_t length, size_t, void* arguments) {
  if (kind < 0) return CMultiFilter::CmdProcessor(kind, length, 0, arguments);
  return RunCommand(kind, arguments, length);
}

int CFlowBase::RunCommand(int code, void* arguments, size_t length) {
  using Handler = void (*)(CFlowBase& flow, void* arguments);
  struct Row {
    size_t length;
    Handler handler;
  };
  static constexpr std::array<Row, flow_code::kFirstGenerationCode> kRows = {{
      {sizeof(sFlowSetupCommand),
       [](CFlowBase& f, void* a) { f.CmdSetupFlow(As<sFlowSetupCommand>(a)); }},
      {sizeof(sFlowStartCommand),
       [](CFlowBase& f, void* a) { f.CmdStartFlow(As<sFlowStartCommand>(a)); }},
      {sizeof(sFlowChannelCommand),
       [](CFlowBase& f, void* a) {
         const size_t ch = As<sFlowChannelCommand>(a).channel;
         f.CmdStopFlow(ch);
         if (f.SyncOutputEnabled()) f.StopOutputSync(ch);
       }},
      {sizeof(sFlowChannelCommand),
       [](CFlowBase& f, void* a) { f.CmdExitFlow(As<sFlowChannelCommand>(a).channel); }},
      {sizeof(sFlowUpdateCommand),
       [](CFlowBase& f, void* a) { f.CmdUpdateAlgData(As<sFlowUpdateCommand>(a)); }},
      {sizeof(sFlowRequestSlotCommand),
       [](CFlowBase& f, void* a) {
         auto& command = As<sFlowRequestSlotCommand>(a);
         sChannelInfoBase* channel = f.ChannelInfoGet(command.channel);
         if (channel == nullptr || command.passIndex >= kFlowPasses) return;
         channel->requestSlots[command.passIndex] = command.requestSlot;
         f.CurrentSlotSet(*channel, command.requestSlot);
         command.answer = channel->seqNum;
       }},
      {sizeof(sFlowInputConfigCommand),
       [](CFlowBase& f, void* a) {
         const auto& command = As<sFlowInputConfigCommand>(a);
         sChannelInfoBase* channel = f.ChannelInfoGet(command.channel);
         if (channel == nullptr) return;
         channel->input = command.input;
         if (command.input.dataSourceOverride != kFlowNoDataSource) {
           channel->dataSrc = command.input.dataSourceOverride;
         }
       }},
      {sizeof(sFlowJobDoneCommand),
       [](CFlowBase& f, void* a) { f.ProcessIspEngJobDone(As<sFlowJobDoneCommand>(a).jobWord); }},
      {sizeof(sFlowEnableDmaCommand),
       [](CFlowBase& f, void* a) { f.CmdEnableDma(As<sFlowEnableDmaCommand>(a)); }},
      {sizeof(sFlowStatsBufferCommand),
       [](CFlowBase& f, void* a) { f.CmdStatsBufferConfig(As<sFlowStatsBufferCommand>(a)); }},
      {sizeof(sFlowOutStreamSelectCommand),
       [](CFlowBase& f, void* a) {
         f.CmdConfigOutStreamSelect(As<sFlowOutStreamSelectCommand>(a));
       }},
      {sizeof(sFlowOutStreamCommand),
       [](CFlowBase& f, void* a) { f.CmdConfigOutStrm(As<sFlowOutStreamCommand>(a)); }},
      {sizeof(sFlowBoolCommand),
       [](CFlowBase& f, void* a) {
         const auto& command = As<sFlowBoolCommand>(a);
         f.syncOutputEnabled_ = command.value != 0;
         if (command.value == 0) f.StopOutputSync(command.channel);
       }},
      {sizeof(sFlowPropertyCommand),
       [](CFlowBase& f, void* a) {
         const auto& command = As<sFlowPropertyCommand>(a);
         f.RunProperty(command.channel, command.id, command.value);
       }},
      {sizeof(sFlowStartCTFCommand),
       [](CFlowBase& f, void* a) { f.CmdStartCTF(As<sFlowStartCTFCommand>(a)); }},
      {sizeof(sFlowBoolCommand),
       [](CFlowBase& f, void* a) {
         const auto& command = As<sFlowBoolCommand>(a);
         f.CmdStopCTF(command.channel, command.value != 0);
       }},
      {sizeof(sFlowMaskCommand),
       [](CFlowBase& f, void* a) {
         const auto& command = As<sFlowMaskCommand>(a);
         f.CmdEnableOptionalPipeDst(command.channel, command.mask);
       }},
      {sizeof(sFlowBoolCommand),
       [](CFlowBase& f, void* a) {
         const auto& command = As<sFlowBoolCommand>(a);
         f.CmdEnableBEIF(command.channel, command.value != 0);
       }},
      {sizeof(sFlowMultiPassCommand),
       [](CFlowBase& f, void* a) {
         const auto& command = As<sFlowMultiPassCommand>(a);
         sChannelInfoBase* channel = f.ChannelInfoGet(command.channel);
         if (channel == nullptr || command.mpMode >= kFlowMultiPassModes ||
             command.msMode >= kFlowMultiStepModes) {
           return;
         }
         if (command.mpMode != channel->mpMode || command.msMode != channel->msMode) {
           channel->mpMode = command.mpMode;
           channel->msMode = command.msMode;
           channel->outSel = {};
         }
         channel->maxP[command.mpMode] = static_cast<uint8_t>(command.passes);
         channel->stepCounts[command.msMode] = static_cast<uint8_t>(command.steps);
       }},
      {sizeof(sFlowMbnrCommand),
       [](CFlowBase& f, void* a) {
         const auto& command = As<sFlowMbnrCommand>(a);
         f.CmdSetMsMBNRConfig(command.channel, command.info);
       }},
      {sizeof(sFlowPyramidCommand),
       [](CFlowBase& f, void* a) {
         const auto& command = As<sFlowPyramidCommand>(a);
         f.CmdSetPyramidConfig(command.channel, command.config);
       }},
      {sizeof(sFlowVioFactorCommand),
       [](CFlowBase& f, void* a) {
         const auto& command = As<sFlowVioFactorCommand>(a);
         f.CmdSetVIODownScaleFactor(command.channel, command.factor);
       }},
      {sizeof(sFlowBoolCommand),
       [](CFlowBase& f, void* a) {
         const auto& command = As<sFlowBoolCommand>(a);
         sChannelInfoBase* channel = f.ChannelInfoGet(command.channel);
         if (channel == nullptr) return;
         channel->tileGdcFlags[0] = command.value;
         channel->tileGdcFlags[1] = command.second;
       }},
      {sizeof(sFlowFrameCompanionCommand),
       [](CFlowBase& f, void* a) {
         f.CmdSetFrameCompanionM$Config(As<sFlowFrameCompanionCommand>(a));
       }},
      {sizeof(sFlowStripCommand),
       [](CFlowBase& f, void* a) { f.CmdSetStripConfig(As<sFlowStripCommand>(a)); }},
  }};
  if (code >= flow_code::kFirstGenerationCode) return ExtraCmdProcessor(code, arguments);
  const Row& row = kRows[static_cast<size_t>(code)];
  // A command without the arguments its row needs, or for a channel the flow lacks, does nothing.
  if (length < row.length || arguments == nullptr ||
      ChannelInfoGet(As<sFlowChannelCommand>(arguments).channel) == nullptr) {
    return 0;
  }
  row.handler(*this, arguments);
  return 0;
}

int CFlowBase::ExtraCmdProcessor(int code, void*) {
  VRN_ERROR("unsupported command=%ld\n", static_cast<long>(code));
  return 0;
}

void CFlowBase::RunProperty(size_t ch, uint32_t id, uint32_t value) {
  const uint32_t property = id & 0xFF;
  if ((id & ~0x1FFu) != 0x2000 || property > flow_property::kDumpRegistersExtended) return;
  const uint32_t offset = value >> 16;
  const uint32_t count = value & 0xFFFF;
  switch (property) {
    case flow_property::kDebugLevels:
      PropertyDebugLevels(value);
      break;
    case flow_property::kDumpRegisters:
      DumpHWRegisters(ch, offset, count, kFlowNoRequestSlot, true);
      break;
    case flow_property::kDumpLuts:
      DumpHWLutTables(ch, 0, offset, count);
      break;
    case flow_property::kExtraOutput:
      ChannelInfoGet(ch)->extraOutput = value != 0;
      break;
    case flow_property::kDumpRegistersShadow:
      DumpHWRegisters(ch, offset, count, kFlowNoRequestSlot, false);
      break;
    case flow_property::kDumpRegistersExtended:
      DumpHWRegisters(ch, offset, flow_property::kExtendedOffset | count, kFlowNoRequestSlot, true);
      break;
    default:  // 0x2001 and 0x2004: accepted.
      break;
  }
}

void CFlowBase::CmdEnableOptionalPipeDst(size_t ch, uint32_t mask) {
  if (sChannelInfoBase* channel = ChannelInfoGet(ch)) channel->dstEn = mask;
}

void CFlowBase::CmdSetVIODownScaleFactor(size_t, uint16_t) {}

// The frame history's commands: the setters that post them and wait, and the handlers that run
// them on the filter's task. A depth is refused when it exceeds the maximum depth or the entries
// that the other channels' depths leave of the shared pool.
#include <algorithm>
#include <cstring>
#include <numeric>

#include "q6isp/filters/Chronel/CChronel.h"
#include "q6isp/filters/Chronel/chronel_frame.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "Chronel/chronel_commands";

sChronelCmdHead HeadFor(unsigned long ch) {
  return {.channel = ch, .flag = 0, .pad9 = {}, .result = 0};
}

/// Posts a command record, waits, and answers the handler's result, or the wait's failure.
template <typename Record>
int Send(CChronel& filter, eChronelCmd code, Record& record, int32_t Record::* result) {
  const int posted = filter.Call(static_cast<int>(code), record);
  return posted != 0 ? posted : record.*result;
}
template <typename Record>
int SendChannel(CChronel& filter, eChronelCmd code, Record& record) {
  const int posted = filter.Call(static_cast<int>(code), record);
  return posted != 0 ? posted : record.head.result;
}

int ValueCommand(CChronel& filter, eChronelCmd code, unsigned long ch, uint32_t first,
                 uint32_t second = 0) {
  sChronelCmdValue command{.head = HeadFor(ch), .first = first, .second = second};
  return SendChannel(filter, code, command);
}

/// The host-metadata time stamp of a stored frame, 0 without host metadata.
uint64_t HostTimeStamp(const sFrameDescriptor* entry) {
  if (entry == nullptr) return 0;
  const CBuffer* const buffer = entry->frame().references[chronel_slot::kHostMetaData];
  if (buffer == nullptr) return 0;
  const std::span<std::byte> bytes = buffer->DataGet(0);
  if (bytes.size() < sizeof(q6isp::wire::sCIspMetaDataShared)) return 0;
  q6isp::wire::sCIspMetaDataShared header;
  std::memcpy(&header, bytes.data(), sizeof(header));
  return uint64_t{header.timeCodeHigh.get()} << 32 | header.timeCodeLow.get();
}

}  // namespace

// The setters.

int CChronel::Reset(size_t ch) {
  sChronelCmdChannel command{.head = HeadFor(ch)};
  return SendChannel(*this, eChronelCmd::Reset, command);
}
int CChronel::PropertyWrite(unsigned long ch, unsigned int id, unsigned int value) {
  return ValueCommand(*this, eChronelCmd::PropertyWrite, ch, id, value);
}
int CChronel::PropertyRead(unsigned long ch, unsigned int id, unsigned int* value) {
  sChronelCmdValue command{.head = HeadFor(ch), .first = id, .second = *value};
  const int result = SendChannel(*this, eChronelCmd::PropertyRead, command);
  *value = command.second;
  return result;
}
int CChronel::RegisterBankOpModeSet(unsigned long ch, eBankOpMode mode) {
  return ValueCommand(*this, eChronelCmd::RegisterBankOpModeSet, ch, mode);
}
int CChronel::DepthSet(unsigned long ch, uint16_t depth, uint16_t scheme) {
  sChronelCmdDepthSet command{.head = HeadFor(ch), .depth = depth, .scheme = scheme, .pad24 = {}};
  return SendChannel(*this, eChronelCmd::DepthSet, command);
}
int CChronel::SnapShot(unsigned long ch, sChronelSnapShot* record) {
  sChronelCmdSnapShot command{.request = *record};
  command.request.channel = ch;
  command.request.result = 0;
  const int posted = Call(static_cast<int>(eChronelCmd::SnapShot), command);
  record->result = command.request.result;
  return posted != 0 ? posted : command.request.result;
}
int CChronel::GeneralProcessSessionStart(unsigned int type, uint16_t* session) {
  sChronelCmdSessionStart command{.result = 0, .type = type, .session = 0, .pad10 = {}};
  const int result = Send(*this, eChronelCmd::GeneralProcessSessionStart, command,
                          &sChronelCmdSessionStart::result);
  *session = command.session;
  return result;
}
int CChronel::GeneralProcessSessionStop(uint16_t session, uint16_t* out) {
  sChronelCmdSessionStop command{.result = 0, .session = session, .openCount = 0, .pad8 = {}};
  const int result =
      Send(*this, eChronelCmd::GeneralProcessSessionStop, command, &sChronelCmdSessionStop::result);
  *out = command.openCount;
  return result;
}
int CChronel::FlushCapturedFrames(unsigned long ch) {
  sChronelCmdChannel command{.head = HeadFor(ch)};
  return SendChannel(*this, eChronelCmd::FlushCapturedFrames, command);
}
int CChronel::CaptureConfig(unsigned long ch, unsigned int mode) {
  return ValueCommand(*this, eChronelCmd::CaptureConfig, ch, mode);
}
int CChronel::FlushMasterSlaveSyncFrames(unsigned long ch) {
  sChronelCmdChannel command{.head = HeadFor(ch)};
  return SendChannel(*this, eChronelCmd::FlushMasterSlaveSyncFrames, command);
}
int CChronel::MSControlEnable(unsigned int mask) {
  sChronelCmdMSControlEnable command{.mask = mask, .pad4 = {}};
  return Call(static_cast<int>(eChronelCmd::MSControlEnable), command);
}
int CChronel::SuspendQueue(unsigned long ch, uint16_t suspend) {
  sChronelCmdSuspendQueue command{.head = HeadFor(ch), .suspend = suspend, .pad22 = {}};
  return SendChannel(*this, eChronelCmd::SuspendQueue, command);
}
int CChronel::PTSRangeGet(unsigned long ch, unsigned long long* oldest,
                          unsigned long long* newest) {
  sChronelCmdPTSRangeGet command{.head = HeadFor(ch), .oldest = 0, .newest = 0};
  const int result = SendChannel(*this, eChronelCmd::PTSRangeGet, command);
  if (result == 0) {
    *oldest = command.oldest;
    *newest = command.newest;
  }
  return result;
}
int CChronel::LockLTM(unsigned long ch, bool lock) {
  return ValueCommand(*this, eChronelCmd::LockLTM, ch, lock ? 1 : 0);
}
int CChronel::CmdReleaseInternalBuffers(unsigned long ch) {
  sChronelCmdChannel command{.head = HeadFor(ch)};
  return SendChannel(*this, eChronelCmd::CmdReleaseInternalBuffers, command);
}
int CChronel::SlaveCameraProcessingConfig(unsigned long ch, unsigned int mode) {
  return ValueCommand(*this, eChronelCmd::SlaveCameraProcessingConfig, ch, mode);
}
int CChronel::BracketingTuningSet(unsigned long ch, const sCIspBracketingTuningInfo* tuning) {
  sChronelCmdBracketingTuningSet command{.head = HeadFor(ch), .tuning = tuning};
  return SendChannel(*this, eChronelCmd::BracketingTuningSet, command);
}
int CChronel::PDEEnable(unsigned long ch, bool enable, bool flag) {
  return ValueCommand(*this, eChronelCmd::PDEEnable, ch, enable ? 1 : 0, flag ? 1 : 0);
}
int CChronel::EnqueueFrameEnable(unsigned long ch, bool enable, bool second) {
  return ValueCommand(*this, eChronelCmd::EnqueueFrameEnable, ch, enable ? 1 : 0, second ? 1 : 0);
}
int CChronel::MultiCamSessionsCreate(unsigned int active, unsigned int count,
                                     const uint32_t* sessionMasks, const uint8_t* channelSessions) {
  sChronelCmdMultiCamSessions command{};
  command.enable = active != 0 ? 1 : 0;
  command.count = static_cast<uint8_t>(count);
  for (size_t group = 0; group < sChronelCmdMultiCamSessions::kGroups; ++group) {
    command.masks[group] = sessionMasks != nullptr ? sessionMasks[group] : 0;
  }
  for (size_t ch = 0; ch < sChronelCmdMultiCamSessions::kChannels; ++ch) {
    command.groups[ch] = channelSessions != nullptr ? channelSessions[ch] : 255;
  }
  return Call(static_cast<int>(eChronelCmd::MultiCamSessionsCreate), command);
}

// The handlers.

ChChronelDescr* CChronel::DescrOf(uint64_t channelWord) {
  const uint64_t ch = chronel_channel_word::kChannel.in(channelWord);
  return ch < kChannels ? &descr_[ch] : nullptr;
}

int CChronel::CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) {
  if (standIn_ || kind < 0)
    return CMultiFilter::CmdProcessor(kind, length, reply_capacity, arguments);
  if (kind > kChronelLastCmd) {
    const uint64_t word =
        length >= sizeof(uint64_t) ? vrn::RecordAt<sChronelCmdHead>(arguments).channel : 0;
    VRN_WARNING("ch:%zu Cmd %zu is not found in XH",
                static_cast<size_t>(chronel_channel_word::kChannel.in(word)),
                static_cast<size_t>(kind));
    return 0;
  }
  const auto code = static_cast<eChronelCmd>(kind);
  switch (code) {
    case eChronelCmd::GeneralProcessSessionStart:
      return CmdSessionStart(vrn::RecordAt<sChronelCmdSessionStart>(arguments));
    case eChronelCmd::GeneralProcessSessionStop:
      return CmdSessionStop(vrn::RecordAt<sChronelCmdSessionStop>(arguments));
    case eChronelCmd::MSControlEnable:
    case eChronelCmd::MultiCamSessionsCreate:
      return 0;
    default:
      break;
  }
  auto& head = vrn::RecordAt<sChronelCmdHead>(arguments);
  ChChronelDescr* const descr = DescrOf(head.channel);
  if (descr == nullptr) {
    head.result = 1;
    return 0;
  }
  ChChronelDescr& d = *descr;
  auto& value = vrn::RecordAt<sChronelCmdValue>(arguments);
  int32_t result = 0;
  switch (code) {
    case eChronelCmd::Reset:
      ParamReset(d.channel);
      break;
    case eChronelCmd::PropertyWrite:
      result = CmdPropertyWrite(d, value.first, value.second);
      break;
    case eChronelCmd::PropertyRead:
      result = CmdPropertyRead(d, value.first, &value.second);
      break;
    case eChronelCmd::RegisterBankOpModeSet:
      d.bankOpMode = value.first;
      break;
    case eChronelCmd::DepthSet: {
      const auto& depth = vrn::RecordAt<sChronelCmdDepthSet>(arguments);
      result = CmdDepthSet(d, depth.depth, depth.scheme);
      break;
    }
    case eChronelCmd::SnapShot: {
      auto& request = vrn::RecordAt<sChronelCmdSnapShot>(arguments).request;
      request.result = CmdSnapShot(d, request);
      return 0;
    }
    case eChronelCmd::FlushCapturedFrames:
      FlushChronel(d);
      break;
    case eChronelCmd::CaptureConfig:
      CmdCaptureConfig(d, value.first);
      break;
    case eChronelCmd::SuspendQueue:
      CmdSuspendQueue(d, vrn::RecordAt<sChronelCmdSuspendQueue>(arguments).suspend);
      break;
    case eChronelCmd::PTSRangeGet:
      CmdPTSRangeGet(d, vrn::RecordAt<sChronelCmdPTSRangeGet>(arguments));
      break;
    case eChronelCmd::LockLTM:
      d.ltmLocked = value.first != 0 ? 1 : 0;
      break;
    case eChronelCmd::SlaveCameraProcessingConfig:
      d.slaveProcMode = value.first;
      break;
    case eChronelCmd::BracketingTuningSet:
      CmdBracketingTuningSet(d, vrn::RecordAt<sChronelCmdBracketingTuningSet>(arguments).tuning);
      break;
    case eChronelCmd::PDEEnable:
      d.pdeEnable = value.first != 0 ? 1 : 0;
      break;
    default:
      break;  // 10, 15 and 19 belong to the multi-camera form.
  }
  head.result = result;
  return 0;
}

uint64_t CChronel::DepthRoomFor(const ChChronelDescr& d) const {
  uint64_t claimed = 0;
  for (const ChChronelDescr& other : descr_) {
    if (&other != &d) claimed += other.depth;
  }
  return claimed >= maxDepth_ ? 0 : maxDepth_ - claimed;
}

int CChronel::CmdDepthSet(ChChronelDescr& d, uint16_t depth, uint16_t scheme) {
  size_t wanted = depth;
  if (wanted > 1 && scheme == 0) {
    VRN_WARNING(
        "XH depth %zu replacement scheme %d, not supported combination, change XH depth to 1",
        wanted, static_cast<int>(scheme));
    wanted = 1;
  }
  // The entries are shared: a depth that the pool cannot hold beside the others is refused.
  const uint64_t room = DepthRoomFor(d);
  if (wanted > maxDepth_ || wanted > room) {
    VRN_ERROR("ch %zu: XH depth %zu refused, at most %zu entries are free, depth stays %zu",
              static_cast<size_t>(d.channel), wanted, static_cast<size_t>(room),
              static_cast<size_t>(d.depth));
    return 1;
  }
  FlushChronel(d);
  d.depth = wanted;
  d.selectionType = static_cast<eChronelSelection>(scheme);
  return 0;
}

int CChronel::CmdPropertyWrite(ChChronelDescr& d, uint32_t id, uint32_t value) {
  namespace id_ = chronel_property;
  const uint8_t on = value != 0 ? 1 : 0;
  switch (id) {
    case id_::kAttachEvicted:
      d.attachEvicted = on;
      break;
    case id_::kPassPause:
      d.passPause = static_cast<uint8_t>(value);
      break;
    case id_::kStoredFlag:
      d.storedFlag = on;
      break;
    case id_::kSecondPassEnable:
      d.secondPassEnable = on;
      break;
    case id_::kSuspended:
      d.suspended = on;
      break;
    case id_::kEnqueueAll:
      d.enqueueAll = on;
      break;
    default:
      break;
  }
  return 0;
}

int CChronel::CmdPropertyRead(const ChChronelDescr& d, uint32_t id, uint32_t* value) const {
  namespace id_ = chronel_property;
  switch (id) {
    case id_::kAttachEvicted:
      *value = d.attachEvicted;
      break;
    case id_::kPassPause:
      *value = d.passPause;
      break;
    case id_::kStoredFlag:
      *value = d.storedFlag;
      break;
    default:
      break;
  }
  return 0;
}

void CChronel::CmdBracketingTuningSet(ChChronelDescr& d, const sCIspBracketingTuningInfo* tuning) {
  // The copy is made here, on the filter's task, while the setter's caller waits.
  if (tuning != nullptr) d.bracketingTuning = *tuning;
}

void CChronel::CmdSuspendQueue(ChChronelDescr& d, uint16_t suspend) {
  d.suspendRequest = suspend != 0 ? 1 : 0;
  if (suspend == 0 && (d.captureTag & sChronelSnapShot::kKeepCaptureState) != 0) {
    FlushChronel(d);
  } else {
    d.suspended = suspend != 0 ? 1 : 0;
  }
}

void CChronel::CmdPTSRangeGet(const ChChronelDescr& d, sChronelCmdPTSRangeGet& command) const {
  const size_t count = d.frameQueue->CountGet();
  command.oldest =
      count == 0 ? 0 : HostTimeStamp(sFrameDescriptor::Of(d.frameQueue->PeekByIndex(0)));
  command.newest =
      count == 0 ? 0 : HostTimeStamp(sFrameDescriptor::Of(d.frameQueue->PeekByIndex(count - 1)));
}

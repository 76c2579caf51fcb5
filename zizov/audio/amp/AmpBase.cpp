#include "zizov/audio/amp/AmpBase.h"

#include <algorithm>
#include <cstring>

namespace audio {
namespace {

namespace amp = VelmoAOPAudioAmpDeviceProperties;

/// Property 100 while the bring-up has not succeeded.
constexpr FourCC kStateText = Code("init");

char Printable(uint32_t c) { return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' '; }

}  // namespace

VelmoAOPAudioAmpBase::VelmoAOPAudioAmpBase(FourCC identifier, FourCC nodeClass,
                                           VelmoAOPAudioPropertyTable& table)
    : VelmoAOPAudioNode(identifier, nodeClass, table, false) {
  std::memcpy(name_, "amp_", 4);
  for (int i = 0; i < 4; ++i) name_[4 + i] = Printable(identifier >> (24 - 8 * i) & 0xFF);
  setValue(amp::kBringUpProgress, bring_up::kReset);
  for (const uint32_t id :
       {amp::kPlaybackDataSize, amp::kPlaybackLoadState, amp::kPacProgramBytes}) {
    setValue(id, 0);
    table.findOrCreate(id)->access = PropertyAccess::kReadOnly;
  }
  setValue(amp::kAmpState, getHighestAmpState());
  setValue(amp::kDeviceIsReady, 0);
}

Status VelmoAOPAudioAmpBase::start() {
  if (const Status status = VelmoAOPAudioNode::start(); status != kOk) {
    AUDIO_LOG("%s::%s() failed to start [errorCode: 0x%x]", name_, __func__, status);
    return status;
  }
  return kOk;
}

Status VelmoAOPAudioAmpBase::ready(RunLoop* workLoop) {
  SPU_TRY(VelmoAOPAudioNode::ready(workLoop));
  if (const Status status = _handleReadyInternal(); status != kOk)
    AUDIO_LOG("%s::%s() _handleReadyInternal() failed [errorCode: 0x%x]", name_, __func__, status);
  setValue(amp::kDeviceIsReady, mDeviceIsReady);
  table().findOrCreate(amp::kDeviceIsReady)->access = PropertyAccess::kReadOnly;
  return kOk;
}

void VelmoAOPAudioAmpBase::setDeviceIsReady(bool ready) {
  mDeviceIsReady = ready ? 1 : 0;
  setValue(amp::kDeviceIsReady, mDeviceIsReady);
}

Status VelmoAOPAudioAmpBase::getProperty(uint32_t id, void* out, size_t* inoutSize) {
  AUDIO_REQUIRE_PTR(out, kBadArgument);
  AUDIO_REQUIRE_PTR(inoutSize, kBadArgument);
  switch (id) {
    case amp::kRegisterDump: {
      kernel::RecursiveLockGuard guard(lock());
      if (*inoutSize > registerDumpSize()) {
        SPU_TRY(_getRegisterDump(out, *inoutSize));
        *inoutSize = registerDumpSize();
      } else {
        // Nothing is written: the caller sees no stale bytes.
        std::memset(out, 0, *inoutSize);
      }
      return kOk;
    }
    case amp::kIOStatistics: {
      AUDIO_REQUIRE(*inoutSize > sizeof statistics_, kBadArgument);
      kernel::RecursiveLockGuard guard(lock());
      std::memcpy(out, &statistics_, sizeof statistics_);
      *inoutSize = sizeof statistics_;
      return kOk;
    }
    case audio_property::kState:
      if (!deviceIsReady()) {
        AUDIO_REQUIRE(*inoutSize >= sizeof kStateText, kBadArgument);
        std::memcpy(out, &kStateText, sizeof kStateText);
        *inoutSize = sizeof kStateText;
        return kOk;
      }
      [[fallthrough]];
    default:
      return VelmoAOPAudioNode::getProperty(id, out, inoutSize);
  }
}

Status VelmoAOPAudioAmpBase::setProperty(uint32_t id, const void* data, size_t size) {
  if (!deviceIsReady()) return kNotReady;
  return VelmoAOPAudioNode::setProperty(id, data, size);
}

Status VelmoAOPAudioAmpBase::checkIfReadyForStateChange(FourCC clientId, FourCC state,
                                                        bool* outUp) {
  if (!deviceIsReady()) return kNotReady;
  return VelmoAOPAudioNode::checkIfReadyForStateChange(clientId, state, outUp);
}

uint16_t VelmoAOPAudioAmpBase::getHighestAmpState() const {
  return std::max(requesters_[0].state, requesters_[1].state);
}

Status VelmoAOPAudioAmpBase::_setAmpState(uint16_t state) {
  kernel::RecursiveLockGuard guard(lock());
  if (!deviceIsReady()) return kNotReady;
  return _setAmpStateInternal(state);
}

Status VelmoAOPAudioAmpBase::setAmpState(uint16_t state, uint16_t key) {
  if (!deviceIsReady()) return kNotReady;
  kernel::RecursiveLockGuard guard(lock());
  for (Requester& requester : requesters_) {
    if (requester.key == key) requester.state = state;
  }
  const uint16_t highestAmpState = getHighestAmpState();
  AUDIO_EXPECT(_setAmpStateInternal(highestAmpState));
  currentState_ = highestAmpState;
  setValue(amp::kAmpState, currentState_);
  return kOk;
}

}  // namespace audio

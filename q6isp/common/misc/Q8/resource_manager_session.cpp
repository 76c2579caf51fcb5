// A multi-camera session: the host names its channels (a count and a mask of channels 0 to 5) and
// their data rates. Each channel's FEP is its position in the session; with one or two channels
// each gets its own statistics unit inline, with three or more the master keeps unit 1 inline and
// the others share unit 0 through algorithm control. Consecutive channels then take consecutive
// runs of SIF input queues for their rates. A record whose count does not match its mask is
// refused before anything changes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/misc/CIspRTResourceManagerQ8.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/wire/multicam_session.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "./q6isp/common/misc/Q8/CIspRTResourceManagerQ8";

using q6isp::wire::sCIspCmdMultiCamSessionCreate;

/// The channels a mask can name.
constexpr uint32_t kChannelBits = 0x3F;
constexpr int32_t kNone = -1;
/// Filled byte by byte with this until the walk assigns a mode: neither mode.
constexpr uint8_t kUnassignedModeByte = 2;
/// From three channels on, the master keeps its own unit.
constexpr uint32_t kSharedFrom = 3;
constexpr uint32_t kMasterUnit = 1;
constexpr uint32_t kSharedUnit = 0;

// The queue arithmetic: a rate's share of the interface's 80 queues of 2^14 bytes a µs.
constexpr double kRateEfficiency = 0.8;
constexpr double kBitsToBytes = 0.125;
constexpr double kPerMicrosecond = 1e-6;
constexpr double kQueues = 80;
constexpr double kQueueBytes = 16'384;
constexpr uint32_t kMaxQueues = 14;
/// The queue chain has 50 bits.
constexpr uint32_t kChainBits = 50;
constexpr uint64_t kChainMask = (uint64_t{1} << kChainBits) - 1;
constexpr int32_t kWarningLevel = 20;

/// round(r × 0.8 × 0.125 ÷ 10^6 × 80 × 2^−14) in double precision.
uint32_t QueuesFor(uint64_t rate) {
  const double queues = static_cast<double>(rate) * kRateEfficiency * kBitsToBytes *
                        kPerMicrosecond * kQueues / kQueueBytes;
  return base::RoundHalfAwayFromZero<uint32_t>(queues);
}

/// The session's master: the lowest channel that the record flags and names, else the lowest
/// it names; -1 for an empty mask.
int32_t MasterOf(const sCIspCmdMultiCamSessionCreate& session, uint32_t mask) {
  for (uint32_t ch = 0; ch < CIspRTResourceManager::kChannels; ++ch) {
    if ((mask >> ch & 1) != 0 && session.preferredMaster[ch] == 1) return static_cast<int32_t>(ch);
  }
  return mask == 0 ? kNone : std::countr_zero(mask);
}

}  // namespace

int CIspRTResourceManagerQ8::CreateSession(const sCIspCmdMultiCamSessionCreate* session,
                                           const uint64_t* rates) {
  if (sessionChannelCount > 0) return 0;
  const uint32_t mask = session->chMask & kChannelBits;
  const uint32_t count = session->numCh;
  if (count != static_cast<uint32_t>(std::popcount(mask))) {
    VRN_ERROR("Session count %u does not match channel mask %#x", count,
              static_cast<unsigned>(session->chMask));
    return -1;
  }
  const int32_t master = MasterOf(*session, mask);
  for (uint32_t& index : statsIndex) index = 0;
  for (uint32_t ch = 0; ch < kChannels; ++ch) {
    sessionChannels[ch] = kNone;
    fepIndex[ch] = kNone;
    unusedWords[ch] = kNone;
  }
  std::memset(statsMode, kUnassignedModeByte, sizeof statsMode);
  sessionChannelCount = count;
  staticAssign = forceStatic ? 1 : 0;
  uint32_t position = 0;
  for (uint32_t ch = 0; ch < kChannels; ++ch) {
    if ((mask >> ch & 1) != 0) SessionAssign(ch, position++, count, master);
  }
  SIFQueueConfig(rates);
  return 0;
}

void CIspRTResourceManagerQ8::SessionAssign(uint32_t channel, uint32_t position, uint32_t count,
                                            int32_t master) {
  sessionChannels[position] = static_cast<int32_t>(channel);
  fepIndex[channel] = static_cast<int32_t>(position);
  if (count < kSharedFrom) {
    statsIndex[channel] = position;
    statsMode[position] = 0;
  } else if (static_cast<int32_t>(channel) == master) {
    statsIndex[channel] = kMasterUnit;
    statsMode[kMasterUnit] = 0;
  } else {
    statsIndex[channel] = kSharedUnit;
    statsMode[kSharedUnit] = 1;
  }
}

void CIspRTResourceManagerQ8::SIFQueueConfig(const uint64_t* rates) {
  uint32_t shift = 0;
  for (uint32_t i = 0; i < sessionChannelCount && i < kChannels; ++i) {
    if (sessionChannels[i] == kNone) break;
    SIFQueuesOf(i, rates, shift);
  }
}

void CIspRTResourceManagerQ8::SIFQueuesOf(uint32_t position, const uint64_t* rates,
                                          uint32_t& shift) {
  const uint32_t channel = static_cast<uint32_t>(sessionChannels[position]);
  const uint64_t rate = rates[channel];
  if (rate == 0) {
    if (sifDebugLevel >= kWarningLevel) {
      CLogger::Error(vrn::prefix::kWarning, kLogSource, __LINE__,
                     "possible error: i=%d / %d, activeChId %d dataRate %lld",
                     static_cast<int>(position), static_cast<int>(sessionChannelCount),
                     static_cast<int>(channel), 0LL);
    }
    return;
  }
  const CSystemConfigurator* configurator = CSystemConfigurator::instance;
  const sChannelConnectivity* wiring =
      configurator != nullptr ? CSystemConfigurator::instance->ConnectivitiesGet(channel) : nullptr;
  // A channel that the board does not wire has no interface to give queues to.
  if (wiring == nullptr || wiring->sif < 0) return;
  const uint32_t sif = static_cast<uint32_t>(wiring->sif);
  const uint32_t queues = QueuesFor(rate);
  if (queues == 0 || queues > kMaxQueues) {
    VRN_ERROR("sif %d, num of queues size %d datarate %lld\n", static_cast<int>(sif),
              static_cast<int>(queues), static_cast<long long>(rate));
  }
  // 2^q - 1 as a double, as the planners form it, kept to the chain's bits; a run that starts
  // past the chain has no bits to take.
  if (shift < kChainBits) {
    const double run = std::ldexp(1.0, static_cast<int>(std::min(queues, 64u))) - 1.0;
    const uint64_t bits = base::SaturateCast<uint64_t>(run) & kChainMask;
    CConfigDrv::Instance()->SensorInterfaceQChainSet(sif, bits << shift);
  }
  shift += queues;
}

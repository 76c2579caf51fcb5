// Multi-camera sessions and the two-channel layer's properties. A session groups cameras that
// share exposure and white-balance decisions, synchronised frame history and master-slave control;
// up to three sessions, of channels 0 to 5. Properties this layer does not own go to the base.
#include <algorithm>
#include <bit>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/Algorithm/CAFilterBase.h"
#include "q6isp/filters/DPC/CDPCVelmo.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "q6isp/wire/multicam_session.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr const char* kLogSource = "./q6isp/common/controller/target/Q4/CDSControllerQ4";

/// Session type 1: a synchronised camera session.
constexpr uint32_t kSyncSession = 1;
/// Channels 0, 1 and 4 make a rear session; 2 and 3 a front one.
constexpr uint32_t kRearChannels = 0x13;
constexpr uint32_t kFrontChannels = 0xC;
// Session numbers run from 0 to 2, so this value cannot be taken for one. SessionsCreate also uses
// it to mean that no rear or front session was found.
constexpr uint8_t kNoSession = 0xFF;
/// Channel mask bits beyond channel 5 name no channel.
constexpr uint32_t kChannelBits = 0x3F;
/// The capture filter's first-member property; the frame history's session switch.
constexpr uint32_t kFirstMemberProperty = 0x535;
constexpr uint32_t kSessionsProperty = 0xD01;
/// How many session bytes the exposure and white-balance filters take.
constexpr size_t kSessionBytes = 6;

// Properties of this layer.
constexpr uint32_t kBackEndFirst = 0x800;
// Both ends belong to the range. It is tested before the switch in PropertyWrite and PropertyRead,
// so a case label for an id in this range would never be reached there.
constexpr uint32_t kBackEndLast = 0x8FF;
constexpr uint32_t kOverscan = 0x802;
constexpr uint32_t kLensShadingA = 0x304;
constexpr uint32_t kLensShadingB = 0x305;
constexpr uint32_t kDefectPixel = 0x480;
constexpr uint32_t kFloatingWindow = 0x70C;
constexpr uint32_t kFaceFocusSource = 0x72C;
constexpr uint32_t kBlackLevel = 0xC03;
constexpr uint32_t kSensorCrop = 0xC04;

/// The black-level set-up of the Bayer stage and of the statistics: gain 1.0 (0x1000) and clips.
constexpr uint32_t kUnityGain = 0x1000;
constexpr uint32_t kBayerClip = 0x1FE00;
constexpr uint32_t kStatClipLow = 0x1FBEF;
constexpr uint32_t kStatClipHigh = 0xFF7F;

}  // namespace

// Hands the whole channel-to-session table to the channel's exposure and white-balance filters.
// The count check has to precede ChannelDescrGet, because SessionsCreate walks up to the highest
// channel of a mask and the image flow may hold fewer. A channel beyond the flow or an absent
// filter is passed over and does not affect the result of SessionsCreate.
void CDSControllerQ4::SessionTablePush(uint32_t channel) {
  if (imageFlow_ == nullptr || channel >= imageFlow_->ChannelCountGet()) return;
  const sImageFlowChDescr& descr = imageFlow_->ChannelDescrGet(channel);
  if (descr.hAE != nullptr) descr.hAE->MultiCamSessionSet(channel, kSessionBytes, cameraGroup);
  if (descr.hAWB != nullptr) descr.hAWB->MultiCamSessionSet(channel, kSessionBytes, cameraGroup);
}

// Validates the whole command, rebuilds the session tables, then tells the frame history and the
// algorithm control, which need the finished masks. A refused command gives -1; otherwise the
// status is that of the last of those two objects that is present, or 0 with neither.
int CDSControllerQ4::SessionsCreate(const q6isp::wire::sCIspCmdMultiCamSessionCreate& command) {
  using Create = q6isp::wire::sCIspCmdMultiCamSessionCreate;
  const size_t count = command.numGrps;
  // A command beyond three sessions or channel 5 changes nothing.
  if (count > Create::kMaxGroups) return -1;
  for (size_t s = 0; s < count; ++s) {
    // Bit numbers become indexes into cameraGroup further down, so a mask such as 0x40 has to be
    // refused here, before any state changes.
    if ((command.groups[s].chMaskInGrp & ~kChannelBits) != 0) return -1;
  }
  multiCamEnabled = 1;
  // Only the entries of members are written below, so without this a channel left out of the new
  // command would keep its old session number.
  std::fill(std::begin(cameraGroup), std::end(cameraGroup), kNoSession);
  sessionCount = static_cast<uint32_t>(count);
  for (size_t s = 0; s < count; ++s) {
    const uint32_t mask = command.groups[s].chMaskInGrp;
    // Cleared before the type test, so a group that is skipped has an empty mask and can become
    // neither the rear nor the front session.
    sessionMask[s] = 0;
    if (command.groups[s].syncType != kSyncSession || mask == 0) {
      // A lone group of another type over exactly channels 2 and 3 (mask 0xC) sets just this flag:
      // no table entry, no mask bit and no push to the filters. SessionsEnd clears it.
      if (count == 1 && mask == kFrontChannels) frontPairSession = 1;
      continue;
    }
    // Every channel up to the highest member gets the table, members or not.
    const uint32_t last = std::bit_width(mask) - 1;
    // Mask 0x13 has a bit width of 5, so `last` is 4 and channels 0 to 4 are visited; 2 and 3
    // receive the table without becoming members. An empty mask was skipped above, which keeps the
    // subtraction from wrapping.
    for (uint32_t c = 0; c <= last; ++c) {
      if ((mask >> c) & 1) {
        // Has to be read before this channel's bit enters the mask. Channels are walked upwards,
        // so the first member is the lowest one: channel 0 for 0x13, channel 2 for 0xC. Only that
        // member's capture filter gets the property.
        const bool first = sessionMask[s] == 0;
        cameraGroup[c] = static_cast<uint8_t>(s);
        sessionMask[s] |= 1u << c;
        sDSCChannelInfo* member = ChannelInfoGet(c);
        if (first && member != nullptr && member->captureFilter != nullptr) {
          member->captureFilter->PropertyWrite(c, kFirstMemberProperty, c);
        }
      }
      SessionTablePush(c);
    }
  }

  // The rear session is the last with a rear channel; the front one the last with only front ones.
  uint32_t rear = kNoSession;
  uint32_t front = kNoSession;
  for (size_t s = 0; s < count; ++s) {
    // Rear is tested first, so a mixed session counts as rear: 0x05 holds channels 0 and 2 and
    // never becomes the front one. A session of channel 5 alone (0x20) is neither, and on its own
    // leaves `active` false.
    if (sessionMask[s] & kRearChannels) {
      rear = static_cast<uint32_t>(s);
    } else if (sessionMask[s] & kFrontChannels) {
      front = static_cast<uint32_t>(s);
    }
  }
  const bool active = rear != kNoSession || front != kNoSession;
  int status = 0;
  if (chronel_ != nullptr) {
    // The session switch is written before the sessions are handed over. Of the two tables that
    // follow, sessionMask is indexed by session and cameraGroup by channel.
    status = chronel_->PropertyWrite(0, kSessionsProperty, 1);
    status = chronel_->MultiCamSessionsCreate(active, sessionCount, sessionMask, cameraGroup);
  }
  if (algoControl_ != nullptr) {
    // Master-slave control follows the rear session only. The call is made without one too, with
    // mask 0, so a set-up of just channels 2 and 3 does not leave an earlier rear mask in force.
    status = algoControl_->MSControlEnable(rear != kNoSession ? sessionMask[rear] : 0);
  }
  ChronelSyncInfoPrint();
  return status;
}

// Undoes the sessions channel by channel, as listed in multiCamMask, which can therefore be
// cleared only after the loop. A channel without a sensor is logged and skipped, and the remaining
// ones are still handled.
int CDSControllerQ4::SessionsEnd() {
  multiCamEnabled = 0;
  int status = 0;
  for (uint32_t c = 0; c < kMaxChannels; ++c) {
    if (((multiCamMask >> c) & 1) == 0) continue;
    // The order of the tests matters: ChannelDescrGet is reached only with an image flow present
    // and a channel within its count.
    const bool sensor = imageFlow_ != nullptr && c < imageFlow_->ChannelCountGet() &&
                        imageFlow_->ChannelDescrGet(c).sensorPresent != 0;
    if (!sensor) {
      VRN_WARNING("\033[31m\"FATAL: ch[%d] sensor not available\"\033[39m", static_cast<int>(c));
      continue;
    }
    const sImageFlowChDescr& descr = imageFlow_->ChannelDescrGet(c);
    // The table is null here, where creation passes cameraGroup. The channel's statistics control
    // is reset only after both filters have been told.
    if (descr.hAE != nullptr) status = descr.hAE->MultiCamSessionSet(c, kSessionBytes, nullptr);
    if (descr.hAWB != nullptr) status = descr.hAWB->MultiCamSessionSet(c, kSessionBytes, nullptr);
    imageFlow_->StatAlgoControlReset(c);
  }
  if (chronel_ != nullptr) {
    // Runs while sessionMask and cameraGroup still describe the sessions being ended; clearing
    // them earlier would change what the frame history is given.
    status = chronel_->MultiCamSessionsCreate(false, kSessionBytes, sessionMask, cameraGroup);
  }
  multiCamCount = 0;
  multiCamMask = 0;
  sessionCount = 0;
  // Cleared to "no session", the value every reader takes for none (0 is a session).
  std::fill(std::begin(cameraGroup), std::end(cameraGroup), kNoSession);
  std::fill(std::begin(sessionMask), std::end(sessionMask), 0);
  frontPairSession = 0;
  ChronelSyncInfoPrint();
  return status;
}

int CDSControllerQ4::EnableMultiCamSession(bool enable,
                                           q6isp::wire::sCIspCmdMultiCamSessionCreate* command) {
  // Ending needs no command, so a null pointer is fine then. Starting with a null one gives -1 and
  // leaves the present sessions as they are.
  if (!enable) return SessionsEnd();
  return command != nullptr ? SessionsCreate(*command) : -1;
}

void CDSControllerQ4::ChronelSyncInfoPrint() {
  // This controller's frame history is the current generation's.
  if (chronel_ != nullptr) static_cast<CChronelQ5*>(chronel_)->CurrZRSyncInfo();
}

int CDSControllerQ4::ProcessMultiCamSessionStatusCommand(sCIspCmdMultiCamSessionStatus* status) {
  if (imageFlow_ != nullptr) imageFlow_->MultiCamSesionStatusGet(status);
  return 0;
}

// Keeps the level in the channel's configuration, tells the capture filter, then programs the
// Bayer stage and the statistics stage alike for four colour channels. The channel must have an
// info record, which PropertyWrite has checked before calling.
int CDSControllerQ4::BlackLevelSet(unsigned long channel, uint32_t value) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  // The capture filter takes 16 bits, so a larger value is limited rather than cut: 70000 becomes
  // 65535, where the cast alone would give 4464. Reading the property returns the limited value.
  const uint32_t level = std::min<uint32_t>(value, 0xFFFF);
  info.config.blackLevel = level;
  if (info.captureFilter != nullptr) {
    info.captureFilter->SensorBlackLevelUpdate(channel, static_cast<uint16_t>(level));
  }
  const uint32_t depth = RawPixelCountGet(static_cast<eFEPixelFormat>(info.config.pixelFormat));
  CFEStat* stat = ChannelInfoQ4Get(channel)->statStage;
  int status = 0;
  for (uint32_t c = 0; c < 4; ++c) {
    if (algoControl_ != nullptr) {
      // The Bayer stage's record has a word more than it is given here: 0.
      algoControl_->BLCConfig(channel, c, kUnityGain, level, 0, kBayerClip, info.config.whiteLevel,
                              depth, 0);
    }
    if (stat != nullptr) {
      status = stat->BLCConfig(static_cast<eColorChannel>(c), kUnityGain, level, 0, kStatClipLow,
                               kStatClipHigh, info.config.whiteLevel, depth);
    }
  }
  return status;
}

// Records the host's request and works out the crop options again from the tuning data. Without a
// tuning service the automatic crops are switched off and the call still succeeds.
int CDSControllerQ4::SensorCropRequestSet(unsigned long channel, uint32_t value) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  q6isp::sCropOption& option = info.zoom.cropOption;
  option.sensorCropRequested = value != 0;
  CSensorTuningParam* tuning =
      CTuningParamService::instance != nullptr && channel < kMaxChannels
          ? CTuningParamService::instance->ChannelTuningParams(static_cast<uint32_t>(channel))
          : nullptr;
  if (CTuningParamService::instance == nullptr) {
    option.sensorCropEnable = false;
    option.frontEndCropEnable = false;
    option.sensorAlignH = 0;
    option.frontEndAlignH = 0;
    option.frontEndAlignV = 0;
    return 0;
  }
  if (tuning != nullptr) {
    tuning->CropOptionGet(static_cast<uint16_t>(info.config.sensorConfig), &option.sensorCropEnable,
                          &option.frontEndCropEnable, &option.sensorAlignH, &option.sensorAlignV,
                          &option.frontEndAlignH, &option.frontEndAlignV);
    tuning->SensorCropUseCaseGet(&option.keepSensorCrop);
  }
  // A request can only switch the crop on, and only if an alignment is known. With no request,
  // sensorCropEnable stays as the tuning data set it, so writing 0 does not force the crop off.
  if (option.sensorCropRequested && (option.sensorAlignH != 0 || option.sensorAlignV != 0)) {
    option.sensorCropEnable = true;
  }
  return 0;
}

// Sets the same window mask on the channel's own statistics stage and, if the channel also uses
// its partner's focus statistics, on that one. The statuses are OR-ed, so a failure of either
// gives a non-zero result.
int CDSControllerQ4::FloatingWindowSet(const sDSCChannelInfo& info, uint16_t mask) {
  int status = 0;
  CFEStat* own = ChannelInfoQ4Get(info.channel)->statStage;
  if (own != nullptr) status |= own->AFFloatingWindowSet(mask, true);
  if (info.windows.useSecondaryStatAF) {
    sDSCChannelInfoQ4* partner = ChannelInfoQ4Get(PartnerOf(info.channel));
    if (partner != nullptr && partner->statStage != nullptr) {
      status |= partner->statStage->AFFloatingWindowSet(mask, true);
    }
  }
  return status;
}

int CDSControllerQ4::PropertyWrite(unsigned long channel, uint32_t id, uint32_t value) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  // Every case below dereferences `info` or relies on the channel existing, so an unknown channel
  // goes to the base class first.
  if (info == nullptr) return CDSControllerBase::PropertyWrite(channel, id, value);
  if (id >= kBackEndFirst && id <= kBackEndLast) {
    // Overscan is needed in two places: the zoom state keeps its own copy, and the property still
    // goes on to the algorithm control like the rest of its range.
    if (id == kOverscan) info->zoom.overscanEnable = value != 0;
    if (algoControl_ != nullptr) algoControl_->PropertyWrite(channel, id, value);
    return 0;
  }
  switch (id) {
    case kLensShadingA:
    case kLensShadingB:
      return info->lscFilter != nullptr ? info->lscFilter->PropertyWrite(id, value, -1) : 0;
    case kDefectPixel: {
      CDPCVelmo* dpc = ChannelInfoQ4Get(channel)->dpcFilter;
      return dpc != nullptr ? dpc->PropertyWrite(id, value) : 0;
    }
    case kFloatingWindow:
      return FloatingWindowSet(*info, static_cast<uint16_t>(value & 0xFFFF));
    case kFaceFocusSource: {
      CFEStat* stat = ChannelInfoQ4Get(channel)->statStage;
      // The first argument tells whether the value is 0 or 1, and the value itself is passed as
      // well: 1 gives (true, 1), 5 gives (false, 5).
      return stat != nullptr ? stat->AF4FDSourceSet(value < 2, value, true) : 0;
    }
    case kBlackLevel:
      return BlackLevelSet(channel, value);
    case kSensorCrop:
      return SensorCropRequestSet(channel, value);
    default:
      return CDSControllerBase::PropertyWrite(channel, id, value);
  }
}

// Mirrors PropertyWrite, asking the filter that owns the property or the channel's stored state.
// The floating window has no case here, so reading it goes to the base class.
int CDSControllerQ4::PropertyRead(unsigned long channel, uint32_t id, uint32_t* value) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return CDSControllerBase::PropertyRead(channel, id, value);
  if (id >= kBackEndFirst && id <= kBackEndLast) {
    return algoControl_ != nullptr ? algoControl_->PropertyRead(channel, id, value) : 0;
  }
  switch (id) {
    case kLensShadingA:
    case kLensShadingB:
      return info->lscFilter != nullptr ? info->lscFilter->PropertyRead(id, value) : 0;
    case kDefectPixel: {
      CDPCVelmo* dpc = ChannelInfoQ4Get(channel)->dpcFilter;
      return dpc != nullptr ? dpc->PropertyRead(id, value) : 0;
    }
    case kFaceFocusSource: {
      CFEStat* stat = ChannelInfoQ4Get(channel)->statStage;
      // The getter wants a pointer to unsigned long, which can be wider than the caller's 32 bits,
      // so the result passes through a local. It starts at 0, the value reported when the channel
      // has no statistics stage.
      unsigned long source = 0;
      const int status = stat != nullptr ? stat->AF4FDSourceGet(&source, true) : 0;
      *value = static_cast<uint32_t>(source);
      return status;
    }
    case kBlackLevel:
      *value = info->config.blackLevel;
      return 0;
    // Reports what the host asked for, not whether the crop is on: sensorCropEnable can be true
    // through the tuning data while this reads 0.
    case kSensorCrop:
      *value = info->zoom.cropOption.sensorCropRequested ? 1 : 0;
      return 0;
    default:
      return CDSControllerBase::PropertyRead(channel, id, value);
  }
}

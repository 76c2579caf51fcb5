// Which channels a channel command reaches: the channel word's index, or with the master flag the
// master of the index and, for group-broadcast commands, the other channels of its group; with the
// synchronised pair on, statistics-master commands go to channel 0.
#include <algorithm>
#include <iterator>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/log_sources.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

constexpr const char* kLogSource = q6isp::controller::log_source::kBase;

using namespace q6isp::wire;
using Header = sCIspControllerCmdHdrCh;

constexpr uint16_t kGroupBroadcast[] = {
    CISP_CMD_CH_MIN_FRAME_SKIPPING_RATIO,
    CISP_CMD_CH_AE_BIAS_EXPOSURE_SET,
    CISP_CMD_CH_AE_FRAME_RATE_MAX_SET,
    CISP_CMD_CH_AE_FRAME_RATE_MIN_SET,
    CISP_CMD_CH_AE_STABILITY_SET,
    CISP_CMD_CH_AE_UPDATE_SUSPEND,
    CISP_CMD_CH_AE_UPDATE_RESUME,
    CISP_CMD_CH_AE_STABILITY_TO_STABLE_SET,
    CISP_CMD_CH_AE_2WAYSPEED_SET,
    CISP_CMD_CH_AWB_UPDATE_SUSPEND,
    CISP_CMD_CH_AWB_UPDATE_RESUME,
    CISP_CMD_CH_AF_EARLYOUT_SET,
    CISP_CMD_CH_AF_SEARCH_POS_SET,
    CISP_CMD_CH_SENSOR_BLC_UPDATE_SUSPEND,
    CISP_CMD_CH_SENSOR_BLC_UPDATE_RESUME,
    CISP_CMD_CH_HISTOGRAM_ENABLE,
    CISP_CMD_CH_KNOB_MANUAL_CONTROL_DISABLE,
    CISP_CMD_CH_ALS_SUSPEND,
    CISP_CMD_CH_ALS_RESUME,
    CISP_CMD_CH_CNR_START,
    CISP_CMD_CH_LSC_MODULATION_SUSPEND_SET,
    CISP_CMD_CH_CNR_CAPTURE_ENABLE,
    CISP_CMD_CH_SQRT_TONECURVE_ENABLE,
    CISP_CMD_CH_FACE_DETECTION_IMAGE_ORIENTATION_SET,
    CISP_CMD_CH_LTM_UPDATE_SUSPEND,
    CISP_CMD_CH_LTM_UPDATE_RESUME,
    CISP_CMD_VELMO_CH_AE_WINDOW_PARAM_SET,
    CISP_CMD_VELMO_CH_AE_DYNAMIC_SCENE_METERING_CONFIG_SET,
    CISP_CMD_VELMO_CH_AE_METERING_MODE_SET,
    CISP_CMD_VELMO_CH_AE_FLICKER_FREQ_SET,
    CISP_CMD_VELMO_CH_AE_TILES_MATRIX_METADATA_ENABLE,
    CISP_CMD_VELMO_CH_AE_FD_SCENE_METERING_CONFIG_SET,
    CISP_CMD_VELMO_CH_AE_FLICKER_FREQ_UPDATE_CURRENT_SET,
    CISP_CMD_VELMO_CH_AWB_WINDOW_PARAM_SET,
    CISP_CMD_VELMO_CH_AF_WINDOW_WEIGHT_SET,
    CISP_CMD_VELMO_CH_AF_WINDOW_FD_CONFIG,
    CISP_CMD_VELMO_CH_AF_PEAK_PREDICT_ENABLE_SET,
    CISP_CMD_VELMO_CH_AF_FOCUS_POS_OVERRIDE_SET,
    CISP_CMD_VELMO_CH_AF_PEAK_TRACKING_ENABLE,
    CISP_CMD_VELMO_CH_AF_FOCUS_MODE_SET,
    CISP_CMD_VELMO_CH_AF_MATRIX_MODE_CONFIG_SET,
    CISP_CMD_VELMO_CH_AF_CONTINUOUS_FOCUS_ENABLE,
    CISP_CMD_VELMO_CH_AF_FOCUS_PIXELS_ENABLE,
    CISP_CMD_VELMO_CH_AF_FOCUS_PIXELS_CONTROL,
    CISP_CMD_VELMO_CH_AF_WINDOW_FLOATING_CONFIG,
    CISP_CMD_VELMO_CH_TONE_CURVE_ADAPTATION_START,
    CISP_CMD_VELMO_CH_TONE_CURVE_UPDATE_SUSPEND,
    CISP_CMD_VELMO_CH_TONE_CURVE_UPDATE_RESUME,
};
static_assert(std::size(kGroupBroadcast) == 48);

/// And CISP_CMD_CH_COMMAND_CAPTURE_PREPARE when its first argument is 1.
constexpr uint16_t kStatsMaster[] = {
    CISP_CMD_CH_AE_STROBE_PARAM_GET,
    CISP_CMD_CH_AE_STROBE_PARAM_SET,
    CISP_CMD_CH_AE_BRACKETING_PARAMS_SET,
    CISP_CMD_CH_AE_BRACKETING_MANUAL_SET,
    CISP_CMD_CH_AE_BRACKETING_MODE_SET,
    CISP_CMD_CH_AE_BRACKETING_OISPARAMS_SET,
    CISP_CMD_CH_AE_BRACKETING_WAIT_FOR_FOCUS_PARAMS_SET,
    CISP_CMD_CH_AE_BRACKETING_DUAL_MANUAL_SET,
    CISP_CMD_CH_AE_BRACKETING_DUAL_PARAMS_SET,
    CISP_CMD_CH_AE_BRACKETING_DUAL_OISPARAMS_SET,
    CISP_CMD_CH_AE_BRACKETING_FOCUS_DELTA_SET,
    CISP_CMD_CH_AE_BRACKETING_SDOF_MANUAL_SET,
    CISP_CMD_CH_AE_BRACKETING_SDOF_PARAMS_SET,
    CISP_CMD_CH_AE_BRACKETING_SDOF_OISPARAMS_SET,
    CISP_CMD_CH_AE_BRACKETING_SDOF_DUAL_MANUAL_SET,
    CISP_CMD_CH_AE_BRACKETING_SDOF_DUAL_PARAMS_SET,
    CISP_CMD_CH_AE_BRACKETING_SDOF_DUAL_OISPARAMS_SET,
    CISP_CMD_CH_UNIFIED_BRACKETING_PARAMS_SET,
    CISP_CMD_CH_DUAL_UNIFIED_BRACKETING_PARAMS_SET,
    CISP_CMD_CH_MULTI_UNIFIED_BRACKETING_PARAMS_SET,
    CISP_CMD_VELMO_CH_AE_WINDOW_PARAM_SET,
    CISP_CMD_VELMO_CH_AE_METERING_MODE_SET,
    CISP_CMD_VELMO_CH_AF_FOCUS_HINT,
    CISP_CMD_VELMO_CH_AF_FOCUS_NOW,
};

/// The focus commands that reach the master without the availability check.
constexpr uint16_t kFocusToMaster[] = {
    CISP_CMD_VELMO_CH_AF_WINDOW_PARAM_SET,
    CISP_CMD_VELMO_CH_AF_FOCUS_HINT,
    CISP_CMD_VELMO_CH_AF_FOCUS_NOW,
};

constexpr uint16_t kAwbCommands[] = {
    CISP_CMD_CH_AWB_START,
    CISP_CMD_CH_AWB_STOP,
    CISP_CMD_CH_AWB_CCT_GET,
    CISP_CMD_CH_AWB_CCT_MANUAL,
    CISP_CMD_CH_AWB_CALIB_TABLE_SET,
    CISP_CMD_CH_AWB_BRACKETING_PARAMS_SET,
    CISP_CMD_CH_AWB_2ND_GAIN_MANUAL,
    CISP_CMD_CH_AWB_2ND_GAIN_GET,
    CISP_CMD_CH_AWB_FLASH_GAIN_SET,
    CISP_CMD_CH_AWB_UPDATE_SUSPEND,
    CISP_CMD_CH_AWB_UPDATE_RESUME,
    CISP_CMD_CH_AWB_MANUAL_WB_GAIN_SET,
    CISP_CMD_CH_AWB_MANUAL_CCT_RANGE_GET,
    CISP_CMD_CH_AWB_MANUAL_COLORCAL_GAIN_SET,
};

/// The platforms whose camera pair without a session of its own is channels 0 and 4.
constexpr uint32_t kPlatformWithWidePair = 175;
constexpr uint32_t kWidePairMask = 0x11;
constexpr uint32_t kDefaultPairMask = 0x03;

template <size_t kSize>
bool Listed(const uint16_t (&list)[kSize], uint32_t id) {
  return std::ranges::find(list, id) != std::end(list);
}

bool IsAwbCommand(uint32_t id) {
  if (Listed(kAwbCommands, id)) return true;
  return id >= 0x8302 && id <= 0x8323 && id != 0x8304 && id != 0x8308;
}

bool IsFocusCommand(uint32_t id) {
  if (id >= 0x0400 && id <= 0x0418) return id != 0x0407 && id != 0x0411 && id != 0x0412;
  return id == 0x8400 || (id >= 0x8402 && id <= 0x8412) || id == 0x8414;
}

bool IsMasterOrGroupLeader(uint32_t channel) {
  return channel == 0 || channel == 1 || channel == 4;
}

}  // namespace

bool CDSControllerBase::ChannelAvailable(uint32_t id, const sDSCChannelInfo& info) const {
  if (IsAwbCommand(id)) return info.awbFilter != nullptr;
  if (IsFocusCommand(id)) return info.focusSupported != 0;
  return true;
}

bool CDSControllerBase::StatsMasterRoutes(uint32_t id, const Header& header,
                                          uint32_t channel) const {
  const CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (multiCamSync == 0 || !IsMasterOrGroupLeader(channel) || configurator == nullptr) return false;
  if (configurator->StatsMasterModeGet() == 0 || configurator->StatsMasterGet() != 0) return false;
  if (Listed(kStatsMaster, id)) return true;
  const auto& bytes = reinterpret_cast<const std::byte(&)[16]>(header);
  return id == CISP_CMD_CH_COMMAND_CAPTURE_PREPARE &&
         base::Load<Le<uint32_t>>(bytes, 12)->get() == 1;
}

uint32_t CDSControllerBase::GroupMask(uint32_t master) const {
  // A channel in no session has group 0xFF: no mask of its own, so the default pair.
  const uint8_t group = master < kMaxChannels ? cameraGroup[master] : kNoGroup;
  const uint32_t mask = group < kMaxSessions ? sessionMask[group] : 0;
  if (mask != 0) return mask;
  const bool wide = CEnvironment::instance->PlatformId() == kPlatformWithWidePair;
  return wide ? kWidePairMask : kDefaultPairMask;
}

uint32_t CDSControllerBase::MultiChannelCommandCheck(Header* header, unsigned long* targets) {
  const uint32_t id = header->header.id;
  const uint32_t word = header->channel;
  const uint32_t channel = Header::kChannel.as<uint32_t>(word);
  uint32_t count = 0;
  // Targets index the channel records: one outside them is dropped.
  const auto add = [&](uint32_t target) {
    if (target < channelCount_ && count < kMaxTargets) targets[count++] = target;
  };

  if (!Header::kMaster.in(word) || multiCamSync == 0) {
    add(!Header::kMaster.in(word) && StatsMasterRoutes(id, *header, channel) ? 0 : channel);
  } else {
    uint32_t master = CSystemConfigurator::instance != nullptr
                          ? CSystemConfigurator::instance->MasterChannelGet(channel)
                          : channel;
    if (!IsMasterOrGroupLeader(master)) {
      add(master);
      if (Listed(kGroupBroadcast, id)) add(master == 2 ? 3 : 2);
    } else {
      if (StatsMasterRoutes(id, *header, channel) || Listed(kFocusToMaster, id)) master = 0;
      const sDSCChannelInfo* info = ChannelInfoGet(master);
      if (info != nullptr && (ChannelAvailable(id, *info) || Listed(kFocusToMaster, id))) {
        add(master);
      }
      if (Listed(kGroupBroadcast, id)) {
        const uint32_t selected = Header::kChannelMask.as<uint32_t>(word);
        const uint32_t set = selected != 0 ? selected : GroupMask(master);
        for (uint32_t n = 0; n < channelCount_; ++n) {
          if ((set >> n & 1) != 0 && n != master && ChannelAvailable(id, channels_[n])) add(n);
        }
      }
    }
  }
  if (count == 0) VRN_ERROR("MultiChannelCommandCheck chTot=0! id = 0x%x", id);
  return count;
}

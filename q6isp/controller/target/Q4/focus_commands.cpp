// The Q4 layer's focus commands: focus windows and their weights, the face-detection and floating
// windows, focus now, and the master and slave focus of a camera group. In the group case (the
// master bit, or a synchronised pair with the pair master switched on) a window or a focus run
// goes to every camera of the group that can focus, each in its own coordinates.
#include "q6isp/controller/target/Q4/q4_rows_stats.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/wire/pdaf.h"
#include "q6isp/wire/stream_commands.h"

namespace q6isp::controller::q4 {
namespace {

using namespace q6isp::wire;

constexpr int kAFHostWindows = 16;
/// Focus properties: the camera takes part in a group window, and in a group focus run.
constexpr uint32_t kGroupWindowProperty = 0x727;
constexpr uint32_t kGroupFocusNowProperty = 0x72B;
constexpr uint32_t kApsMasterSlaveProperty = 6;
constexpr uint32_t kContrastMasterSlaveProperty = 7;
constexpr int kNoTimeout = -1;

bool GroupCase(Q4Call& call) {
  const auto& controller = call.controller;
  return sCIspControllerCmdHdrCh::kMaster.in(call.Header().channel) ||
         (controller.multiCamSync && controller.multiBitEnable);
}

/// The cameras of the group other than the command's that can focus.
template <typename Each>
void ForEachGroupCamera(Q4Call& call, Each each) {
  const uint32_t mask = call.GroupMaskOf(call.channel);
  for (unsigned long i = 0; i < call.controller.ChannelCountGet(); ++i) {
    if (i == call.channel || (mask & (uint32_t{1} << i)) == 0) continue;
    sDSCChannelInfo* info = call.controller.ChannelInfoGet(i);
    if (info == nullptr || !info->focusSupported) continue;
    each(i, *info);
  }
}

int FocusProperty(CAFVelmo* focus, unsigned long channel, uint32_t id, uint32_t value) {
  return focus ? focus->PropertyWrite(channel, id, value, kNoTimeout) : -1;
}

}  // namespace

int AFWindowParamSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChWindowParam>();
  const int32_t n = command.index;
  if (n < 0 || n >= kAFHostWindows || call.info.windows.afWindows == nullptr) return -1;
  auto& controller = call.controller;
  const int invalid = controller.WindowParamsValidate(command.rect);
  if (!GroupCase(call)) {
    if (invalid != 0 || !call.HasConfiguration()) {
      *call.detail = 2;
    } else {
      call.info.windows.afWindows[n] = command.rect;
    }
    return 0;
  }
  CAFVelmo* focus = call.Focus();
  sCIspRectNormalized mapped{};
  controller.MapRefCamNormalizedRect2TargetCam(call.channel, command.rect, &mapped);
  if (controller.WindowParamsValidate(mapped) != 0 || !call.HasConfiguration()) {
    *call.detail = 2;
  } else {
    (void)FocusProperty(focus, call.channel, kGroupWindowProperty, 1);
    call.info.windows.afWindows[n] = mapped;
  }
  ForEachGroupCamera(call, [&](unsigned long i, sDSCChannelInfo& other) {
    sCIspRectNormalized theirs{};
    controller.MapRefCamNormalizedRect2TargetCam(i, command.rect, &theirs);
    if (controller.WindowParamsValidate(theirs) == 0 && call.HasConfiguration(other) &&
        other.windows.afWindows != nullptr) {
      other.windows.afWindows[n] = theirs;
      (void)FocusProperty(focus, i, kGroupWindowProperty, 1);
    } else {
      (void)FocusProperty(focus, i, kGroupWindowProperty, 0);
      *call.detail = 2;
    }
  });
  return 0;
}

int AFWindowWeightSet(Q4Call& call) {
  const auto& command = call.Record<sCIspCmdVelmoChAFWindowWeightSet>();
  const int result = call.controller.ProcessAFWindowWeightSet(call.info, call.q4, command);
  if (call.controller.afWindowOverlay) {
    call.controller.DrawAFWindows(call.info, call.q4, kOverlayColour, false);
  }
  return result;
}

int AFWindowFDConfig(Q4Call& call) {
  auto& command = call.Record<sCIspCmdVelmoChAFWindowFDConfig>();
  if (command.scale == 0) command.scale = sCIspCmdVelmoChAFWindowFDConfig::kDefaultScale;
  const uint16_t window = command.window;
  const uint16_t scale = command.scale;
  CFEStat& stat = call.Stat();
  (void)stat.AF4FDEnableSet(window != sCIspCmdVelmoChAFWindowFDConfig::kWindowOff, true);
  int result = stat.AF4FDWindowSet(window, scale, true);
  if (call.info.windows.useSecondaryStatAF) {
    if (CFEStat* partner = call.PartnerStat())
      result |= partner->AF4FDWindowSet(window, scale, true);
  }
  call.Trace("[%s] CH = 0x%x   AF FD Config [win %u] [scale %d]\n", call.Name(),
             call.ChannelNumber(), unsigned{window}, int{scale});
  return result;
}

int AFWindowFloatingConfig(Q4Call& call) {
  const uint16_t mask = call.Record<sCIspCmdChValue<uint16_t>>().value;
  int result = call.Stat().AFFloatingWindowSet(mask, true);
  if (call.info.windows.useSecondaryStatAF) {
    if (CFEStat* partner = call.PartnerStat()) result |= partner->AFFloatingWindowSet(mask, true);
  }
  call.Trace("[%s] CH = 0x%x   AF Floating Config [mask %u]\n", call.Name(), call.ChannelNumber(),
             unsigned{mask});
  return result;
}

int AFFocusNow(Q4Call& call) {
  auto& command = call.Record<sCIspCmdVelmoChAFFocusNow>();
  auto& controller = call.controller;
  const bool group = GroupCase(call);
  if (call.info.focusSupported) {
    if (!call.HasConfiguration()) {
      *call.detail = 2;
    } else {
      (void)FocusProperty(call.Focus(), call.channel, kGroupFocusNowProperty, group ? 1 : 0);
      (void)controller.ProcessFocusNow(call.info, call.q4, command);
    }
  }
  if (!group) return 0;
  ForEachGroupCamera(call, [&](unsigned long i, sDSCChannelInfo& other) {
    if (!call.HasConfiguration(other)) {
      *call.detail = 2;
      return;
    }
    (void)FocusProperty(call.FocusOf(i), i, kGroupFocusNowProperty, 1);
    if (sDSCChannelInfoQ4* q4 = controller.ChannelInfoQ4Get(i)) {
      (void)controller.ProcessFocusNow(other, *q4, command);
    }
  });
  return 0;
}

int AFMasterSlaveApsFocusEnable(Q4Call& call) {
  (void)FocusProperty(call.Focus(), call.Header().channel, kApsMasterSlaveProperty,
                      call.Record<sCIspCmdChValue<uint8_t>>().value);
  return 0;
}

int AFMasterSlaveContrastFocusEnable(Q4Call& call) {
  const uint8_t enable = call.Record<sCIspCmdChValue<uint8_t>>().value;
  call.controller.contrastFocusMasterSlave = enable;
  (void)FocusProperty(call.Focus(), call.channel, kContrastMasterSlaveProperty, enable);
  return 0;
}

namespace {

template <typename Get>
int SlaveFocusGet(Q4Call& call, Get get) {
  const uint32_t word = call.Header().channel;
  CAFVelmo* focus = call.FocusOf(sCIspControllerCmdHdrCh::kChannel.in(word));
  if (focus == nullptr) return -1;
  int value = 0;
  const int result = get(*focus, word, &value);
  call.Record<sCIspCmdChValue<uint32_t>>().value = static_cast<uint32_t>(value);
  return result;
}

}  // namespace

int FocusSlavePosGet(Q4Call& call) {
  return SlaveFocusGet(call, [](CAFVelmo& focus, uint32_t word, int* value) {
    return focus.FocusSlavePosGet(word, value);
  });
}

int FocusSlaveDistGet(Q4Call& call) {
  return SlaveFocusGet(call, [](CAFVelmo& focus, uint32_t word, int* value) {
    return focus.FocusSlaveDistGet(word, value);
  });
}

int FocusMultiCamBehaviorSet(Q4Call& call) {
  const uint32_t word = call.Header().channel;
  CAFVelmo* focus = call.FocusOf(sCIspControllerCmdHdrCh::kChannel.in(word));
  if (focus == nullptr) return -1;
  const uint32_t mode = call.Record<sCIspCmdChValue<uint32_t>>().value;
  const bool follow = mode == 1 || mode == 2;
  const int result =
      focus->FocusMultiCamBehaviorSet(word, follow ? kCAFMultiCamFollow : kCAFMultiCamIndependent);
  if (CPDAF* pdaf = call.Pdaf()) {
    (void)pdaf->setMultiCamBehavior(mode == 1 ? ALL : WIDE_MASTER);
  }
  return result;
}

}  // namespace q6isp::controller::q4

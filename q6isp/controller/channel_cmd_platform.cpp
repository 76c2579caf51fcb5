// The storage, high-rate, local tone-mapping, time-of-flight, camera-group, distortion and
// platform-information rows. Every operation that takes a channel gets the channel number, but
// the white-balance filter's high-rate operations, which take the whole channel word.
#include "q6isp/controller/channel_cmd_platform.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/arithmetic.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/Algorithm/3A/CAWBBase.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/Algorithm/CDepthHistProc.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "vrn/core/CLogger.h"

using namespace q6isp;
using namespace q6isp::controller;
using Call = CommandCall;

namespace {

// Carries out host commands for one channel: a handler reads its fields from the command record in
// the Call, hands them to the capture, white-balance, tone-mapping or depth filter or to the
// controller, and writes any reply back into the same record. Most handlers pass on the filter's
// result, while some answer kDone or kFailed on their own account. Handlers share the per-channel
// command state, so the tone-curve flag set by one command steers later starts and stops, and the
// group commands write the state of other channels too. The print helpers turn distortion replies
// into text and change nothing.
constexpr const char* kLogSource = log_source::kBaseChannelCmd;

/// The storage devices of a module as the capture filter numbers them: the host's 0 to 5 from 4.
constexpr uint32_t kNVStorageDeviceBase = 4;
// Mode numbers 0 to 4 are passed on to the tone-mapping filter.
constexpr uint32_t kLtmModes = 5;
/// Frames per second of the automatic skip ratio: frame rates are 8.8, ten to a step.
constexpr uint32_t kSkipRatioStep = 2560;

// The plain channel number from the channel's record. The channel word of the call is wider: it
// also carries the master flag and a mask of channels, so the two are not interchangeable.
unsigned long ChannelOf(const Call& call) { return call.info->channel; }
// Dereferences the pointer unchecked, so a channel must have its capture filter before a handler
// that uses this runs.
CICBase& CaptureOf(const Call& call) { return *call.info->captureFilter; }
// May return null for a channel without white balance; the callers test for that before use.
CAWBBase* WhiteBalanceOf(const Call& call) { return static_cast<CAWBBase*>(call.info->awbFilter); }
// The result is used unchecked by the tone-mapping handlers, so the channel needs its filter by
// then.
CLTM* ToneMappingOf(const Call& call) { return static_cast<CLTM*>(call.info->ltmFilter); }

/// A device number of the host outside 0 to 5 names none.
bool NVStorageDeviceKnown(const CDSControllerBase& self, uint32_t device) {
  // The number is unsigned, so a host value of -1 arrives as 4294967295 and is refused by the same
  // comparison; the cast in the log line turns it back into -1.
  if (device < wire::sCIspCmdChNVStorageDataGet::kDevices) return true;
  VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
             "[%s] Unknown NVStorage device %d.\n", self.NameGet(), static_cast<int>(device));
  return false;
}

}  // namespace

// Storage.

int PlatformCommands::NVStorageInfoGet(CDSControllerBase&, Call& call) {
  // Zeroed first, so that fields the filter leaves alone reach the host as zero and not as stack
  // contents.
  sCICNVStorageInfo info{};
  const int result = CaptureOf(call).NVStorageInfoGet(&info);
  // The structure is copied out byte for byte, so its size has to equal the reply area's; a change
  // on either side stops the build here.
  static_assert(sizeof(info) == wire::sCIspCmdChNVStorageInfoGet::kInfoSize);
  // The copy is made whatever the result, so a failed call still overwrites the reply area.
  std::memcpy(call.As<wire::sCIspCmdChNVStorageInfoGet>().info, &info, sizeof(info));
  return result;
}

// Reads from a storage device straight into the tail of the command record, behind the request.
// The device and the length are checked before the filter is called, and a refusal leaves the
// record as it came.
int PlatformCommands::NVStorageDataGet(CDSControllerBase& self, Call& call) {
  using Request = wire::sCIspCmdChNVStorageDataGet;
  // Works on a copy, so the values that were checked are the same ones used for the call.
  const Request request = call.Copy<Request>();
  if (!NVStorageDeviceKnown(self, request.device)) return kFailed;
  // The data go into the record from byte 24: no further than its end.
  const std::span<std::byte> data = call.record.subspan(sizeof(Request));
  // The length comes from the host. With a record of 1048 bytes, 1024 remain behind the 24 of the
  // request: a length of 1024 passes and 1025 is refused.
  if (request.length > data.size()) {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "[%s] CH = 0x%x NVStorage: %u bytes asked, the record holds %zu\n", self.NameGet(),
               call.channelWord, uint32_t{request.length}, data.size());
    return kFailed;
  }
  // Starts at zero because it is written to the reply even when the filter fails without setting
  // it.
  unsigned int read = 0;
  // Host device 0 becomes capture device 4 and host device 5 becomes 9. The filter writes into the
  // record itself, with no buffer between.
  const int result = CaptureOf(call).DeviceNVMGet(
      ChannelOf(call), static_cast<eCICDevice>(request.device + kNVStorageDeviceBase),
      reinterpret_cast<unsigned char*>(data.data()), request.length, &read);
  call.As<Request>().read = read;
  return result;
}

int PlatformCommands::NVStorageDataSet(CDSControllerBase& self, Call& call) {
  // The device number is the value directly behind the command header; only this number is read
  // here, and it decides the answer.
  const uint32_t device = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  return NVStorageDeviceKnown(self, device) ? kDone : kFailed;
}

// The white-balance filter's high-rate path.

// A channel without white balance has no high-rate path to address.

int PlatformCommands::HrUpdateSuspend(CDSControllerBase&, Call& call) {
  // The filter gets the whole channel word, with its flag and mask bits, and not the number from
  // ChannelOf.
  CAWBBase* awb = WhiteBalanceOf(call);
  return awb != nullptr ? awb->HRUpdateSuspend(call.channelWord, true) : kFailed;
}

int PlatformCommands::HrUpdateResume(CDSControllerBase&, Call& call) {
  CAWBBase* awb = WhiteBalanceOf(call);
  return awb != nullptr ? awb->HRUpdateResume(call.channelWord, true) : kFailed;
}

int PlatformCommands::HrParamsSet(CDSControllerBase&, Call& call) {
  CAWBBase* awb = WhiteBalanceOf(call);
  // Passes the record from its very first byte, header included, unlike the time-of-flight
  // sequence, which skips the header.
  return awb != nullptr ? awb->HRParamSet(call.channelWord, call.record.data(), true) : kFailed;
}

// Local tone mapping.

int PlatformCommands::LtmStart(CDSControllerBase& self, Call& call) {
  // A reference into the channel's own record, so what is set here is still there for the next
  // command.
  auto& state = call.info->commands;
  const int result = ToneMappingOf(call)->Start();
  // Only a successful start marks the filter as running; after a failure the flag keeps its
  // earlier value.
  if (result == 0) state.ltmRunning = true;
  // The curve is switched on after the start, the reverse of the order in LtmStop. The flag
  // outlives a stop, so a curve enabled once comes back with each later start. The call's own
  // result is dropped: the host hears only about the start.
  if (state.rgbToneCurve) (void)self.LTMRGBToneCurveEnable(ChannelOf(call), true);
  return result;
}

int PlatformCommands::LtmStop(CDSControllerBase& self, Call& call) {
  auto& state = call.info->commands;
  // Takes the curve off while the filter has not yet been stopped. The flag itself stays set,
  // which is how the next LtmStart knows to restore the curve.
  if (state.rgbToneCurve) (void)self.LTMRGBToneCurveEnable(ChannelOf(call), false);
  const int result = ToneMappingOf(call)->Stop();
  // If the stop fails the channel still counts as running.
  if (result == 0) state.ltmRunning = false;
  return result;
}

int PlatformCommands::LtmModeSet(CDSControllerBase& self, Call& call) {
  const uint16_t mode = call.Copy<wire::sCIspCmdChValue<uint16_t>>().value;
  // The range check comes before the cast, so no number outside the enumeration's first five
  // reaches the filter. A mode of 5 or more changes nothing, yet the command still answers kDone.
  if (mode < kLtmModes) (void)ToneMappingOf(call)->ModeSet(static_cast<eLTMMode>(mode));
  Line(self, call, kDone, unsigned{mode});
  return kDone;
}

// Applies the curve at once and remembers the choice for LtmStart and LtmStop.
int PlatformCommands::LtmRgbToneCurveEnable(CDSControllerBase& self, Call& call) {
  const bool enable = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value != 0;
  const int result = self.LTMRGBToneCurveEnable(ChannelOf(call), enable);
  // Stored whatever the call returned: the flag records what the host asked for, not whether the
  // curve took effect.
  call.info->commands.rgbToneCurve = enable;
  return result;
}

int PlatformCommands::LtmHlgGammaCurveEnable(CDSControllerBase&, Call& call) {
  // Any nonzero byte enables the curve.
  const bool enable = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value != 0;
  (void)ToneMappingOf(call)->EnableHLGGammaCurve(enable);
  return kDone;
}

// Suspend and resume are one command: a nonzero value suspends, zero resumes. In both directions
// the algorithm control is switched before the image flow's output is bound or unbound, and their
// results are dropped, so the answer is kDone in either case.
int PlatformCommands::VioSetSuspendResume(CDSControllerBase& self, Call& call) {
  const uint32_t suspend = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  const unsigned long channel = ChannelOf(call);
  if (suspend != 0) {
    (void)self.algoControl_->VIOEnable(channel, false);
    (void)self.imageFlow_->UnbindVFlowOutputVio(channel);
  } else {
    (void)self.algoControl_->VIOEnable(channel, true);
    (void)self.imageFlow_->BindVFlowOutputVio(channel);
  }
  self.Print("[%s] CH = 0x%zx VIO set suspend: %d\n", self.NameGet(), size_t{call.channelWord},
             static_cast<int>(suspend));
  return kDone;
}

// Time of flight: the parameter blocks are the capture filter's, read where they lie.

int PlatformCommands::TofPreloadFrameSet(CDSControllerBase&, Call& call) {
  auto& request = call.As<sCIspCmdChTofPreloadFrameSet>();
  // The bank goes by address and the frame configuration as the array in the record, so both must
  // stay in place until the call returns.
  return CaptureOf(call).TofPreloadFrameSet(ChannelOf(call), &request.bank, request.frameConfig);
}

int PlatformCommands::TofFrameSet(CDSControllerBase&, Call& call) {
  auto& request = call.As<wire::sCIspCmdChTofFrameSet>();
  return CaptureOf(call).TofFrameSet(ChannelOf(call), &request.bank, request.frameConfig,
                                     request.value);
}

int PlatformCommands::TofOffsetFrameSet(CDSControllerBase&, Call& call) {
  auto& request = call.As<wire::sCIspCmdChTofOffsetFrameSet>();
  // The bank, shift and global blocks are passed by address inside the record, while the value and
  // the offset word go by value.
  return CaptureOf(call).TofOffsetFrameSet(ChannelOf(call), &request.bank, &request.shift,
                                           request.bytes, &request.global, request.value,
                                           request.offsetWord);
}

int PlatformCommands::TofFrameSequenceSet(CDSControllerBase&, Call& call) {
  // The sequence begins directly behind the channel header. No length goes with it, so the filter
  // has to know the extent of the block from its contents or its layout.
  return CaptureOf(call).TofFrameSequenceSet(
      ChannelOf(call), call.record.data() + sizeof(wire::sCIspControllerCmdHdrCh));
}

int PlatformCommands::TofComplianceModeSet(CDSControllerBase&, Call& call) {
  const auto request = call.Copy<wire::sCIspCmdChTofComplianceModeSet>();
  // The flag is reduced to a bool: 0 is false and any other value is true.
  return CaptureOf(call).TofComplianceModeSet(ChannelOf(call), request.mode, request.flag != 0);
}

int PlatformCommands::TofProjectorComplianceGet(CDSControllerBase& self, Call& call) {
  // The answer comes from the image flow's depth processor for this channel and not from the
  // capture filter. A channel without one fails, and its record is left untouched.
  CDepthHistProc* depth = self.imageFlow_->DepthHistProcGet(ChannelOf(call));
  if (depth == nullptr) return kFailed;
  sCIspTofProjectorCompliance compliance{};
  const int result = depth->TofProjectorComplianceGet(ChannelOf(call), &compliance);
  // Written even when the query failed; the zeroed start value keeps stray memory out of the
  // reply.
  call.As<wire::sCIspCmdChTofProjectorComplianceGet>().compliance = compliance;
  return result;
}

int PlatformCommands::TofBuiltinSequenceSet(CDSControllerBase&, Call& call) {
  // The five words are passed on in record order, without a check of their values here.
  const auto words = call.Copy<wire::sCIspCmdChArray<uint32_t, 5>>();
  return CaptureOf(call).TofBuiltinSequenceSet(ChannelOf(call), words.values[0], words.values[1],
                                               words.values[2], words.values[3], words.values[4]);
}

// Camera groups of a session.

int PlatformCommands::GroupValueSet(CDSControllerBase& self, Call& call, bool chronels) {
  using Header = wire::sCIspControllerCmdHdrCh;
  // Shared body of the two group commands; the chronels argument selects which limit is written
  // and which text is printed. It answers kDone in every case, including when no channel was
  // changed, so the printed count is the place to see how many were.
  const uint16_t value = call.Copy<wire::sCIspCmdChValue<uint16_t>>().value;
  const unsigned long channel = ChannelOf(call);
  uint32_t count = 0;
  // Only a command whose channel word has the master flag changes anything. From another channel
  // the count stays 0 and just the line is printed.
  if (Header::kMaster.in(call.channelWord)) {
    // A group of 3 or more (none among them) has no mask: nothing is set.
    const uint8_t group = self.cameraGroup[channel];
    // The bound protects the session mask table: a group number at or past kMaxSessions would
    // index beyond its end.
    const uint32_t groupMask =
        group < CDSControllerBase::kMaxSessions ? self.sessionMask[group] : 0;
    const uint32_t listed = Header::kChannelMask.as<uint32_t>(call.channelWord);
    // Channels listed in the command's own word take precedence; the mask of the group is used
    // only if none is listed. With a listed mask of 0b0101 channels 0 and 2 are set, whatever the
    // group holds.
    const uint32_t mask = listed != 0 ? listed : groupMask;
    // Done before the loop on purpose: a master that is also in the mask gets the group's value
    // there, and one that is not keeps 1. After the loop this line would overwrite the value just
    // set.
    if (chronels) call.info->commands.maxActiveChronels = 1;
    // An empty mask skips the loop altogether. Otherwise every bit of the mask's width is tested,
    // one bit to a channel number.
    for (uint32_t i = 0; mask != 0 && i < Header::kChannelMask.width; ++i) {
      if ((mask & (1u << i)) == 0) continue;
      // A member bit past the channels names no channel.
      sDSCChannelInfo* member = self.ChannelInfoGet(i);
      if (member == nullptr) continue;
      if (chronels) {
        // Stores one more than the host sent: a value of 2 gives a limit of 3. The slave limit
        // below is stored as sent.
        member->commands.maxActiveChronels = static_cast<uint16_t>(value + 1);
      } else {
        member->commands.maxActiveSlaveCams = value;
      }
      // Counts the channels really updated, so bits that name no channel are left out of the
      // printed total.
      ++count;
    }
  }
  if (chronels) {
    self.Print(
        "[%s] CH = 0x%zx MultiCam Chronel Property: maxNumActiveChronels %d totalChInGroup %d\n",
        self.NameGet(), size_t{call.channelWord}, int{value}, static_cast<int>(count));
  } else {
    self.Print(
        "[%s] CH = 0x%zx MultiCam Slave Property: maxNumActiveSlaveCams %d totalChInGroup %d\n",
        self.NameGet(), size_t{call.channelWord}, int{value}, static_cast<int>(count));
  }
  return kDone;
}

int PlatformCommands::MultiCamSlavePropertySet(CDSControllerBase& self, Call& call) {
  return GroupValueSet(self, call, false);
}

int PlatformCommands::MultiCamChronelSet(CDSControllerBase& self, Call& call) {
  return GroupValueSet(self, call, true);
}

// Sets up a master with its slaves in a fixed order: check the request, set the statistics master,
// store the skip ratios, inform the capture filter, then record the master channels and ask for a
// new pipeline frequency. The checks come first, so a request refused by them has changed no
// state.
int PlatformCommands::MultiCamMasterSlaveParamsSet(CDSControllerBase& self, Call& call) {
  using Request = wire::sCIspCmdChMultiCamMasterSlaveParamsSet;
  // A channel without the master flag has nothing to set up; that is answered as done, not as an
  // error.
  if (!wire::sCIspControllerCmdHdrCh::kMaster.in(call.channelWord)) return kDone;
  const Request request = call.Copy<Request>();
  // The entries are the record's four; a slave, like the preview master, names a channel.
  if (request.slaveCount > Request::kMaxSlaves) return kFailed;
  const sDSCChannelInfo* previewMaster = self.ChannelInfoGet(request.previewMaster);
  if (previewMaster == nullptr) return kFailed;
  // All the slaves are looked up before any is changed. A bad third entry therefore fails the
  // command with the first two still untouched, and the later loop can use the lookup without a
  // null test.
  for (size_t i = 0; i < request.slaveCount; ++i) {
    if (self.ChannelInfoGet(request.slaves[i].channel) == nullptr) return kFailed;
  }
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  // A missing configurator is logged but does not end the command: the skip ratios and the
  // filter's parameters are still set.
  if (configurator != nullptr) {
    configurator->StatsMasterModeSet(request.statsMasterMode);
    configurator->StatsMasterSet(request.statsMasterChannel);
  } else {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "No CSystemConfigurator is created yet!");
  }
  // Rounds up to whole steps of ten frames per second. At 30 frames the rate is 7680, and (7680 +
  // 2559) / 2560 gives 3; at 24 frames it is 6144, and 8703 / 2560 also gives 3. A rate of 0 gives
  // 0.
  const uint32_t autoRatio =
      (previewMaster->config.frameRate + kSkipRatioStep - 1) / kSkipRatioStep;
  for (size_t i = 0; i < request.slaveCount; ++i) {
    const Request::Slave& slave = request.slaves[i];
    auto& state = self.ChannelInfoGet(slave.channel)->commands;
    // Zero from the host asks for the automatic ratio, but only while multi-camera synchronisation
    // is on. With it off, the zero is stored as it stands.
    const bool automatic = self.multiCamSync != 0 && slave.skipRatio == 0;
    // Kept beside the ratio, since the number alone does not tell a computed 3 from a 3 sent by
    // the host.
    state.autoSkipRatio = automatic;
    state.skipRatio = automatic ? autoRatio : uint32_t{slave.skipRatio};
  }
  const unsigned long channel = ChannelOf(call);
  sCICMasterParams master{};
  // Lays out the parameter bytes by hand: preview master, statistics channel, two zero bytes, then
  // the mode with its lowest byte first. Mode 1 gives 1, 0, 0, 0 in the last four whatever the
  // processor's byte order.
  const uint8_t masterBytes[8] = {request.previewMaster,
                                  request.statsMasterChannel,
                                  0,
                                  0,
                                  static_cast<uint8_t>(request.statsMasterMode),
                                  static_cast<uint8_t>(request.statsMasterMode >> 8),
                                  static_cast<uint8_t>(request.statsMasterMode >> 16),
                                  static_cast<uint8_t>(request.statsMasterMode >> 24)};
  std::memcpy(master.params, masterBytes, sizeof(master.params));
  // The slave entries are passed where they lie in the record and not from the copy. Their number
  // was limited above, so the filter is not sent past the record's array.
  const int result = CaptureOf(call).MasterSlaveParamsSet(
      channel, master, request.slaveCount,
      reinterpret_cast<sCIspMultiCamSlaveConfig*>(call.record.data() + offsetof(Request, slaves)));
  // The two master channels are recorded whatever the filter answered; only the frequency request
  // below depends on success.
  CSystemConfigurator::MasterChannelSet(channel, request.previewMaster);
  // With a statistics mode of 0 the preview master also leads the 3A. For preview master 1 and
  // statistics channel 2, mode 0 records 1 and any other mode records 2.
  CSystemConfigurator::Master3AChannelSet(
      channel, request.statsMasterMode != 0 ? request.statsMasterChannel : request.previewMaster);
  // Comes after the skip ratios and master channels have been stored. Its own result is dropped
  // and does not alter the command's answer.
  if (result == 0) (void)self.PipelineFrequencyRequest(call.info);
  if (self.PrintGet()) {
    CLogger::Print(
        "[%s] CH = 0x%zx previewMaster %d statsMasterMode %d statsMasterCh %d "
        "totalSlave %d\n",
        self.NameGet(), size_t{call.channelWord}, int{request.previewMaster},
        static_cast<int>(request.statsMasterMode), int{request.statsMasterChannel},
        int{request.slaveCount});
  }
  return result;
}

// Distortion and platform information.

namespace {

/// Millionths as a printed value.
double Millionths(int32_t value) { return static_cast<double>(value) / 1'000'000.0; }

void DistortionInfoPrint(const CDSControllerBase& self, const sCICCmdDistortionInfo& d) {
  // Pairs a printed name with a pointer to the member, so one loop can print them all. A new field
  // needs only a new row, and the rows' order is the order of the output.
  struct Field {
    const char* name;
    base::Le<int32_t> sCICCmdDistortionInfo::* value;
  };
  static constexpr Field kFields[] = {
      {"efl", &sCICCmdDistortionInfo::efl},
      {"radius", &sCICCmdDistortionInfo::radius},
      {"oc_X", &sCICCmdDistortionInfo::oc_X},
      {"oc_Y", &sCICCmdDistortionInfo::oc_Y},
      {"dis_oc_x", &sCICCmdDistortionInfo::dis_oc_x},
      {"dis_oc_y", &sCICCmdDistortionInfo::dis_oc_y},
      {"temperature", &sCICCmdDistortionInfo::temperature},
      {"base_inverse_order_0", &sCICCmdDistortionInfo::base_inverse_order_0},
      {"base_inverse_order_2", &sCICCmdDistortionInfo::base_inverse_order_2},
      {"base_inverse_order_4", &sCICCmdDistortionInfo::base_inverse_order_4},
      {"base_inverse_order_6", &sCICCmdDistortionInfo::base_inverse_order_6},
      {"base_inverse_order_8", &sCICCmdDistortionInfo::base_inverse_order_8},
      {"base_inverse_order_10", &sCICCmdDistortionInfo::base_inverse_order_10},
      {"base_inverse_order_12", &sCICCmdDistortionInfo::base_inverse_order_12},
      {"base_inverse_order_14", &sCICCmdDistortionInfo::base_inverse_order_14},
      {"dynamic_inverse_order_0", &sCICCmdDistortionInfo::dynamic_inverse_order_0},
      {"dynamic_inverse_order_2", &sCICCmdDistortionInfo::dynamic_inverse_order_2},
      {"dynamic_inverse_order_4", &sCICCmdDistortionInfo::dynamic_inverse_order_4},
      {"dynamic_inverse_order_6", &sCICCmdDistortionInfo::dynamic_inverse_order_6},
      {"dynamic_inverse_order_8", &sCICCmdDistortionInfo::dynamic_inverse_order_8},
      {"dynamic_inverse_order_10", &sCICCmdDistortionInfo::dynamic_inverse_order_10},
      {"dynamic_inverse_order_12", &sCICCmdDistortionInfo::dynamic_inverse_order_12},
      {"dynamic_inverse_order_14", &sCICCmdDistortionInfo::dynamic_inverse_order_14},
      {"base_order_0", &sCICCmdDistortionInfo::base_order_0},
      {"base_order_2", &sCICCmdDistortionInfo::base_order_2},
      {"base_order_4", &sCICCmdDistortionInfo::base_order_4},
      {"base_order_6", &sCICCmdDistortionInfo::base_order_6},
      {"base_order_8", &sCICCmdDistortionInfo::base_order_8},
      {"base_order_10", &sCICCmdDistortionInfo::base_order_10},
      {"base_order_12", &sCICCmdDistortionInfo::base_order_12},
      {"base_order_14", &sCICCmdDistortionInfo::base_order_14},
      {"dynamic_order_0", &sCICCmdDistortionInfo::dynamic_order_0},
      {"dynamic_order_2", &sCICCmdDistortionInfo::dynamic_order_2},
      {"dynamic_order_4", &sCICCmdDistortionInfo::dynamic_order_4},
      {"dynamic_order_6", &sCICCmdDistortionInfo::dynamic_order_6},
      {"dynamic_order_8", &sCICCmdDistortionInfo::dynamic_order_8},
      {"dynamic_order_10", &sCICCmdDistortionInfo::dynamic_order_10},
      {"dynamic_order_12", &sCICCmdDistortionInfo::dynamic_order_12},
      {"dynamic_order_14", &sCICCmdDistortionInfo::dynamic_order_14},
  };
  for (const Field& field : kFields) {
    self.Print("        %s = %f\n", field.name, Millionths(d.*field.value));
  }
  self.Print("        extrinsicMatrix =\n");
  for (size_t row = 0; row < 3; ++row) {
    // Twelve values stored row by row, four to a row: row 2 takes elements 8 to 11.
    const auto* m = &d.staticDistortion[4 * row];
    self.Print("        %f, %f, %f, %f\n", Millionths(m[0]), Millionths(m[1]), Millionths(m[2]),
               Millionths(m[3]));
  }
}

// Reads the first four bytes of an area as its version. The copy avoids a misaligned read, since
// an area is only bytes. An area that is still zeroed gives version 0, which DistortionDataGet
// relies on.
uint32_t VersionOf(const std::byte* area) {
  uint32_t version;
  std::memcpy(&version, area, sizeof(version));
  return version;
}

// The reply's areas hold the calibration records as the capture filter wrote them (packed, no
// alignment beyond a byte).
const sDistortionCalData& CalibrationOf(const wire::sCIspCmdChDistortionDataGet& reply) {
  // The cast below holds only while the record needs no alignment and fills its area exactly, so
  // both are checked at build time.
  static_assert(alignof(sDistortionCalData) == 1 &&
                sizeof(sDistortionCalData) == wire::sCIspCmdChDistortionDataGet::kCalibrationSize);
  return *reinterpret_cast<const sDistortionCalData*>(reply.calibration);
}
const sExtBaseCalData& ExtrinsicOf(const wire::sCIspCmdChDistortionDataGet& reply) {
  // The same two conditions for the extrinsic record.
  static_assert(alignof(sExtBaseCalData) == 1 &&
                sizeof(sExtBaseCalData) == wire::sCIspCmdChDistortionDataGet::kExtrinsicSize);
  return *reinterpret_cast<const sExtBaseCalData*>(reply.extrinsic);
}

/// The extrinsic-base versions that choose the dump's layout.
constexpr uint32_t kExtBaseOlder[] = {kExtBaseWhole1, kExtBaseWhole2, kExtBaseWhole3,
                                      kExtBaseSensor};
// The position is the pair's index in the base's valid marks and in its two-element value arrays,
// so the order here must follow the layout.
constexpr const char* kCameraPairs[] = {"TELE_WIDE", "WIDE_SWIDE"};

void ValuePrint(const CDSControllerBase& self, const char* name, const base::Le<double>& value) {
  self.Print("        %s = %f\n", name, value.get());
}

template <size_t kTerms>
void PolynomialPrint(const CDSControllerBase& self, const char* name,
                     const base::Le<double> (&terms)[kTerms], const uint8_t (&orders)[kTerms]) {
  // The number of terms is deduced from both arrays, so coefficients and orders of different
  // lengths do not compile.
  for (size_t k = 0; k < kTerms; ++k) {
    self.Print("        %s[%zu] = %f order %u\n", name, k, terms[k].get(), unsigned{orders[k]});
  }
}

/// The calibration data of the multi-pair generation (layout B): centres, the four polynomials
/// with their orders and the focus model.
void CalibrationPrint(const CDSControllerBase& self, const sDistortionCalData& cal) {
  // Reads the union as layout B without a check of its own; the caller has already chosen by the
  // extrinsic base's version.
  const sDistortionCalLayoutB& b = cal.layout.b;
  self.Print("        Cal data version = 0x%x\n", cal.version.get());
  ValuePrint(self, "temperature", cal.calTemperature);
  using Field = base::Le<double> sDistortionCalLayoutB::*;
  constexpr std::pair<const char*, Field> kHead[] = {
      {"efl", &sDistortionCalLayoutB::efl},
      {"radius", &sDistortionCalLayoutB::radius},
      {"oc_X", &sDistortionCalLayoutB::oc_x},
      {"oc_Y", &sDistortionCalLayoutB::oc_y},
      {"dis_oc_x", &sDistortionCalLayoutB::dis_oc_x},
      {"dis_oc_y", &sDistortionCalLayoutB::dis_oc_y},
  };
  for (const auto& [name, field] : kHead) ValuePrint(self, name, b.*field);
  PolynomialPrint(self, "base", b.baseCoef, b.basePolynomialOrder);
  // The inverse polynomial is printed with the same orders as the forward one; the dynamic pair
  // shares its orders in the same way.
  PolynomialPrint(self, "base_inverse", b.baseInverseCoef, b.basePolynomialOrder);
  PolynomialPrint(self, "dynamic", b.dynCoef, b.dynPolynomialOrder);
  PolynomialPrint(self, "dynamic_inverse", b.dynInverseCoef, b.dynPolynomialOrder);
  constexpr std::pair<const char*, Field> kFocus[] = {
      {"apsModelLinearM", &sDistortionCalLayoutB::aps_model_linear_m},
      {"apsModelLinearB", &sDistortionCalLayoutB::aps_model_linear_b},
      {"apsOpticalOffset", &sDistortionCalLayoutB::apsOpticalOffset},
      {"focusPFLChartMin", &sDistortionCalLayoutB::focusPFLChartMin},
      {"focusPFLChartMax", &sDistortionCalLayoutB::focusPFLChartMax},
      {"pixSize_um", &sDistortionCalLayoutB::pixelSize},
  };
  for (const auto& [name, field] : kFocus) ValuePrint(self, name, b.*field);
}

/// The calibration data of the older generations (layout A): reprojection errors, centres, the
/// approximate coefficients of orders 2 to 14 and the focus model.
void OlderCalibrationPrint(const CDSControllerBase& self, const sDistortionCalData& cal) {
  // Counterpart of CalibrationPrint for layout A. Calling it on a record of the other layout would
  // print misread bytes, as the union carries no mark that is tested here.
  const sDistortionCalLayoutA& a = cal.layout.a;
  self.Print("        Cal data version = 0x%x\n", cal.version.get());
  ValuePrint(self, "temperature", cal.calTemperature);
  using Field = base::Le<double> sDistortionCalLayoutA::*;
  constexpr std::pair<const char*, Field> kHead[] = {
      {"errReprojectionMean", &sDistortionCalLayoutA::error_reprojection_mean},
      {"errReprojectionMax", &sDistortionCalLayoutA::error_reprojection_max},
      {"efl", &sDistortionCalLayoutA::efl},
      {"radius", &sDistortionCalLayoutA::radius},
      {"oc_X", &sDistortionCalLayoutA::oc_x},
      {"oc_Y", &sDistortionCalLayoutA::oc_y},
      {"dis_oc_x", &sDistortionCalLayoutA::dis_oc_x},
      {"dis_oc_y", &sDistortionCalLayoutA::dis_oc_y},
  };
  for (const auto& [name, field] : kHead) ValuePrint(self, name, a.*field);
  // Each polynomial's seven even orders lie one after another.
  constexpr std::pair<const char*, Field> kApproximate[] = {
      {"base_approx_inverse", &sDistortionCalLayoutA::base_approx_inverse_coef_order_2},
      {"dynamic_approx_inverse", &sDistortionCalLayoutA::dynamic_approx_inverse_coef_order_2},
      {"base_approx", &sDistortionCalLayoutA::base_approx_coef_order_2},
      {"dynamic_approx", &sDistortionCalLayoutA::dynamic_approx_coef_order_2},
  };
  for (const auto& [name, first] : kApproximate) {
    // Walks from the order 2 member through the six that follow it. This depends on the seven
    // lying side by side in the structure: a field put between them would be printed as a
    // coefficient without any error.
    const base::Le<double>* terms = &(a.*first);
    for (int k = 0; k < 7; ++k) {
      // The index maps to the order: 0 gives 2, 3 gives 8 and 6 gives 14.
      self.Print("        %s_coef_order_%d = %f\n", name, 2 * k + 2, terms[k].get());
    }
  }
  constexpr std::pair<const char*, Field> kFocus[] = {
      {"apsModelLinearM", &sDistortionCalLayoutA::aps_model_linear_m},
      {"apsModelLinearB", &sDistortionCalLayoutA::aps_model_linear_b},
      {"apsOpticalOffset", &sDistortionCalLayoutA::apsOpticalOffset},
      {"pixSize_um", &sDistortionCalLayoutA::pixSize_um},
  };
  for (const auto& [name, field] : kFocus) ValuePrint(self, name, a.*field);
}

/// Translation and rotation of each camera pair that the multi-pair base marks present.
void CameraPairsPrint(const CDSControllerBase& self, const sExtBaseCalLayoutM& m) {
  using Pair = base::Le<double>(sExtBaseCalLayoutM::*)[2];
  constexpr std::pair<const char*, Pair> kValues[] = {
      {"transX", &sExtBaseCalLayoutM::transX}, {"transY", &sExtBaseCalLayoutM::transY},
      {"transZ", &sExtBaseCalLayoutM::transZ}, {"rotX", &sExtBaseCalLayoutM::rotX},
      {"rotY", &sExtBaseCalLayoutM::rotY},     {"rotZ", &sExtBaseCalLayoutM::rotZ},
  };
  for (size_t pair = 0; pair < std::size(kCameraPairs); ++pair) {
    // Only a mark of exactly 1 counts as present; any other value skips the pair, its heading
    // included.
    if (m.pairValid[pair] != 1) continue;
    self.Print("        %s\n", kCameraPairs[pair]);
    // Each table row names a two-element array, and the pair index picks the element: index 0 for
    // TELE_WIDE, 1 for WIDE_SWIDE.
    for (const auto& [name, values] : kValues) ValuePrint(self, name, (m.*values)[pair]);
  }
}

/// The older base's one translation and rotation.
void TranslationRotationPrint(const CDSControllerBase& self, const sExtBaseCalLayoutP& p) {
  using Field = base::Le<double> sExtBaseCalLayoutP::*;
  constexpr std::pair<const char*, Field> kValues[] = {
      {"transX", &sExtBaseCalLayoutP::transX}, {"transY", &sExtBaseCalLayoutP::transY},
      {"transZ", &sExtBaseCalLayoutP::transZ}, {"rotX", &sExtBaseCalLayoutP::rotX},
      {"rotY", &sExtBaseCalLayoutP::rotY},     {"rotZ", &sExtBaseCalLayoutP::rotZ},
  };
  for (const auto& [name, field] : kValues) ValuePrint(self, name, p.*field);
}

/// The three areas as text, by the extrinsic base's version; other versions print nothing. The
/// distortion parameters show their version: their other fields have no layout in this system.
void DistortionDataPrint(const CDSControllerBase& self,
                         const wire::sCIspCmdChDistortionDataGet& reply) {
  // Leaves before any area is read, so nothing is decoded when printing is off.
  if (!self.PrintGet()) return;
  const sExtBaseCalData& extrinsic = ExtrinsicOf(reply);
  // This one version selects the layout of the calibration record as well as that of the base. The
  // calibration's own version is printed but not used for the choice.
  const uint32_t version = extrinsic.version.get();
  if (version == kExtBasePairs) {
    self.Print("        Ext Base version = 0x%x\n", version);
    CameraPairsPrint(self, extrinsic.layout.m);
    CalibrationPrint(self, CalibrationOf(reply));
    self.Print("        Distortion params version = 0x%x\n", VersionOf(reply.parameters));
  } else if (std::ranges::find(kExtBaseOlder, version) != std::end(kExtBaseOlder)) {
    // Here the calibration comes first and the translation and rotation last, while the multi-pair
    // branch prints its camera pairs at the start.
    OlderCalibrationPrint(self, CalibrationOf(reply));
    self.Print("        Distortion params version = 0x%x\n", VersionOf(reply.parameters));
    TranslationRotationPrint(self, extrinsic.layout.p);
  }
}

}  // namespace

int PlatformCommands::DistortionInfoGet(CDSControllerBase& self, Call& call) {
  // Zeroed because it is both copied to the host and printed, even if the filter fails before
  // filling it.
  sCICCmdDistortionInfo info{};
  const int result = CaptureOf(call).DistortionInfoGet(ChannelOf(call), &info);
  // Guards the raw copy below, as in NVStorageInfoGet.
  static_assert(sizeof(info) == wire::sCIspCmdChDistortionInfoGet::kInfoSize);
  std::memcpy(call.As<wire::sCIspCmdChDistortionInfoGet>().info, &info, sizeof(info));
  self.Print("[%s] CH = 0x%x, %s. Distortion Info:\n", self.NameGet(), call.channelWord,
             FailedText(result));
  DistortionInfoPrint(self, info);
  return result;
}

// Lets the capture filter fill the three areas inside the reply itself, then judges the outcome by
// the versions found there. The extrinsic base is not part of that check: its version only decides
// what is printed.
int PlatformCommands::DistortionDataGet(CDSControllerBase& self, Call& call) {
  using Reply = wire::sCIspCmdChDistortionDataGet;
  Reply& reply = call.As<Reply>();
  // The clearing is what makes the version test below work: an area the filter did not fill reads
  // as version 0, not as whatever the host left in the record.
  std::memset(reply.calibration, 0, sizeof(reply.calibration));
  std::memset(reply.extrinsic, 0, sizeof(reply.extrinsic));
  std::memset(reply.parameters, 0, sizeof(reply.parameters));
  // The pointers lead into the record, so the filter's output is already in the reply and no copy
  // follows.
  sCICCmdDistortionData areas{
      .calibration = reinterpret_cast<sDistortionCalData*>(reply.calibration),
      .parameters = reinterpret_cast<sDistortionParams*>(reply.parameters),
      .extrinsic = reinterpret_cast<sExtBaseCalData*>(reply.extrinsic)};
  int result = CaptureOf(call).DistortionDataGet(ChannelOf(call), &areas);
  const uint32_t calibrationVersion = VersionOf(reply.calibration);
  const uint32_t parametersVersion = VersionOf(reply.parameters);
  // A call reported as good still fails if the calibration or the parameters came back with
  // version 0. A failure from the filter keeps its own code, since only a result of 0 is replaced.
  if (result == 0 && (calibrationVersion == 0 || parametersVersion == 0)) {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "error CIC_CMD_DISTORTION_DATA_GET ch %zu %d %d", size_t{call.channelWord},
               static_cast<int>(calibrationVersion), static_cast<int>(parametersVersion));
    result = kFailed;
  }
  // Runs for failed calls too; what appears then depends on the version in the extrinsic area.
  DistortionDataPrint(self, reply);
  return result;
}

// One command with two kinds of reply, chosen by the kind in the request. A kind that is neither
// answers kDone and leaves the record as it came.
int PlatformCommands::PlatformInfoGet(CDSControllerBase& self, Call& call) {
  using Request = wire::sCIspCmdChPlatformInfoGet;
  // Copied before any reply is written, because request and reply share the same record.
  const Request request = call.Copy<Request>();
  const unsigned long channel = ChannelOf(call);
  if (request.kind == Request::kProjectorTemperatures) {
    using Reply = wire::sCIspCmdChProjectorTemperatureInfo;
    // The reply needs its full size in the record. A shorter one is refused before the filter is
    // asked, so nothing is written past the end.
    if (call.length() < sizeof(Reply)) return kFailed;
    sCICProjectorTemp temperatures{};
    const int result = CaptureOf(call).ProjectorTemperatureGet(channel, &temperatures);
    float t[7];
    // The structure is taken over as seven plain floats, which is possible only while it holds
    // exactly their size.
    static_assert(sizeof(t) == sizeof(temperatures));
    std::memcpy(t, &temperatures, sizeof(t));
    // The host gets whole hundredths: 36.5 becomes 3650 and -5.0 becomes -500. The cast is a
    // saturating one because a plain conversion of a float outside the integer's range is
    // undefined.
    const auto hundredths = [](float value) { return base::SaturateCast<int32_t>(value * 100.0f); };
    Reply& reply = call.As<Reply>();
    // The reply's fields go by index, not by position: t1 takes value 1, even though it is
    // assigned before t0.
    reply.t1 = hundredths(t[1]);
    reply.t2 = hundredths(t[2]);
    reply.t0 = hundredths(t[0]);
    reply.t4 = hundredths(t[4]);
    reply.t5 = hundredths(t[5]);
    reply.t3 = hundredths(t[3]);
    reply.t6 = hundredths(t[6]);
    self.Print("[%s] CH = 0x%x {%f, %f, %f, %f, %f, %f} %f, %s\n", self.NameGet(), call.channelWord,
               double{t[0]}, double{t[1]}, double{t[2]}, double{t[3]}, double{t[4]}, double{t[5]},
               double{t[6]}, FailedText(result));
    return result;
  }
  if (request.kind == Request::kPowerSupply) {
    using Reply = wire::sCIspCmdChPowerSupplyInfo;
    // Checked against this kind's own reply, whose size is separate from that of the temperature
    // reply.
    if (call.length() < sizeof(Reply)) return kFailed;
    sCICPowerSupplyInfo supply{};
    // The structure carries the host's request in and the readings out, so this has to be set
    // before the call.
    supply.request = request.request;
    const int result = CaptureOf(call).PowerSupplyInfoGet(channel, &supply);
    Reply& reply = call.As<Reply>();
    for (size_t i = 0; i < Reply::kSensors; ++i) {
      // The two scales differ: temperatures go out in hundredths, voltages in ten-thousandths. A
      // reading of 41.5 C becomes 4150 and one of 3.25 V becomes 32500.
      reply.temperatures[i] = base::SaturateCast<uint32_t>(supply.temperature[i] * 100.0f);
      reply.voltages[i] = base::SaturateCast<uint32_t>(supply.voltage[i] * 10'000.0f);
    }
    // Passed on unscaled, and written with the readings whether or not the query succeeded; the
    // result alone tells the host if they count.
    reply.status = supply.status;
    self.Print(
        "[%s] CH = 0x%x Power Supply Info Get {%f C, %f C, %f C, %f C, %f V, %f V, %f V, %f V, "
        "S:%d} %s\n",
        self.NameGet(), call.channelWord, double{supply.temperature[0]},
        double{supply.temperature[1]}, double{supply.temperature[2]}, double{supply.temperature[3]},
        double{supply.voltage[0]}, double{supply.voltage[1]}, double{supply.voltage[2]},
        double{supply.voltage[3]}, int{supply.status}, FailedText(result));
    return result;
  }
  return kDone;
}

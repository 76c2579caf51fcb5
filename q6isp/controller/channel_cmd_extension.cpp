// The white-balance and focus extension rows. The white-balance operations take the whole
// channel word, but the suspend-upon-stable-exposure pair; every other operation gets the channel
// number. List records carry their count at byte 12 and their entries from byte 16: the entries
// the filter reads must lie within the record.
#include "q6isp/controller/channel_cmd_extension.h"

#include <cstring>
#include <span>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/Algorithm/3A/awb_commands.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/core/CLogger.h"

using namespace q6isp;
using namespace q6isp::controller;
using Call = CommandCall;

namespace {

// Every log line written directly by the helpers below goes out under this source.
constexpr const char* kLogSource = log_source::kBaseChannelCmd;

// The host's records carry these entries as plain bytes of the sizes named in ExtensionCommands,
// and they are later copied byte for byte into the filter's structs. If a field is added to one
// side only, the build stops here instead of the fields shifting silently.
static_assert(sizeof(sCIspCmdVelmoChAWBFlashProjectionConfigSetEntry) ==
                  ExtensionCommands::kFlashProjectionConfigSize &&
              sizeof(sCIspCmdVelmoChAWBSlaveCameraColorMatchingModelSetEntry) ==
                  ExtensionCommands::kColorMatchingModelSize &&
              sizeof(sCIspCmdVelmoChAWBSlaveCameraColorConfigSetEntry) ==
                  ExtensionCommands::kColorConfigSize);

// Schemes 0 to 4 are accepted. The limit is applied both to what the host sends and to what the
// filter reports.
constexpr uint8_t kLastAwbScheme = 4;
/// The white-balance schemes are rejected beyond the last: the host sees status 1.
constexpr int kSchemeRejected = 1;
// Highest colorspace that is reported back to the host; the set maps its input into the same
// range, 0 to 2.
constexpr uint32_t kLastColorspace = 2;
// The focus filter's properties.
constexpr uint32_t kAfMasterProperty = 0x72B;
// While this property reads nonzero, the matrix mode config set and the focus hint both answer
// kDone without acting.
constexpr uint32_t kAfMatrixModeHeldProperty = 0x741;
// Both properties receive the same value, in this order, and the first failing write ends the
// sequence.
constexpr uint32_t kAfTrackingProperties[] = {0x718, 0x719};
/// The phase-detection engine's tracking property.
constexpr uint32_t kPdafTrackingProperty = 0x717;
// The focus-now methods of the host's last focus-now record.
constexpr uint32_t kFocusNowOneShot = 1;
constexpr uint32_t kFocusNowPeakTracking = 2;
// Offsets into windows.lastFocusNow, read through FocusNowWord: the method at 24, then the two
// arguments for PeakTrackingStart at 28 and 36. They are not adjacent; the word at 32 is skipped.
constexpr size_t kFocusNowMethodAt = 24;
constexpr size_t kFocusNowPeakTrackingAt[] = {28, 36};

// The bare channel number, as opposed to call.channelWord, which also carries flags such as the
// master bit. Passing one where the other is expected compiles without complaint, so check which
// form the callee takes.
unsigned long ChannelOf(const Call& call) { return call.info->channel; }
// An unchecked downcast: the channel's filter must really be a CAWBVelmo. A null filter stays
// null, which is what the slave camera list set tests for; the other handlers call straight
// through the result.
CAWBVelmo* WhiteBalanceOf(const Call& call) {
  return static_cast<CAWBVelmo*>(call.info->awbFilter);
}

/// The `Entry` list of a list record, as many as its count names and as far as the record holds;
/// nothing when the count goes past the record.
template <typename Entry, typename Count = uint32_t>
std::optional<std::span<const Entry>> ListOf(const CDSControllerBase& self, const Call& call,
                                             Count count) {
  // Entries start right behind the fixed list header, so the record has to be at least as long as
  // that header before this is called.
  constexpr size_t kEntries = sizeof(wire::sCIspCmdChList);
  const std::span<std::byte> room = call.record.subspan(kEntries);
  const auto* first = reinterpret_cast<const Entry*>(room.data());
  // The count is compared with a quotient, not multiplied by the entry size, so a huge count
  // cannot wrap around and pass. With 24 bytes behind the header and 8-byte entries, a count of 3
  // passes and 4 is refused. The alignment test is needed because the entries are read in place
  // through a typed pointer; a misaligned list takes the same error path and logs the same line.
  if (count > room.size() / sizeof(Entry) ||
      reinterpret_cast<uintptr_t>(first) % alignof(Entry) != 0) {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "[%s] CH = 0x%x CMD = %#04x: %u entries, the record holds %zu\n", self.NameGet(),
               call.channelWord, call.id, static_cast<unsigned>(count),
               room.size() / sizeof(Entry));
    // Distinct from an empty span: a count of 0 passes the check and reaches the filter as an
    // empty list, while nullopt makes the caller return kFailed without calling the filter.
    return std::nullopt;
  }
  // The span points into the command record and owns nothing, so it is valid only as long as the
  // record is.
  return std::span<const Entry>(first, count);
}

/// A list set whose entries the white-balance filter reads in place.
template <typename Entry>
int AwbListSet(const CDSControllerBase& self, const Call& call,
               int (CAWBVelmo::*set)(size_t, std::span<const Entry>)) {
  // The count is taken once from a copy, and that same value is both checked and used for the
  // span's length. Entry is deduced from the setter's signature, so the bounds check follows the
  // type the filter reads.
  const uint32_t count = call.Copy<wire::sCIspCmdChList>().count;
  const auto entries = ListOf<Entry>(self, call, count);
  if (!entries) return kFailed;
  return (WhiteBalanceOf(call)->*set)(call.channelWord, *entries);
}

/// An array set: the host's values copied once into the filter's form.
template <typename Value, size_t kCount>
int AwbArraySet(const Call& call, int (CAWBVelmo::*set)(size_t, const Value*)) {
  // The setter receives a bare pointer without a length, so kCount at each call site must match
  // the number of values that setter reads; the compiler checks the element type but not the
  // count. The array is local, so its address means nothing once the handler returns.
  const auto request = call.Copy<wire::sCIspCmdChArray<Value, kCount>>();
  Value values[kCount];
  for (size_t i = 0; i < kCount; ++i) values[i] = request.values[i];
  return (WhiteBalanceOf(call)->*set)(call.channelWord, values);
}

/// A single record that the white-balance filter reads in place.
template <typename Entry, size_t kSize>
int AwbRecordSet(const Call& call, int (CAWBVelmo::*set)(size_t, const Entry*)) {
  // Ties the struct to the wire size given by the caller, so the memcpy below fills the whole
  // entry and reads no more than the record's entry field. The copy also gives the filter a
  // properly aligned object, whatever the alignment of the record.
  static_assert(sizeof(Entry) == kSize);
  Entry entry;
  std::memcpy(&entry, call.Copy<ExtensionCommands::sAwbRecord<kSize>>().entry, sizeof(entry));
  return (WhiteBalanceOf(call)->*set)(call.channelWord, &entry);
}

/// The focus filter's master property: the channel word's master bit, else the pair-master
/// switch while the pair is synchronised, else 0.
void AfMasterWrite(const CDSControllerBase& self, const Call& call, CAFBase& focus) {
  // The cases are ordered: a set master bit gives 1 whatever the pair state. With the bit clear
  // and multiCamSync nonzero the value is multiBitEnable, and with multiCamSync 0 it is 0. The
  // property is written in each case, so a value from an earlier command does not linger. The
  // write's status is dropped and does not stop the focus command.
  uint32_t value = 0;
  if (wire::sCIspControllerCmdHdrCh::kMaster.in(call.channelWord)) {
    value = 1;
  } else if (self.multiCamSync != 0) {
    value = self.multiBitEnable;
  }
  (void)focus.PropertyWrite(ChannelOf(call), kAfMasterProperty, value, -1);
}

// Copied with memcpy because the offset need not be aligned for a 32-bit read. There is no bounds
// check: the four bytes at the given offset must lie within lastFocusNow.
uint32_t FocusNowWord(const sDSCChannelInfo& info, size_t at) {
  uint32_t word;
  std::memcpy(&word, info.windows.lastFocusNow + at, sizeof(word));
  return word;
}

}  // namespace

// White balance.

int ExtensionCommands::AwbSchemeSet(CDSControllerBase&, Call& call) {
  // The range is checked before the cast, so a request for scheme 5 returns 1 and never reaches
  // the filter.
  const uint8_t scheme = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  if (scheme > kLastAwbScheme) return kSchemeRejected;
  return WhiteBalanceOf(call)->SchemeSet(call.channelWord, static_cast<eAWBScheme>(scheme));
}

// The filter writes to a local, and the host's byte changes only after both checks pass; on any
// other path the record keeps what the host sent.
int ExtensionCommands::AwbSchemeGet(CDSControllerBase&, Call& call) {
  eAWBScheme scheme{};
  const int result = WhiteBalanceOf(call)->SchemeGet(call.channelWord, &scheme);
  if (result != 0) return result;
  // The unsigned cast makes a negative enum value very large, so it is rejected by the same
  // comparison.
  if (static_cast<uint32_t>(scheme) > kLastAwbScheme) return kSchemeRejected;
  call.As<wire::sCIspCmdChValue<uint8_t>>().value = static_cast<uint8_t>(scheme);
  return kDone;
}

// This record has its own layout with an 8-bit count, so it cannot go through AwbListSet, which
// reads a 32-bit one. At most 255 entries can be named, and the same bounds check applies.
int ExtensionCommands::AwbHistogramWeightSet(CDSControllerBase& self, Call& call) {
  using Request = wire::sCIspCmdVelmoChAWBHistogramWeightSet;
  const uint8_t count = call.Copy<Request>().count;
  const auto entries = ListOf<sCIspCmdVelmoChAWBHistogramWeightEntry>(self, call, count);
  if (!entries) return kFailed;
  return WhiteBalanceOf(call)->HistogramWeightSet(call.channelWord, *entries);
}

int ExtensionCommands::AwbProjectionPointSet(CDSControllerBase& self, Call& call) {
  return AwbListSet(self, call, &CAWBVelmo::ProjectionPointSet);
}

int ExtensionCommands::AwbHistogramXToCctLutSet(CDSControllerBase& self, Call& call) {
  return AwbListSet(self, call, &CAWBVelmo::HistogramXToCCTLutSet);
}

int ExtensionCommands::Awb2DCcmSet(CDSControllerBase&, Call& call) {
  using Request = wire::sCIspCmdVelmoChAWB2DCCMSet;
  // The filter wants an array of block addresses instead of one flat table, so the coefficients
  // are copied into local blocks and each address points at its own row. Both arrays live on this
  // stack frame and end with the call.
  const Request request = call.Copy<Request>();
  int16_t blocks[Request::kBlocks][Request::kCoefficients];
  const int16_t* addresses[Request::kBlocks];
  for (size_t b = 0; b < Request::kBlocks; ++b) {
    for (size_t k = 0; k < Request::kCoefficients; ++k) blocks[b][k] = request.blocks[b][k];
    addresses[b] = blocks[b];
  }
  return WhiteBalanceOf(call)->CCM2DCoefficientSet(call.channelWord, addresses);
}

// The three gains are collected in locals and copied to the reply only on status 0, so a failed
// read leaves the record as the host sent it. AwbCcmGet and AwbCalibrationMatrixGet follow the
// same pattern.
int ExtensionCommands::AwbPreCcmGainGet(CDSControllerBase&, Call& call) {
  uint32_t gains[3] = {};
  const int result =
      WhiteBalanceOf(call)->PreCCMGainGet(call.channelWord, &gains[0], &gains[1], &gains[2]);
  if (result != 0) return result;
  auto& reply = call.As<wire::sCIspCmdChArray<uint32_t, 3>>();
  for (size_t i = 0; i < 3; ++i) reply.values[i] = gains[i];
  return result;
}

int ExtensionCommands::AwbCcmGet(CDSControllerBase&, Call& call) {
  int32_t ccm[9] = {};
  const int result = WhiteBalanceOf(call)->CCMGet(call.channelWord, ccm);
  if (result != 0) return result;
  auto& reply = call.As<wire::sCIspCmdChArray<int32_t, 9>>();
  for (size_t i = 0; i < 9; ++i) reply.values[i] = ccm[i];
  return result;
}

// Any nonzero word switches the filter on; 2 and 1 mean the same.
int ExtensionCommands::AwbTemporalCoherenceFilterSet(CDSControllerBase&, Call& call) {
  const uint32_t value = call.Copy<wire::sCIspCmdChValue<uint32_t>>().value;
  return WhiteBalanceOf(call)->TemporalCoherenceFilterSet(call.channelWord, value != 0);
}

// The byte is handed on as it came, not reduced to 0 or 1.
int ExtensionCommands::AwbSuspendUponAeStableSet(CDSControllerBase&, Call& call) {
  const uint8_t value = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return WhiteBalanceOf(call)->SuspendUponAEStableSet(ChannelOf(call), value);
}

// Unlike the gain and matrix reads, this one stores its byte whatever the status. If the filter
// fails without writing, the host reads 0.
int ExtensionCommands::AwbSuspendUponAeStableGet(CDSControllerBase&, Call& call) {
  uint8_t value = 0;
  const int result = WhiteBalanceOf(call)->SuspendUponAEStableGet(ChannelOf(call), &value);
  call.As<wire::sCIspCmdChValue<uint8_t>>().value = value;
  return result;
}

int ExtensionCommands::AwbPostTintParamSet(CDSControllerBase& self, Call& call) {
  return AwbListSet(self, call, &CAWBVelmo::PostTintParamSet);
}

int ExtensionCommands::AwbMixLightingXLocSet(CDSControllerBase&, Call& call) {
  return AwbArraySet<uint16_t, 3>(call, &CAWBVelmo::MixLightingXLocSet);
}

int ExtensionCommands::AwbMixLightingCcmSet(CDSControllerBase&, Call& call) {
  return AwbArraySet<int16_t, 9>(call, &CAWBVelmo::MixLightingCCMSet);
}

int ExtensionCommands::AwbTileStatsYThresholdSet(CDSControllerBase&, Call& call) {
  return AwbArraySet<uint16_t, 2>(call, &CAWBVelmo::TileStatsYThresholdSet);
}

int ExtensionCommands::AwbRatioSpace2ndGainThresholdSet(CDSControllerBase&, Call& call) {
  return AwbArraySet<uint16_t, 2>(call, &CAWBVelmo::RatioSpace2ndGainThresholdSet);
}

int ExtensionCommands::AwbHistogramTrimFilterVSet(CDSControllerBase&, Call& call) {
  return AwbArraySet<uint16_t, 13>(call, &CAWBVelmo::HistogramTrimFilterVSet);
}

int ExtensionCommands::AwbHistogramTrimFilterHSet(CDSControllerBase&, Call& call) {
  return AwbArraySet<uint16_t, 3>(call, &CAWBVelmo::HistogramTrimFilterHSet);
}

int ExtensionCommands::AwbHistogramTrimScaleProfileSet(CDSControllerBase&, Call& call) {
  return AwbArraySet<uint16_t, 32>(call, &CAWBVelmo::HistogramTrimScaleProfileSet);
}

int ExtensionCommands::AwbCcmLuxClipSet(CDSControllerBase&, Call& call) {
  uint16_t clip = call.Copy<wire::sCIspCmdChValue<uint16_t>>().value;
  // The channel's sensor tuning may adjust the clip; the host's record then holds the new value.
  CSensorTuningParam* tuning = CTuningParamService::instance != nullptr
                                   ? CTuningParamService::instance->ChannelTuningParams(
                                         static_cast<uint32_t>(ChannelOf(call)))
                                   : nullptr;
  // Without a tuning service, or without tuning for this channel, the host's clip goes to the
  // filter unchanged and the record is left alone. Otherwise the adjustment must come before
  // CCMLuxClipSet, so that the filter and the host's record hold the same number.
  if (tuning != nullptr) {
    tuning->CCMLuxClipAdjust(&clip);
    call.As<wire::sCIspCmdChValue<uint16_t>>().value = clip;
  }
  return WhiteBalanceOf(call)->CCMLuxClipSet(call.channelWord, clip);
}

int ExtensionCommands::AwbSkinToWhiteLutSet(CDSControllerBase& self, Call& call) {
  return AwbListSet(self, call, &CAWBVelmo::SkinToWhiteLutSet);
}

// Two words and two matrices come back from a single filter call, and are stored together only
// when it succeeds, so the host does not see a partly updated reply.
int ExtensionCommands::AwbCalibrationMatrixGet(CDSControllerBase&, Call& call) {
  using Reply = wire::sCIspCmdVelmoChAWBCalibrationMatrixGet;
  uint32_t first = 0;
  uint32_t second = 0;
  int32_t matrixA[Reply::kCoefficients] = {};
  int32_t matrixB[Reply::kCoefficients] = {};
  const int result = WhiteBalanceOf(call)->CalibrationMatrixGet(call.channelWord, &first, &second,
                                                                matrixA, matrixB);
  if (result != 0) return result;
  Reply& reply = call.As<Reply>();
  reply.first = first;
  reply.second = second;
  for (size_t i = 0; i < Reply::kCoefficients; ++i) {
    reply.matrixA[i] = matrixA[i];
    reply.matrixB[i] = matrixB[i];
  }
  return result;
}

int ExtensionCommands::AwbFlashProjectionConfigSet(CDSControllerBase&, Call& call) {
  return AwbRecordSet<sCIspCmdVelmoChAWBFlashProjectionConfigSetEntry, kFlashProjectionConfigSize>(
      call, &CAWBVelmo::FlashProjectionConfigSet);
}

int ExtensionCommands::AwbRgbColorspaceSet(CDSControllerBase&, Call& call) {
  const uint8_t requested = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  // Unknown values fall back to 0 instead of being refused, unlike the schemes: a request of 7
  // sets colorspace 0 and returns the filter's own status.
  const uint32_t colorspace = requested == 1 || requested == 2 ? requested : 0;
  return WhiteBalanceOf(call)->RgbColorspaceSet(call.channelWord,
                                                static_cast<eAWBColorspace>(colorspace));
}

int ExtensionCommands::AwbRgbColorspaceGet(CDSControllerBase&, Call& call) {
  eAWBColorspace colorspace{};
  const int result = WhiteBalanceOf(call)->RgbColorspaceGet(call.channelWord, &colorspace);
  // A colorspace above 2 is not stored: the host's byte stays as sent, and the status is still the
  // one the filter gave.
  if (result == 0 && static_cast<uint32_t>(colorspace) <= kLastColorspace) {
    call.As<wire::sCIspCmdChValue<uint8_t>>().value = static_cast<uint8_t>(colorspace);
  }
  return result;
}

int ExtensionCommands::AwbSlaveCameraColorMatchingModelSet(CDSControllerBase&, Call& call) {
  return AwbRecordSet<sCIspCmdVelmoChAWBSlaveCameraColorMatchingModelSetEntry,
                      kColorMatchingModelSize>(call, &CAWBVelmo::SlaveCameraColorMatchingModelSet);
}

int ExtensionCommands::AwbSlaveCameraColorConfigSet(CDSControllerBase&, Call& call) {
  return AwbRecordSet<sCIspCmdVelmoChAWBSlaveCameraColorConfigSetEntry, kColorConfigSize>(
      call, &CAWBVelmo::SlaveCameraColorConfigSet);
}

int ExtensionCommands::AwbDaylightProjectionPointSet(CDSControllerBase& self, Call& call) {
  return AwbListSet(self, call, &CAWBVelmo::DaylightProjectionPointSet);
}

int ExtensionCommands::AwbSnowSceneProjectionPointSet(CDSControllerBase& self, Call& call) {
  return AwbListSet(self, call, &CAWBVelmo::SnowSceneProjectionPointSet);
}

int ExtensionCommands::AwbStableGet(CDSControllerBase& self, Call& call) {
  // Seeded with the host's byte, so if the filter writes nothing the host gets its own value back.
  // The byte is stored and logged whatever the status.
  uint8_t stable = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  const int result = WhiteBalanceOf(call)->StableGet(call.channelWord, &stable);
  call.As<wire::sCIspCmdChValue<uint8_t>>().value = stable;
  Line(self, call, result, unsigned{stable});
  return result;
}

int ExtensionCommands::AwbSlaveCameraListColorMatchingModelSet(CDSControllerBase& self,
                                                               Call& call) {
  // The availability check lets this one through on a channel without white balance.
  if (WhiteBalanceOf(call) == nullptr) return kDone;
  return AwbListSet(self, call, &CAWBVelmo::SlaveCameraListColorMatchingModelSet);
}

// Focus.

int ExtensionCommands::AfWindowWeightGet(CDSControllerBase&, Call& call) {
  // Sixteen weights go through a local array and reach the reply only if the filter returns 0.
  uint8_t weights[16] = {};
  const int result = call.info->afFilter->WindowWeightGet(ChannelOf(call), weights);
  if (result != 0) return result;
  auto& reply = call.As<wire::sCIspCmdChArray<uint8_t, 16>>();
  for (size_t i = 0; i < 16; ++i) reply.values[i] = weights[i];
  return result;
}

int ExtensionCommands::AfPeakPredictEnableSet(CDSControllerBase&, Call& call) {
  const uint8_t value = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return call.info->afFilter->PeakPredictEnable(ChannelOf(call), value != 0, true);
}

int ExtensionCommands::AfFocusPosOverrideSet(CDSControllerBase& self, Call& call) {
  const uint16_t position = call.Copy<wire::sCIspCmdChValue<uint16_t>>().value;
  return self.AFOverrideFocusPos(ChannelOf(call), position);
}

int ExtensionCommands::AfPeakTrackingEnable(CDSControllerBase& self, Call& call) {
  const uint8_t value = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return self.AFPeakTrackingEnable(ChannelOf(call), value != 0);
}

int ExtensionCommands::AfPeakTrackingStart(CDSControllerBase& self, Call& call) {
  const auto values = call.Copy<wire::sCIspCmdChPair<uint32_t>>();
  // The master property is written before tracking starts, so the filter already holds the role
  // this command gives it. This path dereferences afFilter and relies on the channel having one.
  AfMasterWrite(self, call, *call.info->afFilter);
  return self.AFPeakTrackingStart(ChannelOf(call), values.first, values.second);
}

int ExtensionCommands::AfFocusModeSet(CDSControllerBase& self, Call& call) {
  const uint16_t mode = call.Copy<wire::sCIspCmdChValue<uint16_t>>().value;
  return self.AFFocusModeSet(ChannelOf(call), mode);
}

int ExtensionCommands::AfFocusModeGet(CDSControllerBase& self, Call& call) {
  // The wire field has 16 bits, but the controller writes through a 32-bit pointer, so a wider
  // local is needed to keep the write inside its own storage. It starts from the host's value and
  // is stored back whatever the status; only the low 16 bits survive, so 0x10002 would be returned
  // as 2.
  uint32_t mode = call.Copy<wire::sCIspCmdChValue<uint16_t>>().value;
  const int result = self.AFFocusModeGet(ChannelOf(call), &mode);
  call.As<wire::sCIspCmdChValue<uint16_t>>().value = static_cast<uint16_t>(mode);
  return result;
}

int ExtensionCommands::AfMatrixModeConfigSet(CDSControllerBase& self, Call& call) {
  // Starts at 0 because the read's status is ignored: if the read fails without writing, the mode
  // counts as not held and the configuration goes ahead. When it is held, the host gets kDone
  // although nothing was applied.
  uint32_t held = 0;
  (void)call.info->afFilter->PropertyRead(ChannelOf(call), kAfMatrixModeHeldProperty, &held);
  if (held != 0) return kDone;
  return self.AFMatrixModeConfigSet(ChannelOf(call),
                                    &call.As<wire::sCIspCmdVelmoChAFMatrixModeConfigSet>());
}

int ExtensionCommands::AfMatrixModeConfigGet(CDSControllerBase& self, Call& call) {
  // The controller works on the record itself, without a local copy, so whatever it writes is in
  // the host's reply even when it returns an error. AfMatrixModeDebugGet does the same.
  return self.AFMatrixModeConfigGet(ChannelOf(call),
                                    &call.As<wire::sCIspCmdVelmoChAFMatrixModeConfigGet>());
}

int ExtensionCommands::AfMatrixModeDebugGet(CDSControllerBase& self, Call& call) {
  return self.AFMatrixModeDebugGet(ChannelOf(call),
                                   &call.As<wire::sCIspCmdVelmoChAFMatrixModeDebugGet>());
}

int ExtensionCommands::AfScanHistoryGet(CDSControllerBase& self, Call& call) {
  // The filter is looked up through the image flow, which gives the CAFVelmo type these calls
  // need, instead of through info->afFilter. A channel for which the lookup yields null answers
  // kFailed.
  CAFVelmo* focus = self.imageFlow_->AFGet(ChannelOf(call));
  if (focus == nullptr) return kFailed;
  auto& reply = call.As<wire::sCIspCmdVelmoChAFScanHistoryGet>();
  // What the filter does not write stays as the host sent it.
  uint32_t count = reply.count;
  // Derived from the wire field, so the local array and both copy loops follow if the record's
  // position list changes size.
  constexpr size_t kPositions =
      sizeof(wire::sCIspCmdVelmoChAFScanHistoryGet::positions) / sizeof(uint16_t);
  uint16_t positions[kPositions];
  for (size_t i = 0; i < kPositions; ++i) positions[i] = reply.positions[i];
  // Count and positions pass through locals and are copied back whatever the status, while history
  // is filled directly in the record.
  const int result = focus->ScanHistoryGet(ChannelOf(call), &count, positions, &reply.history);
  reply.count = count;
  for (size_t i = 0; i < kPositions; ++i) reply.positions[i] = positions[i];
  return result;
}

int ExtensionCommands::AfContinuousFocusEnable(CDSControllerBase& self, Call& call) {
  CAFVelmo* focus = self.imageFlow_->AFGet(ChannelOf(call));
  if (focus == nullptr) return kFailed;
  // The filter gets the address of a local copy, which ends with this call; changes to the record
  // after the copy do not affect the request.
  const auto request = call.Copy<wire::sCIspCmdVelmoChAFContinuousFocusEnable>();
  return focus->ContinuousFocusEnable(ChannelOf(call), &request);
}

int ExtensionCommands::AfFocusPixelsEnable(CDSControllerBase& self, Call& call) {
  CAFVelmo* focus = self.imageFlow_->AFGet(ChannelOf(call));
  if (focus == nullptr) return kFailed;
  const uint8_t value = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  return focus->PDAFEnable(ChannelOf(call), value != 0);
}

int ExtensionCommands::AfFocusPixelsControl(CDSControllerBase& self, Call& call) {
  // A graph without phase detection answers without the call.
  if (self.pdaf_ == nullptr) return kDone;
  const auto request = call.Copy<wire::sCIspCmdVelmoChAFFocusPixelsControl>();
  // The control call works on a local buffer that is not copied back, so the host's record stays
  // as it was sent.
  uint8_t data[wire::sCIspCmdVelmoChAFFocusPixelsControl::kDataSize];
  std::memcpy(data, request.data, sizeof(data));
  return self.pdaf_->control(ChannelOf(call), request.value, data);
}

// Picks one of two ways to start focusing. With phase detection enabled on the channel the focus
// filter takes the hint itself; otherwise the method of the host's last focus-now record is
// started again with its stored arguments. The phase-detection engine is told last. A missing
// filter or a held matrix mode ends the command early with kDone, so the hint is treated as
// optional.
int ExtensionCommands::AfFocusHint(CDSControllerBase& self, Call& call) {
  sDSCChannelInfo& info = *call.info;
  const unsigned long channel = ChannelOf(call);
  // The availability check lets the hint through on a channel without focus.
  if (info.afFilter == nullptr) return kDone;
  uint32_t held = 0;
  (void)info.afFilter->PropertyRead(channel, kAfMatrixModeHeldProperty, &held);
  if (held != 0) return kDone;
  CAFVelmo* focus = self.imageFlow_->AFGet(channel);
  CPDAF* pdaf = self.pdaf_;
  // This goes through info.afFilter, not the image flow's pointer, so the master property is
  // written even when the lookup above gave null and the command ends on the next line.
  AfMasterWrite(self, call, *info.afFilter);
  if (focus == nullptr) return kDone;
  int result = kDone;
  if (pdaf != nullptr && pdaf->isEnabled(channel)) {
    result = focus->FocusHint(channel);
  } else {
    // A stored method other than 1 or 2 starts nothing: the result stays kDone and the
    // phase-detection hint below still goes out.
    const uint32_t method = FocusNowWord(info, kFocusNowMethodAt);
    if (method == kFocusNowPeakTracking) {
      result = focus->PeakTrackingStart(channel, FocusNowWord(info, kFocusNowPeakTrackingAt[0]),
                                        FocusNowWord(info, kFocusNowPeakTrackingAt[1]), true);
    } else if (method == kFocusNowOneShot) {
      // False only when exposure control is enabled and not suspended; disabled, or enabled but
      // suspended, gives true. The flag is passed to the capture filter before the one-shot
      // starts, and the status of that call is ignored.
      const bool restore = !info.switches.aeEnabled || info.switches.aeSuspended;
      (void)info.captureFilter->HighFPSAFRestoreAEEnable(channel, restore);
      result = focus->OneShot(channel, true);
    }
  }
  // Sent only if the focus step succeeded, so a focus error is returned unchanged. The engine need
  // only exist: it gets the hint even when it is not enabled on this channel.
  if (pdaf != nullptr && result == 0) result = pdaf->focusHint(channel);
  return result;
}

int ExtensionCommands::AfFocusTrackingEnable(CDSControllerBase& self, Call& call) {
  const uint8_t value = call.Copy<wire::sCIspCmdChValue<uint8_t>>().value;
  const unsigned long channel = ChannelOf(call);
  // The phase-detection engine comes first, and its failure stops the command before the focus
  // filter is touched. A graph without the engine skips this step and goes on.
  if (self.pdaf_ != nullptr) {
    const int result = self.pdaf_->PropertyWrite(channel, kPdafTrackingProperty, value, -1);
    if (result != 0) return result;
  }
  CAFVelmo* focus = self.imageFlow_->AFGet(channel);
  if (focus == nullptr) return kFailed;
  int result = kDone;
  // The writes stop at the first error and earlier ones are not rolled back: if 0x719 fails, 0x718
  // and the engine's property already hold the new value. The host's byte is written as it came,
  // not reduced to 0 or 1.
  for (uint32_t property : kAfTrackingProperties) {
    result = focus->PropertyWrite(channel, property, value, -1);
    if (result != 0) return result;
  }
  return result;
}

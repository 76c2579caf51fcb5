// The controller's properties: each id goes to the object that owns it, by one table of id ranges
// for the writes and one for the reads; the few ids with effects of their own are named steps.
#include <algorithm>
#include <optional>
#include <span>

#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/tuning_access.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/Algorithm/3A/CAMFBase.h"
#include "q6isp/filters/Algorithm/AF/CAFBase.h"
#include "q6isp/filters/Algorithm/CAFilterBase.h"
#include "q6isp/filters/Algorithm/CToneCurve.h"
#include "q6isp/filters/LensController/CLensController.h"
#include "q6isp/filters/PDAF/CPDAF.h"

namespace {

/// The tone curve's property that also sets the exposure compensation window (its second half is
/// a service write).
constexpr uint32_t kToneCurveEVProperty = 2656;

/// 1: the video flow's output to the visual-inertial filter is suspended.
constexpr uint32_t kVioSuspendProperty = 24720;

/// Who owns a property.
enum class Owner : uint8_t {
  kNothing,
  kExposure,
  kLtm,
  kLensShading,
  kAwb,
  kCapture,
  kLensController,
  kFocus,
  kPhaseDetection,
  kToneCurve,
  kTuning,
  kFrameHistory,
  kAlgoControl,
  kCaptureAndExposure,
  kCaptureAndLens,
};

struct Range {
  uint16_t first;
  uint16_t last;
  Owner owner;
};

/// The forwarded ids of the writes, in id order.
constexpr Range kWrites[] = {
    {5, 5, Owner::kNothing},
    {6, 6, Owner::kFocus},
    {10, 10, Owner::kFocus},
    {11, 11, Owner::kNothing},
    {256, 262, Owner::kExposure},
    {264, 264, Owner::kExposure},
    {266, 268, Owner::kExposure},
    {269, 269, Owner::kCaptureAndExposure},
    {270, 270, Owner::kExposure},
    {272, 272, Owner::kExposure},
    {274, 281, Owner::kExposure},
    {512, 518, Owner::kLtm},
    {520, 525, Owner::kLtm},
    {768, 773, Owner::kLensShading},
    {1025, 1027, Owner::kAwb},
    {1280, 1284, Owner::kCapture},
    {1287, 1287, Owner::kCapture},
    {1289, 1290, Owner::kCapture},
    {1292, 1294, Owner::kCapture},
    {1296, 1302, Owner::kCapture},
    {1312, 1312, Owner::kLensController},
    {1313, 1313, Owner::kCapture},
    {1316, 1317, Owner::kLensController},
    {1320, 1320, Owner::kCapture},
    {1322, 1323, Owner::kLensController},
    {1328, 1328, Owner::kCapture},
    {1330, 1348, Owner::kCapture},
    {1360, 1360, Owner::kLensController},
    {1361, 1363, Owner::kCapture},
    {1364, 1367, Owner::kLensController},
    {1368, 1369, Owner::kCapture},
    {1370, 1372, Owner::kLensController},
    {1375, 1378, Owner::kLensController},
    {1381, 1381, Owner::kLensController},
    {1386, 1387, Owner::kLensController},
    {1389, 1391, Owner::kLensController},
    {1392, 1396, Owner::kCapture},
    {1408, 1408, Owner::kCapture},
    {1433, 1433, Owner::kCapture},
    {1440, 1444, Owner::kCapture},
    {1456, 1456, Owner::kCapture},
    {1472, 1472, Owner::kCapture},
    {1473, 1474, Owner::kCaptureAndLens},
    {1475, 1476, Owner::kLensController},
    {1488, 1496, Owner::kCapture},
    {1793, 1795, Owner::kFocus},
    {1805, 1806, Owner::kFocus},
    {1807, 1807, Owner::kCapture},
    {1809, 1810, Owner::kFocus},
    {1812, 1812, Owner::kFocus},
    {1815, 1815, Owner::kPhaseDetection},
    {1816, 1817, Owner::kFocus},
    {1818, 1821, Owner::kCapture},
    {1822, 1825, Owner::kPhaseDetection},
    {1829, 1829, Owner::kPhaseDetection},
    {1833, 1835, Owner::kFocus},
    {1841, 1841, Owner::kCapture},
    {1844, 1844, Owner::kFocus},
    {1845, 1845, Owner::kCapture},
    {1848, 1849, Owner::kFocus},
    {1856, 1866, Owner::kFocus},
    {1888, 1888, Owner::kFocus},
    {1920, 1920, Owner::kPhaseDetection},
    {1922, 1938, Owner::kPhaseDetection},
    {2561, 2563, Owner::kToneCurve},
    {2566, 2566, Owner::kToneCurve},
    {2577, 2578, Owner::kToneCurve},
    {2593, 2594, Owner::kToneCurve},
    {2625, 2626, Owner::kToneCurve},
    {2641, 2641, Owner::kToneCurve},
    {2816, 2817, Owner::kNothing},
    {3072, 3074, Owner::kTuning},
    {3328, 3333, Owner::kFrameHistory},
    {3584, 3584, Owner::kCapture},
    {5125, 5131, Owner::kAlgoControl},
    {5153, 5153, Owner::kAlgoControl},
    {12288, 12288, Owner::kCapture},
    {12545, 12552, Owner::kCapture},
    {24832, 24833, Owner::kNothing},
};

/// The forwarded ids of the reads, in id order.
constexpr Range kReads[] = {
    {256, 262, Owner::kExposure},         {264, 264, Owner::kExposure},
    {269, 270, Owner::kExposure},         {512, 518, Owner::kLtm},
    {768, 773, Owner::kLensShading},      {1025, 1027, Owner::kAwb},
    {1280, 1280, Owner::kCapture},        {1282, 1284, Owner::kCapture},
    {1287, 1289, Owner::kCapture},        {1294, 1294, Owner::kCapture},
    {1296, 1302, Owner::kCapture},        {1313, 1313, Owner::kCapture},
    {1316, 1316, Owner::kLensController}, {1328, 1328, Owner::kCapture},
    {1333, 1335, Owner::kCapture},        {1337, 1341, Owner::kCapture},
    {1344, 1344, Owner::kCapture},        {1361, 1362, Owner::kCapture},
    {1364, 1365, Owner::kLensController}, {1372, 1372, Owner::kLensController},
    {1382, 1385, Owner::kLensController}, {1392, 1396, Owner::kCapture},
    {1433, 1433, Owner::kCapture},        {1440, 1444, Owner::kCapture},
    {1456, 1456, Owner::kCapture},        {1472, 1474, Owner::kCapture},
    {1476, 1476, Owner::kLensController}, {1488, 1496, Owner::kCapture},
    {1793, 1795, Owner::kFocus},          {1805, 1806, Owner::kFocus},
    {1809, 1810, Owner::kFocus},          {1812, 1812, Owner::kFocus},
    {1815, 1815, Owner::kPhaseDetection}, {1816, 1817, Owner::kFocus},
    {1822, 1825, Owner::kPhaseDetection}, {1829, 1829, Owner::kPhaseDetection},
    {1833, 1835, Owner::kFocus},          {1841, 1841, Owner::kCapture},
    {1844, 1844, Owner::kFocus},          {1848, 1849, Owner::kFocus},
    {1856, 1858, Owner::kFocus},          {1864, 1866, Owner::kFocus},
    {1888, 1888, Owner::kFocus},          {1920, 1920, Owner::kPhaseDetection},
    {1922, 1938, Owner::kPhaseDetection}, {2567, 2567, Owner::kToneCurve},
    {2642, 2642, Owner::kToneCurve},      {2816, 2817, Owner::kNothing},
    {3072, 3074, Owner::kTuning},         {3328, 3328, Owner::kFrameHistory},
    {3330, 3331, Owner::kFrameHistory},
};

constexpr bool Ordered(std::span<const Range> ranges) {
  for (size_t n = 0; n < ranges.size(); ++n) {
    if (ranges[n].first > ranges[n].last) return false;
    if (n > 0 && ranges[n - 1].last >= ranges[n].first) return false;
  }
  return true;
}
static_assert(Ordered(kWrites) && Ordered(kReads), "property ranges: in order, none overlapping");

/// The owner of `id`; std::nullopt when no range holds it.
std::optional<Owner> OwnerOf(std::span<const Range> ranges, uint32_t id) {
  // The first range that ends at or after the id holds it, if any does.
  const auto at =
      std::ranges::lower_bound(ranges, id, {}, [](const Range& r) -> uint32_t { return r.last; });
  if (at == ranges.end() || id < at->first) return std::nullopt;
  return at->owner;
}

}  // namespace

/// Writes the property to its owner; 0 when the owner is missing.
int CDSControllerBase::PropertyForward(unsigned long channel, uint32_t id, uint32_t value,
                                       uint32_t owner) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  const size_t c = channel;
  switch (static_cast<Owner>(owner)) {
    case Owner::kNothing:
      return 0;
    case Owner::kExposure:
      return info && info->aeFilter ? info->aeFilter->PropertyWrite(c, id, value, -1) : 0;
    case Owner::kLtm:
      return info && info->ltmFilter ? info->ltmFilter->PropertyWrite(id, value, -1) : 0;
    case Owner::kLensShading:
      return info && info->lscFilter ? info->lscFilter->PropertyWrite(id, value, -1) : 0;
    case Owner::kAwb:
      return info && info->awbFilter ? info->awbFilter->PropertyWrite(c, id, value, -1) : 0;
    case Owner::kCapture:
      return info && info->captureFilter ? info->captureFilter->PropertyWrite(c, id, value) : 0;
    case Owner::kLensController:
      return lensController != nullptr ? lensController->PropertyWrite(c, id, value) : 0;
    case Owner::kFocus: {
      CAFBase* af = info ? info->afFilter : nullptr;
      return af != nullptr ? af->PropertyWrite(c, id, value, -1) : 0;
    }
    case Owner::kPhaseDetection:
      return pdaf_ != nullptr ? pdaf_->PropertyWrite(c, id, value, -1) : 0;
    case Owner::kToneCurve:
      return info && info->toneCurveFilter ? info->toneCurveFilter->PropertyWrite(id, value, -1)
                                           : 0;
    case Owner::kTuning:
      q6isp::controller::TuningPropertyWrite(static_cast<uint32_t>(c), id, value);
      return 0;
    case Owner::kFrameHistory:
      return chronel_ != nullptr ? chronel_->PropertyWrite(c, id, value) : 0;
    case Owner::kAlgoControl:
      return algoControl_ != nullptr ? algoControl_->PropertyWrite(c, id, value) : 0;
    case Owner::kCaptureAndExposure:
      (void)PropertyForward(channel, id, value, static_cast<uint32_t>(Owner::kCapture));
      return PropertyForward(channel, id, value, static_cast<uint32_t>(Owner::kExposure));
    case Owner::kCaptureAndLens:
      (void)PropertyForward(channel, id, value, static_cast<uint32_t>(Owner::kCapture));
      return PropertyForward(channel, id, value, static_cast<uint32_t>(Owner::kLensController));
  }
  return 0;
}

int CDSControllerBase::PropertyWrite(unsigned long channel, uint32_t id, uint32_t value) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (id == kToneCurveEVProperty)
    (void)PropertyForward(channel, id, value, static_cast<uint32_t>(Owner::kToneCurve));
  if (int result = 0; PropertyWriteService(channel, id, value, &result)) return result;
  switch (id) {
    case 3:
      if (configurator != nullptr) (void)configurator->StaticTunablesCheck();
      return 0;
    case 4:
      if (info != nullptr) info->property4 = value;
      return 0;
    case 7:
      contrastFocusMasterSlave = value != 0;
      return PropertyForward(channel, 7, value, static_cast<uint32_t>(Owner::kFocus));
    case 8:
      afWindowOverlay = value != 0;
      return 0;
    case 9:
      multiBitEnable = value != 0;
      return 0;
    case 14:
      if (configurator != nullptr) configurator->StatsMasterSet(value);
      return 0;
    case 519:
      if (info != nullptr) info->switches.ltmToneCurveSelect = value != 0;
      return LTMRGBToneCurveEnable(channel, value != 0);
    case 1288:
      if (configurator != nullptr) {
        configurator->SifInterfaceUpdate(static_cast<uint32_t>(channel),
                                         static_cast<int32_t>(value));
      }
      return PropertyForward(channel, id, value, static_cast<uint32_t>(Owner::kCapture));
    case 1792:
      if (info == nullptr) return 0;
      info->switches.highFrameRateFocus = value != 0;
      return info->captureFilter != nullptr ? info->captureFilter->HighFPSAFConfig(
                                                  channel, info->switches.highFrameRateFocus &&
                                                               info->switches.contextSwitch != 0)
                                            : 0;
    case 1808:
      afRouting = value != 0;
      return 0;
    case kVioSuspendProperty:
      if (imageFlow_ != nullptr) {
        (void)(value != 0 ? imageFlow_->UnbindVFlowOutputVio(channel)
                          : imageFlow_->BindVFlowOutputVio(channel));
      }
      Print("[%s] CH = 0x%zx PropertyWrite VIO set suspend: %d\n", NameGet(),
            static_cast<size_t>(channel), static_cast<int>(value));
      return 0;
    case 4352:
    case 4353:
      if (info != nullptr) info->property4352[id - 4352] = static_cast<uint8_t>(value);
      return 0;
    default:
      break;
  }
  if (const auto owner = OwnerOf(kWrites, id)) {
    return PropertyForward(channel, id, value, static_cast<uint32_t>(*owner));
  }
  if ((id >> 8) == 0x14)
    return PropertyForward(channel, id, value, static_cast<uint32_t>(Owner::kAlgoControl));
  const uint32_t group = id >> 8 & 0xFF;
  if (group == 0x20 && propertyTarget20_ != nullptr)
    return propertyTarget20_->SpecialFn(1, channel, id, value) != 0 ? -1 : 0;
  if (group == 0x21 && propertyTarget21_ != nullptr)
    return propertyTarget21_->SpecialFn(1, channel, id, value) != 0 ? -1 : 0;
  Print("[%s] CH = 0x%x Unsupported property [0x%x]\n", NameGet(), static_cast<unsigned>(channel),
        id);
  return 0;
}

int CDSControllerBase::PropertyRead(unsigned long channel, uint32_t id, uint32_t* value) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  const size_t c = channel;
  if (PropertyReadService(channel, id, value)) return 0;
  switch (id) {
    case 1:
      if (info != nullptr) *value = info->pools.rawSourceKind;
      return 0;
    case 4:
      if (info != nullptr) *value = (info->property4352[0] & 1) | (info->property4352[1] & 1) << 1;
      return 0;
    case 5:
    case 6:
    case 10:
      return 0;
    case 7:
      *value = contrastFocusMasterSlave;
      return 0;
    case 8:
      *value = afWindowOverlay;
      return 0;
    case 9:
      *value = multiBitEnable;
      return 0;
    case 1792:
      if (info != nullptr) *value = info->switches.highFrameRateFocus;
      return 0;
    case 1808:
      *value = afRouting;
      return 0;
    default:
      break;
  }
  const auto owner = OwnerOf(kReads, id);
  if (!owner) {
    Print("[%s] CH = 0x%x Unsupported property [0x%x]\n", NameGet(), static_cast<unsigned>(channel),
          id);
    return 0;
  }
  switch (*owner) {
    case Owner::kExposure:
      return info && info->aeFilter ? info->aeFilter->PropertyRead(c, id, value) : 0;
    case Owner::kLtm:
      return info && info->ltmFilter ? info->ltmFilter->PropertyRead(id, value) : 0;
    case Owner::kLensShading:
      return info && info->lscFilter ? info->lscFilter->PropertyRead(id, value) : 0;
    case Owner::kAwb:
      return info && info->awbFilter ? info->awbFilter->PropertyRead(c, id, value) : 0;
    case Owner::kCapture:
      return info && info->captureFilter ? info->captureFilter->PropertyRead(c, id, value) : 0;
    case Owner::kLensController:
      return lensController != nullptr ? lensController->PropertyRead(c, id, value) : 0;
    case Owner::kFocus:
      return info && info->afFilter ? info->afFilter->PropertyRead(c, id, value) : 0;
    case Owner::kPhaseDetection:
      return pdaf_ != nullptr ? pdaf_->PropertyRead(c, id, value) : 0;
    case Owner::kToneCurve:
      return info && info->toneCurveFilter ? info->toneCurveFilter->PropertyRead(id, value) : 0;
    case Owner::kTuning:
      q6isp::controller::TuningPropertyRead(static_cast<uint32_t>(c), id, value);
      return 0;
    case Owner::kFrameHistory:
      return chronel_ != nullptr ? chronel_->PropertyRead(c, id, value) : 0;
    default:
      return 0;
  }
}

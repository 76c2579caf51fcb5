// The bodies of the camera-service classes in the focus test image; see focus_services_double.h.
#include "q6isp/tests/support/focus_services_double.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/service/CServices.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "q6isp/tests/support/CTuningParamServiceDouble.h"

namespace focus_services {
namespace {

/// A history of samples by time stamp, as the services keep them: indices count every sample
/// ever added, and the last `N` are held.
template <typename Sample, size_t N>
class History {
 public:
  // Keeps time stamps strictly rising, which the binary search in Bracket depends on. A sample
  // with the newest one's time is refused too.
  bool Add(const Sample& sample) {
    if (count_ > 0 && sample.timestamp <= At(count_ - 1).timestamp) return false;
    // The index never wraps back, only the slot does: with N = 8 the ninth sample, index 8,
    // overwrites slot 0.
    samples_[count_++ % N] = sample;
    return true;
  }
  void Clear() { count_ = 0; }
  // With 10 samples added and N = 8, indices 2 to 9 are held. The first test keeps the subtraction
  // from wrapping for an index not yet written.
  bool Holds(uint64_t index) const { return index < count_ && count_ - index <= N; }
  // Makes no check: an index that has left the ring reads the newer sample in its slot. Use Holds
  // first, or an index that Bracket gave.
  const Sample& At(uint64_t index) const { return samples_[index % N]; }

  /// lower's time stamp <= ts <= upper's; ts 0 is the newest. With `latest` a time after the
  /// newest gives the newest, upper 0 and the flag left set.
  bool Bracket(uint64_t ts, uint64_t& lower, uint64_t& upper, bool& latest) const {
    if (count_ == 0) return false;
    const uint64_t newest = count_ - 1;
    // The oldest index still in the ring: 2 when 10 samples were added and N is 8.
    const uint64_t oldest = count_ > N ? count_ - N : 0;
    // An exact hit on the newest sample clears `latest`, so a flag that is still set on success
    // means that the time lies after every sample.
    if (ts == 0 || At(newest).timestamp == ts) {
      lower = upper = newest;
      latest = false;
      return true;
    }
    if (At(oldest).timestamp > ts) return false;
    // `latest` comes in as the permission to go past the newest sample and stays true as the sign
    // that this happened. The 0 in `upper` is then no sample to read.
    if (At(newest).timestamp < ts) {
      if (!latest) return false;
      lower = newest;
      upper = 0;
      return true;
    }
    // At least two samples are held here, and the time stays at or after `lo` and before `hi`
    // until an exact hit. For samples at 10, 20, 30, 40 and time 25, the middles are index 1, then
    // 2, and the result is 1 and 2.
    uint64_t lo = oldest, hi = newest;
    while (hi - lo > 1) {
      const uint64_t mid = lo + (hi - lo) / 2;
      // An exact hit makes both ends equal, which also ends the loop. The oldest sample is never a
      // middle, so its exact time gives it and the one after it.
      if (At(mid).timestamp == ts)
        lo = hi = mid;
      else if (At(mid).timestamp < ts)
        lo = mid;
      else
        hi = mid;
    }
    lower = lo;
    upper = hi;
    latest = false;
    return true;
  }

 private:
  std::array<Sample, N> samples_{};
  uint64_t count_ = 0;
};

// The optional tells a camera without a model from one whose model is all zeros.
constinit std::array<std::optional<sSensorNoiseModel>, kChannels> noise_models{};
// Indexed by window kind. Entry 0 doubles as the raw frame size that NormalizeRawRect divides by.
constinit std::array<sProcWindowSize, kProcWindowSizeLast + 1> window_sizes = [] {
  std::array<sProcWindowSize, kProcWindowSizeLast + 1> sizes{};
  sizes.fill({4032, 3024});
  return sizes;
}();
// One entry more than there are channels: the saliency and display functions accept channel 6 as
// well, while the neural nodes stop at channel 5.
constinit std::array<sROISaliencyNode, kChannels + 1> saliency{};
constinit std::array<std::array<uint32_t, kDisplayCount>, kChannels + 1> displays{};
constinit std::array<std::array<sROIDisplayNode, kDisplayCount>, kChannels + 1> display_nodes{};
constexpr size_t kDomains = 16;
// Starts at 1 rather than 0 because the source domain's scale is a divisor in MapAbsoluteRect.
constinit std::array<uint32_t, kDomains> domain_scales = [] {
  std::array<uint32_t, kDomains> scales{};
  scales.fill(1);
  return scales;
}();
constinit std::array<History<_sROIInfoNode, 8>, kChannels> neural_nodes{};

}  // namespace

void CreateFocusServiceDoubles(CObject* parent) {
  CMotionService::instance = new CMotionService("MotionService", parent, 0, 0);
  CLensService::instance = new CLensService("LensService", parent, 0, 0);
  lens::CreateHistories();
  CNoiseModel::instance = new CNoiseModel("NoiseModel", parent, kChannels);
  CProcWindowService::instance = new CProcWindowService("ProcWindowService", parent);
  CROIService::instance = new CROIService("ROIService", parent);
  (void)test_support::CreateTuningParamService(parent);
}

namespace tuning {
// Writes into the configuration that the tuning service itself holds, so later readers of that
// sensor see it. If the service, the sensor or its configuration is absent, nothing is written.
bool AfStatsSet(uint32_t sensorId, const AfStats& stats) {
  if (CTuningParamService::instance == nullptr) return false;
  CSensorTuningParam* sensor = CTuningParamService::instance->TuningParamsByID(sensorId);
  sAfStatsConfig* config = sensor != nullptr ? sensor->GetAfStatsConfig() : nullptr;
  if (config == nullptr) return false;
  for (size_t row = 0; row < sAfStatsConfig::kBands; ++row)
    config->bandPassP[row].focusStep = stats.rows[row];
  config->horizontal.tensorThreshold = stats.tensorThreshold;
  config->horizontal.tensorTuningCount = stats.tensorTuningCount;
  config->horizontal.defaultMatrixPosition = stats.defaultMatrixPosition;
  return true;
}
}  // namespace tuning

namespace motion {
bool Inject(uint64_t timestamp, const float gravity[3], const _sQuaternion& attitude) {
  CMotionService* service = CMotionService::instance;
  if (service == nullptr) return false;
  uint64_t newest = 0;
  // An empty history takes any first time stamp.
  if (service->GetLatestIndex(newest)) {
    const sMotionDataMeta* last = service->GetRawMotionDataByIndex(newest);
    // A newest record that cannot be read back skips this test and leaves the decision to
    // AddMotionData.
    if (last != nullptr && timestamp <= last->ispTimeCode) return false;
  }
  sMotionDataMeta record{};
  record.ispTimeCode = timestamp;
  // The record must be marked decoded for the service to find it by time; fields not set here stay
  // zero.
  record.packType = kMotionPackDecoded;
  record.attitude = attitude;
  std::copy_n(gravity, 3, record.gravity);
  return service->AddMotionData(record) == 0;
}
void Clear() {
  if (CMotionService::instance != nullptr) CMotionService::instance->Reset();
}
}  // namespace motion

namespace noise {
void ModelSet(uint8_t camera, const sSensorNoiseModel& model) {
  if (camera < kChannels) noise_models[camera] = model;
}
}  // namespace noise

namespace window {
void SizeSet(uint32_t index, uint32_t width, uint32_t height) {
  if (index <= kProcWindowSizeLast) window_sizes[index] = {width, height};
}
void DomainScaleSet(uint32_t domain, uint32_t scale) {
  if (domain < kDomains) domain_scales[domain] = scale;
}
}  // namespace window

namespace roi {
void SaliencySet(uint32_t channel, const sROISaliencyNode& node) {
  if (channel <= kChannels) saliency[channel] = node;
}
uint32_t DisplayNodes(uint32_t channel, uint32_t display) {
  // Answers 0 for a channel or display out of range, which LastDisplayNode relies on as its range
  // check.
  return channel <= kChannels && display < kDisplayCount ? displays[channel][display] : 0;
}
const sROIDisplayNode* LastDisplayNode(uint32_t channel, uint32_t display) {
  // A count above 0 proves that both indices are valid and the slot was written. The pointer shows
  // the shared slot, which the next DisplaySetNode for that display overwrites.
  return DisplayNodes(channel, display) != 0 ? &display_nodes[channel][display] : nullptr;
}
bool NeuralNodeAdd(uint32_t channel, const _sROIInfoNode& node) {
  // The range test has to come first, since it alone keeps the index inside the array.
  return channel < kChannels && neural_nodes[channel].Add(node);
}
}  // namespace roi

}  // namespace focus_services

using namespace focus_services;

/// Every channel of the test images is rear-facing.
uint32_t CServices::GetCameraOrientationByChannelId(uint64_t) { return 0; }

CNoiseModel::CNoiseModel(const char* name, CObject* parent, uint8_t cameraCount)
    : CObject(name, parent), cameraCount_(cameraCount), records_(nullptr) {}
CNoiseModel::~CNoiseModel() = default;

const sSensorNoiseModel* CNoiseModel::SensorNoiseModelGet(uint8_t camera) {
  // Points into the table, so a model set later for this camera shows through a pointer already
  // handed out.
  return camera < kChannels && noise_models[camera] ? &*noise_models[camera] : nullptr;
}

/// What a setter hands the service becomes what the getter answers.
void CNoiseModel::SensorNoiseModelSet(uint8_t camera, uint32_t, const sSensorNoiseModel& model,
                                      eCIspCameraConfigModeEnum, bool) {
  if (camera < kChannels) noise_models[camera] = model;
}

// The double keeps no records.
CProcWindowService::CProcWindowService(const char* name, CObject* parent, uint8_t, uint16_t)
    : CObject(name, parent) {}
CProcWindowService::~CProcWindowService() = default;

const sProcWindowSize* CProcWindowService::ProcWindowOutputSizeGet(uint8_t, eProcWindowSize kind,
                                                                   uint32_t) {
  // Channel and frame make no difference. The pointer leads to the live entry, so a later SizeSet
  // shows through it.
  return kind <= kProcWindowSizeLast ? &window_sizes[kind] : nullptr;
}

const sProcWindowCrop* CProcWindowService::ProcWindowAbsoluteCropGet(uint8_t, eProcWindowCrop kind,
                                                                     uint32_t) {
  // Static because its address is returned; every valid kind shares this one zero crop.
  static constexpr sProcWindowCrop kNoCrop{0, 0};
  return kind <= kProcWindowCropLast ? &kNoCrop : nullptr;
}

void CProcWindowService::MapRawNormalizedRect(float factor, const sFloatRect& input,
                                              sFloatRect& output) {
  // Re-expresses a rectangle relative to a centred window that spans `factor` of the frame. With
  // 0.5 the margin is 0.25, so x 0.25 with width 0.5 becomes x 0 with width 1. `factor` must not
  // be 0.
  const float margin = (1.0f - factor) / 2.0f;
  // Input and output may be the same object, as in the call from the overload below, so the source
  // is copied before the output is written.
  const sFloatRect source = input;
  output = {(source.x - margin) / factor, (source.y - margin) / factor, source.width / factor,
            source.height / factor};
}

void CProcWindowService::MapRawNormalizedRect(float factor,
                                              const q6isp::wire::sCIspRectNormalized& input,
                                              q6isp::wire::sCIspRectNormalized& output) {
  sFloatRect rect{input.x / 1000.0f, input.y / 1000.0f, input.width / 1000.0f,
                  input.height / 1000.0f};
  MapRawNormalizedRect(factor, rect, rect);
  // The edges are clamped, not the width, so a part outside the frame is cut off. With factor 0.5,
  // x 100 and width 400 map to -0.3 and 0.8; the edges become 0 and 0.5, and the output is x 0,
  // width 500.
  const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
  const float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f);
  const float y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
  // Adding 0.5 rounds to the nearest thousandth instead of down.
  const auto thousandths = [](float v) { return static_cast<uint16_t>(v * 1000.0f + 0.5f); };
  output.x = thousandths(x0);
  output.y = thousandths(y0);
  output.width = thousandths(x1 - x0);
  output.height = thousandths(y1 - y0);
}

int CProcWindowService::MapAbsoluteRect(uint8_t, uint32_t source, uint32_t target,
                                        const q6isp::wire::sBTRect& input,
                                        q6isp::wire::sBTRect& output, uint32_t, bool) {
  // Only a source scale of 0 is refused, being the divisor; a target scale of 0 gives an all-zero
  // rectangle. On failure the output is left alone.
  if (source >= kDomains || target >= kDomains || domain_scales[source] == 0) return -1;
  // The copy lets a caller pass one rectangle as both input and output.
  const q6isp::wire::sBTRect from = input;
  // Multiplies in 64 bits before dividing, so that nothing is lost early. From scale 2 to scale 3,
  // 5 becomes 15 / 2 = 7 and -5 becomes -7.
  const auto scaled = [&](int64_t v) { return v * domain_scales[target] / domain_scales[source]; };
  output = {static_cast<int32_t>(scaled(from.x)), static_cast<int32_t>(scaled(from.y)),
            static_cast<uint32_t>(scaled(from.width)), static_cast<uint32_t>(scaled(from.height))};
  return 0;
}

int CProcWindowService::NormalizeRawRect(uint8_t, const q6isp::wire::sBTRect& rect,
                                         q6isp::wire::sCIspRectNormalized& normalized, uint32_t) {
  const sProcWindowSize& raw = window_sizes[0];
  // Both sizes are divisors below, and SizeSet accepts 0.
  if (raw.width == 0 || raw.height == 0) return -1;
  const auto scale = [](int64_t v, uint32_t whole) {
    // 1,008 of 4,032 gives 250. Each value is limited to 0 to 1,000 on its own, so a negative x
    // becomes 0 while the width stays as it was.
    return static_cast<uint16_t>(std::clamp<int64_t>(v * 1000 / whole, 0, 1000));
  };
  normalized.x = scale(rect.x, raw.width);
  normalized.y = scale(rect.y, raw.height);
  normalized.width = scale(rect.width, raw.width);
  normalized.height = scale(rect.height, raw.height);
  return 0;
}

// The double keeps no histories: no storage and no lock.
CROIService::CROIService(const char* name, CObject* parent, uint32_t, uint32_t)
    : CObject(name, parent) {}
CROIService::~CROIService() = default;

int CROIService::GetIndexByTs(_eROIIndex kind, uint64_t timestamp, uint64_t& index,
                              uint64_t& foundTimestamp, bool& flag, uint32_t channel) {
  if (kind != ROI_INDEX_FD || channel >= kChannels) return -1;
  uint64_t upper = 0;
  // The caller's flag is Bracket's `latest`, both as permission and as result. On failure neither
  // the index nor the found time is written.
  if (!neural_nodes[channel].Bracket(timestamp, index, upper, flag)) return -1;
  // The time is that of the lower neighbour, at or before the one asked; for time 0 it tells when
  // the newest node was taken.
  foundTimestamp = neural_nodes[channel].At(index).timestamp;
  return 0;
}

int CROIService::GetByIndex(_eROIIndex kind, uint64_t index, _sROIInfoNode& node, uint32_t channel,
                            bool) {
  if (kind != ROI_INDEX_FD || channel >= kChannels) return -1;
  // Has to precede At, which would return a newer node for an index that has left the ring.
  if (!neural_nodes[channel].Holds(index)) return -1;
  node = neural_nodes[channel].At(index);
  return 0;
}

void CROIService::DisplaySetNode(uint32_t channel, eDisplayID display,
                                 const sROIDisplayNode& node) {
  // Rejected nodes are not counted either, so DisplayNodes counts only nodes that were stored.
  if (channel > kChannels || display >= kDisplayCount) return;
  ++displays[channel][display];
  display_nodes[channel][display] = node;
}

void CROIService::DisplayEnable(eDisplayID, bool) {}

void CROIService::SaliencyGetNode(uint32_t channel, sROISaliencyNode& node) {
  // An unknown channel overwrites the caller's node with an empty one, so no earlier content is
  // mistaken for an answer.
  node = channel <= kChannels ? saliency[channel] : sROISaliencyNode{};
}

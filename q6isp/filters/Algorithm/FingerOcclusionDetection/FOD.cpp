// Finger-occlusion detection: the filter's commands, its frame path and pairing.
#include "q6isp/filters/Algorithm/FingerOcclusionDetection/FOD.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "hal/cache.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/fe_cell_statistics.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"

namespace {

// Takes a channel's statistics and metadata buffers through checks, window mapping, plane filling
// and reduction, and keeps the reduced grid and exposure in members until the partner frame
// arrives. The first frame of a pair only records its source; the second either triggers the
// comparison or, coming from the same source, resets the pair. Windows are kept per filter
// channel, while planes, grids and exposures are chosen by the camera channel in the metadata.
// WindowOf, FillPlanes and Reduce must run in that order, since Reduce reads what the other two
// store.
constexpr char kLogSource[] = "q6isp/filters/Algorithm/FingerOcclusionDetection/FOD";
constexpr uint32_t kHistoryStateShift = 24;
constexpr uint32_t kPairedState = 2;
constexpr uint32_t kTagMask = 0xFFFFFF;
constexpr float kMismatchLimit = 3.0f;  // per cent
constexpr float kScoreScale = 16000.0f;
constexpr sFloatRect kWholeWindow{0, 0, 1, 1};
constexpr uint32_t kDomainRaw = 0, kDomainScaled = 1, kDomainStatistics = 2;

}  // namespace

// Lives for one BufferProcessor call: meta and samples refer to the message's buffers, while stats
// is a copy.
struct FOD::Frame {
  size_t channel;  ///< Of the filter.
  const q6isp::sMetaData* meta;
  q6isp::sFECellStatistics stats;
  std::span<const uint16_t> samples;
};

FOD::FOD(const char* name, CObject* parent, int priority, size_t channels)
    : CMultiFilter(name, parent, priority, channels, channels, 1, 1, 1, 1, 0), windows(channels) {
  for (size_t k = 0; k < channels; ++k) windows[k] = kWholeWindow;
  // The task starts after the windows are set, because its frame path reads them.
  Spawn(kStackSize);
  KTraceMarker(KTRACE_EVENT_FOD_CREATED);
}

// The task ends here, while the members it uses still exist.
FOD::~FOD() { EndTask(); }

int FOD::Enable(bool enable) {
  sFODCmdEnable payload{.flag = 1, .value = enable ? uint8_t{1} : uint8_t{0}};
  return Call(kFODCmdEnable, payload);
}

int FOD::EnableGet(bool* enable) {
  sFODCmdEnable payload{.flag = 1, .value = 0};
  // The value starts at 0, so if the handler does not run the caller reads false and has to look
  // at the result code.
  const int result = Call(kFODCmdEnableGet, payload);
  *enable = payload.value != 0;
  return result;
}

int FOD::CmdProcessor(int kind, size_t, size_t, void* arguments) {
  auto& payload = *static_cast<sFODCmdEnable*>(arguments);
  if (kind == kFODCmdEnable) {
    enabled = payload.value;
  } else if (kind == kFODCmdEnableGet) {
    payload.value = enabled;
  } else {
    VRN_ERROR("unsupported command=%ld\n", static_cast<long>(kind));
  }
  return 0;
}

void FOD::ChannelStopped(size_t channel) {
  // Forgets the old crop, so a restarted channel does not begin with a window from its earlier
  // run.
  if (channel < windows.size()) windows[channel] = kWholeWindow;
  CMultiFilter::ChannelStopped(channel);
}

void FOD::PostResult(size_t channel, const sFODResult& result) {
  CPipe* pipe = OutputGet(channel, 0, 0);
  if (pipe == nullptr) return;
  if (pipe->Post(vrnMsg::Data(NextMessageSequence(), vrn::BytesOf(result)), os::kNoWait) != 0) {
    VRN_ERROR("%s: result of channel %zu lost\n", NameGet(), channel);
  }
}

// Writes windows[k] only when both service calls succeed; a failure keeps the earlier window and
// the caller drops the frame. Without the service the whole window stands in and the frame goes
// on.
bool FOD::WindowOf(size_t k, const Frame& f) {
  CProcWindowService* service = CProcWindowService::instance;
  if (service == nullptr) {
    windows[k] = kWholeWindow;
    return true;
  }
  const auto& s = f.stats;
  float x = s.x, y = s.y, w = s.Width(), h = s.Height();
  uint32_t from = kDomainStatistics;
  if (f.meta->toneShading.exposureTablePresent != 0) {
    // The full size carries 16 fractional bits: fullWidth 131072 with hShift 0 gives a scale of 2,
    // and x = 100 becomes 50. A zero scale yields 0 instead of a division by zero.
    const float sx =
        static_cast<float>(s.fullWidth) / 65536.0f / static_cast<float>(1u << s.hShift);
    const float sy =
        static_cast<float>(s.fullHeight) / 65536.0f / static_cast<float>(1u << s.vShift);
    x = base::DivideOrZero(x, sx);
    w = base::DivideOrZero(w, sx);
    y = base::DivideOrZero(y, sy);
    h = base::DivideOrZero(h, sy);
    from = kDomainScaled;
  } else {
    // Here the shift alone is undone: with hShift 2, x = 100 becomes 400.
    x *= static_cast<float>(1u << s.hShift);
    w *= static_cast<float>(1u << s.hShift);
    y *= static_cast<float>(1u << s.vShift);
    h *= static_cast<float>(1u << s.vShift);
  }
  const auto round = [](float v) { return base::SaturateCast<int32_t>(v + 0.5f); };
  q6isp::wire::sBTRect in{};
  in.x = round(x);
  in.y = round(y);
  in.width = static_cast<uint32_t>(round(w));
  in.height = static_cast<uint32_t>(round(h));
  q6isp::wire::sBTRect raw{};
  const uint8_t camera = f.meta->focusFrame.channel;
  const uint32_t frame = f.meta->head.frameNumber;
  if (service->MapAbsoluteRect(camera, from, kDomainRaw, in, raw, frame, false) != 0) return false;
  q6isp::wire::sCIspRectNormalized normalized{};
  if (service->NormalizeRawRect(camera, raw, normalized, frame) != 0) return false;
  // The service answers in thousandths, so 250 becomes 0.25.
  windows[k] = {normalized.x / 1000.0f, normalized.y / 1000.0f, normalized.width / 1000.0f,
                normalized.height / 1000.0f};
  return true;
}

bool FOD::FillPlanes(const Frame& f) {
  const auto& s = f.stats;
  const size_t cols = base::DivideOrZero(size_t{s.Width()}, size_t{s.cellWidth});
  const size_t rows = base::DivideOrZero(size_t{s.Height()}, size_t{s.cellHeight});
  // The area size is in bytes and the stride in two-byte samples: 12288 bytes at stride 8 give
  // 1536 / 2 = 768 cells, which is also the capacity of a plane.
  const size_t cells =
      std::min<size_t>(base::DivideOrZero(size_t{s.area0Size}, size_t{s.stride}) / 2, kMaxCells);
  // A grid beyond the cells that the record fills, or without a stride or cell size, is no frame.
  if (s.stride < kPlanes || s.cellWidth == 0 || s.cellHeight == 0 || cols * rows > cells ||
      cols * rows == 0) {
    return false;
  }
  Planes& planes = f.meta->focusFrame.channel == 0 ? planesA : planesB;
  for (size_t i = 0; i < cols * rows; ++i) {
    for (size_t p = 0; p < kPlanes; ++p)
      planes[p][i] = static_cast<float>(f.samples[i * s.stride + p]);
  }
  // One pair of dimensions serves both cameras' planes, so Reduce has to follow on the same frame
  // before another overwrites them.
  statsWidth = static_cast<uint16_t>(cols);
  statsHeight = static_cast<uint16_t>(rows);
  return true;
}

// Leaves one camera's 4 x 4 grids and exposure ready for Compare. The first camera uses its full
// area; the second is cropped to the first's window when there are two channels.
void FOD::Reduce(const Frame& f) {
  const bool first = f.meta->focusFrame.channel == 0;
  Grid& grid = first ? gridA : gridB;
  Planes& planes = first ? planesA : planesB;
  for (auto& plane : grid) plane.fill(0);
  float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  if (!first && windows.size() > 1) {
    const float z = f.meta->toneShading.cropRatio;
    // The crop is centred: z = 0.5 gives d = 0.25, so with both windows whole the corners run from
    // 0.25 to 0.75.
    const float d = (1 - z) / 2;
    const sFloatRect& w0 = windows[0];
    const sFloatRect& w1 = windows[1];
    const float x = d + z * w1.x, y = d + z * w1.y, w = z * w1.width, h = z * w1.height;
    const float left = base::DivideOrZero(x - w0.x, w0.width);
    const float right = base::DivideOrZero(x + w - w0.x, w0.width);
    const float top = base::DivideOrZero(y - w0.y, w0.height);
    const float bottom = base::DivideOrZero(y + h - w0.y, w0.height);
    const float crop[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    std::memcpy(corners, crop, sizeof(corners));
  }
  for (size_t p = 0; p < kPlanes; ++p) {
    float c[4][2];
    std::memcpy(c, corners, sizeof(c));
    // The result can be ignored because a refused resize leaves the grid at the zeros set above.
    // The corners are copied for each plane since Resize2 clamps them in place.
    static_cast<void>(Resize2(planes[p].data(), statsWidth, statsHeight, 4, 4, grid[p].data(), c));
    for (float& v : grid[p]) {
      // Lifts dark values and nearly keeps the ends of the 16-bit range: 0 stays near 0, 16384
      // becomes about 31444 and 65535 stays about 65535. The floor keeps the logarithm's argument
      // positive.
      v = log2f(std::max((v + 10000.0f) / 65536.0f, 0.0015f)) * 22465.652f + 60933.0f;
    }
  }
  const auto& e = f.meta->toneShading;
  Exposure& exposure = first ? exposureA : exposureB;
  exposure.product = static_cast<double>(e.exposureGainA) * e.exposureGainB * e.exposureGainC;
  exposure.time = e.exposureTime;
}

void FOD::Compare(size_t k) {
  const double a = exposureA.product * exposureA.time;
  const double b = exposureB.product * exposureB.time;
  const double sync = syncExposureRatio;
  // With a sync ratio of 2.8286, an exposure ratio of 2.9 is 2.5 per cent off and is compared;
  // 2.95 is 4.3 per cent off and yields probability 0. A zero b counts as 100 per cent off.
  const double mismatch = std::abs(base::DivideOrZero(a, b) - sync) / sync * 100.0;
  float p = 0;
  if (mismatch < kMismatchLimit) {
    // Overwrites the colour grids, so they cannot be compared twice; Reduce refills them for the
    // next pair.
    const float s = static_cast<float>(OcclusionDetection(
                        gridB[0].data(), gridB[1].data(), gridB[2].data(), gridB[3].data(),
                        gridA[0].data(), gridA[1].data(), gridA[2].data(), gridA[3].data(), 4, 4)) /
                    kScoreScale;
    // The two lines meet at s = 0.6, near 0.826. A raw score of 8000 gives s = 0.5 and p = 0.608,
    // 12000 gives 0.75 and 0.90, and anything below about 3544 is clamped to 0.
    p = s < 0.6f ? s * 2.183f - 0.4836f : s * 0.4887f + 0.533f;
    p = std::clamp(p, 0.0f, 1.0f);
  }
  probability = p;
  probabilityByte = base::SaturateCast<uint8_t>(p * 255.0f);
  resultValid = 1;
  PostResult(k, {.probabilityByte = probabilityByte, .probability = p, .valid = 1, .pad = {}});
}

void FOD::BufferProcessor(size_t input, std::span<CBuffer*> buffers, std::span<std::byte> extra) {
  const size_t k = ChannelOfIndex(input);
  CBuffer* statsBuffer = buffers.size() > 0 ? buffers[0] : nullptr;
  CBuffer* metaBuffer = buffers.size() > 1 ? buffers[1] : nullptr;
  const auto done = [&] { CMultiFilter::BufferProcessor(input, buffers, extra); };
  const auto skip = [&](uint8_t valid) {
    PostResult(k, {.probabilityByte = 0, .probability = 0.0f, .valid = valid, .pad = {}});
  };
  if (PipeIndexGet(k, 0, 0) != input || enabled == 0 || statsBuffer == nullptr ||
      metaBuffer == nullptr || metaBuffer->DataGet(0).size() < sizeof(q6isp::sMetaData)) {
    skip(0);
    return done();
  }
  const std::span<const std::byte> record = statsBuffer->DataGet(0);
  const auto stats = base::Load<q6isp::sFECellStatistics>(record);
  const auto samples = stats ? q6isp::CellSamples(*stats, record, 0) : std::nullopt;
  if (!samples) {
    skip(0);
    return done();
  }
  // The CPU cache may hold stale lines for this memory, so it is invalidated before FillPlanes
  // reads the samples.
  hal::MaintainDataCache(hal::CacheOperation::kInvalidate, samples->data(), samples->size_bytes());
  if (const auto second = q6isp::CellSamples(*stats, record, 1)) {
    hal::MaintainDataCache(hal::CacheOperation::kInvalidate, second->data(), second->size_bytes());
  }
  const Frame f{.channel = k,
                .meta = reinterpret_cast<const q6isp::sMetaData*>(metaBuffer->DataGet(0).data()),
                .stats = *stats,
                .samples = *samples};
  const uint32_t history = f.meta->sensor.frameTag;
  const uint32_t tag = history & kTagMask;
  // A tag of 0x02000015 splits into state 2 and number 21. Frames in another state, or not newer
  // than the last reset, leave the pair as it is and post nothing.
  if (((history >> kHistoryStateShift) & 0xF) != kPairedState || tag <= resetSequence)
    return done();
  if (!WindowOf(k, f) || !FillPlanes(f)) {
    skip(0);
    return done();
  }
  Reduce(f);
  const auto source = static_cast<int8_t>(f.meta->toneShading.statMS);
  if (pairStarted == 0) {
    pairStarted = 1;
    pairSource = source;
    return done();
  }
  if (source == pairSource) {
    // Two frames from one source make no pair. Remembering this tag shuts out frames up to and
    // including it, and the result posted is valid with probability 0.
    resetSequence = tag;
    for (auto& plane : gridA) plane.fill(0);
    for (auto& plane : gridB) plane.fill(0);
    skip(1);
  } else {
    Compare(k);
  }
  // Runs after a comparison and after a reset alike, so the next accepted frame opens a new pair.
  pairSource = -1;
  pairStarted = 0;
  done();
}

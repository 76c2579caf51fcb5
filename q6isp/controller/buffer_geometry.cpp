// Plane geometry of the output pools, the local streaming buffer count and the pool report's
// table of slots.
#include "q6isp/controller/buffer_geometry.h"

#include "base/arithmetic.h"

namespace q6isp::controller {

namespace {

constexpr uint64_t kLargestPlane = 0xFFFFFFFF;

PlaneSet Planes(std::initializer_list<PlaneSet::Plane> planes) {
  PlaneSet set;
  for (const PlaneSet::Plane& plane : planes) {
    if (plane.size > kLargestPlane) return {.oversize = true};
    set.planes[set.count++] = plane;
  }
  return set;
}

}  // namespace

PlaneSet OutputPlanes(const OutputRequest& request) {
  const uint64_t height = request.height;
  const uint64_t padding = request.paddingRows;
  // Rows of the buffer above the image: half of what the buffer holds beyond it.
  const uint64_t pad =
      request.bufferHeight > request.height ? (uint64_t{request.bufferHeight} - height) / 2 : 0;
  const uint64_t rows = pad + height + padding;
  const uint32_t s0 = request.stride[0];
  const uint32_t s1 = request.stride[1];
  const uint32_t s2 = request.stride[2];
  switch (request.format) {
    case 0:
    case 18:
    case 19:
      return Planes({{rows * s0, s0}, {((padding + height) / 2 + pad / 2) * s1, s1}});
    case 1:
    case 25:
    case 26:
    case 28:
      return Planes({{rows * s0, s0}});
    case 2:
      return Planes({{rows * s0, s0}, {rows * s1, s1}, {rows * s2, s2}});
    case 27:
      return Planes({{rows * s1, s1}, {rows * s2, s2}});
    default:
      return {};
  }
}

uint32_t LocalStreamingBufferCount(const StreamingBufferInputs& inputs, bool doubled) {
  const uint64_t base = !inputs.sifrEnable ? 6 : inputs.sifrMode == 1 ? 4 : 5;
  // 120 frames a second and more need four more.
  const uint64_t fast = inputs.frameRate >= 120 * 256 ? 4 : 0;
  const uint64_t n = inputs.frameHistoryDepth + base + fast;
  if (!doubled) return base::SaturateCast<uint32_t>(n);
  const uint32_t k = inputs.minFrameSkippingRatio;
  const uint64_t count = k < 2 ? 2 * n : n + (n + k - 1) / k;
  return base::SaturateCast<uint32_t>(count);
}

namespace {

enum class Size : uint8_t {
  kNone,
  kZero,
  kMeta,
  kFaceDetection,
  kSensorRaw,
  kSecondTimes8,
  kSecondTimes2,
  kConfiguration,
  kFixed,
  kSplitPD,
  kDepthMeta,
};

struct SlotRow {
  int16_t kind;  ///< -1: not reported.
  Size size;
  uint16_t alignment;  ///< 0: the split phase-detection alignment.
};

constexpr uint32_t kSlot25Size = 512000;

/// Slots 0 to 28: the host's pool kind, the reported size and the alignment.
constexpr SlotRow kSlots[] = {
    {0, Size::kMeta, 1},           {1, Size::kZero, 64},          {2, Size::kFaceDetection, 1},
    {3, Size::kSensorRaw, 64},     {-1, Size::kNone, 0},          {5, Size::kSensorRaw, 64},
    {6, Size::kZero, 64},          {7, Size::kZero, 64},          {8, Size::kMeta, 1},
    {9, Size::kZero, 64},          {-1, Size::kNone, 0},          {-1, Size::kNone, 0},
    {14, Size::kZero, 64},         {15, Size::kZero, 64},         {16, Size::kZero, 64},
    {17, Size::kZero, 64},         {21, Size::kZero, 64},         {18, Size::kZero, 64},
    {12, Size::kSecondTimes8, 64}, {13, Size::kSecondTimes2, 64}, {19, Size::kSecondTimes2, 64},
    {20, Size::kZero, 64},         {22, Size::kSecondTimes2, 64}, {23, Size::kConfiguration, 1},
    {24, Size::kZero, 64},         {25, Size::kFixed, 1},         {26, Size::kSplitPD, 0},
    {-1, Size::kNone, 0},          {28, Size::kDepthMeta, 1},
};
static_assert(std::size(kSlots) == 29);

uint64_t SizeOf(Size size, const PoolReportSizes& sizes) {
  switch (size) {
    case Size::kMeta:
      return RoundUp64(sizes.metaDataSize);
    case Size::kFaceDetection:
      return sizes.fdOutputSize;
    case Size::kSensorRaw:
      return RoundUp64(2 * uint64_t{sizes.sensorRawWidth}) * sizes.sensorRawHeight;
    case Size::kSecondTimes8:
      return RoundUp64(8 * uint64_t{sizes.secondWidth}) * sizes.secondHeight;
    case Size::kSecondTimes2:
      return RoundUp64(2 * uint64_t{sizes.secondWidth}) * sizes.secondHeight;
    case Size::kConfiguration:
      return sizes.configurationSize;
    case Size::kFixed:
      return kSlot25Size;
    case Size::kSplitPD:
      return sizes.splitPDSize;
    case Size::kDepthMeta:
      return RoundUp64(sizes.depthMetaDataSize);
    case Size::kNone:
    case Size::kZero:
      return 0;
  }
  return 0;
}

}  // namespace

PoolReportEntry PoolReportFor(uint32_t slot, const PoolReportSizes& sizes) {
  if (slot >= std::size(kSlots) || kSlots[slot].kind < 0) return {};
  const SlotRow& row = kSlots[slot];
  const uint32_t alignment = row.alignment != 0 ? row.alignment : sizes.splitPDAlignment;
  return {.reported = true,
          .kind = static_cast<uint16_t>(row.kind),
          .alignment = base::SaturateCast<uint16_t>(alignment),
          .size = base::SaturateCast<uint32_t>(SizeOf(row.size, sizes))};
}

}  // namespace q6isp::controller

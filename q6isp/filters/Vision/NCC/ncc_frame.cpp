// One NCC frame: key points of the second vision image, their matches in the first, the affine
// transform through RANSAC into the frame metadata, the raw key points into the host's metadata,
// and the metadata on to algorithm control.
#include <algorithm>
#include <cstring>

#include "hal/cache.h"
#include "hal/memory.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Vision/NCC/CNccProcQ8.h"
#include "q6isp/filters/Vision/NCC/ncc_config.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"

namespace {

// Turns one set of four buffers into an affine transform in the frame metadata. BufferProcessor
// drives the steps in a fixed order: ReadFrame fills the stack-held Frame, DetectKeyPoints adds
// points to it, MatchKeyPoints turns them into coordinate pairs in the arrays of pRes, and
// EstimateTransform fits those pairs. A step that fails leaves the point count at zero, which the
// later steps read as "identity transform, no key points", so the metadata is still passed on. The
// arrays in pRes are reused by each frame, so they hold meaningful pairs only while the count is
// nonzero.
constexpr char kLogSource[] = "q6isp/filters/Vision/NCC/ncc_frame";
namespace wire = q6isp::wire;

// The count must be exactly four, yet the host entry may be null: InputsValid looks into the first
// three only.
constexpr size_t kInputs = 4;
constexpr unsigned kMeta = 0, kFirst = 1, kSecond = 2, kHost = 3;
/// 16-bit image elements and byte elements.
constexpr uint16_t kSixteenBits = 4, kBytes = 8;
constexpr uint16_t kImageSlot = 0, kTemplateSlot = 0, kWindowSlot = 1, kWordsSlot = 2,
                   kMatchSlot = 2, kResultSlot = 6;
/// Key points to full-resolution pixels.
constexpr int32_t kScale = 4;
/// A match in half pixels: 20 means no displacement (the template sits 10 pixels into its window).
constexpr int32_t kMatchBias = 32 - 52;
constexpr uint32_t kKeyX = 0x7FF;
// With x = 100 and y = 50 the word is 50 * 2048 + 100 = 102500; masking gives back 100 and
// shifting by 11 gives 50.
constexpr unsigned kKeyYShift = 11;

/// The host metadata's key-point section: its offset at byte 252, the count at 36, words from 40.
constexpr size_t kSectionOffsetAt = 252, kCountAt = 36, kWordsAt = 40;
// As many words as the 8,192-byte key-point array holds, so a copy of this length stays inside its
// source. The clamp to 475 points already keeps the count lower.
constexpr uint32_t kMaxHostPoints = 2048;

constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Bytes per row at two bytes a pixel, rounded up to 64: w = 500 gives 1000 bytes and a stride of
// 1024.
uint32_t ImageStride(uint32_t w) { return (2 * w + 63) / 64 * 64; }

wire::sCIspBuffer BufferOf(uint64_t address, uint32_t width, uint32_t height, uint32_t stride,
                           uint16_t format, uint16_t slot) {
  return {.address = address,
          .reserved = 0,
          .width = width,
          .height = height,
          .stride = stride,
          .pixelFormat = format,
          .slotIndex = slot,
          .tail = 0};
}

// Zero stands for an address that does not translate; ReadFrame tests the image addresses for it.
uint64_t Bus(hal::Address address) {
  const auto bus = hal::Translate(address);
  return bus ? bus->value() : 0;
}

// Null when the block does not resolve for `count` elements, so callers test the result before
// they use it.
template <typename T>
T* Array(hal::Address block, size_t count) {
  const auto span = hal::Resolve(block, count * sizeof(T));
  return span ? reinterpret_cast<T*>(span->data()) : nullptr;
}

// The loop variable is a reference, so the caller's own entries become null and no released
// pointer stays behind in the span.
void ReleaseAll(std::span<CBuffer*> buffers) {
  for (CBuffer*& buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
    buffer = nullptr;
  }
}

}  // namespace

// BufferProcessor value-initialises this, so a null `meta` and a zero `n` are what remains when
// ReadFrame gives up early. The points take 475 * 8 = 3,800 bytes of the task's stack.
struct CNccProcQ8::Frame {
  q6isp::sMetaData* meta;
  uint32_t w, h;
  uint64_t first, second;  ///< The images' bus addresses.
  uint32_t n;
  ncc::KeyPoint points[kMaxPoints];
};

// Each way out releases the buffers. The received counter rises before the inputs are checked and
// the completed one at the very end, so their difference counts the frames refused by InputsValid.
void CNccProcQ8::BufferProcessor(size_t input, std::span<CBuffer*> buffers, std::span<std::byte>) {
  // 1-2.
  if (pCb == nullptr || pRes == nullptr) {
    VRN_ERROR("%s: pCb or pRes not available", "FrameDone");
    return ReleaseAll(buffers);
  }
  ++pCb->framesReceived;
  if (!InputsValid(buffers)) return ReleaseAll(buffers);
  // 3.
  Frame frame{};
  pRes->channel = ChannelOfIndex(input);
  // Cleared first, so that a frame rejected by ReadFrame does not show the count of the frame
  // before.
  pRes->numPoints = 0;
  if (ReadFrame(frame, buffers)) {
    // 4-9.
    frame.n = DetectKeyPoints(frame);
    pRes->numPoints = frame.n;
    // Without fresh matches the arrays still hold an earlier frame's pairs; zeroing the count
    // keeps RANSAC off them and also makes the host's count zero. pRes->numPoints keeps the number
    // detected.
    if (frame.n != 0 && !MatchKeyPoints(frame)) frame.n = 0;
  }
  // 10-11.
  EstimateTransform(frame);
  // 12.
  if (buffers.size() > kHost && buffers[kHost] != nullptr)
    WriteHostKeyPoints(frame, buffers[kHost]);
  // 13.
  buffers[kMeta]->WriteBack();
  CPipe* pipe = OutputGet(pRes->channel, 0, 0);
  if (pipe != nullptr) {
    CBuffer* const message[] = {buffers[kMeta]};
    // The post does not wait. A failure costs this frame's metadata message, but the frame still
    // counts as completed.
    if (pipe->Post(vrnMsg::Buffers(NextMessageSequence(), message), os::kNoWait) != 0) {
      VRN_ERROR("NCC: metadata of a frame lost\n");
    }
  }
  ReleaseAll(buffers);
  ++pCb->framesCompleted;
}

bool CNccProcQ8::InputsValid(std::span<CBuffer*> buffers) {
  bool valid = buffers.size() == kInputs;
  // `valid` is part of the loop condition, so a wrong buffer count stops the loop before any entry
  // is indexed.
  for (unsigned b = kMeta; valid && b <= kSecond; ++b) {
    valid = buffers[b] != nullptr && buffers[b]->PlaneGet(0).address;
  }
  if (!valid) {
    VRN_ERROR("%s: wrong input %zu %p", "FrameDone", buffers.size(),
              static_cast<void*>(buffers.data()));
  }
  return valid;
}

// Step 3, with the sizes checked: images below 40 pixels, or planes that do not hold w × h, give
// no key points.
bool CNccProcQ8::ReadFrame(Frame& frame, std::span<CBuffer*> buffers) {
  const std::span<std::byte> meta = buffers[kMeta]->DataGet(0);
  if (meta.size() < sizeof(q6isp::sMetaData)) {
    VRN_ERROR("NCC: metadata of %zu bytes\n", meta.size());
    return false;
  }
  // Drops stale cache lines before the first field is read through the CPU.
  buffers[kMeta]->Invalidate();
  // Set ahead of the image checks on purpose of order: when one of them returns false,
  // EstimateTransform can still write the identity into the metadata.
  frame.meta = reinterpret_cast<q6isp::sMetaData*>(meta.data());
  frame.w = frame.meta->visionRegistration.visionWidth;
  frame.h = frame.meta->visionRegistration.visionHeight;
  if (frame.w < ncc::kSmallest || frame.h < ncc::kSmallest) return false;
  // Computed in 64 bits so that stride times height cannot wrap. A 500 x 300 image needs 1024 *
  // 300 = 307,200 bytes.
  const uint64_t bytes = uint64_t{ImageStride(frame.w)} * frame.h;
  for (const unsigned b : {kFirst, kSecond}) {
    if (buffers[b]->PlaneGet(0).size < bytes) {
      VRN_ERROR("NCC: image %u of %u bytes holds no %u x %u\n", b, buffers[b]->PlaneGet(0).size,
                frame.w, frame.h);
      return false;
    }
  }
  frame.first = Bus(buffers[kFirst]->AddressGet(0));
  frame.second = Bus(buffers[kSecond]->AddressGet(0));
  return frame.first != 0 && frame.second != 0;
}

// Steps 4-5: the key points of the second image; their count, at most 475.
uint32_t CNccProcQ8::DetectKeyPoints(Frame& frame) {
  Resource& r = *pRes;
  ncc::WriteKeyPointConfig(r.keyConfig, frame.w, frame.h);
  r.keyOp->setConfig(r.keyConfig);
  uint32_t* block = Array<uint32_t>(r.resultBlock, kResultBlockBytes / 4);
  const uint32_t* words = Array<uint32_t>(r.keyPointWords, kKeyPointBytes / 4);
  if (block == nullptr || words == nullptr) return 0;
  // The zero has to reach memory before the run: if the operation writes no count, zero is read
  // back, and no dirty line is left to be evicted over the count it does write.
  block[0] = 0;
  hal::MaintainDataCache(hal::CacheOperation::kCleanInvalidate, block, kResultBlockBytes);
  wire::sCIspBuffer image =
      BufferOf(frame.second, frame.w, frame.h, ImageStride(frame.w), kSixteenBits, kImageSlot);
  wire::sCIspBuffer list =
      BufferOf(Bus(r.keyPointWords), kKeyPointBytes, 1, kKeyPointBytes, kBytes, kWordsSlot);
  wire::sCIspBuffer result =
      BufferOf(Bus(r.resultBlock), kResultBlockBytes, 1, kResultBlockBytes, kBytes, kResultSlot);
  wire::sCIspBuffer* slots[] = {&image, &list, &result};
  if (r.keyOp->Operate(r.keyRuntime, slots, 3) != 0) return 0;
  // The line may have been refetched during the run, so it is dropped again before the count is
  // read.
  hal::MaintainDataCache(hal::CacheOperation::kInvalidate, block, kResultBlockBytes);
  uint32_t n = block[0];
  // The frame's points and the result and coordinate arrays hold 475 entries each; a larger count
  // would overrun them.
  if (n > kMaxPoints) {
    VRN_LOG_AT(1, 0, vrn::prefix::kWarning, "pRes->numPoints is %d > %d", static_cast<int>(n),
               static_cast<int>(kMaxPoints));
    n = kMaxPoints;
  }
  // The whole array is invalidated, which also serves WriteHostKeyPoints when it copies the same
  // words later in the frame.
  hal::MaintainDataCache(hal::CacheOperation::kInvalidate, words, kKeyPointBytes);
  for (uint32_t i = 0; i < n; ++i) {
    frame.points[i] = {words[i] & kKeyX, words[i] >> kKeyYShift & kKeyX};
  }
  return n;
}

// Steps 7-9: each key point's match in the first image, both in full-resolution pixels.
bool CNccProcQ8::MatchKeyPoints(const Frame& frame) {
  // Templates are cut from the second image and searched for in the first; swapping the two
  // buffers would reverse the displacement.
  Resource& r = *pRes;
  ncc::WriteNccConfig(r.nccConfig, frame.points, frame.n, frame.w, frame.h);
  if (r.nccOp->setConfig(r.nccConfig) != 0) return false;
  wire::sCIspBuffer templates =
      BufferOf(frame.second, frame.w, frame.h, ImageStride(frame.w), kSixteenBits, kTemplateSlot);
  wire::sCIspBuffer windows =
      BufferOf(frame.first, frame.w, frame.h, ImageStride(frame.w), kSixteenBits, kWindowSlot);
  // The width counts 16-bit elements: four of them make the eight bytes of one sNccResult.
  wire::sCIspBuffer matches =
      BufferOf(Bus(r.nccResults), 4 * frame.n, 1, 4 * frame.n, kSixteenBits, kMatchSlot);
  wire::sCIspBuffer* slots[] = {&templates, &windows, &matches};
  if (r.nccOp->Operate(r.nccRuntime, slots, 3) != 0) return false;
  const sNccResult* results = Array<sNccResult>(r.nccResults, kMaxPoints);
  int32_t* x = Array<int32_t>(r.keyX, kMaxPoints);
  int32_t* y = Array<int32_t>(r.keyY, kMaxPoints);
  int32_t* xp = Array<int32_t>(r.matchX, kMaxPoints);
  int32_t* yp = Array<int32_t>(r.matchY, kMaxPoints);
  if (results == nullptr || x == nullptr || y == nullptr || xp == nullptr || yp == nullptr) {
    return false;
  }
  hal::MaintainDataCache(hal::CacheOperation::kInvalidate, results, frame.n * sizeof(sNccResult));
  for (uint32_t i = 0; i < frame.n; ++i) {
    x[i] = kScale * static_cast<int32_t>(frame.points[i].x);
    y[i] = kScale * static_cast<int32_t>(frame.points[i].y);
    const uint32_t match = results[i].match;
    // A half vision pixel is two full-resolution pixels, hence the factor 2. For a point at x =
    // 100, x[i] is 400; a match of 23 gives 2 * (23 - 20) + 400 = 406 and a match of 14 gives 388.
    // The cast to signed comes before the bias, so that matches below 20 turn negative instead of
    // wrapping.
    xp[i] = 2 * (static_cast<int32_t>(match >> 16) + kMatchBias) + x[i];
    yp[i] = 2 * (static_cast<int32_t>(match & 0xFFFF) + kMatchBias) + y[i];
  }
  return true;
}

// Steps 10-11.
void CNccProcQ8::EstimateTransform(Frame& frame) {
  float matrix[9];
  std::copy(std::begin(kIdentity), std::end(kIdentity), matrix);
  Resource& r = *pRes;
  // A nonzero count means that MatchKeyPoints has filled all four arrays for this frame.
  if (frame.n != 0) {
    (void)r.ransac->Estimation(
        Array<int32_t>(r.keyX, kMaxPoints), Array<int32_t>(r.keyY, kMaxPoints),
        Array<int32_t>(r.matchX, kMaxPoints), Array<int32_t>(r.matchY, kMaxPoints), frame.n);
    // The inlier count decides, not the return value: with no inliers the identity stays in place.
    if (r.ransac->getNumInliersFound() > 0) {
      const CRANSAC::Transform& t = r.ransac->getTransform();
      // Eight elements come from the fit; the ninth is fixed at 1.
      std::copy_n(&t.matrix[0][0], 8, matrix);
      matrix[8] = 1.0f;
    }
  }
  // Null when the metadata buffer was too small to hold the structure.
  if (frame.meta == nullptr) return;
  for (unsigned i = 0; i < 9; ++i) frame.meta->visionRegistration.frameTransform[i] = matrix[i];
}

// Step 12: the raw key points, as far as the section fits the host's buffer.
void CNccProcQ8::WriteHostKeyPoints(const Frame& frame, CBuffer* host) {
  const std::span<std::byte> bytes = host->DataGet(0);
  if (bytes.size() < kSectionOffsetAt + sizeof(uint32_t)) return;
  host->Invalidate();
  uint32_t offset;
  // Copied bytewise, as nothing here guarantees alignment for the section's fields.
  std::memcpy(&offset, bytes.data() + kSectionOffsetAt, sizeof offset);
  if (offset == 0) return;
  // The first test keeps the subtraction in the second from wrapping; the section needs 40 bytes
  // ahead of its words.
  if (offset > bytes.size() || bytes.size() - offset < kWordsAt) {
    VRN_ERROR("NCC: key-point section at %u leaves the host metadata of %zu bytes\n", offset,
              bytes.size());
    return;
  }
  // Whole words that fit behind the section's header: 4,096 bytes with the section at 3,000 leave
  // 1,056 bytes, or 264 words, so 300 points are cut to 264.
  const size_t room = (bytes.size() - offset - kWordsAt) / sizeof(uint32_t);
  const uint32_t count = static_cast<uint32_t>(std::min<size_t>({frame.n, kMaxHostPoints, room}));
  std::memcpy(bytes.data() + offset + kCountAt, &count, sizeof count);
  const uint32_t* words = Array<uint32_t>(pRes->keyPointWords, kKeyPointBytes / 4);
  if (words != nullptr) {
    // The words go out as detected, packed and in vision-image pixels, without the scaling used
    // for RANSAC.
    std::memcpy(bytes.data() + offset + kWordsAt, words, size_t{count} * sizeof(uint32_t));
  }
  host->WriteBackPendingSet();
  host->WriteBack();
}

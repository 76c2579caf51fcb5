// Each test plays the pipe: it notes which frame it reconstructed into which slot, and so knows
// what the references that a buffer hands out really hold.
#include <map>
#include <vector>

#include <gmock/gmock.h>

#include "cendro2/dpb/H264VideoEncoderDPB.h"
#include "cendro2/dpb/H265VideoEncoderDPB.h"

namespace cendro {
namespace {

using enum FrameType;
using testing::ElementsAre;
using Lists = std::array<std::vector<uint32_t>, kReferenceLists>;

constexpr DpbFormat kFormat{.width = 1920, .height = 1088, .bit_depth = 8};

class PictureBuffer : public testing::Test {
 protected:
  // The luma address doubles as the identity of a slot. It starts at 1 << 24 because Reconstruct
  // reads an address of 0 as "no reference", so slot 0 must not have it. The companion is always
  // luma + 1, which lets a test check that the two were handed out as a pair.
  PictureBuffer() {
    for (uint32_t i = 0; i < kDpbSlots; ++i) {
      buffers_.slots[0][i].luma = (i + 1) << 24;
      buffers_.companions[0][i] = buffers_.slots[0][i].luma + 1;
    }
    // The expected lists rest on these counts: up to two references for a P frame, one from each
    // list for a B frame. The IDR period of 99 lies above every frame number used below, so it
    // does not fall due within a test.
    rate_control_.Init(
        {.rcMode = RateMode::kQpBySliceType, .idrPeriod = 99, .refCountP = 2, .refCountB = 1});
  }

  static H265ManageDPBBufferParams Frame(uint32_t number, FrameType type) {
    H265ManageDPBBufferParams frame{{.info = {number, type}, .ui32IdrPeriod = 99}};
    // The order count equals the frame number, so the order counts in the tests can be read as
    // frame numbers. The lists start with kNoPoc: the frame names no references unless a test
    // fills them in.
    frame.poc = number;
    frame.reference_pocs[0] = frame.reference_pocs[1] = frame.kept_pocs = {kNoPoc};
    return frame;
  }

  /// The frames that the pointers refer to.
  Lists Reconstruct(uint32_t number) {
    Lists lists;
    for (unsigned list = 0; list < kReferenceLists; ++list) {
      for (const PicturePointers& reference : pointers_.references[list]) {
        if (reference.luma == 0) continue;
        // Reconstructing into a slot that the same frame still predicts from would overwrite its
        // own reference.
        EXPECT_NE(reference.luma, pointers_.reconstruction.luma);
        lists[list].push_back(held_[reference.luma]);
      }
    }
    // Noted only after the references were looked up, so that the lists show what each slot held
    // before this frame.
    held_[pointers_.reconstruction.luma] = number;
    return lists;
  }

  // The frame is taken by value, so what the buffer writes into the record is lost to the caller.
  // A test that reads such results calls ManageDPBBuffer itself.
  Lists Encode(H265VideoEncoderDPB& buffer, H265ManageDPBBufferParams frame,
               bool lrme_stage = false) {
    EXPECT_TRUE(buffer.ManageDPBBuffer(rate_control_, frame, lrme_stage, result_, pointers_));
    return Reconstruct(frame.info.frameNumber);
  }

  ReferenceBuffers buffers_{};
  RateController rate_control_;
  ReferenceFrameInfoData result_{};
  ReferencePointers pointers_{};
  std::map<uint32_t, uint32_t> held_;
};

TEST_F(PictureBuffer, H264SlidesItsWindowAndKeepsToItsLevel) {
  H264VideoEncoderDPB buffer(kFormat, 100, 40, {});
  // A picture of 1920x1088 has 8,160 macroblocks and H.264 level 4 stores at most 32,768, so four
  // pictures fit and five are refused.
  EXPECT_FALSE(buffer.ProvideReferenceFrames(5, buffers_, 0));
  ASSERT_TRUE(buffer.ProvideReferenceFrames(2, buffers_, 0));
  const auto encode = [&](uint32_t number, FrameType type) {
    EXPECT_TRUE(buffer.ManageDPBBuffer(rate_control_, Frame(number, type), result_, pointers_));
    return Reconstruct(number);
  };
  encode(0, kIdr);
  EXPECT_EQ(encode(3, kP), (Lists{{{0}, {}}}));
  // Coding order differs from display order: after 0 and 3 come 1 and 2 as B frames between them,
  // then 6 with the references 3 and 0, nearest first. The B frames never turn up in a list, so
  // they must not push an anchor out of the window.
  for (uint32_t anchor = 3; anchor < 30; anchor += 3) {
    EXPECT_EQ(encode(anchor - 2, kB), (Lists{{{anchor - 3}, {anchor}}}));
    EXPECT_EQ(encode(anchor - 1, kB), (Lists{{{anchor - 3}, {anchor}}}));
    EXPECT_EQ(encode(anchor + 3, kP), (Lists{{{anchor, anchor - 3}, {}}}));
  }
  EXPECT_EQ(pointers_.reconstruction.chroma - pointers_.reconstruction.luma, 1920 * 1088);
}

TEST_F(PictureBuffer, HevcBesideASeparateLrmeStageReleasesAndFindsAnchors) {
  H265VideoEncoderDPB pipe(kFormat, false, {}), lrme(kFormat, false, {});
  ASSERT_TRUE(pipe.ProvideReferenceFrames(2, buffers_, 0));
  ASSERT_TRUE(lrme.ProvideReferenceFrames(2, buffers_, 0));
  const auto encode = [&](uint32_t number, FrameType type) {
    auto frame = Frame(number, type);
    // The low-resolution buffer handles the frame first and the pipe's buffer second, as the
    // stages run. Both fill the same pointers_, and Reconstruct looks at it only after the pipe's
    // call.
    const auto found =
        lrme.ManageLrmeDPBBuffer(rate_control_, frame, number, type, result_, pointers_);
    EXPECT_EQ(found->earlier, type != kIdr);
    EXPECT_EQ(found->later, type == kB);
    return Encode(pipe, frame, /*lrme_stage=*/true);
  };
  encode(0, kIdr);
  for (uint32_t anchor = 2; anchor < 20; anchor += 2) {
    EXPECT_EQ(encode(anchor, kP), (Lists{{{anchor - 2}, {}}}));
    EXPECT_EQ(encode(anchor - 1, kB), (Lists{{{anchor - 2}, {anchor}}}));
    EXPECT_EQ(pointers_.references[1][0].companion, pointers_.references[1][0].luma + 1);
  }
}

TEST_F(PictureBuffer, HevcByOrderCountKeepsOnlyWhatIsNamedAndForgetsADroppedFrame) {
  H265VideoEncoderDPB buffer(kFormat, true, {});
  ASSERT_TRUE(buffer.ProvideReferenceFrames(3, buffers_, 0));
  // A P frame that predicts from one frame and asks for a second one to be kept without using it.
  const auto frame = [](uint32_t number, uint32_t reference, uint32_t kept) {
    auto made = Frame(number, kP);
    made.reference_pocs[0] = {reference, kNoPoc};
    made.kept_pocs = {kept, kNoPoc};
    return made;
  };
  Encode(buffer, Frame(0, kIdr));
  for (uint32_t number = 1; number < 9; ++number) Encode(buffer, frame(number, number - 1, 0));
  // Takes the state after frame 8. The restore below returns to it, as if frame 9 had never been
  // encoded.
  buffer.DPBContextBookkeeping(/*restore=*/false);
  Encode(buffer, frame(9, 8, 0));
  buffer.DPBContextBookkeeping(/*restore=*/true);

  EXPECT_EQ(buffer.getValidRefPocForP(10, 0, 0, {})->poc, 8);
  // Frame 8 named 7 as its reference and 0 as kept, so 7 is still there as the next nearest after
  // 8.
  EXPECT_EQ(buffer.getValidRefPocForP(10, 0, 0, /*skip=*/1)->poc, 7);
  EXPECT_FALSE(buffer.getValidRefPoc(7, /*after=*/true, 1, 1, /*skip=*/0));
  // Frame 8 is only kept, so it stays out of the list although it is nearer than 0.
  EXPECT_THAT(Encode(buffer, frame(10, 0, 8))[0], ElementsAre(0));
  auto gone = frame(11, 9, 0);
  // Frame 9 was dropped by the restore, so a frame that names it must be refused rather than given
  // another reference.
  EXPECT_FALSE(buffer.ManageDPBBuffer(rate_control_, gone, false, result_, pointers_));
}

// Each limit lowers the bit rate in turn, in the rate-control record and in the host's update
// record: 100,000 bytes in 1 s allow 800,000 bit/s; 500,000 bytes in 20 s count as 1,600,000
// bits in 8 s, 200,000 bit/s. A limit above the rate changes neither.
TEST_F(PictureBuffer, HevcDataRateLimitsLowerTheBitRateOfBothRecords) {
  H265VideoEncoderDPB buffer(kFormat, false, {});
  ASSERT_TRUE(buffer.ProvideReferenceFrames(3, buffers_, 0));
  uint32_t update_bitrate = 2'000'000;
  auto frame = Frame(0, kIdr);
  frame.info.bitrate = update_bitrate;
  frame.update_bitrate = &update_bitrate;
  // The window counts units of 100 microseconds: 10,000 is 1 s and 200,000 is 20 s.
  frame.limit_requests[0] = {.bytes = 100'000, .window = 10'000};
  frame.limit_requests[1] = {.bytes = 500'000, .window = 200'000};
  EXPECT_TRUE(buffer.ManageDPBBuffer(rate_control_, frame, false, result_, pointers_));
  EXPECT_EQ(frame.info.bitrate, 200'000u);
  EXPECT_EQ(update_bitrate, 200'000u);
  EXPECT_FLOAT_EQ(frame.limits[0].bits, 800'000);
  EXPECT_FLOAT_EQ(frame.limits[1].seconds, 8);
  EXPECT_FLOAT_EQ(frame.limits[1].bits, 1'600'000);

  auto next = Frame(1, kIdr);
  next.info.bitrate = update_bitrate;
  next.update_bitrate = &update_bitrate;
  // 1,000,000 bytes in 1 s allow 8,000,000 bit/s, far above the 200,000 that the first frame left
  // behind.
  next.limit_requests[0] = {.bytes = 1'000'000, .window = 10'000};
  EXPECT_TRUE(buffer.ManageDPBBuffer(rate_control_, next, false, result_, pointers_));
  EXPECT_EQ(next.info.bitrate, 200'000u);
  EXPECT_EQ(update_bitrate, 200'000u);
}

}  // namespace
}  // namespace cendro

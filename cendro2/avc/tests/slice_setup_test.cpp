// The per-picture slice fields over runs of frames in coding order, as the pipe would prepare them,
// with and without the low-resolution pass preparing each picture first.
#include <gmock/gmock.h>

#include "cendro2/avc/h264_slice_setup.h"
#include "cendro2/wire/avc_registers.h"
#include "cendro2/wire/coded_data_header.h"
#include "cendro2/wire/picture_management.h"
#include "cendro2/wire/video_params.h"
#include "vrn/os/os.h"

// The logger asks this before it prints; these tests run on a plain thread.
bool os::InInterrupt() { return false; }

namespace cendro {
namespace {

// One entry of a coding-order run. Pictures are listed as coded, so poc may go down from one to
// the next, as when a B at 2 follows a P at 6.
struct Picture {
  FrameType type;
  uint32_t poc;
  bool non_reference;
};

// Each test gets a fresh fixture, but within a test parameters_ carries over from one Prepare to
// the next, so the order of calls decides the frame numbers and IDR ids.
class SliceSetup : public testing::Test {
 protected:
  /// Prepares `picture` in context 0 and answers the slice record.
  H264_SLICE_HEADER_PARAMS Prepare(const Picture& picture, bool lrme_first = false) {
    parameters_.frame_info[0] = {.frame_type = picture.type, .poc = picture.poc};
    // Only this flag of the references is written here, so lists and order counts that a test sets
    // beforehand stay in force for later calls.
    parameters_.references[0].non_reference = picture.non_reference;
    H264_SLICE_HEADER_PARAMS slice{};
    // The early pass works on the same parameters_ but fills a throwaway slice. If it moved the
    // counters too, the numbers of the second call would show it.
    if (lrme_first) {
      H264_SLICE_HEADER_PARAMS ahead{};
      EXPECT_EQ(CENDRO_H264_PrepareSliceHeader(&parameters_, nullptr, &pps_, &ahead, 0, 1), 0);
    }
    EXPECT_EQ(CENDRO_H264_PrepareSliceHeader(&parameters_, nullptr, &pps_, &slice, 0, 0), 0);
    return slice;
  }

  std::vector<uint32_t> FrameNums(const std::vector<Picture>& pictures, bool lrme_first) {
    std::vector<uint32_t> numbers;
    for (const Picture& picture : pictures)
      numbers.push_back(Prepare(picture, lrme_first).frame_num);
    return numbers;
  }

  // The start QPs are for I, P and B in that order. With pps_ zeroed the base is 26, so the deltas
  // come out as 4, 6 and 8.
  sCommonParams parameters_{.init_qp = {30, 32, 34}};
  H264_PICTURE_HEADER_PARAMS pps_{};
};

TEST_F(SliceSetup, FrameNumSkipsOnlyAfterNonReferencePictures) {
  // IDR, P, then a B run in coding order; with the low-resolution pass preparing each picture
  // first the numbering must not change.
  const std::vector<Picture> pictures = {{FrameType::kIdr, 0, false}, {FrameType::kP, 6, false},
                                         {FrameType::kB, 2, true},    {FrameType::kB, 4, true},
                                         {FrameType::kP, 12, false},  {FrameType::kI, 14, false}};
  const std::vector<uint32_t> expected = {0, 1, 2, 2, 2, 3};
  EXPECT_EQ(FrameNums(pictures, false), expected);
  // Replacing the whole record clears the counters left by the first run; init_qp has to be given
  // again because the assignment drops it too.
  parameters_ = {.init_qp = {30, 32, 34}};
  EXPECT_EQ(FrameNums(pictures, true), expected);
}

TEST_F(SliceSetup, TypesGiveNalFieldsAndQp) {
  const H264_SLICE_HEADER_PARAMS idr = Prepare({FrameType::kIdr, 0, false});
  EXPECT_EQ(idr.nal_unit_type, h264_nal::kIdrSlice);
  EXPECT_EQ(idr.IdrPicFlag, 1);
  EXPECT_EQ(idr.slice_type, SliceType::kI);
  EXPECT_EQ(idr.slice_qp_delta, 4);  // 30 with pic_init_qp_minus26 0.
  EXPECT_EQ(idr.header_requested, 1);
  EXPECT_EQ(idr.reference_values[1][0], 255);

  // Two entries in list 0 and none in list 1 give the minus-one counts 1 and -1 below.
  parameters_.references[0].list[0][0] = 0x1000;
  parameters_.references[0].list[0][1] = 0x2000;
  const H264_SLICE_HEADER_PARAMS p = Prepare({FrameType::kP, 2, true});
  EXPECT_EQ(p.nal_ref_idc, 0u);
  EXPECT_EQ(p.nal_unit_type, h264_nal::kSlice);
  EXPECT_EQ(p.num_ref_idx_active_minus1[0], 1);
  EXPECT_EQ(p.num_ref_idx_active_minus1[1], -1);
  EXPECT_EQ(p.num_ref_idx_active_override_flag, 1u);  // The default is 0.
  EXPECT_EQ(p.slice_qp_delta, 6);
  EXPECT_EQ(p.pic_order_cnt_lsb, 2u);

  // With rate control on, the QP comes from qp and not from init_qp: 41 - 26 = 15, where init_qp
  // would give 6 again.
  parameters_.rate_control_flag = CENDRO_RC_ON;
  parameters_.qp = {41, 20};
  EXPECT_EQ(Prepare({FrameType::kP, 4, false}).slice_qp_delta, 15);
}

TEST_F(SliceSetup, IdrPicIdAlternatesAndOrderCountsFromTheLastIdr) {
  EXPECT_EQ(Prepare({FrameType::kIdr, 0, false}).idr_pic_id, 0u);
  EXPECT_EQ(Prepare({FrameType::kIdr, 60, false}).idr_pic_id, 1u);
  EXPECT_EQ(Prepare({FrameType::kIdr, 120, false}).idr_pic_id, 0u);
  const H264_SLICE_HEADER_PARAMS p = Prepare({FrameType::kP, 126, false});
  // Order counts restart at the IDR at 120, so 126 is written as 6.
  EXPECT_EQ(p.pic_order_cnt_lsb, 6u);
  EXPECT_EQ(p.frame_num, 1u);
}

TEST_F(SliceSetup, BGetsTemporalDirectScale) {
  auto& references = parameters_.references[0];
  references.list[0][0] = 0x1000;
  references.list[1][0] = 0x2000;
  references.poc[0][0] = 0;
  references.poc[1][0] = 8;
  const H264_SLICE_HEADER_PARAMS b = Prepare({FrameType::kB, 4, true});
  EXPECT_EQ(b.slice_type, SliceType::kB);
  EXPECT_EQ(b.nal_ref_idc, 0u);
  EXPECT_EQ(b.num_ref_idx_active_minus1[0], 0);
  EXPECT_EQ(b.num_ref_idx_active_minus1[1], 0);
  // tx is (16384 + 8 / 2) / 8 = 2048, and the scale is (4 * 2048 + 32) >> 6 = 128.
  EXPECT_EQ(b.reference_values[0][0], 128);  // tb 4, td 8, tx 2048.
  EXPECT_EQ(b.slice_qp_delta, 8);
  references.poc[1][0] = 0;  // td 0: no scale.
  EXPECT_EQ(Prepare({FrameType::kB, 4, true}).reference_values[0][0], 0);
}

TEST_F(SliceSetup, RefusesMissingRecordsAndUnknownTypes) {
  H264_SLICE_HEADER_PARAMS slice{};
  EXPECT_EQ(CENDRO_H264_PrepareSliceHeader(nullptr, nullptr, &pps_, &slice, 0, 0), 1);
  parameters_.frame_info[0].frame_type = FrameType::kAutomatic;
  // A marker value: the call reports 0 for this type yet must leave frame_num and the context's
  // counter as they were.
  slice.frame_num = 7;
  EXPECT_EQ(CENDRO_H264_PrepareSliceHeader(&parameters_, nullptr, &pps_, &slice, 0, 0), 0);
  EXPECT_EQ(slice.frame_num, 7u);
  EXPECT_EQ(slice.reference_values[1][0], 255);
  EXPECT_EQ(parameters_.frame_num_counter[0], 0u);
}

TEST(VideoParams, ReferenceBuffersComeFromTheirFields) {
  wire::CENDRO_VIDEO_PARAMS video{};
  // Every field gets a different value, so a mix-up between two of them fails a check.
  video.reference_slots[1][3] = {.luma = 0x1000, .side = 0x2000};
  video.reference_companions[0][16] = 7;
  video.colocated[2] = 0x3000;
  video.p_apsSrcNbrData = 0x4000;
  video.p_apsCavlc[7] = 0x5000;
  const ReferenceBuffers buffers = wire::ReferenceBuffersOf(video);
  EXPECT_EQ(buffers.slots[1][3].luma, 0x1000u);
  EXPECT_EQ(buffers.slots[1][3].side, 0x2000u);
  EXPECT_EQ(buffers.companions[0][16], 7u);
  EXPECT_EQ(buffers.colocated[2], 0x3000u);
  EXPECT_EQ(buffers.fixed[2], 0x4000u);
  EXPECT_EQ(buffers.fixed[10], 0x5000u);
}

}  // namespace
}  // namespace cendro

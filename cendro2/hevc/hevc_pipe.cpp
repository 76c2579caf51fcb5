// The pipe's registers for one run of an HEVC picture: geometry and format, the reference slots
// and their read channels, the source, firmware-data, statistics, reconstruction, co-located,
// neighbour and entropy channels, the HEVC parameter registers, and last the start words, whose
// order is part of the contract with the block.
#include <algorithm>

#include "base/arithmetic.h"
#include "cendro2/hevc/CHEVCController.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

constexpr uint32_t kOn = 0x80000001;
constexpr uint32_t kLowResContextChannels = 8;

struct FixedWord {
  uint32_t offset;
  uint32_t value;
};
constexpr FixedWord kFixedChannelWords[] = {
    {0x1120004, 0xC0},      {0x1120008, 0xC0},      {0x1120084, 0xC00140},  {0x1120088, 0xC000C0},
    {0x1120A44, 0x3A00010}, {0x1120A48, 0x2B40003}, {0x1120A84, 0x3B00010}, {0x1120A88, 0x2B70006},
    {0x1120AC4, 0x3C00010}, {0x1120AC8, 0x2BD0008}, {0x1120B08, 0x2C50003}, {0x1120B04, 0x3D00010},
    {0x1130004, 0x8},       {0x1130008, 0x2D00006}, {0x1130304, 0x780070},  {0x1130308, 0x2F60028},
    {0x1130384, 0x1100008}, {0x1130388, 0x33C0003}, {0x1130604, 0x1A80008}, {0x1130608, 0x3630006},
    {0x1130644, 0x1B00010}, {0x1130648, 0x3690008}, {0x1130704, 0x1D00008}, {0x1130708, 0x3790003},
};
constexpr FixedWord kFixedWriteWords[] = {
    {0x11304C4, 0x1580010}, {0x1130504, 0x1680010}, {0x1120104, 0x20000C0},
    {0x1120108, 0x18000C0}, {0x11304C8, 0x34F0004}, {0x1130508, 0x3530004},
};

uint32_t Align64(uint32_t value) { return (value + 63) & ~63u; }

}  // namespace

uint32_t CHEVCController::PictureSizeWord(uint32_t field_mask) const {
  const HEVC_SEQUENCE_HEADER_PARAMS& sps = records_->sps;
  return (((sps.pic_height_in_luma_samples + 15) / 16) & field_mask) << 16 |
         (((sps.pic_width_in_luma_samples + 15) / 16) & field_mask);
}

uint32_t CHEVCController::ReferenceChromaSize() const {
  const uint32_t units = ((enc_.width + 31) >> 4) & ~1u;
  const uint32_t format = enc_.chroma_format_idc;
  return units * (format == 3 ? 512 : format == 2 ? 256 : 128);
}

void CHEVCController::setPipe(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const HEVC_SEQUENCE_HEADER_PARAMS& sps = records_->sps;
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.pipe_context_id).slice;
  const bool inside = !lrme_enabled_;
  Print("+ CHEVCController::SetPipe\n");
  enc_.pass_two = picture.rc_update.pass_word == 2;
  r.write32(0x1110150, 1);
  (void)r.read32(0x1110100);
  (void)r.read32(0x1110104);
  if (inside) r.write32(0x1150174, 1);
  WriteFixedChannelWords();
  const uint32_t b = large_all_intra_ ? 1 : lrme_enabled_;
  r.write32(0x1110120, (enc_.lrme_context_id & 1) << 1 | (enc_.pipe_context_id & 1) << 2 | b << 3);

  // Neighbour restart offsets: reads one coding-tree row above the restart row, writes at it.
  const uint32_t w = enc_.pic_width_in_mbs / 2;
  if (context(enc_.pipe_context_id).restarted) {
    const uint32_t rows = enc_.encode_row_init / 4, n = nbr_pixel_bytes_;
    r.write32(0x1120A98, w * (rows - 1) * 0xC0);
    r.write32(0x1120A94, w * 0xC0);
    r.write32(0x1120AD8, n * w * (rows - 1));
    r.write32(0x1120AD4, n * w);
    r.write32(0x1130618, w * rows * 0xC0);
    r.write32(0x1130614, w * 0xC0);
    r.write32(0x1130658, rows * w * n);
    r.write32(0x1130654, n * w);
  } else {
    for (const uint32_t offset : {0x1120A98u, 0x1120A94u, 0x1120AD8u, 0x1120AD4u, 0x1130618u,
                                  0x1130614u, 0x1130658u, 0x1130654u})
      r.write32(offset, 0);
  }
  const uint32_t type = static_cast<uint32_t>(slice.slice_type);
  uint32_t configuration = 1 | (sps.bit_depth_luma_minus8 != 0) << 1 |
                           (sps.bit_depth_chroma_minus8 != 0) << 2 |
                           (sps.pic_width_in_luma_samples >= 192) << 4 | 0x40 | (type & 3) << 8 |
                           (enc_.chroma_format_idc & 3) << 10;
  if (search_range_ != 7) configuration |= (search_range_ & 7) << 12;
  r.write32(0x1110000, configuration);
  r.write32(0x1110004, PictureSizeWord(0x1FFF));
  if (inside) r.write32(0x1110008, PictureSizeWord(0x1FF));
  Print(
      "HEVC COMMON:: slice->num_ref_idx_l0_active_minus1 %d slice->num_ref_idx_l1_active_minus1 "
      "%d\n",
      slice.num_ref_idx_active_minus1[0], slice.num_ref_idx_active_minus1[1]);
  for (uint32_t& word : slot_words_) word = global_motion_ ? word & 0x1FF00000 : 0;
  luma_shadows_.fill(0x80000000);
  chroma_shadows_.fill(0x80000000);
  r.write32(0x11E0004, PictureSizeWord(0x1FFF));
  if (second_engine_) r.write32(0x11F0004, PictureSizeWord(0x1FFF));
  if (inside) {
    r.write32(0x11E0008, PictureSizeWord(0x1FFF));
    if (second_engine_) r.write32(0x11F0008, PictureSizeWord(0x1FFF));
    r.write32(0x115010C, PictureSizeWord(0x1FFF));
  }
  const uint32_t low_res_size =
      Align64(base::DivideRoundingUp(enc_.width, 32u) * 96) *
      base::DivideRoundingUp(base::DivideRoundingUp(enc_.height, 32u), 2u);
  for (uint32_t k = 0; k < kLowResContextChannels; ++k) {
    Print("HEVC COMMON:: low_res_results_addr[%d]:%08x\n", k, dma_bases_[k]);
    if (dma_bases_[k] != 0) r.write32(0x11206CC + 0x40 * k, dma_bases_[k]);
    r.write32(0x11206D0 + 0x40 * k, low_res_size);
    if (inside) {
      if (dma_bases_[k] != 0) r.write32(0x113004C + 0x40 * k, dma_bases_[k]);
      r.write32(0x1130050 + 0x40 * k, low_res_size);
      r.write32(0x1130064 + 0x40 * k, 0);
    }
    r.write32(0x11206C0 + 0x40 * k, 0);
  }
  ProgramReferences(picture, l0_count_, l1_count_);
  if (l0_count_ + l1_count_ == 0) {
    for (uint32_t k = 0; k < kLowResContextChannels; ++k) {
      r.write32(0x11206C0 + 0x40 * k, 0);
      r.write32(0x11206D0 + 0x40 * k, low_res_size);
    }
  }
  if (sps.bit_depth_luma_minus8 != 0 && enc_.chroma_format_idc != 0) {
    r.write32(0x11204C0, chroma_shadows_[0]);
    r.write32(0x1120500, chroma_shadows_[1]);
  }
  const uint32_t qp = enc_.qp[enc_.lookAheadPassRcIndex != 0];
  r.write32(0x1190268, (qp & 0x3F) << 20 |
                           (static_cast<uint32_t>(slice.num_ref_idx_active_minus1[0]) & 0xF) << 4 |
                           (static_cast<uint32_t>(slice.num_ref_idx_active_minus1[1]) & 0xF) << 8);
  const uint32_t row = enc_.encode_row_init & 0xFF;
  r.write32(0x1110108, row);
  if (inside) r.write32(0x1150104, row);
  r.write32(0x1190108, row);
  r.write32(0x11E0108, row);
  if (second_engine_) r.write32(0x11F0108, row);
  r.write32(0x11902A0, me_option_);
  ProgramContextHeight();
  ProgramSource(picture);
  ProgramFirmwareData(picture);
  // The parameter-set variant: where the slice's PPS id stands in the table of INIT.
  if (!alternate_mode_) {
    pps_variant_ = wire::kPpsIds;
    for (uint32_t i = 0; i < wire::kPpsIds; ++i) {
      if (enc_.pps_ids[i] == slice.slice_pic_parameter_set_id) {
        pps_variant_ = i;
        break;
      }
    }
  }
  ProgramReconstruction(picture);
  for (const FixedWord& word : kFixedWriteWords) r.write32(word.offset, word.value);
  ProgramColocated(picture);
  for (uint32_t k = 0; k < kLowResContextChannels; ++k) {
    r.write32(0x11206C4 + 0x40 * k, 0x2C00010 + k * 0x100000);
    r.write32(0x11206C8 + 0x40 * k, 0x27C0004 + k * 0x40000);
    if (inside) {
      r.write32(0x1130044 + 0x40 * k, (k + 1) * 0x80000 + 8);
      r.write32(0x1130048 + 0x40 * k, 0x2D60004 + k * 0x40000);
    }
  }
  ProgramNeighboursAndEntropy();
  r.write32(0x119026C, 0);
  Print("HEVC COMMON:: search_range: %x\n", search_range_);
  ProgramParameterRegisters(colocated_read_, picture.encoder_addr_src_colo);
  StartPipe();
  Print("- CHEVCController::SetPipe\n");
}

void CHEVCController::WriteFixedChannelWords() {
  for (const FixedWord& word : kFixedChannelWords) registers().write32(word.offset, word.value);
}

void CHEVCController::ProgramReferences(const wire::CENDRO_PICMGMT_PARAMS& picture, uint32_t l0,
                                        uint32_t l1) {
  const hal::Window r = registers();
  std::array<unsigned, 4> order{0, 1, 2, 3};
  if (search_range_ == 6 && l0 == 2 && l1 == 2) order = {0, 2, 1, 3};
  const uint32_t total = std::min(l0 + l1, 4u);
  for (uint32_t j = 0; j < total; ++j) {
    const bool list1 = j >= l0;
    const uint32_t index = list1 ? j - l0 : j;
    const unsigned s = order[j];
    const uint32_t v = (index << 16 & 0xF0000) | 0xC0000000 | (list1 ? 1u : 0u);
    slot_words_[s] = (slot_words_[s] & 0x1FF00000) | v;
    luma_shadows_[s] |= 1;
    chroma_shadows_[s] |= enc_.chroma_format_idc != 0 ? 1 : 0;
    r.write32(0x11E000C + 4 * s, v);
    r.write32(0x11E4118 + 4 * s, 0);
    if (!list1) r.write32(0x11E0010, v);
    if (second_engine_) {
      r.write32(0x11F000C + 4 * s, v);
      r.write32(0x11F4118 + 4 * s, 0);
    }
    if (!list1) r.write32(0x1110134, 0xDD3FEC);
    if (lrme_enabled_) r.write32(list1 ? 0x1330040 : 0x133003C + 4 * s, v);
    r.write32(0x131003C + 4 * s, v);
    if (!lrme_enabled_) r.write32(0x1150114 + 4 * s, 0xC0000000);
    ProgramReference(picture.references[list1 ? 1 : 0], index, s);
  }
  for (uint32_t s = 0; s < 4; ++s) r.write32(0x111000C + 4 * s, slot_words_[s]);
  if (search_range_ != 4 && search_range_ != 5) {
    for (uint32_t s = total; s < 4; ++s) {
      r.write32(0x11E000C + 4 * s, 0);
      r.write32(0x11E4118 + 4 * s, 0);
      if (second_engine_) {
        r.write32(0x11F000C + 4 * s, 0);
        r.write32(0x11F4118 + 4 * s, 0);
      }
      r.write32(0x131003C + 4 * s, 0);
    }
  }
}

void CHEVCController::ProgramReference(const wire::PicMgmtReferenceList& list, unsigned entry,
                                       unsigned slot) {
  const hal::Window r = registers();
  const uint32_t luma = 0x1120180 + 0x40 * slot;
  Print("HEVC COMMON:: encoder_ref_addr_luma_msb[%d][%d] = 0x%08x lsb = 0x%08x\n", slot, entry,
        list.luma_msb[entry], list.luma_lsb[entry]);
  r.write32(luma, luma_shadows_[slot] | uint32_t{reference_attribute_} << 16 | 0x10000000);
  r.write32(luma + 0x08, list.luma_msb[entry]);
  r.write32(luma + 0x0C, ReferenceLumaStride());
  if (enc_.chroma_format_idc != 0) {
    const uint32_t chroma = 0x11203C0 + 0x40 * slot;
    r.write32(chroma, chroma_shadows_[slot]);
    r.write32(chroma + 0x0C, list.chroma_msb[entry]);
    r.write32(chroma + 0x10, ReferenceChromaSize());
  }
  if (!lrme_enabled_) {
    const uint32_t low_res = 0x11205C0 + 0x40 * slot;
    r.write32(low_res, luma_shadows_[slot] | uint32_t{low_res_attribute_} << 16);
    r.write32(low_res + 0x0C, list.low_res_luma[entry]);
    r.write32(low_res + 0x10, (((enc_.width * 4 + 0x7C) & ~127u) + 0xC0) & ~255u);
  }
  r.write32(0x11206C0 + 0x80 * slot, kOn);
  r.write32(0x1120700 + 0x80 * slot, kOn);
  if (!lrme_enabled_) {
    r.write32(0x1130040 + 0x80 * slot, kOn);
    r.write32(0x1130080 + 0x80 * slot, kOn);
  }
}

void CHEVCController::ProgramContextHeight() {
  const hal::Window r = registers();
  uint32_t h = enc_.context_height_in_mb != 0 ? enc_.context_height_in_mb : enc_.pic_height_in_mbs;
  if (h < 9) h = 8;
  uint32_t h2 = h + enc_.encode_row_init + 6 <= enc_.pic_height_in_mbs
                    ? h
                    : enc_.pic_height_in_mbs - enc_.encode_row_init;
  if (h2 < 9) h2 = 8;
  const uint32_t h3 = (h2 + 3) & ~3u;
  Print("HEVC COMMON:: Adjusting contextHeight in MBs new = %d old = %d, init pos = %d \n", h3,
        enc_.context_height_in_mb, enc_.encode_row_init);
  enc_.context_height_in_mb = h;
  for (const uint32_t offset : {0x111010Cu, 0x119010Cu, 0x11E010Cu}) r.write32(offset, h3 & 0x1FE);
  if (second_engine_) r.write32(0x11F010C, h3 & 0x1FE);
  if (!lrme_enabled_) r.write32(0x1150108, h3 & 0x1FE);
  r.write32(0x1110114, enc_.encode_row_init & 0xFFF);
  r.write32(0x1110118, h3 & 0x1FFE);
}

void CHEVCController::ProgramSource(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const wire::PicMgmtSource& source = picture.source;
  Print("HEVC COMMON:: encoder_addr_src_luma:%08x\n", source.encoder_addr_src_luma);
  Print("HEVC COMMON:: encoder_addr_src_chroma:%08x\n", source.encoder_addr_src_chroma);
  Print("HEVC COMMON:: stride_source_luma:%d, stride_source_chroma:%d\n", source.stride_source_luma,
        source.stride_source_chroma);
  const uint32_t luma_stride = compressed_source_ ? source.luma_payload : source.stride_source_luma;
  r.write32(0x1120010, source.encoder_addr_src_luma);
  r.write32(0x1120014, luma_stride);
  r.write32(0x1120000, kOn);
  r.write32(0x1120040, source_option_ & 3);
  r.write32(0x1120140, source_option_ & 3);
  const uint32_t luma_position =
      ((source.crop_x + source.luma_x) & 0xFFFF) | (source.crop_y + source.luma_y) << 16;
  r.write32(0x1120024, luma_position);
  if (source_chroma_format_ != 0) {
    r.write32(0x1120090, source.encoder_addr_src_chroma);
    r.write32(0x11200C0, source_option_ >> 2);
    r.write32(0x1120094, compressed_source_ ? source.chroma_payload : source.stride_source_chroma);
    r.write32(0x1120080, kOn);
    const uint32_t format = enc_.chroma_format_idc;
    const uint32_t x = format == 3 ? source.crop_x : source.crop_x / 2;
    const uint32_t y = format == 1 ? source.crop_y / 2 : source.crop_y;
    r.write32(0x11200A4, format == 0 ? 0 : (x + source.chroma_x) | (y + source.chroma_y) << 16);
  }
  const uint32_t large = large_all_intra_ && enc_.width > 4096 && enc_.height > 4096 ? 1 : 0;
  if (compressed_source_) {
    r.write32(0x1120018, source.luma_header);
    r.write32(0x112001C, source.luma_header + source.luma_header_size);
    r.write32(0x1120098, source.chroma_header);
    r.write32(0x112009C, source.chroma_header + source.chroma_header_size);
    r.write32(0x1120020,
              (source.luma_mode & 3u) | large << 2 | (source.luma_enable & 1u) << 8 | 0x80000400);
    r.write32(0x11200A0, uint32_t{source_chroma_format_ != 0} << 31 | large << 2 |
                             (source.chroma_mode & 3u) | (source.chroma_enable & 1u) << 8 | 0x400);
  }
  const uint32_t format_word = uint32_t{pix_pck_} << 16 | (enc_.pixel_format_code & 0xFF) << 8;
  for (const uint32_t offset : {0x112010Cu, 0x112000Cu, 0x112008Cu}) r.write32(offset, format_word);
  if (!lrme_enabled_) {
    r.write32(0x1120110, source.encoder_addr_src_luma);
    r.write32(0x1120124, luma_position);
    r.write32(0x1120114, luma_stride);
    if (compressed_source_) {
      r.write32(0x1120118, source.luma_header);
      r.write32(0x112011C, source.luma_header + source.luma_header_size);
      r.write32(0x1120120,
                (source.luma_mode & 3u) | large << 2 | (source.luma_enable & 1u) << 8 | 0x80000000);
    }
    if (!large_all_intra_) r.write32(0x1120100, kOn);
  }
}

void CHEVCController::ProgramFirmwareData(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const bool short_records = picture.rc_update.frame_option != 0;
  const uint32_t blocks =
      base::DivideRoundingUp(enc_.height, 32u) * base::DivideRoundingUp(enc_.width, 32u);
  const uint32_t r2 = base::DivideRoundingUp(enc_.encode_row_init, 2u);
  const uint32_t w2 = base::DivideRoundingUp(enc_.pic_width_in_mbs, 2u);
  if (fw_override_ || short_records) {
    const uint32_t record = short_records ? 0x20 : 0x180;
    uint32_t address = picture.source.encoder_addr_fw_data;
    if (context(enc_.pipe_context_id).restarted) address += r2 * record * w2;
    r.write32(0x1120B18, record);
    r.write32(0x1120B0C, address);
    r.write32(0x1120B10, Align64(record * blocks));
    r.write32(0x1120B00, kOn);
    Print("HEVC COMMON:: encoder_addr_fw_data:%08x\n", address);
  } else {
    r.write32(0x1120B18, 0x400);
    r.write32(0x1120B10, 0x40);
    r.write32(0x1120B00, 0);
  }
  if (luma_variance_switches_[0] || luma_variance_switches_[1]) {
    const uint32_t restart = context(enc_.pipe_context_id).restarted ? r2 * w2 * 0x270 : 0;
    r.write32(0x113070C, picture.source.stats_DMA_addr + restart);
    r.write32(0x1130710, Align64(blocks * 0x270));
    r.write32(0x1130700, kOn);
  } else {
    r.write32(0x1130710, 0x40);
    r.write32(0x1130700, 0);
  }
}

void CHEVCController::ProgramReconstruction(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  Print("HEVC COMMON:: encoder_addr_dst_luma_msb= 0x%08x lsb = 0x%08x\n", picture.recon[0],
        picture.recon[1]);
  Print("HEVC COMMON:: encoder_addr_dst_chroma_msb = 0x%08x lsb = 0x%08x\n", picture.recon[2],
        picture.recon[3]);
  const uint32_t attribute = uint32_t{reference_attribute_} << 16;
  if (large_all_intra_) {
    r.write32(0x1130240, attribute);
    if (enc_.chroma_format_idc != 0) r.write32(0x1130300, 0);
    return;
  }
  r.write32(0x1130244, picture.recon[0]);
  r.write32(0x1130248, ReferenceLumaStride());
  r.write32(0x1130240, attribute | kOn);
  if (enc_.chroma_format_idc != 0) {
    r.write32(0x113030C, picture.recon[2]);
    r.write32(0x1130310, ReferenceChromaSize());
    r.write32(0x1130300, kOn);
    r.write32(0x1130344, 0xE80028);
    r.write32(0x1130348, 0x31E001E);
  }
}

void CHEVCController::ProgramColocated(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.pipe_context_id).slice;
  const HEVC_SEQUENCE_HEADER_PARAMS& sps = records_->sps;
  const uint32_t size = ColocatedSize();
  (void)sps;
  const uint32_t offset = enc_.encode_row_init == 0
                              ? 0
                              : (enc_.encode_row_init / 2) * (enc_.pic_width_in_mbs / 2) * 32 - 64;
  Print("HEVC COMMON:: encoder_addr_src_colo:%08x\n", picture.encoder_addr_src_colo);
  colocated_read_ = (slice.slice_type != SliceType::kI && slice.slice_temporal_mvp_enabled_flag) ||
                    num_fp_cpu_cand_ != 0;
  if (colocated_read_) {
    r.write32(0x1120A4C, picture.encoder_addr_src_colo + offset);
    r.write32(0x1120A50, size - offset);
    r.write32(0x1120A40, kOn);
    r.write32(0x119025C, uint32_t{picture.encoder_addr_src_colo != 0} << 1);
  } else {
    r.write32(0x1120A40, 0);
  }
  Print("HEVC COMMON:: encoder_addr_dst_colo:%08x\n", picture.encoder_addr_dst_colo);
  HevcPipeContext& current = context(enc_.pipe_context_id);
  current.colocated_destination = picture.encoder_addr_dst_colo;
  if (picture.encoder_addr_dst_colo != 0) {
    r.write32(0x113038C, picture.encoder_addr_dst_colo + offset);
    r.write32(0x1130390, size - offset);
    r.write32(0x1130380, kOn);
    r.write32(0x1130398, 0);
  } else {
    r.write32(0x1130390, 0x40);
    r.write32(0x1130380, 0);
  }
}

uint32_t CHEVCController::ColocatedSize() const {
  const HEVC_SEQUENCE_HEADER_PARAMS& sps = records_->sps;
  return ((((sps.pic_width_in_luma_samples + 16) & ~31u) *
           ((sps.pic_height_in_luma_samples + 16) >> 5)) +
          32) &
         ~63u;
}

void CHEVCController::ProgramNeighboursAndEntropy() {
  const hal::Window r = registers();
  r.write32(0x1120A8C, nbr_info_);
  r.write32(0x1120ACC, nbr_pixels_);
  r.write32(0x113060C, nbr_info_);
  r.write32(0x113064C, nbr_pixels_);
  r.write32(0x1120A90, nbr_info_size_);
  r.write32(0x1130610, nbr_info_size_);
  r.write32(0x1120AD0, nbr_pixel_size_);
  r.write32(0x1130650, nbr_pixel_size_);
  const bool on = enc_.pic_height_in_mbs >= 5;
  r.write32(0x1120A80, on ? 0x90000001 : 0);
  for (const uint32_t offset : {0x1120AC0u, 0x1130640u, 0x1130600u})
    r.write32(offset, on ? kOn : 0);
  r.write32(0x11304E8, 0);
  r.write32(0x1130528, 0);
  const uint32_t c = enc_.pipe_context_id & 1;
  Print("HEVC COMMON:: encoder_addr_entropy[%d][%d]:%08x\n", c, 0, entropy_[c]);
  Print("HEVC COMMON:: encoder_addr_entropy[%d][%d]:%08x\n", c, 1, entropy_[2 + c]);
  r.write32(0x11304CC, entropy_[c]);
  r.write32(0x11304D0, entropy_sizes_[c]);
  r.write32(0x113050C, entropy_[2 + c]);
  r.write32(0x1130510, entropy_sizes_[2 + c]);
  r.write32(0x11304C0, kOn);
  r.write32(0x1130500, kOn);
  for (const uint32_t offset :
       {0x11304DCu, 0x11304D4u, 0x113051Cu, 0x1130514u, 0x11209D4u, 0x1120A14u})
    r.write32(offset + 4 * c, 0);
  for (uint32_t k = 0; k < kLowResContextChannels; ++k) {
    const uint32_t at = 0x40 * k + 4 * c;
    r.write32(0x11206DC + at, 0);
    r.write32(0x11206D4 + at, 0);
    if (!lrme_enabled_) {
      r.write32(0x113005C + at, 0);
      r.write32(0x1130054 + at, 0);
    }
  }
}

void CHEVCController::ProgramParameterRegisters(bool colocated_read, uint32_t colocated_source) {
  const hal::Window r = registers();
  const HEVC_SEQUENCE_HEADER_PARAMS& sps = records_->sps;
  HevcPipeContext& current = context(enc_.pipe_context_id);
  const HEVC_SLICE_HEADER_PARAMS& slice = current.slice;
  std::array<uint32_t, 128>& image = current.image;
  image[0] = (colocated_read ? uint32_t{colocated_source != 0} << 1 : 0) |
             uint32_t{idr_period_ != 0} << 2 | 1u << 4 | (search_range_ & 7) << 12;
  image[1] = PictureSizeWord(0x1FFF);
  image[2] = (sps.bit_depth_luma_minus8 & 0xFu) | (sps.bit_depth_chroma_minus8 & 0xFu) << 4;
  image[3] = sps_word_;
  const auto offset_of = [&](const int32_t* entries) {
    if (pps_variant_ >= wire::kPpsIds - 1) return 0u;
    const int32_t value = entries[pps_variant_];
    return value == static_cast<int32_t>(0xCDCDCDCD) ? 0u : static_cast<uint32_t>(value) & 0x1F;
  };
  const HEVC_PICTURE_HEADER_PARAMS& pps = records_->pps;
  image[4] = (pps_word_ & ~0x1F1Fu) | offset_of(pps.pps_cb_qp_offset) |
             offset_of(pps.pps_cr_qp_offset) << 8;
  image[11] = uint32_t{slice.dependent_slice_segment_flag} |
              (static_cast<uint32_t>(slice.slice_type) & 3) << 1 |
              uint32_t{slice.slice_temporal_mvp_enabled_flag} << 3 |
              uint32_t{slice.slice_sao_luma_flag} << 4 |
              uint32_t{slice.slice_sao_chroma_flag} << 5 | uint32_t{slice.mvd_l1_zero_flag} << 6 |
              uint32_t{pps.sign_data_hiding_enabled_flag} << 7 |
              uint32_t{slice.cabac_init_flag} << 8 | uint32_t{slice.collocated_from_l0_flag} << 9 |
              (slice.five_minus_max_num_merge_cand & 7) << 10 |
              uint32_t{slice.cu_chroma_qp_offset_enabled_flag} << 13;
  for (const uint32_t k : {0u, 1u, 2u, 3u, 4u}) r.write32(0x1310000 + 4 * k, image[k]);
  Print("HEVC PIPE:: PicSizeInMbs.all %x\n", image[1]);
  for (uint32_t i = 0; i < 6; ++i) {
    r.write32(0x1310014 + 4 * i, (static_cast<uint32_t>(pps.range.cb_qp_offset_list[i]) & 0x1F) |
                                     (static_cast<uint32_t>(pps.range.cr_qp_offset_list[i]) & 0x1F)
                                         << 8);
  }
  r.write32(0x131002C, image[11]);
  Print("HEVC PIPE:: SliceHeader.all %x\n", image[11]);
  r.write32(0x1310030, (static_cast<uint32_t>(slice.num_ref_idx_active_minus1[0]) & 0xF) |
                           (static_cast<uint32_t>(slice.num_ref_idx_active_minus1[1]) & 0xF) << 4 |
                           (slice.collocated_ref_idx & 0xF) << 16);
  r.write32(0x1310038, enc_.qp[enc_.lookAheadPassRcIndex != 0] & 0x3Fu);
  for (uint32_t k = 19; k <= 53; ++k) r.write32(0x1310000 + 4 * k, image[k]);
}

void CHEVCController::StartPipe() {
  const hal::Window r = registers();
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.pipe_context_id).slice;
  const bool inside = !lrme_enabled_;
  if (inside) {
    const uint32_t word = r.read32(0x1110138);
    r.write32(0x1110138, large_all_intra_ ? word & ~2u : word | 2u);
  }
  r.write32(0x1110138, r.read32(0x1110138) | 0x20);
  r.write32(0x1350200, 3);
  const uint32_t b = large_all_intra_ ? 8 : uint32_t{lrme_enabled_} << 3;
  r.write32(0x1110120, (enc_.pipe_context_id & 1) << 2 | (enc_.lrme_context_id & 1) << 1 | b | 1);
  if (!enc_.mcpu_enable && !enc_.mcpu_direct_start) r.write32(0x1190100, 3);
  if (enc_.mcpu_enable && enc_.mcpu_direct_start) {
    for (const uint32_t offset :
         {0x1188008u, 0x1168008u, 0x1328008u, 0x1368008u, 0x1388008u, 0x13C8008u})
      r.write32(offset, 1);
  }
  if (slice.slice_type != SliceType::kI) {
    for (const uint32_t offset : {0x11E0104u, 0x11E4110u, 0x11E8110u}) r.write32(offset, 1);
    if (second_engine_)
      for (const uint32_t offset : {0x11F0104u, 0x11F4110u, 0x11F8110u}) r.write32(offset, 1);
    for (const uint32_t offset : {0x11E0100u, 0x11E4100u, 0x11E8100u}) r.write32(offset, 3);
    if (second_engine_)
      for (const uint32_t offset : {0x11F0100u, 0x11F4100u, 0x11F8100u}) r.write32(offset, 3);
  }
  if (!large_all_intra_ && inside) {
    r.write32(0x111011C, (enc_.pipe_context_id & 1) << 1 | 1);
    r.write32(0x1150100, 3);
  }
}

}  // namespace cendro

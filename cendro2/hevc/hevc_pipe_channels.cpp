// The pipe's picture channels for one run of an HEVC picture: the source, the firmware data and
// statistics, the reconstruction with its compressed form and 10-bit second chroma plane, the
// scaled low-resolution picture, the co-located motion, the neighbour data and the entropy
// streams. The short P programming writes only what changes from frame to frame and leaves each
// channel's control word as the last full programming left it, except that it arms the statistics
// channel again when the frame asks for statistics.
#include "base/arithmetic.h"
#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/wire/encoder_registers.h"
#include "cendro2/wire/hevc_mcpu_images.h"

namespace cendro {
namespace {

// Bits 31 and 0 form the word that starts a channel. Where a channel also takes an attribute, it
// is shifted to bit 16 and up and ORed in, so bit 0 stays free for this constant.
constexpr uint32_t kOn = 0x80000001;
namespace ch = wire::dma_channel;
namespace low_res = wire::low_res_channels;
namespace pictures = wire::picture_channels;
namespace source_words = wire::source_channel;
namespace recon = wire::recon_channels;
namespace colocated = wire::colocated_channels;
namespace neighbours = wire::neighbour_channels;
namespace block_data = wire::block_data_channels;
namespace entropy = wire::entropy_channels;
// Register bases of the two HEVC entropy streams. Each base covers both pipe contexts: their
// counter and progress words sit side by side, four bytes apart, and ProgramEntropy picks one with
// 4 * c.
constexpr uint32_t kEntropyOutputs[entropy::kHevcStreams] = {
    entropy::kHevcOutputs, entropy::Stream(entropy::kHevcOutputs, 1)};
constexpr uint32_t kEntropyInputs[entropy::kHevcStreams] = {
    entropy::kHevcInputs, entropy::Stream(entropy::kHevcInputs, 1)};
/// Bytes of statistics a 32x32 block.
constexpr uint32_t kStatisticsBytes = sizeof(wire::HevcBlockStatistics);

// Rounds up to a multiple of 64: 0 stays 0, 64 stays 64 and 65 becomes 128.
uint32_t Align64(uint32_t value) { return (value + 63) & ~63u; }

}  // namespace

// Points the pipe's source channels at the picture. Addresses, strides, crop and format are
// rewritten on every run, while the start words are written on a full run only. The low-resolution
// search has its own source channel, which is given the same luma picture here unless
// lrme_enabled_ is set.
void CHEVCController::ProgramSource(const wire::CENDRO_PICMGMT_PARAMS& picture, PipeRun run) {
  const hal::Window r = registers();
  const bool full = run == PipeRun::kFull;
  const wire::PicMgmtSource& source = picture.source;
  Print("HEVC COMMON:: encoder_addr_src_luma:%08x\n", source.encoder_addr_src_luma);
  Print("HEVC COMMON:: encoder_addr_src_chroma:%08x\n", source.encoder_addr_src_chroma);
  Print("HEVC COMMON:: stride_source_luma:%d, stride_source_chroma:%d\n", source.stride_source_luma,
        source.stride_source_chroma);
  // For a compressed source the stride register carries the payload value from the picture
  // parameters instead of a line stride. The low-resolution source channel below reuses this
  // choice.
  const uint32_t luma_stride = compressed_source_ ? source.luma_payload : source.stride_source_luma;
  r.write32(wire::picture_channels::kSourceLumaAddress, source.encoder_addr_src_luma);
  r.write32(wire::picture_channels::kSourceLumaStride, luma_stride);
  if (full) r.write32(wire::picture_channels::kSourceLuma, kOn);
  // source_option_ packs two settings: the low two bits go to luma and to the low-resolution
  // source, the bits above them to chroma. A value of 9 gives luma 1 and chroma 2.
  r.write32(pictures::kSourceLuma + source_words::kOption, source_option_ & 3);
  r.write32(wire::lrme::kSource + source_words::kOption, source_option_ & 3);
  // x goes in the low half and y in the high half, so a crop of (8, 16) with no plane offset gives
  // 0x00100008. The mask keeps an x sum beyond 16 bits out of the y half.
  const uint32_t luma_position =
      ((source.crop_x + source.luma_x) & 0xFFFF) | (source.crop_y + source.luma_y) << 16;
  r.write32(wire::picture_channels::kSourceCrop, luma_position);
  // Whether there is a chroma plane to fetch depends on the source's format, but the crop below is
  // scaled by the encoded format. The two can differ: a source with chroma encoded as 4:0:0 still
  // has its chroma channel programmed, with a zero crop.
  if (source_chroma_format_ != 0) {
    r.write32(wire::picture_channels::kSourceChromaAddress, source.encoder_addr_src_chroma);
    r.write32(pictures::kSourceChroma + source_words::kOption, source_option_ >> 2);
    r.write32(wire::picture_channels::kSourceChromaStride,
              compressed_source_ ? source.chroma_payload : source.stride_source_chroma);
    if (full) r.write32(wire::picture_channels::kSourceChroma, kOn);
    const uint32_t format = enc_.chroma_format_idc;
    // The luma crop is converted to chroma samples before the plane's own offset is added. A crop
    // of (64, 32) becomes (32, 16) for 4:2:0, (32, 32) for 4:2:2 and stays (64, 32) for 4:4:4.
    const uint32_t x = format == 3 ? source.crop_x : source.crop_x / 2;
    const uint32_t y = format == 1 ? source.crop_y / 2 : source.crop_y;
    r.write32(pictures::kSourceChroma + source_words::kCrop,
              format == 0 ? 0 : (x + source.chroma_x) | (y + source.chroma_y) << 16);
  }
  // Both dimensions must exceed 4096, so a 4096x4096 picture gives 0. The flag lands in bit 2 of
  // each layout word below.
  const uint32_t large = large_all_intra_ && enc_.width > 4096 && enc_.height > 4096 ? 1 : 0;
  // A compressed source also needs its header range, given as a start address and the address just
  // past the end. The chroma header registers are written even when the source has no chroma; bit
  // 31 of the chroma layout word then stays clear.
  if (compressed_source_) {
    r.write32(pictures::kSourceLuma + source_words::kHeader, source.luma_header);
    r.write32(pictures::kSourceLuma + source_words::kHeaderEnd,
              source.luma_header + source.luma_header_size);
    r.write32(pictures::kSourceChroma + source_words::kHeader, source.chroma_header);
    r.write32(pictures::kSourceChroma + source_words::kHeaderEnd,
              source.chroma_header + source.chroma_header_size);
    r.write32(pictures::kSourceLuma + source_words::kLayout,
              (source.luma_mode & 3u) | large << 2 | (source.luma_enable & 1u) << 8 | 0x80000400);
    r.write32(pictures::kSourceChroma + source_words::kLayout,
              uint32_t{source_chroma_format_ != 0} << 31 | large << 2 | (source.chroma_mode & 3u) |
                  (source.chroma_enable & 1u) << 8 | 0x400);
  }
  // The low byte of the pixel format sits in bits 8 to 15 and the packing flag starts at bit 16.
  // Luma, chroma and low-resolution source channels get the same word, whether or not
  // lrme_enabled_ is set.
  const uint32_t format_word = uint32_t{pix_pck_} << 16 | (enc_.pixel_format_code & 0xFF) << 8;
  for (const uint32_t offset :
       {wire::lrme::kSource + source_words::kFormat, pictures::kSourceFormat,
        pictures::kSourceChroma + source_words::kFormat})
    r.write32(offset, format_word);
  // With the low-resolution search in a separate stage, the pipe's own low-resolution source needs
  // no address, crop or start. Just its option and format words have been written by this point.
  if (lrme_enabled_) return;
  r.write32(wire::lrme::kSourceLumaAddress, source.encoder_addr_src_luma);
  r.write32(wire::lrme::kSource + source_words::kCrop, luma_position);
  r.write32(wire::lrme::kSourceLumaStride, luma_stride);
  if (compressed_source_) {
    r.write32(wire::lrme::kSource + source_words::kHeader, source.luma_header);
    r.write32(wire::lrme::kSource + source_words::kHeaderEnd,
              source.luma_header + source.luma_header_size);
    // Same fields as the pipe's luma layout word, but without bit 10 (0x400).
    r.write32(wire::lrme::kSource + source_words::kLayout,
              (source.luma_mode & 3u) | large << 2 | (source.luma_enable & 1u) << 8 | 0x80000000);
  }
  if (full && !large_all_intra_) r.write32(wire::lrme::kSource, kOn);
}

// Programs two per-block buffers, firmware data going in and statistics coming out, both laid out
// as one record per 32x32 block in raster order. A buffer that is not wanted has its channel
// switched off on a full run; a short run then leaves it as it is.
void CHEVCController::ProgramFirmwareData(const wire::CENDRO_PICMGMT_PARAMS& picture, PipeRun run) {
  const hal::Window r = registers();
  const bool full = run == PipeRun::kFull;
  const bool short_records = picture.rc_update.frame_option != 0;
  const uint32_t blocks =
      base::DivideRoundingUp(enc_.height, 32u) * base::DivideRoundingUp(enc_.width, 32u);
  // encode_row_init and pic_width_in_mbs count 16-pixel units, so halving them, rounded up, gives
  // 32x32 blocks. After a restart the addresses skip the rows already done: at 1920 wide, row 34
  // and 0x180-byte records, that is 17 * 60 * 0x180 = 0x5FA00 bytes.
  const uint32_t r2 = base::DivideRoundingUp(enc_.encode_row_init, 2u);
  const uint32_t w2 = base::DivideRoundingUp(enc_.pic_width_in_mbs, 2u);
  const bool restarted = context(enc_.pipe_context_id).restarted;
  // A non-zero frame_option selects 0x20-byte records and turns the channel on by itself, taking
  // precedence over the 0x180-byte records of fw_override_. The size covers the whole picture,
  // rounded to 64: a 160x96 picture has 15 blocks, so short records take 480 bytes, programmed as
  // 512.
  if (fw_override_ || short_records) {
    const uint32_t record = short_records ? 0x20 : 0x180;
    uint32_t address = picture.source.encoder_addr_fw_data;
    if (restarted) address += r2 * record * w2;
    r.write32(block_data::kFirmwareData + block_data::kElementSize, record);
    r.write32(block_data::kFirmwareData + ch::kAddress, address);
    r.write32(block_data::kFirmwareData + ch::kSize, Align64(record * blocks));
    if (full) r.write32(block_data::kFirmwareData, kOn);
    Print("HEVC COMMON:: encoder_addr_fw_data:%08x\n", address);
    Print("HEVC COMMON:: encoder_addr_fw_data sz:%08x struct size %d\n", Align64(record * blocks),
          record);
  } else if (full) {
    r.write32(block_data::kFirmwareData + block_data::kElementSize, 0x400);
    r.write32(block_data::kFirmwareData + ch::kSize, 0x40);
    r.write32(block_data::kFirmwareData, 0);
  }
  // Either luma variance switch is enough to request statistics. The restart offset follows the
  // same block rows as the firmware data, scaled by the statistics record size, so both buffers
  // stay in step.
  if (luma_variance_switches_[0] || luma_variance_switches_[1]) {
    const uint32_t restart = restarted ? r2 * w2 * kStatisticsBytes : 0;
    const uint32_t address = picture.source.stats_DMA_addr + restart;
    r.write32(block_data::kStatistics + ch::kAddress, address);
    r.write32(block_data::kStatistics + ch::kSize, Align64(blocks * kStatisticsBytes));
    r.write32(block_data::kStatistics, kOn);
    Print("HEVC COMMON:: stats_DMA_addr:%08x\n", address);
    Print("HEVC COMMON:: statsDMABufferSz:%08x\n", Align64(blocks * kStatisticsBytes));
  } else if (full) {
    r.write32(block_data::kStatistics + ch::kSize, 0x40);
    r.write32(block_data::kStatistics, 0);
  }
}

// The meaning of picture.recon depends on the mode. With compression, entry 1 goes to the luma
// address register and entry 0 is the payload; without it, entry 0 is the luma plane itself. Entry
// 2 is chroma in both modes, and entry 3 is left to ProgramSecondChromaPlane.
void CHEVCController::ProgramReconstruction(const wire::CENDRO_PICMGMT_PARAMS& picture,
                                            PipeRun run) {
  const hal::Window r = registers();
  const bool full = run == PipeRun::kFull;
  Print("HEVC COMMON:: encoder_addr_dst_luma_msb= 0x%08x lsb = 0x%08x\n", picture.recon[0],
        picture.recon[1]);
  Print("HEVC COMMON:: encoder_addr_dst_chroma_msb = 0x%08x lsb = 0x%08x\n", picture.recon[2],
        picture.recon[3]);
  const uint32_t attribute = uint32_t{reference_attribute_} << 16;
  const uint32_t option_word = uint32_t{compressed_option_} << 9;
  // In this mode no reconstruction is written out: the luma control word gets its attribute
  // without the start bits and chroma is set to 0. Nothing here changes between frames, so a short
  // run returns at once.
  if (large_all_intra_) {
    if (!full) return;
    if (compressed_pictures_) r.write32(recon::kLumaMode, option_word | 0x503);
    r.write32(recon::kLuma, attribute);
    if (enc_.chroma_format_idc != 0) r.write32(recon::kChroma, 0);
    return;
  }
  if (compressed_pictures_) {
    r.write32(recon::kLumaAddress, picture.recon[1]);
    r.write32(recon::kLumaStride, CompressedHeaderStride());
    // Unlike the uncompressed path below, this writes the luma control word on short runs as well.
    r.write32(recon::kLuma, attribute | kOn);
    r.write32(recon::kLumaPayload, picture.recon[0]);
    r.write32(recon::kLumaPayloadEnd, picture.recon[0] + CompressedPayloadSize());
    // A resumed run continues the compressed writer where the last run of the frame left it.
    const auto words = enc_.encode_row_init == 0 ? std::array<uint32_t, 2>{0, FirstCompressedWord()}
                                                 : compressed_restart_words_;
    // These two words tell the compressed writer where to continue. At row 0 they are 0 and
    // FirstCompressedWord(); at a later row they come from compressed_restart_words_, which must
    // hold the values of this same frame's previous run by then.
    r.write32(recon::kLumaProgress, words[0]);
    r.write32(recon::kLumaProgress + 4, words[1]);
    // A full run differs from a short one by bit 10 (0x400) alone.
    r.write32(recon::kLumaMode, option_word | (full ? 0x503 : 0x103));
  } else {
    r.write32(recon::kLumaAddress, picture.recon[0]);
    r.write32(recon::kLumaStride, ReferenceLumaStride());
    if (full) r.write32(recon::kLuma, attribute | kOn);
  }
  if (enc_.chroma_format_idc != 0) {
    r.write32(recon::kChromaAddress, picture.recon[2]);
    r.write32(recon::kChromaStride, ReferenceChromaSize());
    if (full) {
      r.write32(recon::kChroma, kOn);
      r.write32(recon::kChromaSecondConfigA, 0xE80028);
      r.write32(recon::kChromaSecondConfigB, 0x31E001E);
    }
  }
}

// Starting value of the second progress word: width times a padded macroblock row count times the
// luma bit depth. The table is not a plain round-up to four: 68 rows stay 68 and 67 become 68, but
// 45 become 47 and 46 become 49. For 1280x720 at 8 bits the result is 1280 * 47 * 8 = 481280.
uint32_t CHEVCController::FirstCompressedWord() const {
  const uint32_t m = enc_.height / 16;
  constexpr uint32_t kExtraRows[] = {0, 3, 5, 4};
  const uint32_t rows = (m & ~3u) + kExtraRows[m % 4];
  return enc_.width * rows * (sps().bit_depth_luma_minus8 + 8);
}

// The plane is used when luma is deeper than 8 bits and the picture has chroma. In other cases the
// channel's registers are not touched at all.
void CHEVCController::ProgramSecondChromaPlane(const wire::CENDRO_PICMGMT_PARAMS& picture,
                                               PipeRun run) {
  if (sps().bit_depth_luma_minus8 == 0 || enc_.chroma_format_idc == 0) return;
  const hal::Window r = registers();
  r.write32(recon::kChromaSecondAddress, picture.recon[3]);
  r.write32(recon::kChromaSecond + ch::kSize, SecondChromaPlaneSize());
  if (run == PipeRun::kFull) r.write32(recon::kChromaSecond, kOn);
}

// Sets where the pipe writes the scaled-down luma. When lrme_enabled_ is set the channel is left
// alone.
void CHEVCController::ProgramScaledLowRes(const wire::CENDRO_PICMGMT_PARAMS& picture, PipeRun run) {
  if (lrme_enabled_) return;
  const hal::Window r = registers();
  Print("HEVC COMMON:: low_res_scaled_luma_addr :%08x\n", picture.low_res_reference);
  const uint32_t width_in_mbs = (enc_.width + 15) / 16;
  // A resumed run skips finished rows in steps of four macroblock rows, with 0x100 bytes for each
  // group of four macroblocks across. At 1920 wide there are 30 groups, so row 8 starts at 2 * 30
  // * 0x100 = 0x3C00.
  r.write32(
      low_res::kScaledLuma + ch::kAddress,
      picture.low_res_reference + (enc_.encode_row_init / 4) * ((width_in_mbs + 3) / 4) * 0x100);
  r.write32(low_res::kScaledLuma + ch::kSize, LowResStride());
  if (run == PipeRun::kFull && !large_all_intra_) {
    r.write32(low_res::kScaledLuma, uint32_t{low_res_attribute_} << 16 | kOn);
    r.write32(low_res::kScaledLuma + low_res::kCounters, 0);
  }
}

// Programs the motion data read from the co-located picture and the motion data stored for later
// pictures. Both buffers have the same layout, so one size and one resume offset serve both.
void CHEVCController::ProgramColocated(const wire::CENDRO_PICMGMT_PARAMS& picture, PipeRun run) {
  const hal::Window r = registers();
  const bool full = run == PipeRun::kFull;
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.pipe_context_id).slice;
  const uint32_t size = ColocatedSize();
  // The data takes 32 bytes per 32x32 block, and a resumed run starts 64 bytes before its row. At
  // 1920 wide, row 34 gives 17 * 60 * 32 - 64 = 32576. The size shrinks by the same amount, which
  // keeps the end of the buffer fixed.
  const uint32_t offset = enc_.encode_row_init == 0
                              ? 0
                              : (enc_.encode_row_init / 2) * (enc_.pic_width_in_mbs / 2) * 32 - 64;
  Print("HEVC COMMON:: encoder_addr_src_colo:%08x\n", picture.encoder_addr_src_colo);
  colocated_read_ = (slice.slice_type != SliceType::kI && slice.slice_temporal_mvp_enabled_flag) ||
                    num_fp_cpu_cand_ != 0;
  if (colocated_read_) {
    r.write32(colocated::kSource + ch::kAddress, picture.encoder_addr_src_colo + offset);
    r.write32(colocated::kSource + ch::kSize, size - offset);
    if (full) {
      r.write32(colocated::kSource, kOn);
      r.write32(wire::motion_est::kColocated, uint32_t{picture.encoder_addr_src_colo != 0} << 1);
    }
  } else {
    // Written on both kinds of run, because slice type and the temporal flag can change from one
    // frame to the next.
    r.write32(colocated::kSource, 0);
  }
  Print("HEVC COMMON:: encoder_addr_dst_colo:%08x\n", picture.encoder_addr_dst_colo);
  context(enc_.pipe_context_id).colocated_destination = picture.encoder_addr_dst_colo;
  // A zero address means this picture's motion is not stored. The context records the address in
  // either case, so zero there carries the same meaning.
  if (picture.encoder_addr_dst_colo != 0) {
    r.write32(colocated::kDestination + ch::kAddress, picture.encoder_addr_dst_colo + offset);
    r.write32(colocated::kDestination + ch::kSize, size - offset);
    if (full) {
      r.write32(colocated::kDestination, kOn);
      r.write32(colocated::kDestination + colocated::kCleared, 0);
    }
  } else if (full) {
    r.write32(colocated::kDestination + ch::kSize, 0x40);
    r.write32(colocated::kDestination, 0);
  }
}

// Rounds both dimensions to the nearest 32, halves upwards, then the total to the nearest 64
// bytes. For 1920x1080 that is 1920 * 34 = 65280 bytes, or 32 for each of 60 * 34 blocks.
// ProgramColocated's offset relies on this same block size.
uint32_t CHEVCController::ColocatedSize() const {
  const HEVC_SEQUENCE_HEADER_PARAMS& sps = records_->sps;
  return ((((sps.pic_width_in_luma_samples + 16) & ~31u) *
           ((sps.pic_height_in_luma_samples + 16) >> 5)) +
          32) &
         ~63u;
}

// Input and output channels share the same two buffers and sizes, so what the pipe stores for one
// row is what it reads back for a later one. Address and size must therefore change on both sides
// together.
void CHEVCController::ProgramNeighbours(PipeRun run) {
  const hal::Window r = registers();
  Print("HEVC COMMON:: encoder_addr_src_nbr_info:%08x\n", nbr_info_);
  Print("HEVC COMMON:: encoder_addr_src_nbr_pixels:%08x\n", nbr_pixels_);
  Print("HEVC COMMON:: encoder_addr_dst_nbr_info:%08x\n", nbr_info_);
  Print("HEVC COMMON:: encoder_addr_dst_nbr_pixels:%08x\n", nbr_pixels_);
  r.write32(neighbours::kInformationIn + ch::kAddress, nbr_info_);
  r.write32(neighbours::kPixelsIn + ch::kAddress, nbr_pixels_);
  r.write32(neighbours::kInformationOut + ch::kAddress, nbr_info_);
  r.write32(neighbours::kPixelsOut + ch::kAddress, nbr_pixels_);
  r.write32(neighbours::kInformationIn + ch::kSize, nbr_info_size_);
  r.write32(neighbours::kInformationOut + ch::kSize, nbr_info_size_);
  r.write32(neighbours::kPixelsIn + ch::kSize, nbr_pixel_size_);
  r.write32(neighbours::kPixelsOut + ch::kSize, nbr_pixel_size_);
  if (run != PipeRun::kFull) return;
  // Pictures of four macroblock rows or fewer, at most 64 lines, run with all four neighbour
  // channels off. The information input also carries bit 28 in its start word, unlike the other
  // three.
  const bool on = enc_.pic_height_in_mbs >= 5;
  r.write32(neighbours::kInformationIn, on ? 0x90000001 : 0);
  for (const uint32_t offset :
       {neighbours::kPixelsIn, neighbours::kPixelsOut, neighbours::kInformationOut})
    r.write32(offset, on ? kOn : 0);
  r.write32(kEntropyOutputs[0] + entropy::kCleared, 0);
  r.write32(kEntropyOutputs[1] + entropy::kCleared, 0);
}

// Takes no run kind: both output streams are started and this context's counters reset on every
// call. Buffers are indexed by stream, then context, so context 1 uses entries 1 and 3 of entropy_
// and entropy_sizes_.
void CHEVCController::ProgramEntropy() {
  const hal::Window r = registers();
  const uint32_t c = enc_.pipe_context_id & 1;
  Print("HEVC COMMON:: encoder_addr_entropy[%d][%d]:%08x\n", c, 0, entropy_[c]);
  Print("HEVC COMMON:: encoder_addr_entropy[%d][%d]:%08x\n", c, 1, entropy_[2 + c]);
  r.write32(kEntropyOutputs[0] + ch::kAddress, entropy_[c]);
  r.write32(kEntropyOutputs[0] + ch::kSize, entropy_sizes_[c]);
  r.write32(kEntropyOutputs[1] + ch::kAddress, entropy_[2 + c]);
  r.write32(kEntropyOutputs[1] + ch::kSize, entropy_sizes_[2 + c]);
  r.write32(kEntropyOutputs[0], kOn);
  r.write32(kEntropyOutputs[1], kOn);
  // Clears the words of the current context and leaves its neighbour's, four bytes away,
  // untouched. For the inputs just the progress word is reset.
  for (const uint32_t offset :
       {kEntropyOutputs[0] + entropy::kCounters, kEntropyOutputs[0] + ch::kProgress,
        kEntropyOutputs[1] + entropy::kCounters, kEntropyOutputs[1] + ch::kProgress,
        kEntropyInputs[0] + ch::kProgress, kEntropyInputs[1] + ch::kProgress})
    r.write32(offset + 4 * c, 0);
  // The per-context low-resolution result words: cleared inside the pipe, else the words the
  // separate stage left for this frame.
  const std::array<uint32_t, 8>& results = lrme_results_[frame_counter_ % lrme_results_.size()];
  // The saved results form a ring indexed by frame number, so with eight entries frame 10 reads
  // entry 2; the stage that fills it must use the same index. With the separate stage, only the
  // input registers are written here and the result registers keep their contents.
  for (uint32_t k = 0; k < kLowResContextChannels; ++k) {
    const uint32_t input = low_res::ResultInput(k) + 4 * c, result = low_res::Result(k) + 4 * c;
    r.write32(input + low_res::kCounters, 0);
    if (lrme_enabled_) {
      r.write32(input + ch::kProgress, results[k]);
    } else {
      r.write32(result + low_res::kCounters, 0);
      r.write32(input + ch::kProgress, 0);
      r.write32(result + ch::kProgress, 0);
    }
  }
}

}  // namespace cendro

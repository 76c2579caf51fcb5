// The pipe's registers for one run of an HEVC picture: geometry and format, the reference slots
// and their read channels, the source, firmware-data, statistics, reconstruction, co-located,
// neighbour and entropy channels, the HEVC parameter registers, and last the start words, whose
// order is part of the contract with the block.
#include <algorithm>

#include "base/arithmetic.h"
#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/wire/encoder_registers.h"
#include "cendro2/wire/mcpu_units.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

namespace parameters = wire::hevc_parameters;
using parameters::Register;
namespace ch = wire::dma_channel;
namespace low_res = wire::low_res_channels;
namespace fetch = wire::fetch_units;
namespace neighbours = wire::neighbour_channels;
namespace pictures = wire::picture_channels;
namespace colocated = wire::colocated_channels;
namespace block_data = wire::block_data_channels;
namespace recon = wire::recon_channels;
namespace entropy = wire::entropy_channels;
namespace mb_control = wire::mb_input_control;
/// The enable and start words of the fetch unit and its search units, in the order they are set.
constexpr uint32_t kFetchEnables[] = {fetch::kEnable, fetch::kSearchEnable,
                                      fetch::SearchUnit(fetch::kSearchEnable, 1)};
constexpr uint32_t kFetchStarts[] = {fetch::kStart, fetch::kSearchStart,
                                     fetch::SearchUnit(fetch::kSearchStart, 1)};

/// The run words of the micro-processors, in the order a direct start writes them.
constexpr uint32_t kDirectStartRunWords[] = {wire::LayoutOf(wire::McpuUnit::kMotionEst).control(),
                                             wire::LayoutOf(wire::McpuUnit::kMbInput).control(),
                                             wire::LayoutOf(wire::McpuUnit::kMd5).control(),
                                             wire::LayoutOf(wire::McpuUnit::kRcr5).control(),
                                             wire::LayoutOf(wire::McpuUnit::kBef5).control(),
                                             wire::LayoutOf(wire::McpuUnit::kSeb5).control()};
// Pins both the addresses and the order at compile time: a changed unit layout or a reordered
// entry stops the build instead of writing 1 to the run word of another processor.
static_assert(kDirectStartRunWords[0] == 0x1188008 && kDirectStartRunWords[1] == 0x1168008 &&
              kDirectStartRunWords[2] == 0x1328008 && kDirectStartRunWords[3] == 0x1368008 &&
              kDirectStartRunWords[4] == 0x1388008 && kDirectStartRunWords[5] == 0x13C8008);
/// The run words that the set-up without micro-processors writes with `Start`'s value, SEB5
/// named twice as the order has it.
constexpr uint32_t kNoMcpuRunWords[] = {wire::LayoutOf(wire::McpuUnit::kSeb5).control(),
                                        wire::LayoutOf(wire::McpuUnit::kMbInput).control(),
                                        wire::LayoutOf(wire::McpuUnit::kMd5).control(),
                                        wire::LayoutOf(wire::McpuUnit::kRcr5).control(),
                                        wire::LayoutOf(wire::McpuUnit::kBef5).control(),
                                        wire::LayoutOf(wire::McpuUnit::kSeb5).control(),
                                        wire::LayoutOf(wire::McpuUnit::kMotionEst).control()};
// SEB5's run word must appear at index 0 and again at index 5. The assertion keeps a tidy-up from
// dropping the repeated entry or moving MotionEst from the last place.
static_assert(kNoMcpuRunWords[0] == 0x13C8008 && kNoMcpuRunWords[1] == 0x1168008 &&
              kNoMcpuRunWords[2] == 0x1328008 && kNoMcpuRunWords[3] == 0x1368008 &&
              kNoMcpuRunWords[4] == 0x1388008 && kNoMcpuRunWords[5] == 0x13C8008 &&
              kNoMcpuRunWords[6] == 0x1188008);
/// The start words of the stages that run without the micro-processors: MbInput's, then those of
/// four HEVC units.
constexpr uint32_t kStageStarts[] = {
    wire::mb_input::kStart, wire::hevc_units::kStageStarts[0], wire::hevc_units::kStageStarts[1],
    wire::hevc_units::kStageStarts[2], wire::hevc_units::kStageStarts[3]};

// One register write, used by tables that are walked from first to last. Array order is therefore
// write order, and a few channels take kConfigB before kConfigA, so entries must not be sorted.
struct FixedWord {
  uint32_t offset;
  uint32_t value;
};
/// The configuration words of the pipe's channels, fixed by the hardware, in the order they are
/// written.
constexpr FixedWord kFixedChannelWords[] = {
    {pictures::kSourceLuma + ch::kConfigA, 0xC0},
    {pictures::kSourceLuma + ch::kConfigB, 0xC0},
    {pictures::kSourceChroma + ch::kConfigA, 0xC00140},
    {pictures::kSourceChroma + ch::kConfigB, 0xC000C0},
    {colocated::kSource + ch::kConfigA, 0x3A00010},
    {colocated::kSource + ch::kConfigB, 0x2B40003},
    {neighbours::kInformationIn + ch::kConfigA, 0x3B00010},
    {neighbours::kInformationIn + ch::kConfigB, 0x2B70006},
    {neighbours::kPixelsIn + ch::kConfigA, 0x3C00010},
    {neighbours::kPixelsIn + ch::kConfigB, 0x2BD0008},
    {block_data::kFirmwareData + ch::kConfigB, 0x2C50003},
    {block_data::kFirmwareData + ch::kConfigA, 0x3D00010},
    {low_res::kScaledLuma + ch::kConfigA, 0x8},
    {low_res::kScaledLuma + ch::kConfigB, 0x2D00006},
    {recon::kChromaConfigA, 0x780070},
    {recon::kChromaConfigB, 0x2F60028},
    {colocated::kDestination + ch::kConfigA, 0x1100008},
    {colocated::kDestination + ch::kConfigB, 0x33C0003},
    {neighbours::kInformationOut + ch::kConfigA, 0x1A80008},
    {neighbours::kInformationOut + ch::kConfigB, 0x3630006},
    {neighbours::kPixelsOut + ch::kConfigA, 0x1B00010},
    {neighbours::kPixelsOut + ch::kConfigB, 0x3690008},
    {block_data::kStatistics + ch::kConfigA, 0x1D00008},
    {block_data::kStatistics + ch::kConfigB, 0x3790003},
};
/// The reconstruction's compressed layout words, and the reference channels' configuration words
/// of the compressed layout: the chroma channels of the four slots, and those of the chroma's
/// second plane.
constexpr FixedWord kCompressedWriteWords[] = {{recon::kLumaLayoutWords, 0x480014},
                                               {recon::kLumaLayoutWords + 4, 0x5C0014},
                                               {recon::kLumaLayoutWords + 8, 0x700004},
                                               {recon::kLumaLayoutWords + 12, 0x740004}};
// One kConfigB word for each of the four reference slots, a slot being kStride further on.
// WriteCompressedChannelWords skips this table when chroma_format_idc is 0.
constexpr FixedWord kCompressedChromaWords[] = {
    {pictures::kReferenceChroma + ch::kConfigB, 0x5A80064},
    {pictures::kReferenceChroma + ch::kStride + ch::kConfigB, 0x60C0050},
    {pictures::kReferenceChroma + 2 * ch::kStride + ch::kConfigB, 0x65C003C},
    {pictures::kReferenceChroma + 3 * ch::kStride + ch::kConfigB, 0x698003C}};
// Written in addition to the chroma words above, and only when the luma bit depth is above 8; an
// 8-bit picture leaves these registers alone.
constexpr FixedWord kCompressedSecondPlaneWords[] = {
    {pictures::kReferenceSecondChroma + ch::kConfigB, 0x6D40064},
    {pictures::kReferenceSecondChroma + ch::kStride + ch::kConfigB, 0x7380050},
    {pictures::kReferenceSecondChroma + 2 * ch::kStride + ch::kConfigB, 0x788003C},
    {pictures::kReferenceSecondChroma + 3 * ch::kStride + ch::kConfigB, 0x7C4003C}};
/// The configuration words of the entropy streams' output channels and of the low-resolution
/// pass's source channel, in the order they are written.
constexpr FixedWord kFixedWriteWords[] = {
    {entropy::Stream(entropy::kHevcOutputs, 0) + ch::kConfigA, 0x1580010},
    {entropy::Stream(entropy::kHevcOutputs, 1) + ch::kConfigA, 0x1680010},
    {wire::lrme::kSource + ch::kConfigA, 0x20000C0},
    {wire::lrme::kSource + ch::kConfigB, 0x18000C0},
    {entropy::Stream(entropy::kHevcOutputs, 0) + ch::kConfigB, 0x34F0004},
    {entropy::Stream(entropy::kHevcOutputs, 1) + ch::kConfigB, 0x3530004},
};

// Rounds up to a multiple of 64: 65 becomes 128, while 64 and 0 stay as they are.
uint32_t Align64(uint32_t value) { return (value + 63) & ~63u; }

}  // namespace

// Packs the picture size in 16-pixel blocks, height in the upper half and width in the lower, each
// rounded up and then cut to the mask. The mask follows the field width of the target register:
// 0x1FFF for most, 0x1FF for the LRME size word, which can count only 511 blocks.
uint32_t CHEVCController::PictureSizeWord(uint32_t field_mask) const {
  const HEVC_SEQUENCE_HEADER_PARAMS& sps = records_->sps;
  // For 1920x1080 the height gives (1080 + 15) / 16 = 68 and the width 120, so the word is
  // 0x00440078.
  return (((sps.pic_height_in_luma_samples + 15) / 16) & field_mask) << 16 |
         (((sps.pic_width_in_luma_samples + 15) / 16) & field_mask);
}

// Takes the width rounded up to a multiple of 32 pixels, counted in 16-pixel units, times a factor
// for the chroma format. Formats other than 2 and 3, including 0, use 128.
uint32_t CHEVCController::ReferenceChromaSize() const {
  // A width of 1920 gives 1951 >> 4 = 121, made even as 120, so format 1 returns 120 * 128 =
  // 15360. A width of 1921 already gives 122 units.
  const uint32_t units = ((enc_.width + 31) >> 4) & ~1u;
  const uint32_t format = enc_.chroma_format_idc;
  return units * (format == 3 ? 512 : format == 2 ? 256 : 128);
}

// Programs everything for a full run. Later steps use state that earlier ones leave behind: the
// slot words and shadows are reset before the references are programmed, the PPS variant is found
// before the parameter registers need it, and StartPipe comes last because it sets the hardware
// running on whatever the registers then hold.
void CHEVCController::setPipe(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.pipe_context_id).slice;
  // True when the low-resolution search has no set-up of its own, so this run must also program
  // the LRME registers. The helpers below test lrme_enabled_ for the same reason.
  const bool inside = !lrme_enabled_;
  Print("+ CHEVCController::SetPipe\n");
  enc_.pass_two = picture.rc_update.pass_word == 2;
  r.write32(wire::pipe_control::kRun, 1);
  (void)r.read32(wire::pipe_control::kHardwareId);
  (void)r.read32(wire::pipe_control::kHardwareIdNext);
  if (inside) r.write32(wire::lrme::kSetUpWord, 1);
  ApplySnrMode(picture);
  WriteFixedChannelWords();
  SelectContexts();
  ProgramNeighbourRestart();
  ProgramGeometry();
  Print(
      "HEVC COMMON:: slice->num_ref_idx_l0_active_minus1 %d slice->num_ref_idx_l1_active_minus1 "
      "%d\n",
      slice.num_ref_idx_active_minus1[0], slice.num_ref_idx_active_minus1[1]);
  // Clears the previous picture's slot words before the references are programmed. In global
  // motion mode bits 20 to 28 survive, since ProgramMotionOptions can still hand these words to
  // program_async_gmv_params.
  for (uint32_t& word : slot_words_) word = global_motion_mode_ ? word & 0x1FF00000 : 0;
  // Both shadow arrays restart from 0x80000000, so a slot that the following steps do not fill
  // holds this value and not an address from the last picture.
  luma_shadows_.fill(0x80000000);
  chroma_shadows_.fill(0x80000000);
  ProgramEnginePictureSize();
  ProgramLowResResults(PipeRun::kFull);
  ProgramReferences(picture, l0_count_, l1_count_);
  // The second chroma channels take the first two chroma shadows, so this has to follow
  // ProgramReferences and the reset above. It applies only to pictures with chroma and more than 8
  // bits of luma.
  if (sps().bit_depth_luma_minus8 != 0 && enc_.chroma_format_idc != 0) {
    r.write32(pictures::kReferenceSecondChroma, chroma_shadows_[0]);
    r.write32(pictures::kReferenceSecondChroma + ch::kStride, chroma_shadows_[1]);
  }
  ProgramSearchWords();
  ProgramContextHeight(PipeRun::kFull);
  ProgramSource(picture, PipeRun::kFull);
  ProgramFirmwareData(picture, PipeRun::kFull);
  // Must run before ProgramParameterRegisters, which builds the PPS word from pps_variant_.
  FindPpsVariant();
  ProgramFirmwareParameters(picture, PipeRun::kFull);
  ProgramReconstruction(picture, PipeRun::kFull);
  for (const FixedWord& word : kFixedWriteWords) r.write32(word.offset, word.value);
  ProgramSecondChromaPlane(picture, PipeRun::kFull);
  ProgramScaledLowRes(picture, PipeRun::kFull);
  ProgramColocated(picture, PipeRun::kFull);
  ProgramLowResChannelWords();
  ProgramNeighbours(PipeRun::kFull);
  ProgramEntropy();
  if (compressed_pictures_) WriteCompressedChannelWords();
  ProgramMotionOptions();
  Print("HEVC COMMON:: search_range: %x\n", search_range_);
  Print("HEVC COMMON:: disable_skip_mode: %x\n", enc_.skip_mode);
  Print("HEVC COMMON:: disable_intra_mode: %x\n", 0u);
  Print("HEVC COMMON:: mode_8x8_transform: %x\n", enc_.mode_8x8_transform);
  // The control word is read and written back so that its other bits survive. The bit is added
  // only for a direct start with no firmware override and a frame option of 0.
  if (enc_.mcpu_direct_start && !fw_override_ && picture.rc_update.frame_option == 0)
    r.write32(wire::mb_input::kControl,
              r.read32(wire::mb_input::kControl) | wire::mb_input::kControlBit);
  ProgramParameterRegisters(colocated_read_, picture.encoder_addr_src_colo);
  // Kept last among the register writes: a register programmed after this point could reach the
  // hardware once the run is already under way.
  StartPipe(picture, PipeRun::kFull);
  Print("- CHEVCController::SetPipe\n");
}

// Rewrites only what changes between consecutive P pictures: addresses, rows, contexts, QP and the
// start words. Fixed channel words, geometry, picture sizes and the slice-header register keep the
// values of an earlier full run. That is why DecidePassKind demands a P picture after a P picture,
// the same client and source, and an unchanged list 0 count. A setting that may differ between
// such pictures has to be written here too.
void CHEVCController::setPipe4PFrame(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  Print("+ CHEVCController::setPipe4PFrame\n");
  enc_.pass_two = picture.rc_update.pass_word == 2;
  SelectContexts();
  ProgramNeighbourRestart();
  ProgramLowResResults(PipeRun::kFastP);
  // Only list 0 is refreshed, with entry i going to slot i. The bound of four holds even if
  // l0_count_ is larger.
  for (uint32_t i = 0; i < std::min(l0_count_, 4u); ++i)
    ProgramReferenceAddresses(picture.references[0], false, i, i);
  ProgramSearchWords();
  ProgramContextHeight(PipeRun::kFastP);
  ProgramSource(picture, PipeRun::kFastP);
  ProgramFirmwareData(picture, PipeRun::kFastP);
  ProgramFirmwareParameters(picture, PipeRun::kFastP);
  ProgramReconstruction(picture, PipeRun::kFastP);
  ProgramSecondChromaPlane(picture, PipeRun::kFastP);
  ProgramScaledLowRes(picture, PipeRun::kFastP);
  ProgramColocated(picture, PipeRun::kFastP);
  ProgramNeighbours(PipeRun::kFastP);
  ProgramEntropy();
  // The full run writes this register in ProgramParameterRegisters, which the short run does not
  // call, so the new picture's QP has to be set here.
  r.write32(Register(parameters::kQp), enc_.qp[enc_.lookAheadPassRcIndex != 0] & 0x3Fu);
  StartPipe(picture, PipeRun::kFastP);
  Print("- CHEVCController::setPipe4PFrame\n");
}

void CHEVCController::ApplySnrMode(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.pipe_context_id).slice;
  if (picture.rc_update.snr_switch == 0 || slice.slice_type != SliceType::kI || alternate_mode_)
    return;
  SwitchFlatAreasForSnrMode(picture.snr_mode);
  // Mode 0 or below brings back all the saved modulation settings. A positive mode turns off just
  // the static-area selection, the ultra-flat and the low-variance handling; QP modulation,
  // variance and deringing keep their current values in that branch.
  if (picture.snr_mode < 1) {
    enc_.qp_modulation_enable = saved_modulation_.qp_modulation;
    modulation_.variance = saved_modulation_.variance;
    modulation_.low_variance = saved_modulation_.low_variance;
    modulation_.deringing = saved_modulation_.deringing;
    ultra_flat_ = saved_modulation_.ultra_flat;
    enc_.eStaticAreasLowQpSel = saved_modulation_.static_area_select;
  } else {
    enc_.eStaticAreasLowQpSel = 0;
    ultra_flat_ = false;
    modulation_.low_variance = false;
  }
  Print("SNRModeDebug F %d Mode %d FA %d UFA %d EL %d LV %d DR %d\n",
        picture.frame.frame_number.get(), picture.snr_mode, enc_.bFlatAreaLowQpEn, ultra_flat_,
        enc_.bExtremeLumaQPModEn, modulation_.low_variance, modulation_.deringing);
}

// Runs in the full programming only. The short P run depends on these registers still holding
// their values.
void CHEVCController::WriteFixedChannelWords() {
  for (const FixedWord& word : kFixedChannelWords) registers().write32(word.offset, word.value);
}

// Chooses the context of each engine before other registers are written. Bit 0 stays clear here;
// StartPipe later writes the same fields with bit 0 set.
void CHEVCController::SelectContexts() {
  const hal::Window r = registers();
  // Bit 3 is set for large all-intra encoding as well as when lrme_enabled_ is set. With pipe
  // context 1, LRME context 0 and lrme_enabled_, the control word is 4 | 8 = 0xC, and StartPipe
  // then writes 0xD.
  const uint32_t b = large_all_intra_ ? 1 : lrme_enabled_;
  r.write32(wire::pipe_control::kControl,
            (enc_.lrme_context_id & 1) << 1 | (enc_.pipe_context_id & 1) << 2 | b << 3);
  if (enc_.mcpu_direct_start)
    r.write32(wire::pipe_control::kHevcTranscode,
              (r.read32(wire::pipe_control::kHevcTranscode) & 1) | (enc_.pipe_context_id & 1) << 1);
}

// Sets where the neighbour channels begin when a picture resumes below its first row. Both kinds
// of run call it, because the restart row belongs to the context and not to the sequence.
void CHEVCController::ProgramNeighbourRestart() {
  const hal::Window r = registers();
  constexpr uint32_t kRestartWords[] = {neighbours::kInformationIn + neighbours::kStartOffset,
                                        neighbours::kInformationIn + neighbours::kRowSize,
                                        neighbours::kPixelsIn + neighbours::kStartOffset,
                                        neighbours::kPixelsIn + neighbours::kRowSize,
                                        neighbours::kInformationOut + neighbours::kStartOffset,
                                        neighbours::kInformationOut + neighbours::kRowSize,
                                        neighbours::kPixelsOut + neighbours::kStartOffset,
                                        neighbours::kPixelsOut + neighbours::kRowSize};
  // A context that was not restarted still writes zeros, which removes the offsets and row sizes
  // that an earlier restarted run may have left.
  if (!context(enc_.pipe_context_id).restarted) {
    for (const uint32_t offset : kRestartWords) r.write32(offset, 0);
    return;
  }
  // Reads start one coding-tree row above the restart row, writes at it; 0xC0 bytes of
  // neighbour information a column.
  const uint32_t w = enc_.pic_width_in_mbs / 2;
  // encode_row_init counts 16-pixel rows, so four of them make one coding-tree row. The
  // subtraction below is unsigned, so a restart needs encode_row_init to be at least 4.
  const uint32_t rows = enc_.encode_row_init / 4, n = nbr_pixel_bytes_;
  // With 120 blocks across, w is 60; a restart at block row 32 gives rows = 8. Reading starts at
  // 60 * 7 * 0xC0 = 80640 and writing at 60 * 8 * 0xC0 = 92160, exactly one row size of 11520
  // apart.
  r.write32(neighbours::kInformationIn + neighbours::kStartOffset, w * (rows - 1) * 0xC0);
  r.write32(neighbours::kInformationIn + neighbours::kRowSize, w * 0xC0);
  r.write32(neighbours::kPixelsIn + neighbours::kStartOffset, n * w * (rows - 1));
  r.write32(neighbours::kPixelsIn + neighbours::kRowSize, n * w);
  r.write32(neighbours::kInformationOut + neighbours::kStartOffset, w * rows * 0xC0);
  r.write32(neighbours::kInformationOut + neighbours::kRowSize, w * 0xC0);
  r.write32(neighbours::kPixelsOut + neighbours::kStartOffset, rows * w * n);
  r.write32(neighbours::kPixelsOut + neighbours::kRowSize, n * w);
}

// Builds the pipe's mode word from the sequence and the slice type, so it must be repeated
// whenever the slice type changes.
void CHEVCController::ProgramGeometry() {
  const hal::Window r = registers();
  const HEVC_SEQUENCE_HEADER_PARAMS& sps = records_->sps;
  const uint32_t type = static_cast<uint32_t>(context(enc_.pipe_context_id).slice.slice_type);
  // An 8-bit picture of format 1, 1920 pixels wide, with slice type value 0 and search range 7,
  // gives 1 | 0x10 | 0x40 | 0x400 = 0x451.
  uint32_t configuration = 1 | (sps.bit_depth_luma_minus8 != 0) << 1 |
                           (sps.bit_depth_chroma_minus8 != 0) << 2 |
                           (sps.pic_width_in_luma_samples >= 192) << 4 | 0x40 | (type & 3) << 8 |
                           (enc_.chroma_format_idc & 3) << 10;
  // Range 7 leaves bits 12 to 14 at zero in this register, unlike the HEVC configuration word in
  // ProgramParameterRegisters, which carries the 7 itself.
  if (search_range_ != 7) configuration |= (search_range_ & 7) << 12;
  r.write32(wire::pipe_control::kMode, configuration);
  r.write32(wire::pipe_geometry::kMbSize, PictureSizeWord(0x1FFF));
  if (!lrme_enabled_) r.write32(wire::lrme::kMbSize, PictureSizeWord(0x1FF));
}

// Gives the same size word to every engine that takes part. The second fetch set is a separate
// group of registers and needs its own write, and the LRME sizes are left alone when that search
// is set up separately.
void CHEVCController::ProgramEnginePictureSize() {
  const hal::Window r = registers();
  r.write32(fetch::kPictureSize, PictureSizeWord(0x1FFF));
  if (second_engine_) r.write32(fetch::SecondSet(fetch::kPictureSize), PictureSizeWord(0x1FFF));
  if (!lrme_enabled_) {
    r.write32(fetch::kLowResPictureSize, PictureSizeWord(0x1FFF));
    if (second_engine_)
      r.write32(fetch::SecondSet(fetch::kLowResPictureSize), PictureSizeWord(0x1FFF));
    r.write32(wire::lrme::kPictureSize, PictureSizeWord(0x1FFF));
  }
}

// Bytes in one result buffer: 96 for each 32-pixel column, the row aligned to 64, times half the
// number of 32-pixel rows, rounded up. For 1920x1080 that is 60 * 96 = 5760, already aligned,
// times 17, or 97920.
uint32_t CHEVCController::LowResResultSize() const {
  return Align64(base::DivideRoundingUp(enc_.width, 32u) * 96) *
         base::DivideRoundingUp(base::DivideRoundingUp(enc_.height, 32u), 2u);
}

// Connects each result buffer to the pipe as an input and, when the search runs inside this pass,
// to the search as its output at the same address. The short run refreshes addresses only, as the
// size depends on the picture dimensions alone.
void CHEVCController::ProgramLowResResults(PipeRun run) {
  const hal::Window r = registers();
  const bool inside = !lrme_enabled_, full = run == PipeRun::kFull;
  for (uint32_t k = 0; k < kLowResContextChannels; ++k) {
    Print("HEVC COMMON:: low_res_results_addr[%d]:%08x\n", k, dma_bases_[k]);
    const uint32_t input = low_res::ResultInput(k), result = low_res::Result(k);
    // A base of 0 means no buffer for this channel: the address register is skipped and keeps its
    // former value.
    if (dma_bases_[k] != 0) r.write32(input + ch::kAddress, dma_bases_[k]);
    if (full) r.write32(input + ch::kSize, LowResResultSize());
    if (inside) {
      if (dma_bases_[k] != 0) r.write32(result + ch::kAddress, dma_bases_[k]);
      if (full) {
        r.write32(result + ch::kSize, LowResResultSize());
        r.write32(result + low_res::kResultCleared, 0);
      }
    }
  }
}

// Gives the motion search its QP, reference counts and start row. The row goes to each unit that
// keeps its own copy, and all of them must agree on where the run begins.
void CHEVCController::ProgramSearchWords() {
  const hal::Window r = registers();
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.pipe_context_id).slice;
  const uint32_t qp = enc_.qp[enc_.lookAheadPassRcIndex != 0];
  // The counts are stored minus one in four bits, so -1 for an empty list becomes 0xF. QP 30 with
  // one reference in list 0 and none in list 1 gives 0x1E00F00.
  r.write32(wire::motion_est::kSliceHeader,
            (qp & 0x3F) << 20 |
                (static_cast<uint32_t>(slice.num_ref_idx_active_minus1[0]) & 0xF) << 4 |
                (static_cast<uint32_t>(slice.num_ref_idx_active_minus1[1]) & 0xF) << 8);
  const uint32_t row = enc_.encode_row_init & 0xFF;
  r.write32(wire::pipe_geometry::kRowWord, row);
  if (!lrme_enabled_) r.write32(wire::lrme::kStartRow, row);
  r.write32(wire::motion_est::kRowWord, row);
  r.write32(fetch::kRowWord, row);
  if (second_engine_) r.write32(fetch::SecondSet(fetch::kRowWord), row);
  r.write32(wire::motion_est::kOption, me_option_);
}

void CHEVCController::FindPpsVariant() {
  // Alternate mode returns early, so pps_variant_ keeps whatever it held before.
  if (alternate_mode_) return;
  pps_variant_ = PpsVariantOf(context(enc_.pipe_context_id).slice.slice_pic_parameter_set_id);
}

// Returns the index of the first entry with this id, or kPpsIds when none matches. PpsImageWord
// accepts that out-of-range result and reads no offset for it.
uint32_t CHEVCController::PpsVariantOf(uint32_t id) const {
  for (uint32_t i = 0; i < wire::kPpsIds; ++i)
    if (enc_.pps_ids[i] == id) return i;
  return wire::kPpsIds;
}

// Sets the configuration of the result channels by index. The output side is written only when
// this pass runs the search; otherwise those registers belong to the separate set-up.
void CHEVCController::ProgramLowResChannelWords() {
  const hal::Window r = registers();
  for (uint32_t k = 0; k < kLowResContextChannels; ++k) {
    r.write32(low_res::ResultInput(k) + ch::kConfigA, low_res::ResultInputConfigA(k));
    r.write32(low_res::ResultInput(k) + ch::kConfigB, low_res::ResultInputConfigB(k));
    if (!lrme_enabled_) {
      r.write32(low_res::Result(k) + ch::kConfigA, low_res::ResultConfigA(k));
      r.write32(low_res::Result(k) + ch::kConfigB, low_res::ResultConfigB(k));
    }
  }
}

void CHEVCController::WriteCompressedChannelWords() {
  const hal::Window r = registers();
  r.write32(pictures::kReferenceLuma + ch::kConfigA, 0xFE);
  for (const FixedWord& word : kCompressedWriteWords) r.write32(word.offset, word.value);
  // A picture without chroma has no use for the remaining tables, so only the luma words are
  // written.
  if (enc_.chroma_format_idc == 0) return;
  for (const FixedWord& word : kCompressedChromaWords) r.write32(word.offset, word.value);
  if (sps().bit_depth_luma_minus8 != 0)
    for (const FixedWord& word : kCompressedSecondPlaneWords) r.write32(word.offset, word.value);
}

// Ends with the prediction weights in both cases, but the flag given to ProgramPipeWeights tells
// whether the low-resolution search is part of this pass.
void CHEVCController::ProgramMotionOptions() {
  const hal::Window r = registers();
  if (lrme_enabled_) {
    r.write32(wire::motion_est::kSkipDirect, 0);
    if (global_motion_mode_) program_async_gmv_params(slot_words_, second_engine_);
    // The pass's set-up wrote the weights by its own slots, which for a B picture put list 0 in
    // slot 1 too, and may have done so for a later picture: the pipe takes them by its slots.
    ProgramPipeWeights(false);
    return;
  }
  for (uint32_t k = 0; k < low_res::kReferenceCount; ++k)
    r.write32(low_res::Reference(k) + ch::kConfigB, low_res::kReferenceConfigB[k]);
  r.write32(wire::motion_est::kSkipDirect, 0);
  ProgramPipeWeights(true);
}

// Works out how many block rows this run covers and gives that height to all units, then records
// it in the context. Heights below 9 become 8, and the result is rounded up to a multiple of 4.
void CHEVCController::ProgramContextHeight(PipeRun run) {
  const hal::Window r = registers();
  // A height of 0 asks for the whole picture.
  uint32_t h = enc_.context_height_in_mb != 0 ? enc_.context_height_in_mb : enc_.pic_height_in_mbs;
  if (h < 9) h = 8;
  // If fewer than six rows would be left after this run, the run takes them all. In a picture of
  // 68 rows with a height of 32, a start at row 0 covers 32 rows since 32 + 0 + 6 <= 68, but a
  // start at row 32 covers the remaining 36.
  uint32_t h2 = h + enc_.encode_row_init + 6 <= enc_.pic_height_in_mbs
                    ? h
                    : enc_.pic_height_in_mbs - enc_.encode_row_init;
  if (h2 < 9) h2 = 8;
  // A picture of 135 block rows, as for 2160 lines, is programmed as 136.
  const uint32_t h3 = (h2 + 3) & ~3u;
  if (run == PipeRun::kFull) {
    Print("HEVC COMMON:: Adjusting contextHeight in MBs new = %d old = %d, init pos = %d \n", h3,
          enc_.context_height_in_mb, enc_.encode_row_init);
  } else {
    Print("HEVC COMMON:: Adjusting contextHeight in MBs new = %d old = %d\n", h3,
          enc_.context_height_in_mb);
  }
  // Stores the requested height and not the one fitted to this run, so that an extended or
  // shortened last run does not alter the size of the next.
  enc_.context_height_in_mb = h;
  for (const uint32_t offset :
       {wire::lrme::kPipeContextHeight, wire::motion_est::kContextHeight, fetch::kContextHeight})
    r.write32(offset, h3 & 0x1FE);
  if (second_engine_) r.write32(fetch::SecondSet(fetch::kContextHeight), h3 & 0x1FE);
  if (!lrme_enabled_) r.write32(wire::lrme::kContextHeight, h3 & 0x1FE);
  r.write32(wire::pipe_geometry::kRestartRow, enc_.encode_row_init & 0xFFF);
  r.write32(wire::pipe_geometry::kContextHeight, h3 & 0x1FFE);
  HevcPipeContext& current = context(enc_.pipe_context_id);
  // The start row and the masked height are kept with the context, so they describe what the
  // registers were given and not the raw request.
  current.run_start_row = enc_.encode_row_init;
  current.run_height = h3 & 0x1FFE;
}

// Merges the variant's chroma QP offsets into the shared PPS word: five bits for Cb from bit 0 and
// five for Cr from bit 8. Offsets of -2 and 1 add 0x1E and 0x100, or 0x11E.
uint32_t CHEVCController::PpsImageWord(uint32_t variant) const {
  // An entry that the host left unwritten counts as 0.
  const auto offset_of = [&](const int32_t* entries) {
    // The last id index and the not-found value kPpsIds both yield 0 here, and the entries are not
    // read for them.
    if (variant >= wire::kPpsIds - 1) return 0u;
    const int32_t value = entries[variant];
    return value == static_cast<int32_t>(0xCDCDCDCD) ? 0u : static_cast<uint32_t>(value) & 0x1F;
  };
  const HEVC_PICTURE_HEADER_PARAMS& pps = records_->pps;
  return (pps_word_ & ~0x1F1Fu) | offset_of(pps.pps_cb_qp_offset) |
         offset_of(pps.pps_cr_qp_offset) << 8;
}

// Builds most words in the context's image first and writes the registers from it, so the image
// mirrors what the hardware received. The QP, the reference counts and the chroma offset list go
// straight to their registers and are not mirrored.
void CHEVCController::ProgramParameterRegisters(bool colocated_read, uint32_t colocated_source) {
  const hal::Window r = registers();
  const HEVC_SEQUENCE_HEADER_PARAMS& sps = records_->sps;
  HevcPipeContext& current = context(enc_.pipe_context_id);
  const HEVC_SLICE_HEADER_PARAMS& slice = current.slice;
  std::array<uint32_t, 128>& image = current.image;
  // The co-located bit needs both the read flag and a source address. With both present, a nonzero
  // IDR period and search range 7, the word is 2 | 4 | 0x10 | 0x7000 = 0x7016.
  image[parameters::kConfiguration] = (colocated_read ? uint32_t{colocated_source != 0} << 1 : 0) |
                                      uint32_t{idr_period_ != 0} << 2 | 1u << 4 |
                                      (search_range_ & 7) << 12;
  image[parameters::kPicSizeInMbs] = PictureSizeWord(0x1FFF);
  // Two four-bit fields, so 10-bit luma and chroma give 0x22.
  image[parameters::kBitDepth] =
      (sps.bit_depth_luma_minus8 & 0xFu) | (sps.bit_depth_chroma_minus8 & 0xFu) << 4;
  image[parameters::kSps] = sps_word_;
  image[parameters::kPps] = PpsImageWord(pps_variant_);
  const HEVC_PICTURE_HEADER_PARAMS& pps = records_->pps;
  // Each syntax element has a fixed bit position. Slice type value 1 with temporal motion
  // prediction and both SAO flags set, all else zero, gives 2 | 8 | 0x10 | 0x20 = 0x3A.
  image[parameters::kSliceHeader] =
      uint32_t{slice.dependent_slice_segment_flag} |
      (static_cast<uint32_t>(slice.slice_type) & 3) << 1 |
      uint32_t{slice.slice_temporal_mvp_enabled_flag} << 3 |
      uint32_t{slice.slice_sao_luma_flag} << 4 | uint32_t{slice.slice_sao_chroma_flag} << 5 |
      uint32_t{slice.mvd_l1_zero_flag} << 6 | uint32_t{pps.sign_data_hiding_enabled_flag} << 7 |
      uint32_t{slice.cabac_init_flag} << 8 | uint32_t{slice.collocated_from_l0_flag} << 9 |
      (slice.five_minus_max_num_merge_cand & 7) << 10 |
      uint32_t{slice.cu_chroma_qp_offset_enabled_flag} << 13;
  r.write32(Register(parameters::kConfiguration), image[parameters::kConfiguration]);
  Print("HEVC PIPE:: sps->pic_width_in_luma_samples %d sps->pic_height_in_luma_samples %d\n",
        sps.pic_width_in_luma_samples, sps.pic_height_in_luma_samples);
  r.write32(Register(parameters::kPicSizeInMbs), image[parameters::kPicSizeInMbs]);
  Print("HEVC PIPE:: PicSizeInMbs.all %x\n", image[parameters::kPicSizeInMbs]);
  Print("HEVC PIPE:: sps->bit_depth_luma_minus8 %d sps->bit_depth_chroma_minus8 %d\n",
        sps.bit_depth_luma_minus8, sps.bit_depth_chroma_minus8);
  r.write32(Register(parameters::kBitDepth), image[parameters::kBitDepth]);
  Print("HEVC PIPE:: BitDepth.all %x\n", image[parameters::kBitDepth]);
  r.write32(Register(parameters::kSps), image[parameters::kSps]);
  Print("HEVC PIPE:: SPS.all %x\n", image[parameters::kSps]);
  r.write32(Register(parameters::kPps), image[parameters::kPps]);
  Print("HEVC PIPE:: PPS.all %x\n", image[parameters::kPps]);
  for (uint32_t i = 0; i < parameters::kChromaQpOffsetWords; ++i) {
    // Signed offsets are cut to five-bit two's complement before packing; without the mask a
    // negative Cb value would spill over the Cr field. Cb -1 and Cr 2 give 0x21F.
    r.write32(Register(parameters::kChromaQpOffsets + i),
              (static_cast<uint32_t>(pps.range.cb_qp_offset_list[i]) & 0x1F) |
                  (static_cast<uint32_t>(pps.range.cr_qp_offset_list[i]) & 0x1F) << 8);
  }
  r.write32(Register(parameters::kSliceHeader), image[parameters::kSliceHeader]);
  Print("HEVC PIPE:: SliceHeader.all %x\n", image[parameters::kSliceHeader]);
  // Two references in list 0, one in list 1 and co-located index 1 give 0x10001.
  r.write32(Register(parameters::kReferenceCounts),
            (static_cast<uint32_t>(slice.num_ref_idx_active_minus1[0]) & 0xF) |
                (static_cast<uint32_t>(slice.num_ref_idx_active_minus1[1]) & 0xF) << 4 |
                (slice.collocated_ref_idx & 0xF) << 16);
  r.write32(Register(parameters::kQp), enc_.qp[enc_.lookAheadPassRcIndex != 0] & 0x3Fu);
  // These words are not computed here: the image must already hold them for this context when the
  // method is called.
  for (uint32_t k = parameters::kFirstFrameWord; k <= parameters::kLastFrameWord; ++k)
    r.write32(Register(k), image[k]);
}

// Writes the start words in a fixed sequence: option bits, the HEVC stage, the control word with
// its run bit, the processing units, the fetch units and finally the low-resolution search.
void CHEVCController::StartPipe(const wire::CENDRO_PICMGMT_PARAMS& picture, PipeRun run) {
  const hal::Window r = registers();
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.pipe_context_id).slice;
  const bool inside = !lrme_enabled_, full = run == PipeRun::kFull;
  if (full) {
    if (inside) {
      const uint32_t word = r.read32(wire::pipe_control::kOptionBits);
      // Bit 1 is cleared for large all-intra encoding and set otherwise, with the other option
      // bits kept.
      r.write32(wire::pipe_control::kOptionBits, large_all_intra_ ? word & ~2u : word | 2u);
    }
    r.write32(wire::pipe_control::kOptionBits, r.read32(wire::pipe_control::kOptionBits) | 0x20);
  }
  r.write32(wire::hevc_stage::kStart, wire::hevc_stage::kGo);
  const uint32_t b = large_all_intra_ ? 8 : uint32_t{lrme_enabled_} << 3;
  r.write32(wire::pipe_control::kControl,
            (enc_.pipe_context_id & 1) << 2 | (enc_.lrme_context_id & 1) << 1 | b | 1);
  StartUnits(picture);
  if (slice.slice_type != SliceType::kI) {
    if (full) {
      for (const uint32_t offset : kFetchEnables) r.write32(offset, 1);
      if (second_engine_)
        for (const uint32_t offset : kFetchEnables) r.write32(fetch::SecondSet(offset), 1);
    }
    for (const uint32_t offset : kFetchStarts) r.write32(offset, fetch::kGo);
    if (second_engine_)
      for (const uint32_t offset : kFetchStarts) r.write32(fetch::SecondSet(offset), fetch::kGo);
  }
  // The search is started from here only when this pass owns it and there is something to search,
  // so large all-intra encoding leaves it out.
  if (!large_all_intra_ && inside) {
    r.write32(wire::lrme::kPipeStart, (enc_.pipe_context_id & 1) << 1 | 1);
    r.write32(wire::lrme::kSourceGo, wire::lrme::kStart);
  }
}

// Starts the encoding units either through the micro-processors or directly. With them, the
// configuration has to come first, since a direct start writes the run words at once.
void CHEVCController::StartUnits(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  if (enc_.mcpu_enable) {
    ConfigureMCPUs(picture);
    if (enc_.mcpu_direct_start) {
      for (const uint32_t offset : kDirectStartRunWords) r.write32(offset, 1);
    }
    return;
  }
  ConfigureNoMCPUs();
  // ConfigureNoMCPUs has already started motion estimation when a direct start is set, so this
  // write covers just the other case and the unit gets one start either way.
  if (!enc_.mcpu_direct_start) r.write32(wire::motion_est::kStart, wire::motion_est::kGo);
}

// Prepares the units to work without firmware: control bits first, then the run words, then the
// stage starts. The result is simply what Print returns, and StartUnits ignores it.
int CHEVCController::ConfigureNoMCPUs() {
  const hal::Window r = registers();
  Print("+ CHEVCController::ConfigureNoMCPUs\n");
  // Read and written back to add one bit; the word after the next is instead overwritten with 0.
  r.write32(mb_control::kControlWordA,
            r.read32(mb_control::kControlWordA) | mb_control::kControlWordABit);
  r.write32(mb_control::kNoMcpusWord, r.read32(mb_control::kNoMcpusWord) | mb_control::kNoMcpusBit);
  r.write32(mb_control::kControlWordB, 0);
  for (const uint32_t control : kNoMcpuRunWords) r.write32(control, wire::mcpu_control::kStart);
  if (enc_.mcpu_direct_start) {
    r.write32(wire::motion_est::kStart, wire::motion_est::kGo);
    if (context(enc_.pipe_context_id).slice.slice_type != SliceType::kI) {
      r.write32(wire::lrme::kSourceGo, wire::lrme::kStart);
      for (unsigned unit = 0; unit < fetch::kSearchUnits; ++unit)
        r.write32(fetch::SearchUnit(fetch::kSearchStart, unit), fetch::kGo);
      if (second_engine_) {
        for (unsigned unit = 0; unit < fetch::kSearchUnits; ++unit)
          r.write32(fetch::SecondSet(fetch::SearchUnit(fetch::kSearchStart, unit)), fetch::kGo);
      }
    }
  }
  // The stage starts come last, after the run words and any motion search start.
  for (const uint32_t stage : kStageStarts) r.write32(stage, 3);
  return Print("- CHEVCController::ConfigureNoMCPUs\n");
}

}  // namespace cendro

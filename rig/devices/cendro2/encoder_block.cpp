/*
 * Turns register writes into the behaviour of an encoder. Most writes are simply stored, but
 * certain offsets start a stage, and a timer later calls that stage's end function, which does the
 * work, stores the results and then raises a line. The pipe's end picks the codec and has its
 * coder decide the rows; a transcode then turns those decisions into output bytes, so it must not
 * run before the pipe has ended. The coders share this register storage and read the firmware's
 * programming straight from it. PIO DMA copies are the exception to the timing: they finish within
 * the command write.
 */
#include "rig/devices/cendro2/encoder_block.h"

#include <cstring>
#include <utility>

namespace rig {
namespace {

namespace wire = cendro::wire;
namespace control = wire::pipe_control;
namespace coder_status = wire::coder_status;
namespace dma = wire::pio_dma;
/// One of the engine's error bits (dma::kErrors).
constexpr uint32_t kDmaBusError = 1u << 1;

constexpr Duration kLrmeTime = 200us;
constexpr Duration kPipeTime = 500us;
constexpr Duration kTranscodeTime = 300us;
// The time between a transcoder's status line and the separate line that says the transcode is
// done.
constexpr Duration kReportGap = 20us;
/// Rows of 16 pixels of the pictures that the block pretends to code.
constexpr uint32_t kLastRow = 5;
namespace rcr = wire::rcr_fifo;

struct AcknowledgedLine {
  uint32_t bit;
  int line;
};
// Lines that drop on a write to the acknowledge register. The transcoder status lines and the DMA
// line are not here: they drop when their own status bits are cleared.
constexpr AcknowledgedLine kAcknowledged[] = {
    {control::kAckLrme, wire::lines::kLrmeDone},
    {control::kAckPipe, wire::lines::kPipeDone},
    {control::kAckTranscode, wire::lines::kAvcTranscodeDone},
    {control::kAckHevcPipe, wire::lines::kHevcPipeDone},
    {control::kAckHevcTranscode, wire::lines::kHevcTranscodeDone},
};

}  // namespace

// The coders are given this object as their register storage, so what the firmware writes here is
// what they read, and the results they store can be read back through the bus.
EncoderBlock::EncoderBlock(Board& board, uint64_t base)
    : Storage(wire::kEncoderWindowSize),
      board_(board),
      lrme_(board, [this] { EndLrme(); }),
      pipe_(board, [this] { EndPipe(); }),
      transcode_(board, [this] { RunTranscodes(); }),
      avc_coder_(board.bus(), *this),
      hevc_coder_(board.bus(), *this) {
  board.bus().AddDevice("video encoder", base, wire::kEncoderWindowSize, *this);
}

// A label counts when it carries the magic and names this very unit, so an image loaded into the
// wrong unit's window gives no kind.
std::optional<wire::McpuImageKind> EncoderBlock::LoadedImage(wire::McpuUnit unit) const {
  const wire::McpuUnitLayout& layout = wire::LayoutOf(unit);
  wire::MicrocodeLabel label;
  std::memcpy(&label, bytes().data() + layout.instruction_window, sizeof label);
  if (std::memcmp(label.magic, wire::kMicrocodeMagic, sizeof label.magic) != 0 ||
      label.unit != static_cast<uint8_t>(unit))
    return std::nullopt;
  return label.kind;
}

uint64_t EncoderBlock::Read(uint64_t offset, unsigned size) {
  // A copy is complete before its command write returns, so the queue never fills and all 16 slots
  // read as free.
  if (offset == dma::kStatus) return dma::kFreeSlots.of(kDmaSlots);
  return Peek(offset, size);
}

void EncoderBlock::Write(uint64_t offset, unsigned size, uint64_t value) {
  const auto word = static_cast<uint32_t>(value);
  // These offsets have write effects of their own and return before the plain store below. A
  // write-one-to-clear status, for instance, would otherwise be overwritten with the very bits
  // that were meant to clear it.
  switch (offset) {
    case control::kAcknowledge:
      return Acknowledge(word);
    case wire::avc_transcoder::kStatus:
      return CoderStatusWritten(wire::avc_transcoder::kStatus, word, wire::lines::kAvcTranscoder);
    case wire::kHevcCoders[0].status:
      return CoderStatusWritten(wire::kHevcCoders[0].status, word, wire::lines::kHevcCoder0);
    case wire::kHevcCoders[1].status:
      return CoderStatusWritten(wire::kHevcCoders[1].status, word, wire::lines::kHevcCoder1);
    case dma::kInterruptStatus:
      return DmaStatusWritten(word);
    case dma::kCommand:
      return DmaCommand(word);
    case dma::kInterruptEnable:
      Poke32(dma::kInterruptEnable, word);
      return UpdateDmaLine();
    case rcr::kStatus:
      // Write one to clear.
      return Poke32(rcr::kStatus, Peek32(rcr::kStatus) & ~word);
    default:
      break;
  }
  // The value is stored before the start words are tested, so the handlers below see the new
  // contents when they read registers.
  Poke(offset, size, value);
  if (offset == control::kMode) configuration_written_ = true;
  if (offset == wire::block_reset::kRegister && word != 0) ++counts_.resets;
  // The RCR unit takes a FIFO push at once and says so.
  if (offset == rcr::kPush && word == rcr::kPushGo)
    Poke32(rcr::kStatus, Peek32(rcr::kStatus) | static_cast<uint32_t>(rcr::kPushed.mask()));
  if (offset == wire::lrme::kSourceGo && word == wire::lrme::kStart) StartLrme();
  if (offset == wire::hevc_stage::kStart && word == wire::hevc_stage::kGo)
    hevc_stage_started_ = true;
  // The control word is passed on only with its start bit set; other writes to this register are
  // just stored.
  if (offset == control::kControl && control::kStart.in(word)) StartPipe(word);
  if (offset == wire::avc_transcoder::kStart && word == wire::avc_transcoder::kGo)
    StartAvcTranscode();
  if (offset == wire::kHevcCoders[0].start && word == wire::kHevcCoderGo) StartHevcTranscode();
  UnitControlWritten(static_cast<uint32_t>(offset), word);
}

void EncoderBlock::Acknowledge(uint32_t bits) {
  for (const AcknowledgedLine& entry : kAcknowledged) {
    if ((bits & entry.bit) != 0) Lower(entry.line);
  }
}

// The start row and height are taken now, so later writes to those registers do not change the
// running pass. The entry's last row stays 0 until EndLrme fills it in.
void EncoderBlock::StartLrme() {
  ++counts_.lrme_runs;
  lrme_passes_.push_back(
      {.first_row = Peek32(wire::lrme::kStartRow) & wire::lrme::kStartRowMask,
       .rows = Peek32(wire::lrme::kContextHeight) & wire::lrme::kContextHeightMask});
  lrme_.Start(board_.Jitter(kLrmeTime));
}

// A pass runs from the start row that it was given for at most its context height of rows and
// reports the last row it did. The picture's end is the last row of its height rounded up to
// four rows; a height of 0 runs to it.
void EncoderBlock::EndLrme() {
  const uint32_t rows = Peek32(wire::lrme::kPictureSize) >> 16 & 0x1FFF;
  // A picture of 45 rows ends at 48, so its last reported row is 47. With no picture size
  // programmed, the end is row 6.
  const uint32_t end = rows != 0 ? (rows + 3) & ~3u : kLastRow + 1;
  LrmePass& pass = lrme_passes_.back();
  const uint32_t first = pass.first_row, height = pass.rows;
  if (first >= end) Fail("the LRME starts at row %u of a picture of %u rows", first, rows);
  // In a picture of 45 rows, a pass from row 8 with height 8 ends at row 15. One from row 40 with
  // height 8 reaches the picture's end and reports 47, the rounded last row.
  const uint32_t last = height != 0 && first + height < rows ? first + height - 1 : end - 1;
  pass.last_row = last;
  // Statistics and progress are in the registers before the line goes up, so a handler of the line
  // can read them at once.
  ReportLrmeStatistics();
  Poke32(wire::lrme::kProgress, wire::pipe_progress::kRow.of(last));
  Raise(wire::lines::kLrmeDone);
}

void EncoderBlock::StartPipe(uint32_t) {
  if (pipe_running_) Fail("the encoder's pipe was started while it ran");
  pipe_running_ = true;
  // Reading the flag also clears it: each run needs a fresh write of the mode register, or it
  // counts as carried over.
  if (!std::exchange(configuration_written_, false)) ++counts_.carried_configurations;
  // Both coders latch their start values, because which codec this run uses is not settled until
  // EndPipe.
  avc_coder_.PipeStarted();
  hevc_coder_.PipeStarted();
  pipe_.Start(board_.Jitter(kPipeTime));
}

// Picks the codec, has its coder process the rows and reports the last one. The running flag drops
// first, so a transcode started after this goes straight to its timer.
void EncoderBlock::EndPipe() {
  pipe_running_ = false;
  // The units are released after the start word; they have run by the time the pipe ends.
  hevc_pipe_ = std::exchange(hevc_stage_started_, false);
  ++(hevc_pipe_ ? counts_.hevc_pipe_runs : counts_.avc_pipe_runs);
  const uint32_t last_row = hevc_pipe_ ? hevc_coder_.PipeEnded() : avc_coder_.PipeEnded();
  Poke32(wire::pipe_progress::kProgress, wire::pipe_progress::kRow.of(last_row));
  Raise(hevc_pipe_ ? wire::lines::kHevcPipeDone : wire::lines::kPipeDone);
  // A transcode that was requested during the run has had no timer started yet; this is where it
  // gets one.
  if (avc_transcode_waiting_ || hevc_transcode_waiting_)
    transcode_.Start(board_.Jitter(kTranscodeTime));
}

// While the pipe runs, only the waiting flag is set and EndPipe starts the timer. Otherwise the
// decisions are already there and the timer starts here.
void EncoderBlock::StartAvcTranscode() {
  avc_transcode_waiting_ = true;
  if (pipe_running_) {
    ++counts_.early_transcodes;
  } else {
    transcode_.Start(board_.Jitter(kTranscodeTime));
  }
}

void EncoderBlock::StartHevcTranscode() {
  hevc_transcode_waiting_ = true;
  // Clears the reported pointers and counts at the start, so that figures of the previous
  // transcode do not stand while this one waits.
  hevc_coder_.TranscodeStarted();
  if (pipe_running_) {
    ++counts_.early_transcodes;
  } else {
    transcode_.Start(board_.Jitter(kTranscodeTime));
  }
}

// One timer serves both codecs, and whichever of them is waiting is finished here. A requested
// failure is used up by this one expiry and applies to both if both are waiting.
void EncoderBlock::RunTranscodes() {
  failing_ = std::exchange(fail_next_transcode_, false);
  if (std::exchange(avc_transcode_waiting_, false)) FinishAvcTranscode();
  if (std::exchange(hevc_transcode_waiting_, false)) FinishHevcTranscode();
}

void EncoderBlock::FinishAvcTranscode() {
  namespace coder = wire::avc_transcoder;
  ++counts_.avc_transcodes;
  avc_coder_.Transcode();
  // An error is reported alongside the positions, not instead of them; the slices have been
  // written either way.
  uint32_t status = coder_status::kPositions.mask();
  if (failing_) status |= coder_status::kError.mask();
  Poke32(coder::kStatus, status);
  Raise(wire::lines::kAvcTranscoder);
  board_.After(kReportGap, [this] { Raise(wire::lines::kAvcTranscodeDone); });
}

void EncoderBlock::FinishHevcTranscode() {
  ++counts_.hevc_transcodes;
  hevc_coder_.Transcode();
  // Both units report and raise their own lines, but a requested failure shows on unit 0 alone.
  for (unsigned unit = 0; unit < 2; ++unit) {
    uint32_t status = coder_status::kPositions.mask() | coder_status::kSizes.mask();
    if (failing_ && unit == 0) status |= coder_status::kError.mask();
    Poke32(wire::kHevcCoders[unit].status, status);
    Raise(unit == 0 ? wire::lines::kHevcCoder0 : wire::lines::kHevcCoder1);
  }
  board_.After(kReportGap, [this] { Raise(wire::lines::kHevcTranscodeDone); });
}

// Writing one clears a bit, and the line falls once none is left. If positions and error are both
// set, clearing positions alone keeps the line up.
void EncoderBlock::CoderStatusWritten(uint32_t status_register, uint32_t value, int line) {
  const uint32_t left = Peek32(status_register) & ~value;
  Poke32(status_register, left);
  if (left == 0) Lower(line);
}

void EncoderBlock::DmaCommand(uint32_t command) {
  Poke32(dma::kCommand, command);
  // The low four bits choose the operation. Anything but a copy is stored and has no further
  // effect.
  if ((command & 0xF) != dma::kCopy) return;
  // A requested failure sets the error bit whether or not this command is marked last, and skips
  // the copy.
  if (std::exchange(fail_next_dma_, false)) {
    ++counts_.dma_errors;
    Poke32(dma::kInterruptStatus, Peek32(dma::kInterruptStatus) | kDmaBusError);
    return UpdateDmaLine();
  }
  const auto length = static_cast<uint32_t>(dma::kLength.in(command));
  const uint64_t from = Peek32(dma::kSource);
  const uint64_t to = Peek32(dma::kDestination);
  Bus& bus = board_.bus();
  // The copy goes through the bus one byte at a time, upwards, so source and destination may be
  // whatever the bus reaches.
  for (uint32_t i = 0; i < length; ++i) bus.Write(to + i, 1, bus.Read(from + i, 1));
  ++counts_.dma_copies;
  // A chain of commands reports completion once, at the command marked last.
  if (dma::kLast.in(command)) {
    Poke32(dma::kInterruptStatus, Peek32(dma::kInterruptStatus) | dma::kDone.mask());
    UpdateDmaLine();
  }
}

void EncoderBlock::DmaStatusWritten(uint32_t value) {
  Poke32(dma::kInterruptStatus, Peek32(dma::kInterruptStatus) & ~value);
  UpdateDmaLine();
}

// The engine's line is up while a status bit that its enable register lets through is set.
void EncoderBlock::UpdateDmaLine() {
  if ((Peek32(dma::kInterruptStatus) & Peek32(dma::kInterruptEnable)) != 0)
    Raise(wire::lines::kPioDma);
  else
    Lower(wire::lines::kPioDma);
}

// Finds the unit whose control register was written and checks its label at the moment of release.
// The microcode must therefore be in the instruction window before the run word.
void EncoderBlock::UnitControlWritten(uint32_t offset, uint32_t value) {
  if (value != wire::mcpu_control::kRun) return;
  for (uint32_t unit = 0; unit < wire::kMcpuUnits; ++unit) {
    const wire::McpuUnitLayout& layout = wire::kMcpuLayout[unit];
    if (layout.control() != offset) continue;
    const bool labelled = LoadedImage(static_cast<wire::McpuUnit>(unit)).has_value();
    ++(labelled ? counts_.good_loads : counts_.bad_loads);
  }
}

// The pass's statistics: a histogram of the source's luma at quarter resolution (the mean of each
// 4x4 block), padded with zero samples to multiples of 16, and the motion against each list. The
// model searches no motion: every 32x32 block reports the vector it was given, zero unless a
// scenario moves them.
void EncoderBlock::ReportLrmeStatistics() {
  const uint32_t size = Peek32(wire::lrme::kPictureSize);
  const uint32_t width = (size & 0x1FFF) * 16, height = (size >> 16 & 0x1FFF) * 16;
  const uint32_t luma = Peek32(wire::lrme::kSourceLumaAddress),
                 stride = Peek32(wire::lrme::kSourceLumaStride);
  // A pass inside the pipe reads the pipe's source and reports nothing here.
  if (luma == 0 || width == 0 || height == 0) return;
  std::array<uint32_t, wire::lrme::kHistogramBins> bins{};
  const uint32_t w4 = width / 4, h4 = height / 4;
  for (uint32_t y = 0; y < h4; ++y) {
    for (uint32_t x = 0; x < w4; ++x) {
      uint32_t sum = 0;
      for (uint32_t row = 0; row < 4; ++row) {
        const auto bytes = board_.bus().TryBytes(luma + uint64_t{4 * y + row} * stride + 4 * x, 4);
        if (!bytes) Fail("the LRME reads its source from %#x, which is no memory", luma);
        for (const std::byte b : *bytes) sum += static_cast<uint8_t>(b);
      }
      // Adding 8 rounds the mean of 16 samples to the nearest: a sum of 24 gives bin 2. The
      // largest sum, 4080, gives 255.
      ++bins[(sum + 8) / 16];
    }
  }
  // For 1280x720 the quarter picture is 320x180 and is padded to 320x192, which adds 3840 samples
  // to bin 0.
  bins[0] += ((w4 + 15) & ~15u) * ((h4 + 15) & ~15u) - w4 * h4;
  for (uint32_t k = 0; k < bins.size(); ++k)
    Poke32(wire::lrme::kStatistics + 4 * k,
           static_cast<uint32_t>(wire::lrme::kBinCount.of(bins[k])));
  // Only whole 32x32 blocks count: 1280x720 has 40 by 22 of them, 880, and the last 16 rows are
  // left out.
  const uint32_t blocks = (width >> 5) * (height >> 5);
  wire::lrme::LrmeMotionWords motion{};
  const auto [x, y] = block_motion_;
  // The count is made signed so that a negative vector component gives a negative sum.
  const auto moved = static_cast<int32_t>(blocks);
  motion.sum_x = static_cast<uint32_t>(wire::lrme::kSumX.of(x * moved));
  motion.sum_y = static_cast<uint32_t>(wire::lrme::kSumY.of(y * moved));
  motion.count = static_cast<uint32_t>(wire::lrme::kCount.of(blocks));
  // Since the blocks share one vector, a single candidate holds them all and the other candidates
  // stay zero.
  motion.candidates[0] =
      static_cast<uint32_t>(wire::lrme::kCandidateX.of(x) | wire::lrme::kCandidateY.of(y) |
                            wire::lrme::kCandidateBlocks.of(blocks));
  for (unsigned list = 0; list < 2; ++list) {
    const uint32_t at = wire::lrme::kMotionWords + list * sizeof motion;
    const auto* words = reinterpret_cast<const uint32_t*>(&motion);
    for (uint32_t k = 0; k < sizeof motion / 4; ++k) Poke32(at + 4 * k, words[k]);
  }
}

}  // namespace rig

// The video encoder block: a 20 MiB register window, mostly plain storage, with the stages that
// the flow drives. LRME, the pipe and the entropy coders each run for a while of virtual time
// after their start word and then raise their line, which stays high until it is acknowledged. A
// transcoder may be started before the pipe has ended, and then waits for it. The PIO DMA engine
// copies on the bus as its commands arrive. A unit's microcode is checked by its label whenever the
// unit is released.
//
// The pipe codes HEVC when the firmware started its HEVC stage (wire::hevc_stage) for the run, with
// the micro-processors or without them, and H.264 otherwise. H.264 frames are coded by the
// AvcCoder, HEVC frames by the HevcCoder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cendro2/wire/encoder_registers.h"
#include "cendro2/wire/mcpu_units.h"
#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/board/timer.h"
#include "rig/devices/cendro2/avc_coder.h"
#include "rig/devices/cendro2/hevc_coder.h"

namespace rig {

class EncoderBlock : public Storage {
 public:
  static constexpr uint32_t kLines = 33;
  static constexpr uint32_t kDmaSlots = 16;

  struct Counts {
    uint32_t lrme_runs = 0;
    uint32_t avc_pipe_runs = 0;
    uint32_t hevc_pipe_runs = 0;
    uint32_t avc_transcodes = 0;
    uint32_t hevc_transcodes = 0;
    /// Transcoder starts that came while the pipe still ran.
    uint32_t early_transcodes = 0;
    uint32_t dma_copies = 0;
    uint32_t dma_errors = 0;
    uint32_t resets = 0;
    /// Units released with the microcode of their label, and with any other.
    uint32_t good_loads = 0;
    uint32_t bad_loads = 0;
    /// Pipe runs started without their pipe configuration written since the run before: they
    /// run on the configuration that the last full programming left.
    uint32_t carried_configurations = 0;
  };

  /// What an LRME pass was given at its start, in 16-pixel rows, and the row it reported.
  struct LrmePass {
    uint32_t first_row = 0;
    uint32_t rows = 0;
    uint32_t last_row = 0;
    bool operator==(const LrmePass&) const = default;
  };

  EncoderBlock(Board& board, uint64_t base);

  Line& line(int number) { return lines_.at(static_cast<size_t>(number)); }
  const Counts& counts() const { return counts_; }
  /// Every LRME pass that has ended, in order.
  const std::vector<LrmePass>& lrme_passes() const { return lrme_passes_; }
  const AvcCoder& avc_coder() const { return avc_coder_; }
  const HevcCoder& hevc_coder() const { return hevc_coder_; }
  /// The unit's instruction memory holds the image of this kind, by its label; none if no label.
  std::optional<cendro::wire::McpuImageKind> LoadedImage(cendro::wire::McpuUnit unit) const;

  /// The next transcode reports an error alongside its slices.
  void FailNextTranscode() { fail_next_transcode_ = true; }
  /// The PIO DMA engine reports a bus error for the next copy, which it leaves undone.
  void FailNextDma() { fail_next_dma_ = true; }
  /// From the next pass on, every 32x32 block reports the vector (x, y), in quarter-resolution
  /// samples, against both lists.
  void MoveEveryBlock(int32_t x, int32_t y) { block_motion_ = {x, y}; }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  struct Pending {
    int line;
    uint32_t acknowledge_bit;
  };

  void Raise(int line) { lines_[line].Set(true); }
  void Lower(int line) { lines_[line].Set(false); }
  void Acknowledge(uint32_t bits);
  void StartLrme();
  void EndLrme();
  void ReportLrmeStatistics();
  void StartPipe(uint32_t control);
  void EndPipe();
  void StartAvcTranscode();
  void StartHevcTranscode();
  void RunTranscodes();
  void FinishAvcTranscode();
  void FinishHevcTranscode();
  void CoderStatusWritten(uint32_t status_register, uint32_t value, int line);
  void DmaCommand(uint32_t command);
  void DmaStatusWritten(uint32_t value);
  void UpdateDmaLine();
  void UnitControlWritten(uint32_t offset, uint32_t value);

  Board& board_;
  std::array<Line, kLines> lines_;
  Timer lrme_;
  std::vector<LrmePass> lrme_passes_;
  Timer pipe_;
  Timer transcode_;
  bool pipe_running_ = false;
  std::array<int32_t, 2> block_motion_{};
  bool configuration_written_ = false;
  bool hevc_pipe_ = false;
  bool hevc_stage_started_ = false;
  bool avc_transcode_waiting_ = false;
  bool hevc_transcode_waiting_ = false;
  bool fail_next_transcode_ = false;
  bool fail_next_dma_ = false;
  bool failing_ = false;
  Counts counts_;
  AvcCoder avc_coder_;
  HevcCoder hevc_coder_;
};

}  // namespace rig

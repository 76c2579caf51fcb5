// The front end's two statistics pipes, at 0x20000 and 0x30000 of the register bank that a frame
// runs from. A pipe runs when a frame reaches its destination (548 for pipe 0, 549 for pipe 1).
// Its front block and its black-level, lens-shading and colour stages pass the samples unchanged;
// what it reports is synthetic but follows from the frame and the registers:
//
// - each enabled AE/AWB window gets an element in its result words: the R sums of pixel filters
//   PF0-PF3, then the G sums (the mean of Gr and Gb per 2 x 2 cell), the B sums and the cell
//   counts; PF0 covers every cell, the other filters none, and the last eight words are 0;
// - each enabled AF window holds the gradient energy of its samples (the sum of squared
//   differences between same-colour neighbours along a row) in its first sum, with the count;
// - DMA block B writes the misc buffer (zeros where the row and column sums and histograms go,
//   then, while the scenario has the window dump on, as the firmware's bank mode 1 has it, the
//   packed dump of the window records), the tiles, and zeros for the thumbnails, the local
//   histogram and the AF tiles, each only as far as its buffer reaches;
// - then the event status (bit 16 + w for AE/AWB windows, bit w for AF windows), the DMA status
//   (bit 30 always, 31 row sums, 24 histogram 0, 26 colour histogram, 27 window dump, 14 AF tiles,
//   23 thumbnails, 22 local histogram) and pipe done (bit 13 or 14 of 0x06C).
//
// Data sources 5-8 read their frame through the SIF input DMA s - 5 and hand it to the pipes of
// their go's destinations: unpacked, a 16-bit container a sample; packed, the bit stream that the
// sensor interfaces' output DMA writes. A frame that no pipe takes is read in any raw format. Each
// is done after the frame's cost. A block reset of a pipe drops the frame it is
// working on.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "rig/board/board.h"
#include "rig/devices/camera/configuration_jobs.h"
#include "rig/devices/camera/isp_banks.h"

namespace rig::camera {

class StatisticsPipes {
 public:
  static constexpr unsigned kPipes = 2;
  /// Which status word an event bit belongs to.
  enum class Status { kEvent, kDma, kPipeDone };

  /// A frame of 16-bit samples, row-major.
  struct Frame {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint16_t> samples;
  };

  StatisticsPipes(Board& board, IspBanks& banks);

  /// Data sources 5-8 take `cost` a frame, from their go to their done.
  void FeedFromInputDmas(Duration cost);
  /// The same, as jobs of `jobs`, which keeps their busy bits, their done and their sections.
  void FeedFromInputDmas(ConfigurationJobs& jobs, Duration cost);
  /// A frame that a sensor interface wrote with a go of `destinations` (its primary 25 bits):
  /// the pipes whose destination it names take it in line, from register bank `bank`, each
  /// finishing after `cost`.
  /// Whether a go of `destinations` names a pipe, which then takes its frame in line.
  static bool TakesInline(uint32_t destinations);
  void TakeInline(uint32_t destinations, unsigned bank, uint32_t width, uint32_t height,
                  std::span<const uint16_t> samples, Duration cost);
  /// Runs `frame` through pipe `pipe` from register bank `bank`, finishing after `cost`.
  void Run(unsigned pipe, unsigned bank, Frame frame, Duration cost);
  /// The next time bit `bit` of `status` would be raised for pipe `pipe`, it is not.
  void SuppressOnce(unsigned pipe, Status status, unsigned bit);
  /// Whether the misc buffer gets the dump of the window records (the mode bit that selects it
  /// is not known): off until set.
  void SetWindowDump(bool on) { window_dump_ = on; }
  /// The pipe's block was reset: the frame in flight is dropped.
  void BlockReset(unsigned pipe);

  unsigned frames(unsigned pipe) const { return frames_.at(pipe); }

 private:
  struct Job {
    unsigned bank;
    Frame frame;
    Board::EventId finish;
  };

  /// Reads the frame of the go and hands it to the pipes of its destinations.
  void StartFromInputDma(const ConfigurationBlock::LatchedGo& go, Duration cost);
  void Finish(unsigned pipe);
  void Process(unsigned pipe, unsigned bank, const Frame& frame);
  void RaiseUnlessSuppressed(unsigned pipe, Status status, uint32_t bits);

  Board& board_;
  IspBanks& banks_;
  std::array<std::vector<Job>, kPipes> jobs_;
  std::array<unsigned, kPipes> frames_{};
  std::set<std::tuple<unsigned, Status, unsigned>> suppressed_;
  bool window_dump_ = false;
  /// The samples of the last finished frame, for the next frame to fill.
  std::vector<uint16_t> spare_samples_;
};

}  // namespace rig::camera

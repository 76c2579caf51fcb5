// The ISP's offline vision blocks: data sources 14-18 and 21. Each runs a go from the bank it
// names and ends, after a cost that a scenario sets, on interrupt source 67 with the source's
// bit (18 the key points, 21 the cross-correlation).
//
// What they compute, from the buffers their DMAs name, as their registers say:
//  - the computer-vision pipes (14, 15) convert YCbCr planes into a scaled ARGB picture when their
//    output size is set (cv_pipe_model.h);
//  - the resize and key-point block (18) finds the key points of its input, DMA 238, writes their
//    words through DMA 239 and their count to its result registers (key_point_model.h); its
//    detector must be on: a bypassed detector, which would leave only the resizer, fails the run;
//  - the cross-correlation (21) matches the templates of DMA 250's picture inside the windows of
//    DMA 251's and writes one 8-byte result a point through DMA 252 (ncc_model.h).
// Synthetic, where the hardware's arithmetic is not known: the statistics words of the
// computer-vision pipes, 0x2C0F4-0x2C138 (0x38584-0x385C8), and of the vision pipes (16, 17),
// 0x78420-0x78434 (0x7C420-0x7C434), hold source << 24 | run << 16 | word.
// Results overwrite what the packets left there.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/timer.h"
#include "rig/devices/camera/isp_banks.h"
#include "rig/devices/camera/ncc_model.h"

namespace rig::camera {

class OfflineBlocks {
 public:
  static constexpr unsigned kSources[] = {14, 15, 16, 17, 18, 21};

  /// One go as the model ran it.
  struct Run {
    unsigned source;
    unsigned bank;
    Time start;
    Time done;
  };

  OfflineBlocks(Board& board, IspBanks& banks);

  /// What a job takes from its go to its done.
  void SetCost(Duration cost) { cost_ = cost; }
  /// The next go of `source` takes `extra` beyond the cost.
  void DelayNext(unsigned source, Duration extra) { delays_.at(source) = extra; }
  const std::vector<Run>& runs() const { return runs_; }

 private:
  void Go(unsigned source, unsigned bank);
  void Finish(size_t run);
  Storage& Bank() { return banks_.bank(bank_); }
  void ConvertPicture(unsigned pipe);
  void FindKeyPoints();
  void CrossCorrelate();
  void FillSynthetic(unsigned source, uint32_t first, uint32_t last);

  Board& board_;
  IspBanks& banks_;
  Duration cost_;
  unsigned bank_ = 0;
  std::array<Duration, 36> delays_{};
  std::array<unsigned, 36> counts_{};
  std::array<NccLists, IspBanks::kBanks> ncc_lists_;
  std::vector<Run> runs_;
  std::vector<std::unique_ptr<Timer>> timers_;
};

}  // namespace rig::camera

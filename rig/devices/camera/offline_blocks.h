// The ISP's offline vision blocks: data sources 14-18 and 21. Each runs a go from the bank it
// names and ends, after a cost that a scenario sets, on interrupt source 67 with the source's
// bit.
//
// What the blocks compute is synthetic, where the hardware's arithmetic is not known:
//  - resize and key point (18) reads its input through DMA 238 (size at 0x80000). Key points:
//    0x80118 = the count of samples above 512, 0x80104 = the sum of all mod 2^32, and 0x800A0 +
//    4(5j + i) = the sum over grid cell (row i, column j) of a 5 x 5 grid. When DMA 240 is
//    enabled it writes the input resized to its size: a step of 2.0 in both directions gives the
//    2:1 box average, 1.0 a copy; any other step is not modelled.
//  - the computer-vision pipes (14, 15) fill 0x2C0F4-0x2C138 (0x38584-0x385C8), the vision pipes
//    (16, 17) 0x78420-0x78434 (0x7C420-0x7C434) with source << 24 | run << 16 | word.
//  - the cross-correlation (21) only finishes.
// Results overwrite what the packets left there.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/timer.h"
#include "rig/devices/camera/isp_banks.h"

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
  struct Picture {
    uint64_t address;
    uint32_t stride;
    uint32_t width;
    uint32_t height;
    unsigned bytes;  ///< Per sample.
  };

  void Go(unsigned source, unsigned bank);
  void Finish(size_t run);
  uint32_t Register(uint32_t offset) const;
  void SetRegister(uint32_t offset, uint32_t value);
  bool Enabled(uint32_t dma) const;
  Picture DmaPicture(uint32_t dma) const;
  uint32_t Sample(const Picture& picture, uint32_t x, uint32_t y) const;
  void SetSample(const Picture& picture, uint32_t x, uint32_t y, uint32_t value);
  void ResizeAndKeyPoints();
  void Resize(const Picture& in, const Picture& out);
  void FillSynthetic(unsigned source, uint32_t first, uint32_t last);

  Board& board_;
  IspBanks& banks_;
  Duration cost_;
  unsigned bank_ = 0;
  std::array<Duration, 36> delays_{};
  std::array<unsigned, 36> counts_{};
  std::vector<Run> runs_;
  std::vector<std::unique_ptr<Timer>> timers_;
};

}  // namespace rig::camera

// The ISP's back-end scaler (data sources 32 and 33) and the two co-processors beside it.
//
// The co-processors are storage: their program memory keeps what is written, and their control
// register starts (1) or stops (14) them; the model keeps whether each runs.
//
// The scaler runs a go from the bank it names: it reads the scaler's configuration, sizes, crop
// and steps, the warp mode and the block's DMAs, and writes the output picture. In warp mode 3
// the warp co-processor must run, and the coefficient buffer of DMA 178 gives per strip of output
// lines its corners in the input: a pixel is the bilinear sample at the position interpolated
// between its strip's corners, chroma at the halved luma position. Without warp, unit steps copy
// the crop. Anything else (compressed DMAs, polyphase scaling) is not modelled and fails the run.
// The job ends on interrupt source 68, bit 10 (source 32) or 11 (source 33).
//
// The direct path (a go of source 33 whose DMA 0xA6 is on): the scaler stands aside and DMA 0xB7
// writes what DMA 0xA6 reads, line by line by each one's stride over the region of the read; the
// two must agree in pixel format and pack, and the region must fit the write, or the run fails
// as not modelled. Only unpacked raw (the pack type's bit set: a 16-bit word a sample, 8-bit raw
// a byte) is modelled.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"
#include "rig/devices/camera/isp_banks.h"

namespace rig::camera {

/// A co-processor's control register.
class CoprocessorControl : public Device {
 public:
  static constexpr uint64_t kSize = 4;

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

  bool running() const { return running_; }
  void Reset() {
    value_ = 0;
    running_ = false;
    starts_ = 0;
  }
  /// How many times it was started.
  unsigned starts() const { return starts_; }

 private:
  uint32_t value_ = 0;
  bool running_ = false;
  unsigned starts_ = 0;
};

class BackEndScaler {
 public:
  /// What the last job did, for a scenario to judge.
  struct Job {
    unsigned source = 0;
    unsigned bank = 0;
    bool warped = false;
    /// A direct-path copy: lines of `line_bytes` each.
    bool direct = false;
    uint32_t lines = 0, line_bytes = 0;
    /// The coefficient buffer as DMA 178 read it.
    std::vector<uint32_t> coefficients;
  };

  BackEndScaler(Board& board, IspBanks& banks);

  Storage& warp_memory() { return warp_memory_; }
  Storage& sensor_memory() { return sensor_memory_; }
  const CoprocessorControl& warp() const { return warp_control_; }
  const CoprocessorControl& sensor() const { return sensor_control_; }
  const std::vector<Job>& jobs() const { return jobs_; }
  /// As after a loss of power: the co-processors stopped with empty memories.
  void Reset();

 private:
  struct Plane {
    uint64_t address = 0;
    uint32_t stride = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    unsigned bytes = 1;  ///< Per sample.
  };
  struct Corner {
    double x, y;
  };

  void Run(unsigned source, unsigned bank);
  /// The direct path's copy; answers the bytes written.
  uint64_t RunDirect(Job& job);
  /// Finishes a job of `source` after its cost.
  void Finish(unsigned source, uint64_t bytes);
  uint32_t Register(uint32_t offset) const;
  Plane PlaneOf(uint32_t dma) const;
  bool Enabled(uint32_t dma) const;
  std::vector<uint32_t> ReadCoefficients();
  void Copy(const Plane& in, const Plane& out, uint32_t x0, uint32_t y0, bool chroma);
  void Warp(const Plane& in, const Plane& out, const std::vector<uint32_t>& buffer, bool chroma);
  uint32_t Sample(const Plane& in, double x, double y, unsigned component, unsigned components);

  Board& board_;
  IspBanks& banks_;
  Storage warp_memory_;
  Storage sensor_memory_;
  CoprocessorControl warp_control_;
  CoprocessorControl sensor_control_;
  unsigned bank_ = 0;
  std::vector<Job> jobs_;
};

}  // namespace rig::camera

// The wires from a streaming chip to its sensor interface (SIF n): at each frame start the SIF
// latches the time code (0xFC + 8n) and raises bit 0x4 of interrupt source 2 + n, at the frame's
// end bit 0x8; the frame is then written through SIF n's output DMA channel, unpacked RAW10 (a
// 16-bit word a sample), and data source 72 + n reports done. Frames flow only while the chip's
// link is up: its MIPI port started, or its LPDP lanes up and trained. Only unpacked RAW10 is
// modelled; any other format that the channel is enabled with fails the run, and so does a
// channel whose size is not the frame's (the front end does not crop here). Once arming is
// required (sif_arming.h) a frame is written only when a go armed the interface for it, through
// the output DMA channel of the register bank that go named; without arming, bank 0's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "rig/board/board.h"
#include "rig/devices/camera/configuration_block.h"
#include "rig/devices/camera/isp_banks.h"
#include "rig/devices/camera/sensors/base/sensor_model.h"
#include "rig/devices/camera/sensors/base/sif_arming.h"

namespace rig::camera::sensors {

enum class LinkKind { kMipi, kLpdp };

struct Link {
  LinkKind kind;
  unsigned port;  ///< MIPI port 0-1; for LPDP the receiver.
};

class FrameFeed final : public FrameSink {
 public:
  /// Whether the link carries frames now; the placement gives it from the receivers' models.
  using LinkUp = std::function<bool()>;

  static constexpr unsigned kFrameStartSource = 2;
  static constexpr uint32_t kFrameStartBit = 0x4, kFrameEndBit = 0x8;
  static constexpr unsigned kFirstDoneSource = 72;

  /// The configuration block and the banks' output DMA channels are those of `banks`.
  FrameFeed(Board& board, IspBanks& banks, SensorModel& chip, unsigned sif, LinkUp link_up);
  ~FrameFeed();

  unsigned sif() const { return sif_; }
  /// Frames that reached memory, and those that started while the link was down.
  uint64_t delivered() const { return delivered_; }
  uint64_t dropped() const { return dropped_; }
  /// From now on the interface writes a frame only when armed for it; the arming's plain face.
  SifArming& RequireArming();
  /// Null until arming is required.
  SifArming* arming() { return arming_.get(); }

  void FrameStarted(const FrameRecord& frame) override;
  void FrameEnded(const FrameRecord& frame) override;

 private:
  /// The bank whose output DMA channel takes the frame in progress.
  Storage& DmaBank();
  void WriteFrame(const FrameRecord& frame);

  Board& board_;
  IspBanks& banks_;
  ConfigurationBlock& configuration_;
  SensorModel& chip_;
  const unsigned sif_;
  LinkUp link_up_;
  bool carrying_ = false;  ///< The frame in progress started with the link up.
  bool armed_ = true;      ///< The frame in progress may be written.
  std::unique_ptr<SifArming> arming_;
  uint64_t delivered_ = 0, dropped_ = 0;
  std::vector<uint16_t> samples_;
};

}  // namespace rig::camera::sensors

// The wires from a streaming chip to its sensor interface (SIF n): at each frame start the SIF
// latches the time code (0xFC + 8n) and raises bit 0x4 of interrupt source 2 + n, at the frame's
// end bit 0x8; the frame is then written through SIF n's output DMA channel, unpacked (a 16-bit
// word a sample, the chip's 10-bit samples unchanged), and data source 72 + n reports done. Frames
// flow only while the chip's link is up: its MIPI port started, or its LPDP lanes up and trained;
// and only while the interface takes its own link: its input word in the configuration block
// (0x8BC + 4n, destination 535 + n) holds 0, as from reset. Any other selection (an input DMA's,
// 4-7, for a replay) takes another input, and the chip's frames do not reach the interface.
// Only the unpacked raw formats RAW10 to RAW16 are modelled (unpacked, they differ only in the
// depth they name); any other format that the channel is enabled with fails the run, and so does a
// channel whose size is not the frame's (the front end does not crop here). Once arming is
// required (sif_arming.h) a frame is written only when a go armed the interface for it, through
// the output DMA channel of the register bank that go named; without arming, bank 0's.
//
// The feed keeps the truth of every frame that reached the interface: the chip's record with the
// time code the interface latched, whether it was armed and written; and the samples of the last
// 16 frames written, as rendered, for a judge of what reached memory. A scenario can have the
// interface report status bits with the frame start of the next frames.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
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

/// One frame as it reached the sensor interface.
struct FrameTruth {
  FrameRecord frame;
  uint64_t time_code;  ///< As the interface latched it at the frame's start.
  bool armed;          ///< A go had armed the interface for it (always, without arming).
  bool written;        ///< Its samples reached memory.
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
  /// Frames that reached memory, and those that started while the link was down or the
  /// interface took another input.
  uint64_t delivered() const { return delivered_; }
  uint64_t dropped() const { return dropped_; }
  /// From now on the interface writes a frame only when armed for it; the arming's plain face.
  SifArming& RequireArming();
  /// Arming required through the arming of `other`, a feed of another chip on the same sensor
  /// interface (a board that switches one interface between two cameras): the interface arms
  /// once, for the next frame that starts there, whichever chip's it is.
  SifArming& ShareArming(FrameFeed& other);
  /// Null until arming is required.
  SifArming* arming() { return arming_.get(); }

  /// Every frame that started with the link up, oldest first.
  const std::vector<FrameTruth>& truths() const { return truths_; }
  /// The frame whose start latched `time_code`; null for none.
  const FrameTruth* TruthAt(uint64_t time_code) const;
  /// The samples written for the frame that latched `time_code`, lines of the frame's width
  /// without padding; empty unless it is among the last kKeptRenderings written.
  std::span<const uint16_t> RenderingAt(uint64_t time_code) const;
  static constexpr size_t kKeptRenderings = 16;
  /// The next `frames` frame starts also raise `bits` (within 0xCE0) on the interface's status.
  void RaiseWithFrames(uint32_t bits, uint64_t frames);

  /// An armed frame as the destinations of its go take it in line (the statistics pipes, the AFE
  /// units), whether or not the output DMA writes it to memory: the go's primary destinations,
  /// its bank, and the samples as the chip sent them.
  struct Written {
    uint32_t destinations;
    unsigned bank;
    uint32_t width, height;
    std::span<const uint16_t> samples;
  };
  /// Each frame that starts with the link up, as it starts.
  using StartedListener = std::function<void(const FrameRecord&)>;
  void OnStarted(StartedListener listener) { on_started_ = std::move(listener); }
  using WrittenListener = std::function<void(const Written&)>;
  /// Which go destinations take a frame in line; the frame is rendered for them alone when the
  /// output DMA does not write it.
  using InlineDestinations = std::function<bool(uint32_t destinations)>;
  void OnWritten(WrittenListener listener, InlineDestinations takes_inline = {}) {
    on_written_ = std::move(listener);
    takes_inline_ = std::move(takes_inline);
  }

  void FrameStarted(const FrameRecord& frame) override;
  void FrameEnded(const FrameRecord& frame) override;

 private:
  struct Rendering {
    uint64_t time_code = 0;
    std::vector<uint16_t> samples;
  };

  /// Whether the frame that starts reaches the interface: its link is up and selected.
  bool Carries() const;
  /// Hands the frame that ends, as its go streamed it, to the written listener.
  void Pass(std::span<const uint16_t> samples);
  /// The bank whose output DMA channel takes the frame in progress.
  Storage& DmaBank();
  /// Writes the frame where the output DMA window covers it and answers its samples, lines of the
  /// frame's width.
  std::span<const uint16_t> WriteFrame(const FrameRecord& frame);
  /// Renders into the next kept slot and answers it.
  std::span<const uint16_t> Render(const FrameRecord& frame, uint64_t time_code);

  Board& board_;
  IspBanks& banks_;
  ConfigurationBlock& configuration_;
  SensorModel& chip_;
  const unsigned sif_;
  LinkUp link_up_;
  bool carrying_ = false;  ///< The frame in progress started with the link up.
  bool armed_ = true;      ///< The frame in progress may be written.
  std::shared_ptr<SifArming> arming_;
  uint64_t delivered_ = 0, dropped_ = 0;
  std::vector<FrameTruth> truths_;
  std::array<Rendering, kKeptRenderings> renderings_;
  size_t next_rendering_ = 0;
  uint32_t status_bits_ = 0;
  uint64_t status_frames_ = 0;
  StartedListener on_started_;
  WrittenListener on_written_;
  InlineDestinations takes_inline_;
};

}  // namespace rig::camera::sensors

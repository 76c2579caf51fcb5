// The route of a frame's phase-detection data into the AFE-processing block: which source feeds
// which destination, the input selection of that destination and the real-time DMA tunables of
// the two AFE-processing banks (destinations 544 and 545, DMAs 43 and 44).
#pragma once

#include <cstdint>
#include <optional>

#include "q6isp/common/metadata/sMetaData.h"

/// What a frame's record asks of the route (written by the AFE-processing filter).
struct sCaptureAfeRoute {
  uint32_t destination;  ///< 0: no route for the frame.
  uint8_t enable;        ///< Passed with the destination.
  uint8_t prepared;      ///< The AFE filter prepared the frame.
  uint8_t setUp;         ///< The AFE filter set the frame up.
  uint8_t captureMode;   ///< 1-4 take part in the tunables.
};

namespace afe_route {

inline constexpr uint32_t kBankDestination0 = 544;
inline constexpr uint32_t kBankDestination1 = 545;
inline constexpr uint32_t kBankDma0 = 43;
inline constexpr uint32_t kBankDma1 = 44;
/// A replayed frame comes from DMA input k: data source k + 5, input selection k + 4.
inline constexpr uint32_t kReplaySourceBase = 5;
inline constexpr uint32_t kReplaySelectionBase = 4;
/// Capture modes 1-4 whose real-time DMA runs: bit (mode − 1).
inline constexpr uint32_t kModesWithDma = 0b1011;

struct sProgram {
  uint32_t source;                     ///< DataDestinationSet's source.
  uint32_t inSelection;                ///< InSel's selection.
  uint32_t inDestination;              ///< InSel's destination.
  std::optional<uint32_t> tunableDma;  ///< ConfigRTDma's index; none leaves the tunables.
  bool tunableEnable;
};

/// The route that the frame's record asks for: the AFE section that the AFE-processing filter
/// wrote when it took the frame (the route is enabled for a frame it prepared), and the
/// streaming mode of the record's capture mode word.
inline sCaptureAfeRoute RouteOf(const q6isp::sMetaData& record) {
  const q6isp::sMetaDataAFE& afe = record.afe;
  return {.destination = afe.destination,
          .enable = afe.prepared,
          .prepared = afe.prepared,
          .setUp = afe.setUp,
          .captureMode =
              static_cast<uint8_t>(q6isp::stream_word::kStreamingMode.in(record.head.streamWord))};
}

/// The set-up for `route`; none when it names no destination. `afeIndex` is the channel's
/// AFE-processing bank, `replayInput` the replay's DMA input (both used only in replay).
constexpr std::optional<sProgram> ProgramFor(const sCaptureAfeRoute& route, uint32_t sifIndex,
                                             bool replay, uint32_t replayInput, uint32_t afeIndex) {
  if (route.destination == 0) return std::nullopt;
  sProgram program{};
  if (replay) {
    program.source = replayInput + kReplaySourceBase;
    program.inSelection = replayInput + kReplaySelectionBase;
    program.inDestination = afeIndex + kBankDestination0;
  } else {
    program.source = sifIndex;
    program.inSelection = sifIndex;
    program.inDestination = route.destination;
  }
  const uint32_t mode = route.captureMode;
  program.tunableEnable = route.prepared != 0 && route.setUp != 0 && mode >= 1 && mode <= 4 &&
                          ((kModesWithDma >> (mode - 1)) & 1) != 0;
  if (route.destination == kBankDestination0) program.tunableDma = kBankDma0;
  if (route.destination == kBankDestination1) program.tunableDma = kBankDma1;
  return program;
}

}  // namespace afe_route

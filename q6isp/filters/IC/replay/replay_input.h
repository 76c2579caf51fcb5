// The raw replay's inputs: the names of the host files it reads, the SIF DMA input of each
// channel, the input source of a capture mode, the pacing of replayed frames and the copy of a
// raw file into a frame's raw buffer. What the host names and sends is bounded here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "q6isp/filters/IC/replay_control.h"

namespace q6isp::replay {

/// The room for a file name in the back channel's file request.
inline constexpr size_t kRequestNameBytes = 192;

enum class eFileKind : uint8_t { kMeta, kRaw };

/// The file the replay reads for its next frame: the name unchanged (input type 1), "<name>.meta"
/// / ".raw" (a single frame, or a single raw file), else "<name>-<index>.meta" / ".raw". False
/// when the result does not fit `out` with its terminator; the host's names need none.
[[nodiscard]] bool ReplayFileName(std::span<char> out, const sReplayControl& control,
                                  eFileKind kind);

/// The SIF DMA input of `channel` in the core line; none (-1) for channel 5, whose "input + 5"
/// would drive the fourth sensor interface. (The classic line's are its hardware row's.)
int CoreReplayDmaInput(uint64_t channel);

/// The input source of a capture mode: 4-8 give 6 with a non-zero sensor-interface index, else 5;
/// 1 and 3 give 6; any other 255.
int InputSourceOf(int mode, uint32_t sifIndex);

/// How long to wait before a replayed frame, ms: 1000 / rate, or with rate 0 the line time (µs)
/// times the frame's lines over 1000, the product truncated first.
uint32_t ReplayPaceMs(uint32_t rate, float lineTimeUs, uint32_t lines);

/// Copies `lines` lines of `bytesPerLine` from `source` into a raw buffer of `stride`: at most
/// the lines both hold and min(bytes per line, stride) of each. Answers the lines copied.
size_t ReplayRawCopy(std::span<std::byte> destination, size_t stride,
                     std::span<const std::byte> source, size_t bytesPerLine, size_t lines);

}  // namespace q6isp::replay

// Names, inputs, pacing and the raw copy of the replay.
#include "q6isp/filters/IC/replay/replay_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/arithmetic.h"

namespace q6isp::replay {
namespace {

// Works out what the replay reads, from where and how fast, and copies raw lines into a frame's
// buffer. The functions keep no state between calls and only read the control block, so the caller
// advances the frame index.
constexpr int kCoreInputs[] = {2, 3, 1, 2, 3, -1};
constexpr int kOtherChannels = 1;
constexpr int kNoSource = 255;
constexpr uint32_t kMsPerSecond = 1000;

}  // namespace

bool ReplayFileName(std::span<char> out, const sReplayControl& control, eFileKind kind) {
  const bool meta = kind == eFileKind::kMeta;
  // The host's name need not be terminated within its 256 bytes.
  char base[sReplayControl::kNameBytes + 1] = {};
  // The copy fills 256 of the 257 zeroed bytes, so the last one still ends the string.
  std::memcpy(base, meta ? control.metaFileName : control.rawFileName, sReplayControl::kNameBytes);
  int written = 0;
  if (control.inputType == static_cast<uint32_t>(eReplayInput::kNamedFiles)) {
    written = std::snprintf(out.data(), out.size(), "%s", base);
  } else if (control.frameCount == 1 || (!meta && control.singleFileRaw != 0)) {
    written = std::snprintf(out.data(), out.size(), meta ? "%s.meta" : "%s.raw", base);
  } else {
    written = std::snprintf(out.data(), out.size(), meta ? "%s-%zu.meta" : "%s-%zu.raw", base,
                            static_cast<size_t>(control.frameIndex));
  }
  // snprintf returns the length the full name needs. A name of 192 characters does not fit 192
  // bytes, as the terminator needs one more.
  return written >= 0 && static_cast<size_t>(written) < out.size();
}

int CoreReplayDmaInput(uint64_t channel) {
  // Channels past the table, 6 and up, take input 1.
  return channel < std::size(kCoreInputs) ? kCoreInputs[channel] : kOtherChannels;
}

int InputSourceOf(int mode, uint32_t sifIndex) {
  if (mode >= 4 && mode <= 8) return sifIndex != 0 ? 6 : 5;
  if (mode == 1 || mode == 3) return 6;
  return kNoSource;
}

uint32_t ReplayPaceMs(uint32_t rate, float lineTimeUs, uint32_t lines) {
  // Whole milliseconds: rate 30 gives 33, and a rate above 1000 gives 0.
  if (rate != 0) return kMsPerSecond / rate;
  const auto product = base::SaturateCast<uint64_t>(static_cast<double>(lineTimeUs) * lines);
  return static_cast<uint32_t>(std::min<uint64_t>(product / kMsPerSecond, UINT32_MAX));
}

size_t ReplayRawCopy(std::span<std::byte> destination, size_t stride,
                     std::span<const std::byte> source, size_t bytesPerLine, size_t lines) {
  if (stride == 0 || bytesPerLine == 0) return 0;
  const size_t width = std::min(bytesPerLine, stride);
  // The last line needs only its width, not a full stride. With stride 16 and width 10, 42 bytes
  // hold (42 + 6) / 16 = 3 lines, the third ending at byte 42.
  const size_t count = std::min(
      {lines, source.size() / bytesPerLine, (destination.size() + stride - width) / stride});
  for (uint64_t line = 0; line < count; ++line) {
    std::memcpy(destination.data() + line * stride, source.data() + line * bytesPerLine, width);
  }
  return count;
}

}  // namespace q6isp::replay

// The raw replay's control block: what the host's replay command asked for (files or host
// buffers, how many frames, looping), where the replay stands, and the raw format and pacing
// that the replayed metadata gives. One a capture filter; only the filter's task touches it.
#pragma once

#include <cstddef>
#include <cstdint>

class CBuffer;

/// How the replay names its input.
enum class eReplayInput : uint32_t {
  kNumberedFiles = 0,  ///< "<name>-<index>.raw" / ".meta".
  kNamedFiles = 1,     ///< The names as given.
  kHostBuffers = 2,    ///< One raw and one host-metadata buffer from the host.
};

struct sReplayControl {
  static constexpr size_t kNameBytes = 256;
  static constexpr size_t kFrameProperties = 12;
  /// Loop-back: non-zero wraps the frame index to 0 after the last frame.
  uint8_t mode;
  char rawFileName[kNameBytes];
  /// Frames to replay; 0: no replay; 1: single files without an index.
  uint64_t frameCount;
  uint64_t frameIndex;  ///< The next frame, from 0.
  uint32_t inputType;   ///< eReplayInput.
  char metaFileName[kNameBytes];
  /// Shared memory holding the metadata file read last (64-byte aligned).
  void* pInputHostMetaData;
  uint64_t inputHostMetaDataSize;
  /// Shared memory holding the raw file read last (64-byte aligned).
  void* pInputRawData;
  uint64_t inputRawDataSize;
  CBuffer* pInputHostMetaBuffer;  ///< Input type 2.
  CBuffer* pInputRawBuffer;       ///< Input type 2.
  uint32_t sampleSizeCode;        ///< The input section's +68.
  uint32_t packingCode;           ///< The input section's +70.
  uint8_t compressed;             ///< The input section's +660 non-zero.
  uint32_t compressionMode;       ///< +757 from version 2330 on, else 0.
  uint8_t singleFileRaw;          ///< The raw file has no index even when frameCount > 1.
  /// Replay pacing in frames a second (property 0x542); 0 paces by the frame's lines.
  uint32_t frameRate;
  /// Per SIFR frame number: a property byte and value (command 202), and their count n.
  uint8_t frameProperties[kFrameProperties];
  uint16_t frameValues[kFrameProperties];
  uint8_t frameCountN;
  /// The frame path acknowledges the replay command when the replayed frame is done.
  uint8_t ackOnFrame;
  /// The replayed raw passes through the sensor interface, whose output writes the raw buffer.
  uint8_t throughSif;
};
static_assert(offsetof(sReplayControl, rawFileName) == 1 &&
              offsetof(sReplayControl, frameCount) == 264 &&
              offsetof(sReplayControl, inputType) == 280 &&
              offsetof(sReplayControl, metaFileName) == 284 &&
              offsetof(sReplayControl, pInputHostMetaData) == 544 &&
              offsetof(sReplayControl, pInputRawBuffer) == 584 &&
              offsetof(sReplayControl, sampleSizeCode) == 592 &&
              offsetof(sReplayControl, compressionMode) == 604 &&
              offsetof(sReplayControl, frameRate) == 612 &&
              offsetof(sReplayControl, frameProperties) == 616 &&
              offsetof(sReplayControl, frameValues) == 628 &&
              offsetof(sReplayControl, frameCountN) == 652 &&
              offsetof(sReplayControl, throughSif) == 654 && sizeof(sReplayControl) == 656);

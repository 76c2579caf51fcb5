// What leaves the AI-camera filter for one frame: the host metadata record in a buffer of the
// channel's metadata pool (with the debug block behind it when replay data is recorded), and the
// face, object and saliency regions handed to the region-of-interest service. One writer is built
// per frame and copied into the processing context; it holds no lock and runs on the filter's task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "q6isp/wire/aicam_metadata.h"

class CBuffer;
class CBufferPool;
struct AcFrameInput;

namespace q6isp {
struct sMetaData;
}

/// The record that a frame's secondary metadata buffer starts with: the offset of its sub-record.
struct sAICamSecondaryRecord {
  uint32_t subRecordOffset;  ///< Bytes from the record's start.
};
struct sAICamSecondarySubRecord {
  uint32_t channelIdentifier;  ///< The camera channel the frame came from.
  uint32_t secondValue;
};

class CAICamMetaDervo2 {
 public:
  using DebugBlock = q6isp::wire::sCIspAICamDebugBlock;
  static constexpr size_t kRecordSize = sizeof(q6isp::wire::sCIspAICamMeta);
  static constexpr uint32_t kDefaultDebugLevel = 20;
  /// The processing window whose output size scales the host record.
  static constexpr uint32_t kOutputWindow = 8;
  /// Domains of the normalised boxes: from the output's, to the raw frame's.
  static constexpr uint32_t kFromDomain = 12, kToDomain = 0;
  static constexpr uint32_t kROIIndex = 1;
  static constexpr uint32_t kSaliencyNodeValue = 12;

  constexpr CAICamMetaDervo2() = default;
  /// Back to a fresh writer, in place (the writer is too large for the task's stack).
  void Reset();

  /// Records the buffers and reads the frame's numbers; builds the section list.
  void Initialize(CBuffer* frameMetadata, CBuffer* secondary, uint32_t debugLevel);
  /// Takes a buffer without waiting and clears it: 0, or -1 when the pool had none.
  int AcquireDervoMeta(CBufferPool* pool, bool withDebug);
  static constexpr size_t DervoDebugDataSize() { return DebugBlock::kSize; }

  int WriteResult(const AcResult& result, q6isp::wire::sCIspFDProcMsgExtraInfo* extra,
                  uint32_t channel);
  int WriteReplayData(const AcFrameInput& input, const AcInputPyramidInfo& pyramid);
  void ReportROI(const AcResult& result, uint32_t channel);

  /// Result snapshot k (0-5) into the debug block, when the buffer has one.
  void RecordSnapshot(unsigned int k, const AcResult& result);

  CBuffer* HostBuffer() const { return hostMetadata_; }
  /// Forgets the host buffer, whose reference the caller now holds.
  void ForgetHostBuffer() { hostMetadata_ = nullptr; }
  const q6isp::sMetaData* FrameRecord() const { return frameRecord_; }
  uint32_t FrameNumber() const { return frameNumber_; }
  uint32_t ChannelIdentifier() const { return channelIdentifier_; }
  bool HasSecondaryRecord() const { return secondarySubRecord_ != nullptr; }
  /// The second byte of the frame's gate word: saliency runs below 91.
  uint8_t SaliencyGate() const { return static_cast<uint8_t>(gateWord_ >> 8); }
  /// The debug block of the host buffer, or null.
  DebugBlock* Debug() const;

 private:
  struct Section {
    uint8_t present;
    uint32_t offset;
    uint32_t size;
  };

  q6isp::wire::sCIspAICamMeta* Record() const;
  /// f = max(outW / 608, outH / 448), in single precision.
  static float Scale(uint32_t outWidth, uint32_t outHeight);
  void NormalisedBox(uint32_t channel, const q6isp::wire::sCIspAICamBox& box,
                     q6isp::wire::sCIspAICamNormBox& out) const;
  void WriteFace(const AcFace& face, size_t index, float scale, uint32_t channel);
  void WriteObjects(const AcResult& result, float scale, uint32_t channel);
  void WriteSaliency(const AcResult& result, float scale, uint32_t channel);
  void ReportSaliency(const AcResult& result, uint32_t channel, float scale, uint32_t outWidth,
                      uint32_t outHeight);
  void WriteLevel(unsigned int level, const AcFrameInput& input, const AcInputPyramidInfo& pyramid);

  CBuffer* frameMetadata_ = nullptr;
  CBuffer* secondaryMetadata_ = nullptr;
  CBuffer* hostMetadata_ = nullptr;
  const q6isp::sMetaData* frameRecord_ = nullptr;
  const sAICamSecondaryRecord* secondaryRecord_ = nullptr;
  const sAICamSecondarySubRecord* secondarySubRecord_ = nullptr;
  _sROIInfoNode roiNode_{};
  sROISaliencyNode saliencyNode_{};
  uint32_t frameNumber_ = UINT32_MAX;
  uint64_t timestamp_ = 0;
  uint32_t channelIdentifier_ = 0;
  uint32_t secondValue_ = 0;
  uint16_t gateWord_ = 0;
  uint32_t debugLevel_ = kDefaultDebugLevel;
  Section sections_[DebugBlock::kSections] = {};
};

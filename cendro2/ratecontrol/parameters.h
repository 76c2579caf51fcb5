// What the controllers tell rate control: about the stream, about each frame, and about its result.
#pragma once

#include <cstdint>

#include "cendro2/wire/frame_type.h"
#include "cendro2/wire/syntax.h"

namespace cendro {

enum class RateMode : uint8_t {
  kConstantQp = 0,
  kControlled = 1,
  kQpBySliceType = 2,
  /// What kControlled becomes for HEVC with few bits a pixel.
  kControlledLowRate = 3,
};

enum class HIERARCHICAL_MODE : uint32_t {
  kNone = 0,
  /// Hierarchical B, in which the client chooses the levels that are references.
  kLayeredB = 1,
  kLayeredP = 2,
  /// Hierarchical B with every second B frame a reference.
  kPyramidB = 3,
};

/// At most `bits` in any `seconds`. It applies when both are positive.
struct DataRateLimit {
  float seconds;
  float bits;

  bool applies() const { return seconds > 0 && bits > 0; }
  float average() const { return bits / seconds; }
};
inline constexpr unsigned kDataRateLimits = 2;

struct sCRCInitParams {
  /// The value of a limit's mode that keeps it within the useful range and lets it move.
  static constexpr uint32_t kClampedLimit = 1;

  bool hevc;
  uint32_t width;
  uint32_t height;
  RateMode rcMode;
  /// Bits a second.
  uint32_t bitrate;
  /// 0 stands for 30.
  uint32_t frameRate;
  /// The average rate of frames that a player may not drop.
  uint32_t targetFrameRate = kRateNotSet;
  uint32_t idrPeriod;
  /// What the bit depth adds to every QP; HEVC only.
  uint32_t qpOffset;
  uint32_t minQP;
  uint32_t maxQP;
  uint32_t minQPMode;
  uint32_t maxQPMode;
  bool singleFrameBuffer;
  bool bUseFrameDrop;
  /// Book the entropy coder's early count, and correct it two frames later.
  bool bUseCAVLCBits;
  bool cavlcBitsScaleEnable;
  bool bAllowFrameReordering;
  bool hierarchyFlag;
  uint32_t numBFrames;
  uint32_t refCountP;
  uint32_t refCountB;
  uint32_t refCountL1;
  /// Not 0 when B frames are references.
  uint32_t refBFrames;
  uint32_t qpInitI;
  uint32_t qpInitP;
  uint32_t qpInitB;
  uint32_t picTemporalIdConfig;
  uint32_t picVirtualTIdConfig;
  uint32_t cqp;
  uint32_t lookaheadDepth;
  bool enableStaticAreasLowQP;
  uint8_t lookAheadPassRcIndex;
  bool dataRateLimitEnable;
  DataRateLimit dataRateLimits[kDataRateLimits];
};

struct RCFrameInfo {
  uint32_t frameNumber;
  FrameType frameType;
  uint64_t pts;
  /// Ticks a second; 0 when the client gives no time stamps.
  uint32_t timeScale;
  ForceKind forceKind;
  /// Written by the frame-type decision.
  uint32_t hierarchicalNumber;
  /// The client asks that this P frame be no reference.
  bool forceNonRefP;
  /// Written by the picture buffer.
  bool isNonReference;
  /// The client's rate from this frame on; 0 for no change.
  uint32_t bitrate;
  /// The pass.
  uint32_t ctxIndex;
  bool sceneChange;
  /// The frame is the first after an IDR point.
  bool droppableHint;
  uint32_t intraBlockCount;
  bool restartTiming;
};

/// The controller's side of one QP decision.
struct QpRequest {
  SliceType slice_type;
  uint32_t encode_order;
  uint32_t display_order;
  /// 0 lets a B slice start from the higher of the last two QPs.
  uint32_t notBSlice;
  bool forceIntraQP;
  bool rampBitrate;
  bool changeAtIntraOnly;
  bool qpHoldHint;
  bool holdOnChange;
  /// The frame's sum of block distortion differences.
  uint32_t total_dSSD;
};

/// Who counted a frame's bits.
enum class Engine : uint32_t { kEntropyCoder = 0, kTranscoder = 1 };

struct sCRCStatPerFrame {
  /// The `passIndicator` of a frame that is booked after its transcode.
  static constexpr uint32_t kAfterTranscode = 1;

  uint32_t bitsFromCAVLC;
  uint32_t bitsFromTranscode;
  uint32_t complexityIntra;
  uint32_t complexityInter;
  uint32_t statistic4;
  uint32_t statistic5;
  uint32_t frameBits;
  uint32_t statistic7;
  uint32_t passIndicator;
};
static_assert(sizeof(sCRCStatPerFrame) == 36);

/// The controller's side of one booking.
struct FrameResult {
  SliceType slice_type;
  uint32_t encode_order;
  uint32_t display_order;
  sCRCStatPerFrame statistics;
  bool static_area;
};

}  // namespace cendro

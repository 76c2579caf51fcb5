// The saliency node: turns the saliency network's 8-bit map into the frame's saliency map (rows of
// 80 bytes) and, while its run flag is set, into one salient-object box with a confidence. The box
// search starts from the previous frame's box while that still holds the map's peak, else from
// the largest connected salient region, and then moves each edge toward where the mean of its
// strip balances the box's density.
//
// The node lives in the detection handle: `AcDetCreate` initialises it, the run flag follows
// `AcDetSetRunSaliencyObjectDetection`, and the detection post-processing sets the result's map
// width and height to the output description's, calls `postProcessSaliency` and then, on
// success, `rescaleToSource`. All memory is the work buffer sized at initialisation.
#pragma once

#include <cstdint>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"

/// The node's raw configuration image, 124 bytes little-endian.
struct AcSaliencyNodeConfig {
  char version[20];
  AcTensorDesc input;
  AcTensorDesc output;  ///< Map height, map width, channels, element type, scale, zero point.
  float outputScale;    ///< Raw value to saliency.
  char outputName[kAcNameSize];
  float edgeGain;
  float edgeTolerance;
  float probabilityOffset;
  uint8_t regionThreshold;
  uint8_t countThreshold;
  uint8_t reserved[2];
  float confidenceExponent;
};
static_assert(sizeof(AcSaliencyNodeConfig) == 124 && offsetof(AcSaliencyNodeConfig, input) == 20 &&
              offsetof(AcSaliencyNodeConfig, output) == 44 &&
              offsetof(AcSaliencyNodeConfig, outputScale) == 68 &&
              offsetof(AcSaliencyNodeConfig, outputName) == 72 &&
              offsetof(AcSaliencyNodeConfig, edgeGain) == 104 &&
              offsetof(AcSaliencyNodeConfig, regionThreshold) == 116 &&
              offsetof(AcSaliencyNodeConfig, confidenceExponent) == 120);

class AcSaliencyNode {
 public:
  /// Iterations of the box search.
  static constexpr uint32_t kBoxSearchIterations = 50;

  AcSaliencyNode() = default;
  ~AcSaliencyNode();
  AcSaliencyNode(const AcSaliencyNode&) = delete;
  AcSaliencyNode& operator=(const AcSaliencyNode&) = delete;

  /// Installs `config` (a 124-byte raw image), or the built-in configuration when it is null.
  AcStatus init(const uint8_t* config, AcSaliencyNodeState* state);
  /// The frame's map (and box) from the one output buffer; `state` is not read.
  AcStatus postProcessSaliency(const BmBuffer* outputs, uint32_t count, AcSaliencyNodeState* state,
                               AcResult* result);
  /// Cuts the map to the part that covers a source image of `width` × `height` and maps the box
  /// to it, with its confidence from the box's share of salient pixels.
  void rescaleToSource(const AcImageSize& source, AcResult* result) const;

  /// The run flag: whether post-processing searches the salient box.
  void setRunObjectDetection(bool run) { run_ = run ? 1 : 0; }
  const AcSaliencyNodeConfig& config() const { return config_; }
  const AcTensorDesc& inputDesc() const { return config_.input; }
  const AcTensorDesc& outputDesc() const { return config_.output; }
  const char* outputName() const { return config_.outputName; }

 private:
  /// Both maps' bytes and the salient-pixel test depend on the raw byte alone: one entry a value.
  struct Levels {
    uint8_t first[256];    ///< trunc(v · 255) for v > 0, else 0.
    uint8_t final[256];    ///< trunc(p · 255), p the probability above the offset limited to 0-1.
    uint8_t counted[256];  ///< v · 255 exceeds countThreshold.
  };

  void BuildLevels();
  void WriteFirstMap(const BmBuffer& output, AcResult* result) const;
  void WriteFinalMap(const BmBuffer& output, AcResult* result) const;

  AcSaliencyNodeConfig config_{};
  Levels levels_{};
  uint8_t* work_ = nullptr;
  uint32_t workSize_ = 0;
  AcObject previous_{};  ///< Map pixels; the confidence holds the salient-pixel count.
  uint8_t run_ = 0;
};

/// The box search over the map `map` (the result's first map): a start box, then `iterations`
/// edge moves. Writes the box in map pixels, confidence 1, type 6 and object count 1; an empty map
/// leaves the result without an object. 0, -4, or the start box's error.
AcStatus convertSaliencyMapToBoundingBoxes(const BmBuffer* map, AcResult* result, uint8_t* work,
                                           uint32_t workSize, uint8_t regionThreshold,
                                           float edgeGain, float edgeTolerance,
                                           const AcObject* previous, uint32_t iterations);

/// The search's start: the previous box while it holds more than half the map's peak, else the
/// largest region of bytes above `regionThreshold`. 0, or -5 for too small a scratch.
AcStatus getInitialPos(const BmBuffer* map, const AcObject* previous, uint8_t* scratch,
                       uint32_t scratchSize, uint8_t regionThreshold, AcRect* start, bool* empty);

/// One labelling pass over the bytes of `map` above `threshold` into `labels` (element type 5),
/// with at most `capacity` labels; `capacity` also stands for no label. A region found when no
/// label is left stays unlabelled. Writes the largest region's box to `box` when there is one.
AcStatus getLargestConnectedRegion(const BmBuffer* map, BmBuffer* labels, int32_t* areas,
                                   AcRect* boxes, int32_t* parents, uint32_t capacity,
                                   uint8_t threshold, AcRect* box);

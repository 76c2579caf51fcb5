// Finger-occlusion detection: whether a finger (or anything else) covers one of two cameras that
// look at the same scene. For frames of both cameras it takes the front-end's per-cell colour
// statistics, crops the second camera's to the first's field of view, reduces both to 4 x 4 grids
// in a logarithmic domain and, when the two frames were exposed as expected, compares their colour
// patterns. The result, a probability from 0 to 1, goes out once a pair of frames. All of it runs
// in the filter's task; only the sync exposure ratio is written from outside.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/heap_array.h"

class CBuffer;

/// The result message, a 12-byte data message on the channel's output.
struct sFODResult {
  uint32_t probabilityByte;  ///< Probability x 255, truncated.
  float probability;
  uint8_t valid;
  uint8_t pad[3];
};
static_assert(sizeof(sFODResult) == 12);

enum eFODCmd : int { kFODCmdEnable = 0, kFODCmdEnableGet = 1 };
struct sFODCmdEnable {
  uint8_t flag;  ///< 1, not interpreted.
  uint8_t value;
};

class FOD : public CMultiFilter {
 public:
  /// Raised from 2,048, all of which a frame's reduction used on arm64.
  static constexpr size_t kStackSize = 2816;
  static constexpr size_t kMaxCells = 768;
  static constexpr size_t kPlanes = 4;
  static constexpr size_t kGridCells = 16;  ///< 4 x 4.
  static constexpr float kDefaultSyncRatio = 2.8286f;

  FOD(const char* name, CObject* parent, int priority, size_t channels);
  ~FOD() override;

  int Enable(bool enable);
  int EnableGet(bool* enable);
  /// A plain store from the caller's task; the frame path reads it once a pair.
  void SetSyncExposureRatio(float ratio) { syncExposureRatio = ratio; }

  /// Area resize of `source` onto a `dstW` x `dstH` grid over the rectangle that `corners` give
  /// (top-left, top-right, bottom-left, bottom-right, normalised, clamped in place). 0 when the
  /// corners are not a rectangle or the resize would enlarge; 1 when done.
  static int Resize2(const float* source, unsigned short srcW, unsigned short srcH,
                     unsigned short dstH, unsigned short dstW, float* destination,
                     float (*corners)[2]);
  static unsigned OcclusionDetection(float* rp, float* gp, float* bp, float* yp, float* rq,
                                     float* gq, float* bq, float* yq, unsigned char width,
                                     unsigned char height);

 protected:
  void ChannelStopped(size_t channel) override;
  int CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;

 private:
  using Planes = std::array<std::array<float, kMaxCells>, kPlanes>;
  using Grid = std::array<std::array<float, kGridCells>, kPlanes>;
  struct Exposure {
    double product;
    double time;
  };
  struct Frame;

  void PostResult(size_t channel, const sFODResult& result);
  bool WindowOf(size_t channel, const Frame& frame);
  bool FillPlanes(const Frame& frame);
  void Reduce(const Frame& frame);
  void Compare(size_t channel);

  uint8_t enabled = 0;
  uint8_t pairStarted = 0;
  uint16_t statsWidth = 0;
  uint16_t statsHeight = 0;
  Planes planesA{};
  Planes planesB{};
  Grid gridB{};
  Grid gridA{};
  vrn::HeapArray<sFloatRect> windows;
  int8_t pairSource = -1;
  uint32_t resetSequence = 0;
  float probability = 0;
  uint8_t probabilityByte = 0;
  uint8_t resultValid = 0;
  Exposure exposureA{};
  Exposure exposureB{};
  float syncExposureRatio = kDefaultSyncRatio;
};

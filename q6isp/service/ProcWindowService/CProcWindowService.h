// The processing-window service "ProcWin": for every camera channel and frame, where each window
// of the pipeline lies (sensor and front-end crops, the front-end scaler's crop and output, the
// back-end scalers, the YCC crop, face detection, the two vision pipes, ...), as a ring of
// per-frame records so that a filter working on frame N still finds the windows frame N was
// processed with; and the mapping of rectangles between the pipeline's coordinate domains.
//
// A channel is plain until its first per-frame write: plain writes change `current` and every
// lookup answers it. After that, per-frame writes fill the ring, plain writes are ignored and
// lookups answer from the ring, until FlushData. The service takes no lock: the ring's depth is
// what keeps a reader's record stable while newer frames are written. It never allocates after
// construction; the getters hand out pointers into the records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/geometry.h"
#include "q6isp/wire/pdaf_properties.h"
#include "vrn/core/CObject.h"

/// The crop slots; each lies in its parent domain.
enum eProcWindowCrop : uint32_t {
  PW_CROP_SENSOR = 0,
  PW_CROP_FRONT_END = 1,  ///< Stored with the ISP input crop's origin added.
  PW_CROP_FSCL = 2,
  PW_CROP_BES = 3,
  PW_CROP_BES_AUX = 4,
  PW_CROP_5 = 5,
  PW_CROP_YCC = 6,
  PW_CROP_7 = 7,
  PW_CROP_8 = 8,
  PW_CROP_FD = 9,
  PW_CROP_VISION0 = 10,
  PW_CROP_VISION0_2 = 11,
  PW_CROP_VISION1 = 12,
  PW_CROP_VISION1_2 = 13,
  PW_CROP_14 = 14,
  kProcWindowCropLast = 15,  ///< The number of crop slots.
};

/// The size slots; size 0 is the raw frame, the reference of every normalised value.
enum eProcWindowSize : uint32_t {
  PW_SIZE_RAW = 0,
  PW_SIZE_FSCL = 1,
  PW_SIZE_BES = 2,
  PW_SIZE_BES_AUX = 3,
  PW_SIZE_4 = 4,
  PW_SIZE_YCC = 5,
  PW_SIZE_6 = 6,
  PW_SIZE_7 = 7,
  PW_SIZE_FD = 8,
  PW_SIZE_VISION0 = 9,
  PW_SIZE_VISION0_2 = 10,
  PW_SIZE_VISION1 = 11,
  PW_SIZE_VISION1_2 = 12,
  kProcWindowSizeLast = 13,  ///< The number of size slots.
};

/// The coordinate domains of MapAbsoluteRect.
enum eProcWindowDomain : uint32_t {
  PW_DOMAIN_RAW = 0,
  PW_DOMAIN_SENSOR_CROP = 1,
  PW_DOMAIN_FRONT_END = 2,
  PW_DOMAIN_FSCL_INPUT = 3,
  PW_DOMAIN_FSCL_HALF = 4,
  PW_DOMAIN_FSCL = 5,
  PW_DOMAIN_BES = 6,
  PW_DOMAIN_BES_AUX = 7,
  PW_DOMAIN_5 = 8,
  PW_DOMAIN_YCC = 9,
  PW_DOMAIN_7 = 10,
  PW_DOMAIN_8 = 11,
  PW_DOMAIN_FD = 12,
  PW_DOMAIN_VISION0 = 13,
  PW_DOMAIN_VISION0_2 = 14,
  PW_DOMAIN_15 = 15,  ///< Not mapped.
  PW_DOMAIN_VISION1 = 16,
  PW_DOMAIN_VISION1_2 = 17,
};

/// Where the vision pipes take their input; with 1 they hang below the BES primary output.
enum eVisionPipe0Config : uint32_t {};
/// With 1 vision pipe 0's second crop lies in the domain of its first crop.
enum ePDEPipelineConfig : uint32_t {};

/// A window, in pixels of its parent domain.
struct sProcWindowRect {
  int32_t x;
  int32_t y;
  uint32_t width;
  uint32_t height;
};
static_assert(sizeof(sProcWindowRect) == 16 && offsetof(sProcWindowRect, width) == 8);
/// The name the crop readers use.
using sProcWindowCrop = sProcWindowRect;

struct sProcWindowSize {
  uint32_t width;
  uint32_t height;
};
static_assert(sizeof(sProcWindowSize) == 8);

/// A rectangle normalised to the window, origin top left.
struct sFloatRect {
  float x, y, width, height;
};

/// One record of a channel's windows.
struct sProcWindowRectDatabase {
  static constexpr uint32_t kNoFrame = 0xFFFF'FFFF;  ///< A history slot never written.

  uint32_t frameId;  ///< In `current`, the frame of the last plain write.
  sProcWindowRect crop[kProcWindowCropLast];
  sProcWindowSize size[kProcWindowSizeLast];
  sFloatRect normCrop[kProcWindowCropLast];  ///< The crop's place in the raw frame over its size.
  eVisionPipe0Config visionPipe0Config;
  ePDEPipelineConfig pdePipelineConfig;
  uint8_t sbsEnable;       ///< Side-by-side processing, preview and video.
  uint8_t sbsStillEnable;  ///< The same for stills.
  uint8_t sbsShift;        ///< Not 0: the front-end scaler's input is half as wide.
  uint8_t sbsFsclScale;    ///< The front-end scaling still applies side by side.
  uint8_t fsclEnable;      ///< The front-end scaler (crop 2, size 1) is in use, preview and video.
  uint8_t fsclStillEnable;
  q6isp::wire::sBTRect ispInputCrop;  ///< As the capture filter reports it.
  uint8_t auxSclCascade;              ///< The auxiliary back-end scaler takes the primary's output.
};
static_assert(offsetof(sProcWindowRectDatabase, crop) == 4 &&
              offsetof(sProcWindowRectDatabase, size) == 244 &&
              offsetof(sProcWindowRectDatabase, normCrop) == 348 &&
              offsetof(sProcWindowRectDatabase, visionPipe0Config) == 588 &&
              offsetof(sProcWindowRectDatabase, sbsEnable) == 596 &&
              offsetof(sProcWindowRectDatabase, ispInputCrop) == 602 &&
              offsetof(sProcWindowRectDatabase, auxSclCascade) == 618 &&
              sizeof(sProcWindowRectDatabase) == 620);

/// One channel: its standing windows and its per-frame ring.
struct sProcWindowChannel {
  uint8_t historyActive;  ///< Set by the first per-frame write.
  uint16_t writeIndex;    ///< The slot the next new per-frame record takes.
  sProcWindowRectDatabase current;
  sProcWindowRectDatabase* history;  ///< `depth` records, owned by the service.
};

class CProcWindowService : public CObject {
 public:
  static constexpr uint8_t kDefaultChannels = 6;
  static constexpr uint16_t kDefaultDepth = 32;

  /// Takes the channels and their histories and sets `instance`.
  CProcWindowService(const char* name, CObject* parent, uint8_t numChannels = kDefaultChannels,
                     uint16_t depth = kDefaultDepth);
  ~CProcWindowService() override;

  // Writers.

  /// Back to the plain state: history cleared, `current` zeroed (flags and ISP input crop too).
  void FlushData(uint8_t channel);
  void FsclEnableSet(uint8_t channel, bool enable, bool stillEnable);
  void SbsStillEnableSet(uint8_t channel, bool enable);
  void AuxSclCascadeEn(uint8_t channel, bool enable);
  void ISPInputCropSet(uint8_t channel, const q6isp::wire::sBTRect* crop);
  /// Writes the crops (of 15, indexed by slot) and sizes (of 13) that the masks name, into
  /// `current` or, per frame, into the frame's record of the ring. Either array may be null when
  /// its mask is 0.
  void ProcWindowSet(uint8_t channel, uint32_t frameId, const sProcWindowRect* crops,
                     const sProcWindowSize* sizes, bool perFrame, uint32_t cropMask,
                     uint32_t sizeMask, eVisionPipe0Config visionPipe0Config,
                     ePDEPipelineConfig pdePipelineConfig, bool sbs, uint8_t sbsShift,
                     bool applyVisionPipe0, bool applyPDE);
  /// Recomputes `normCrop` of the crops that the mask names.
  void UpdateNormailizedCropDatabase(sProcWindowRectDatabase& record, uint32_t cropMask);

  // Readers. A frame that the ring does not hold gets its latest or its oldest record.

  /// The size slot of the frame's record.
  const sProcWindowSize* ProcWindowOutputSizeGet(uint8_t channel, eProcWindowSize kind,
                                                 uint32_t frameId);
  /// The crop slot of the frame's record, as stored, in its parent domain.
  const sProcWindowCrop* ProcWindowAbsoluteCropGet(uint8_t channel, eProcWindowCrop kind,
                                                   uint32_t frameId);
  /// The corners (top-left, top-right, bottom-left, bottom-right, as x, y pairs) of channel A's
  /// crop, zoomed by `zoom` about the centre, in channel B's crop.
  void GetRelativeFOV(uint8_t channelA, uint8_t channelB, eProcWindowCrop crop, uint32_t frameIdA,
                      uint32_t frameIdB, float zoom, float points[8]);
  /// A host rectangle (0..1000) re-expressed in the centred zoom window of `factor`, clipped to
  /// it; all zero when it lies wholly outside. `output` may be `input`.
  void MapRawNormalizedRect(float factor, const q6isp::wire::sCIspRectNormalized& input,
                            q6isp::wire::sCIspRectNormalized& output);
  /// The same without clipping: ((x - m) / f, (y - m) / f, w / f, h / f), m = (1 - f) / 2.
  void MapRawNormalizedRect(float factor, const sFloatRect& input, sFloatRect& output);
  /// Maps a pixel rectangle between two of the channel's domains (`eProcWindowDomain`) with the
  /// frame's record; `still` takes the still-mode flags and reference. 0 when mapped.
  int MapAbsoluteRect(uint8_t channel, uint32_t sourceDomain, uint32_t targetDomain,
                      const q6isp::wire::sBTRect& input, q6isp::wire::sBTRect& output,
                      uint32_t frameId, bool still);
  /// A raw-frame rectangle over the frame's raw size. 0 when normalised.
  int NormalizeRawRect(uint8_t channel, const q6isp::wire::sBTRect& rect, sFloatRect& normalized,
                       uint32_t frameId);
  /// The same on the 0..1000 scale, truncated.
  int NormalizeRawRect(uint8_t channel, const q6isp::wire::sBTRect& rect,
                       q6isp::wire::sCIspRectNormalized& normalized, uint32_t frameId);

  static inline CProcWindowService* instance = nullptr;

 private:
  /// The record that readers of the frame use.
  sProcWindowRectDatabase& Lookup(uint8_t channel, uint32_t frameId);

  uint8_t numChannels = 0;
  uint16_t depth = 0;
  sProcWindowChannel* channels = nullptr;
};

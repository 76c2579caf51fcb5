// The settings of a channel's vision resize: what part of the frame the vision block crops, the
// size and format it scales to, its pre-processing and radial gains, and the IR copy; and the
// commands that set them. Every command runs when received; the setters wait for it. The
// generation (CVisionResizeQ8) processes the frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/wire/geometry.h"
#include "vrn/core/CFilter.h"

class CMsgQueue;
class CPool;

/// The commands of the vision resize, codes 0-7.
namespace vision_resize_code {
inline constexpr int kInputCropSet = 0;
inline constexpr int kOutputSizeSet = 1;
inline constexpr int kOutputFormatSet = 2;
inline constexpr int kForcedDecimationSet = 3;
inline constexpr int kPDPEnable = 4;
inline constexpr int kPropertyWrite = 5;
inline constexpr int kPropertyRead = 6;
inline constexpr int kRadialGainInit = 7;
}  // namespace vision_resize_code

// The commands' payloads: a flag byte that the setters set to 1 and the handler ignores, first.
struct sVisionResizeCropCommand {
  uint8_t flag;
  uint8_t pad1[3];
  q6isp::wire::sBTRect rectangle;
};
struct sVisionResizeSizeCommand {
  uint8_t flag;
  uint8_t pad1;
  uint16_t width;
  uint16_t height;
};
struct sVisionResizeWordCommand {
  uint8_t flag;
  uint8_t pad1[3];
  uint32_t value;
};
struct sVisionResizeFlagCommand {
  uint8_t flag;
  uint8_t value;
};
struct sVisionResizePropertyCommand {
  uint8_t flag;
  uint8_t pad1[7];
  uint64_t channel;
  uint32_t id;
  uint32_t value;  ///< Written back by code 6.
};
struct sVisionResizeRadialCommand {
  uint8_t flag;
  uint8_t scale;
  uint8_t pad2[6];
  const uint16_t* table;  ///< 257 entries, the caller's: it waits.
};
static_assert(sizeof(sVisionResizeCropCommand) == 20 && sizeof(sVisionResizeSizeCommand) == 6 &&
              sizeof(sVisionResizeWordCommand) == 8 && sizeof(sVisionResizeFlagCommand) == 2 &&
              sizeof(sVisionResizePropertyCommand) == 24 &&
              offsetof(sVisionResizePropertyCommand, id) == 16 &&
              sizeof(sVisionResizeRadialCommand) == 16);

class CVisionResize : public CFilter {
 public:
  static constexpr size_t kRadialGains = 257;
  static constexpr uint16_t kUnitGain = 4096;  ///< 1.0 in 4.12.
  static constexpr uint32_t kMaxOutputFormat = 6;
  static constexpr uint32_t kIRProperty = 0x1A00;
  static constexpr size_t kQueueRecords = 4;

  ~CVisionResize() override;

  // The setters; each waits for the acknowledgement.
  virtual int InputCropSet(const q6isp::wire::sBTRect* rectangle);
  virtual int OutputSizeSet(uint16_t width, uint16_t height);
  virtual int OutputFormatSet(uint32_t format);  ///< `eDMAPixelFormat`; above 6 refused.
  virtual int PDPEnable(bool enable);
  virtual int PropertyWrite(unsigned long ch, unsigned int id, unsigned int value);
  virtual int RadialGainInit(uint8_t scale, const uint16_t* table);

  // The added virtual operations.
  virtual void DMAInfo() {}
  virtual void InterruptsMask() {}
  virtual void InterruptsUnmask() {}

 protected:
  /// (name, parent, priority, kind, channel, inputs, outputs, pools).
  CVisionResize(const char* name, CObject* parent, int priority, unsigned kind, size_t channel,
                size_t inputs, size_t outputs, size_t pools);
  /// The frame alone, for a subclass that replaces the filter's processing: the graph's test
  /// images.
  CVisionResize(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
                size_t pools);

  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;

  uint64_t channel;
  q6isp::wire::sBTRect inputCrop{0, 0, 216, 256};
  uint16_t outputWidth = 216;
  uint16_t outputHeight = 256;
  uint32_t outputFormat = 3;
  std::array<uint8_t, 3> lumaCoefficients{4, 8, 4};
  uint8_t forcedDecimation = 1;
  uint8_t pdpEnable = 1;
  uint8_t irEnable = 0;
  uint8_t radialGainScale = 3;
  std::array<uint16_t, kRadialGains> radialGains{};
  CPool* queuePool = nullptr;
  CMsgQueue* frameQueue = nullptr;
};

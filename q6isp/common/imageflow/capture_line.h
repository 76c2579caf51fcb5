// What the processing graph calls of the two capture lines: the capture filter's interface
// `CICBase` and the wrappers that hold one capture filter per camera. The capture lines build them;
// the graph creates the wrappers through its creation table and reaches every operation through
// these virtual slots, so it needs none of their code. Filter operations that post a command wait
// for its acknowledgement and answer its status, 0 on success.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CFilter.h"

class CAutoFocusDevice;
class CBufferPool;
class CDistDrv;
class CDistMultiDrv;
class CImageSensor;
class CLensController;
class COisDevice;
class CObject;
class CPipe;
class CStrobeDriver;
struct sCIspCmdMultiCamSessionStatus;
namespace PDAF {
struct Sensor;
}
namespace q6isp {
struct sCICHwInfo;
struct sCICSensorInfo;
}  // namespace q6isp

/// The capture line's context-switch configuration selector.
enum eContextSwitchConfiguration : uint32_t;
/// The register-bank mode of capture, frame history and statistics.
using eBankOpMode = uint32_t;
/// ConfigurationGet's answer, as far as the graph reads it.
struct sCICConfigurationGet {
  uint64_t afeBufferSize;  ///< Bytes of the AFE buffers that the configuration needs.
};

/// A channel's capture filter: its commands and the drivers it holds.
class CICBase {
 public:
  /// Writes one of the filter's properties for a channel; 0 once the filter has taken it.
  virtual int PropertyWrite(unsigned long channel, unsigned int property, unsigned int value) = 0;

  // The graph's calls. Each answers 0 on success.
  /// The capture filter itself, a multi-channel filter (CaptureFilterOf).
  virtual CObject* FilterObjectGet() = 0;
  virtual int BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe) = 0;
  virtual int BindOutput(size_t channel, size_t port, size_t pin, CPipe* pipe) = 0;
  virtual int BindBufferPool(size_t channel, size_t port, size_t pin, CBufferPool* pool) = 0;
  /// Command 26, waiting without limit.
  virtual int HwInfoGet(unsigned long channel, q6isp::sCICHwInfo* info, bool flag) = 0;
  /// Command 199; all zero without a sensor driver.
  virtual int SensorInfoGet(unsigned long channel, q6isp::sCICSensorInfo* info) = 0;
  virtual int ConfigurationGet(unsigned long channel, unsigned int configuration,
                               sCICConfigurationGet* record,
                               eContextSwitchConfiguration context) = 0;
  virtual int ConfigurationCurrentGet(unsigned long channel, unsigned int* index) = 0;
  virtual int CaptureStop(unsigned long channel, unsigned int timeoutMs) = 0;
  virtual int StreamingModeSet(unsigned long channel, uint32_t mode, bool flag) = 0;
  virtual int StreamingStart(unsigned long channel) = 0;
  virtual int PostStreamingStart(unsigned long channel) = 0;
  virtual int RegisterBankOpModeSet(unsigned long channel, eBankOpMode mode) = 0;
  virtual int PDAFInfoGet(unsigned long channel, int index, PDAF::Sensor* sensor) = 0;

  // Held drivers; null when the camera has none.
  virtual CImageSensor* ImageSensorGet() = 0;
  virtual CAutoFocusDevice* FocusActuatorGet() = 0;
  virtual COisDevice* StabiliserGet() = 0;
  virtual CStrobeDriver* StrobeGet() = 0;
  /// The classic filter's additional lens data; null on the core line.
  virtual void* LensDataGet() = 0;
  virtual void LensControllerSet(CLensController* controller) = 0;

 protected:
  ~CICBase() = default;
};

/// The capture filter as the framework filter it is, for its task's start and stop.
inline CMultiFilter* CaptureFilterOf(CICBase* ic) {
  return static_cast<CMultiFilter*>(ic->FilterObjectGet());
}

/// What both lines' wrappers answer. A wrapper is a multi-channel filter whose channels are its
/// cameras (sub-indices).
class CImageCaptureWrapper : public CMultiFilter {
 public:
  /// Starts the wrapper's task (the graph passes false).
  virtual void Run(bool wait) = 0;
  virtual CICBase* ImageCaptureChannelGet(size_t subIndex) = 0;
  /// Starts a camera without waiting.
  virtual int ChannelStartAsync(size_t subIndex) = 0;
  /// Waits until that start has completed.
  virtual int WaitForAsyncStartDone(size_t index) = 0;
  virtual void CmdSessionStatusGet(sCIspCmdMultiCamSessionStatus* status) = 0;

 protected:
  CImageCaptureWrapper(const char* name, CObject* parent, int priority, const Layout& layout)
      : CMultiFilter(name, parent, priority, layout) {}
};

/// The classic rear wrapper (channels 0 and 1, or 4 and 5).
class CImageCaptureQ8DualPrime : public CImageCaptureWrapper {
 public:
  /// The two cameras' image sensors; a null out-pointer is skipped.
  virtual void GetSensorHandles(CImageSensor** first, CImageSensor** second) = 0;
  /// The distortion-correction driver the wrapper holds.
  virtual CDistDrv* DistortionDriverGet() = 0;

 protected:
  using CImageCaptureWrapper::CImageCaptureWrapper;
};

/// The front wrapper (channels 2 and 3) of both lines.
class CImageCaptureQ8DualFront : public CImageCaptureWrapper {
 public:
  virtual int ChannelReset(size_t channel) = 0;

 protected:
  using CImageCaptureWrapper::CImageCaptureWrapper;
};

/// The core line's synchronised wrapper of the four rear cameras (channels 0, 1, 4, 5).
class CImageCaptureQ8MultiSyncCams : public CImageCaptureWrapper {
 public:
  virtual int ChannelReset(size_t channel) = 0;
  /// The multi-camera distortion driver, or null when the wrapper holds none.
  virtual CDistMultiDrv* DistMultiDrvGet() = 0;

 protected:
  using CImageCaptureWrapper::CImageCaptureWrapper;
};

// The core group wrapper's numbering over the group wrapper base: host channels 0, 1, 4, 5 are
// cameras 0 to 3, every other channel is refused with an error.
#include "q6isp/filters/IC/CImageCaptureMultiCamWrapper.h"

#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic {
namespace {
constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureMultiCamWrapper";
}  // namespace

CImageCaptureMultiCamWrapper::CImageCaptureMultiCamWrapper(const char* name, CObject* parent,
                                                           int priority, size_t baseChannel,
                                                           size_t cameraCount)
    : CImageCaptureWrapper(name, parent, priority, baseChannel, cameraCount),
      baseChannel_(baseChannel) {}

// The base deletes the core filters with its camera table.
CImageCaptureMultiCamWrapper::~CImageCaptureMultiCamWrapper() = default;

void CImageCaptureMultiCamWrapper::CoreFilterSet(size_t camera, CImageCaptureCore* filter) {
  if (camera >= kRearCameras || camera >= CameraCountGet()) return;
  cores_[camera] = filter;
  CameraSet(camera, filter);
}

size_t CImageCaptureMultiCamWrapper::CameraOfChannel(uint64_t word) const {
  // The command's channel is its first 32-bit word.
  const int camera = RearCameraOf(word & 0xFFFF'FFFF);
  return camera == kNoCamera ? kRearCameras : static_cast<size_t>(camera);
}

size_t CImageCaptureMultiCamWrapper::ChannelOfCamera(size_t camera) const {
  return camera < kRearCameras ? kRearCameraChannels[camera] : static_cast<size_t>(-1);
}

void CImageCaptureMultiCamWrapper::Refused(const char* what, uint64_t word) {
  if (DbgLevelGet() < vrn::kErrorLevel) return;
  CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "%s: %s refused, channel %llu\n",
                 NameGet(), what, static_cast<unsigned long long>(word & 0xFFFF'FFFF));
}

}  // namespace q6isp::ic

// The core filter as its group wrapper sees it (CWrappedCamera): the processors and framework
// steps that the wrapper's task runs for this camera, with the camera's own pin numbers. The
// filter has no task in the rear group, so these are the only way in.
#include "q6isp/filters/IC/CImageCaptureCore.h"

int CImageCaptureCore::CameraCmdProcessor(int kind, size_t length, size_t replyCapacity,
                                          void* arguments) {
  return CmdProcessor(kind, length, replyCapacity, arguments);
}

void CImageCaptureCore::CameraBufferProcessor(size_t pin, std::span<CBuffer*> buffers,
                                              std::span<std::byte> extra) {
  BufferProcessor(pin, buffers, extra);
}

void CImageCaptureCore::CameraDataProcessor(size_t pin, std::span<std::byte> payload) {
  DataProcessor(pin, payload);
}

int CImageCaptureCore::CameraSignalProcessor(os::Semaphore signal) {
  return SignalProcessor(signal);
}

int CImageCaptureCore::CameraConsumers(size_t pin, CPipe* pipe) { return Consumers(pin, pipe); }

int CImageCaptureCore::CameraBufferPool(size_t pin, CBufferPool* pool) {
  return BufferPool(pin, pool);
}

// The group wrappers as the graph's creation table makes them: the classic line's over the
// wrapped capture filter, the core line's rear group over its core filters.
#pragma once

#include <cstddef>

class CImageCaptureQ8DualFront;
class CImageCaptureQ8DualPrime;
class CImageCaptureQ8MultiSyncCams;
class CObject;

namespace q6isp::ic {

::CImageCaptureQ8DualPrime* DualPrimeCreate(const char* name, CObject* parent, int priority,
                                            size_t firstChannel, size_t cameraCount);
::CImageCaptureQ8DualFront* DualFrontCreate(const char* name, CObject* parent, int priority,
                                            size_t firstChannel, size_t cameraCount);

/// The core line's rear group "ICWrapperMultiSyncCams" (core_wrapper_creator.cpp).
::CImageCaptureQ8MultiSyncCams* MultiSyncCamsCreate(const char* name, CObject* parent, int priority,
                                                    size_t baseChannel, size_t cameraCount);

}  // namespace q6isp::ic

// The classic line's group wrappers as the graph's creation table makes them: each camera filter
// is the wrapped capture filter.
#pragma once

#include <cstddef>

class CImageCaptureQ8DualFront;
class CImageCaptureQ8DualPrime;
class CObject;

namespace q6isp::ic {

::CImageCaptureQ8DualPrime* DualPrimeCreate(const char* name, CObject* parent, int priority,
                                            size_t firstChannel, size_t cameraCount);
::CImageCaptureQ8DualFront* DualFrontCreate(const char* name, CObject* parent, int priority,
                                            size_t firstChannel, size_t cameraCount);

}  // namespace q6isp::ic

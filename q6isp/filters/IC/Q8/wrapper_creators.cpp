// The classic group wrappers over the wrapped capture filter.
#include "q6isp/filters/IC/Q8/wrapper_creators.h"

#include "q6isp/filters/IC/Q8/CImageCaptureQ8DualFront.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8DualPrime.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8Stub.h"

namespace q6isp::ic {

::CImageCaptureQ8DualPrime* DualPrimeCreate(const char* name, CObject* parent, int priority,
                                            size_t firstChannel, size_t cameraCount) {
  return new CImageCaptureQ8DualPrime(name, parent, priority, firstChannel, cameraCount,
                                      &CImageCaptureQ8Stub::Make);
}

::CImageCaptureQ8DualFront* DualFrontCreate(const char* name, CObject* parent, int priority,
                                            size_t firstChannel, size_t cameraCount) {
  return new CImageCaptureQ8DualFront(name, parent, priority, firstChannel, cameraCount,
                                      &CImageCaptureQ8Stub::Make);
}

}  // namespace q6isp::ic

#include "q6isp/tests/support/isp_engine_creation.h"

#include "q6isp/IspEngine/CIspFDRegConfigQ8.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/common/framework/trace_marker.h"

namespace isp_engine_support {

Engine CreateISPEngine(uint32_t n) {
  CIspHWRegConfigQ8::Init(n, n);
  CIspFDRegConfigQ8::Init(n);
  KTraceMarker(KTRACE_EVENT_ISPENGINE_CREATED);
  return {
      {new CIspHWRegConfigQ8("STS0", nullptr, 0, 0), new CIspHWRegConfigQ8("STS1", nullptr, 1, 0)}};
}

void DeleteISPEngine(Engine& engine) {
  CIspFDRegConfigQ8::Destroy();
  for (CIspHWRegConfigQ8*& shadow : engine.saved) {
    delete shadow;
    shadow = nullptr;
  }
  CIspHWRegConfigQ8::Destroy();
}

}  // namespace isp_engine_support

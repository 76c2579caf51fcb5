/*
 * Builds and tears down the engine around global state: the hardware and face-detection register
 * banks, the one server instance and the clients' shared shadows. The two save shadows go to the
 * caller in Engine. Creation must come first, since saving and loading copy between those shadows
 * and the hardware banks. Deletion releases the globals and nulls the caller's pointers, so no
 * save or load may follow it.
 */
#include "q6isp/tests/support/isp_engine_creation.h"

#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CIspEngineServerQ8.h"
#include "q6isp/IspEngine/CIspFDRegConfigQ8.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "vrn/core/CObject.h"
#include "vrn/os/environment.h"
#include "vrn/os/interrupts.h"

namespace isp_engine_support {
namespace {

/// The configuration driver, which hooks every ISP line: the engine's done sources arrive
/// through it.
void AttachConfigurationLines() { (void)CConfigDrv::Instance(); }

}  // namespace

Engine CreateISPEngine(uint32_t n) {
  AttachConfigurationLines();
  CIspHWRegConfigQ8::Init(n, n);
  CIspFDRegConfigQ8::Init(n);
  if (CIspEngineServer::pGlobalInstance == nullptr) {
    CIspEngineServer::pGlobalInstance =
        new CIspEngineServerQ8("IspEngServerQ8", CRoot::Instance(), kServerPriority, kUsers,
                               kQueueLanes, kQueueLevels, kQueueDepth);
  }
  // `n` must be at least 8, or the unsigned subtraction wraps; 31 pools give 23.
  CIspEngineClientQ8::InitShared(n - kPoolsNotShared);
  KTraceMarker(KTRACE_EVENT_ISPENGINE_CREATED);
  return {
      {new CIspHWRegConfigQ8("STS0", nullptr, 0, 0), new CIspHWRegConfigQ8("STS1", nullptr, 1, 0)}};
}

void DeleteISPEngine(Engine& engine) {
  CIspEngineClientQ8::DestroyShared();
  delete CIspEngineServer::pGlobalInstance;
  // Nulled because CreateISPEngine makes a server only when this pointer is null.
  CIspEngineServer::pGlobalInstance = nullptr;
  CIspFDRegConfigQ8::Destroy();
  for (CIspHWRegConfigQ8*& shadow : engine.saved) {
    delete shadow;
    shadow = nullptr;
  }
  CIspHWRegConfigQ8::Destroy();
}

void SaveHWRegConfigs(const Engine& engine) {
  for (uint32_t s = 0; s < CIspHWRegConfigQ8::kSections; ++s) {
    for (unsigned bank = 0; bank < CIspHWRegConfig::kHardwareBanks; ++bank)
      engine.saved[bank]->CopySectionFrom(CIspHWRegConfig::pHWBank[bank], s, true, true, true);
  }
}

void LoadHWRegConfigs(const Engine& engine) {
  for (uint32_t s = 0; s < CIspHWRegConfigQ8::kSections; ++s) {
    for (unsigned bank = 0; bank < CIspHWRegConfig::kHardwareBanks; ++bank) {
      // Written before the copy, so the register names the section in progress: bank 1, section 2
      // gives 0x5A060382.
      CEnvironment::instance->LogToGPR(kRestoreMarks[bank] + s, kDebugRegister);
      CIspHWRegConfig::pHWBank[bank]->CopySectionFrom(engine.saved[bank], s, true, true, true);
    }
  }
}

}  // namespace isp_engine_support

// The resource manager's base: the singleton and the debug levels; every query answers 0.
#include "q6isp/common/misc/CIspRTResourceManager.h"

CIspRTResourceManager::CIspRTResourceManager(const char* name, CObject* parent)
    : CObject(name, parent) {
  instance = this;
  forceStatic = false;
  staticAssign = 1;
  sifDebugLevel = DbgLevelGet();
}

CIspRTResourceManager::~CIspRTResourceManager() {
  if (instance == this) instance = nullptr;
}

int CIspRTResourceManager::DbgLevelSet(int level) {
  sifDebugLevel = level;
  return CObject::DbgLevelSet(level);
}

int CIspRTResourceManager::PropertyWrite(uint32_t, uint32_t, uint32_t) { return 0; }

int CIspRTResourceManager::PropertyRead(uint32_t, uint32_t, uint32_t*) { return 0; }

int CIspRTResourceManager::CreateSession(const q6isp::wire::sCIspCmdMultiCamSessionCreate*,
                                         const uint64_t*) {
  return 0;
}

int CIspRTResourceManager::DestroySession(const void*) { return 0; }

uint32_t CIspRTResourceManager::GetFEPIndex(uint32_t) { return 0; }

uint32_t CIspRTResourceManager::GetStatsIndex(uint32_t) { return 0; }

uint32_t CIspRTResourceManager::GetAFEProcIndex(uint32_t) { return 0; }

uint32_t CIspRTResourceManager::GenerateStatsModeForConfigIndex(uint32_t, uint32_t) { return 0; }

uint32_t CIspRTResourceManager::GetStatsMode(uint32_t) { return 0; }

uint32_t CIspRTResourceManager::GetSIFIndex(uint32_t) { return 0; }

CFEStatsDrvQ8* CIspRTResourceManager::GetStatsDrvHandle(uint32_t) { return nullptr; }

uint32_t CIspRTResourceManager::GetAFEProcDrvHandle(uint32_t, CAFEProcDrvQ8**) { return 0; }

// Rows whose service is not in the tree yet: they fail their init.
#include "zizov/aopfw/services.h"

SPUService* aopfw::CreateAccelService() { return nullptr; }

SPUService* aopfw::CreateGyroService() { return nullptr; }

SPUService* aopfw::CreateSystickService() { return nullptr; }

SPUService* aopfw::CreateBmi262Service() { return nullptr; }

SPUService* aopfw::CreateHscdtd602aService() { return nullptr; }

SPUService* aopfw::CreateHscdt600aService() { return nullptr; }

SPUService* aopfw::CreatePressureService() { return nullptr; }

// Until systick is in the tree there are no watchdogs to quieten.
#include "zizov/SPU/service/hub_hooks.h"

void spu::hooks::SuspendSystickWatchdogs(uint32_t, bool) {}

// Rows whose service is not in the tree yet: they fail their init.
#include "zizov/aopfw/services.h"

SPUService* aopfw::CreateLightService() { return nullptr; }

SPUService* aopfw::CreateTouchWakeService() { return nullptr; }

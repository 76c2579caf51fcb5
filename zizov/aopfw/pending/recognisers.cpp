// Rows whose service is not in the tree yet: they fail their init.
#include "zizov/aopfw/services.h"

SPUService* aopfw::CreateGestureService() { return nullptr; }

SPUService* aopfw::CreateOrientationService() { return nullptr; }

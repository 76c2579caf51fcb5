// The hub core's services that are not in the tree yet: they fail their init.
#include "zizov/aopfw/services.h"

SPUService* aopfw::CreateLinkControlService() { return nullptr; }
SPUService* aopfw::CreateMotionLinkService() { return nullptr; }
SPUService* aopfw::CreateHalvexLinkService() { return nullptr; }
SPUService* aopfw::CreateControlLinkService() { return nullptr; }
void aopfw::CreateCameraLinkEndpoints() {}

// The hub core's services that are not in the tree yet: they fail their init.
#include "zizov/SPU/profile/profile.h"
#include "zizov/aopfw/services.h"

SPUService* aopfw::CreateProfileService() { return nullptr; }
SPUService* aopfw::CreateLinkControlService() { return nullptr; }
SPUService* aopfw::CreateMotionLinkService() { return nullptr; }
SPUService* aopfw::CreateHalvexLinkService() { return nullptr; }
SPUService* aopfw::CreateControlLinkService() { return nullptr; }
void aopfw::CreateCameraLinkEndpoints() {}
void spu::profile::RecordWake(uint32_t, const void*) {}

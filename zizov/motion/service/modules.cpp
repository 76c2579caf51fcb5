// The motion library's modules and services, built once in static storage.
#include "zizov/SPU/service/descriptor.h"
#include "zizov/aopfw/services.h"
#include "zizov/motion/service/TZMotionModule.h"
#include "zizov/motion/service/TZSPUService.h"

namespace tz {

std::span<TZMotionModule* const> MotionModules() { return {}; }

}  // namespace tz

SPUService* aopfw::CreateMotionService() { return spu::MakeStatic<tz::TZSPUService>(); }

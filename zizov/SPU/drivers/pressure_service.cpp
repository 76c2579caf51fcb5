// The hub's "pressure" row: the barometer, its conversions timed by the module (the default).
#include "zizov/SPU/drivers/BMP284.h"
#include "zizov/aopfw/services.h"

SPUService* aopfw::CreatePressureService() { return spu::MakeStatic<BMP284>(); }

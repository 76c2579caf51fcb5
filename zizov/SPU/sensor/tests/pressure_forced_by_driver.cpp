// The pressure row of an image whose barometer is triggered by the driver's own timer.
#include "zizov/SPU/drivers/BMP284.h"
#include "zizov/aopfw/services.h"

SPUService* aopfw::CreatePressureService() {
  return spu::MakeStatic<BMP284>(BMP284::kForcedByDriver);
}

// The rows of the service table that the sensor drivers and their services fill.
#include "zizov/aopfw/services.h"

#include "zizov/SPU/drivers/BMI262.h"
#include "zizov/SPU/sensor/Systick.h"

SPUService* aopfw::CreateAccelService() { return &spu::sensors::AccelService(); }

SPUService* aopfw::CreateGyroService() { return &spu::sensors::GyroService(); }

SPUService* aopfw::CreateBmi262Service() {
  return spu::MakeStatic<BMI262>(spu::sensors::AccelService(), spu::sensors::GyroService());
}

SPUService* aopfw::CreateSystickService() { return spu::MakeStatic<Systick>(); }

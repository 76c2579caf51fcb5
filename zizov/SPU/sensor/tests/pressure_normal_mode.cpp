// The pressure row of an image whose barometer runs in normal mode, its rate set by the sequencer.
#include "zizov/SPU/drivers/BMP284.h"
#include "zizov/aopfw/services.h"

SPUService* aopfw::CreatePressureService() { return spu::MakeStatic<BMP284>(BMP284::kNormal); }

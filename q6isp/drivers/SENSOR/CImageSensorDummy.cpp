// The placeholder sensor of a camera channel: see CImageSensorDummy.h.
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"

CImageSensorDummy::CImageSensorDummy(const char* name, CObject* parent)
    : CImageSensorSimulated(name, parent, true, ModeTable(672, 512)) {}

CImageSensorDummy::~CImageSensorDummy() = default;

uint32_t CImageSensorDummy::StreamingStart() {
  streaming = 1;
  return 0;
}

uint32_t CImageSensorDummy::StreamingStop() { return 0; }

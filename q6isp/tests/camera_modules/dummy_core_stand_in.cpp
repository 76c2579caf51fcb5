// Stands in for the simulated sensor core while the tree has no library of it, for the drivers
// whose base can construct one: every call answers 0 and no frame is simulated.
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"

CImageSensorDummyCore::CImageSensorDummyCore(const char* name, CObject* parent)
    : CImageSensor(name, parent, hal::Window(), nullptr, 0, nullptr, false) {}
CImageSensorDummyCore::~CImageSensorDummyCore() = default;
uint32_t CImageSensorDummyCore::InitSettingsSet(unsigned int) { return 0; }
uint32_t CImageSensorDummyCore::ModuleInfoGet() { return 0; }
uint32_t CImageSensorDummyCore::ConfigSet(unsigned long) { return 0; }
const sCImageSensorConfig* CImageSensorDummyCore::ConfigGet(unsigned long) const { return nullptr; }
uint32_t CImageSensorDummyCore::FrameRateSet(unsigned short rate) { return rate; }
uint32_t CImageSensorDummyCore::AnalogGainUpdate(uBTColorEntry16) { return 0; }
uint32_t CImageSensorDummyCore::DigitalGainUpdate(uBTColorEntry16) { return 0; }
uint32_t CImageSensorDummyCore::ExposureUpdate(unsigned int) { return 0; }
uint32_t CImageSensorDummyCore::ExposureWithTotalVUpdate(unsigned int, unsigned int) { return 0; }
uint32_t CImageSensorDummyCore::StreamingStart() { return 0; }
uint32_t CImageSensorDummyCore::StreamingStop() { return 0; }
uint32_t CImageSensorDummyCore::OutputSizeSet(unsigned short, unsigned short) { return 0; }
uint32_t CImageSensorDummyCore::StartPositionSet(unsigned short, unsigned short) { return 0; }
uint32_t CImageSensorDummyCore::TotalVSizeSet(unsigned int) { return 0; }
uint32_t CImageSensorDummyCore::InfoGet(sCImageSensorInfo*) const { return 0; }
uint32_t CImageSensorDummyCore::LatchPointLineCountGet(eImageSensorUpdateType) { return 0; }
uint32_t CImageSensorDummyCore::SensorAnalogGainQuery(unsigned short&) { return 0; }
void CImageSensorDummyCore::AttachSema(long, long, long) {}

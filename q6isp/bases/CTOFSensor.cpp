// The time-of-flight base refuses every depth operation that a driver does not implement.
#include "q6isp/bases/CTOFSensor.h"

namespace {
// Supplies the fallback answers of a time-of-flight sensor, so that a driver need override only
// what its part supports. Most operations return this non-zero code and ignore their arguments,
// while the void ones do nothing and the two plain getters return 0.
constexpr uint32_t kNotDone = 1;
}

CTOFSensor::CTOFSensor(const char* name, CObject* parent, hal::Window registerBase,
                       CSMBusController* controller, unsigned short address,
                       const sSensorModuleDeviceData* module, bool simulated)
    : CImageSensor(name, parent, registerBase, controller, address, module, simulated) {
  // Runs after the CImageSensor constructor, so this value stands over anything set there, and it
  // is in place before a derived driver's constructor body starts.
  tofCapable = 1;
}

uint32_t CTOFSensor::TriggerManualSync() { return kNotDone; }
uint32_t CTOFSensor::TriggerManualSync(unsigned long long) { return kNotDone; }
// The bool output is not written here or in the other setters that take one, so a caller must
// check the result before reading it.
uint32_t CTOFSensor::TofBankConfigSet(const sCIspTofBankCommandParams*, bool*,
                                      const sCIspTofBankConfig*) {
  return kNotDone;
}
uint32_t CTOFSensor::TofBankConfigSet(const sCIspTofBankCommandParams*, bool*,
                                      const sCIspTofBankConfigES1*) {
  return kNotDone;
}
uint32_t CTOFSensor::TofBankXyShiftSet(const sCIspTofBankCommandParams*, bool*,
                                       const sCIspTofBankXyShiftParams*, const unsigned char*,
                                       unsigned int, unsigned int, sCIspTofOffsetFrameInternal*) {
  return kNotDone;
}
uint32_t CTOFSensor::TofGlobalConfigSet(const sCIspTofGlobalConfig*, bool*, unsigned int) {
  return kNotDone;
}
uint32_t CTOFSensor::TofGlobalConfigSet(const sCIspTofGlobalConfigES1*, bool*, unsigned int) {
  return kNotDone;
}
uint32_t CTOFSensor::TofTbcSeqSet(const sCIspTofTransmitterBankContext*) { return kNotDone; }
uint32_t CTOFSensor::TofTbcConfigSet(unsigned char, unsigned char) { return kNotDone; }
// With no return value, the caller cannot tell from the call that nothing was done.
void CTOFSensor::TofEnableI2CCutoffDetection() {}
uint32_t CTOFSensor::TofI2CCutoffDetectionVerify() { return kNotDone; }
void CTOFSensor::TofPauseStreaming(bool) {}
uint32_t CTOFSensor::TofCalDataGet(sTofCalData*) { return kNotDone; }
uint32_t CTOFSensor::TofSetExternalNVM(void*) { return kNotDone; }
void CTOFSensor::TofPllVtMpySet(unsigned short, bool) {}
uint32_t CTOFSensor::TofReservedGet() { return 0; }
void CTOFSensor::TofSetFakeFSyncBlanking(unsigned int) {}
// Returns 0 rather than kNotDone and leaves the float untouched, so a caller should initialise it
// beforehand.
uint32_t CTOFSensor::MiscOutputParamGet(eTofOutputParam, float*, unsigned char) { return 0; }

#include "q6isp/bases/COisDevice.h"

namespace {
constexpr int kControllerVersion = 26;
}

COisDevice::COisDevice(const char* name, CObject* parent, CSMBusController* controller,
                       unsigned long address)
    : CAutoFocusDevice(name, parent, controller, static_cast<uint16_t>(address)) {}

void COisDevice::ApsContextSet(void* context) { oisContext = context; }
int COisDevice::OisControllerVersionGet() { return kControllerVersion; }
int COisDevice::OisControllerVersionILGet() { return kControllerVersion; }
void COisDevice::OisGetLastPositionWoFudge(int*, int*) {}
void COisDevice::OisGetPositionWoFudge(int, int, int*, int*) {}
int16_t COisDevice::OisLastTemperatureGet() { return oisLastTemperature; }
uint32_t COisDevice::OisStateGet() { return oisState; }
void COisDevice::TilvarBoostEnable(bool) {}
void COisDevice::GetNeutralOisPosition(float*, float*) {}
void COisDevice::OisInternalDataGet(COisMetaDataSample*) const {}
void COisDevice::OisInnerLoopParamSet(const sInnerLoopParams*, const sInnerLoopParams*) {}
int COisDevice::OisInnerLoopEnable(bool) { return 1; }
int COisDevice::OisInnerLoopSettled(unsigned int) { return 1; }
int COisDevice::OisInnerLoopClose(bool) { return 1; }
int COisDevice::OisGetCurrentValue(float*, float*) { return 0; }

// The base of the time-of-flight depth sensors: an image sensor that appends, after the 217 slots
// of CImageSensor, the operations with which the depth path programs its transmitter banks, its
// global configuration, its calibration and its synchronisation. A driver implements the forms
// its silicon needs; the base refuses the rest (1, or nothing done).
#pragma once

#include "q6isp/bases/CImageSensor.h"

// Host-command records of the depth path, defined with the host interface.
struct sCIspTofBankCommandParams;
struct sCIspTofBankConfig;
struct sCIspTofBankConfigES1;
struct sCIspTofBankXyShiftParams;
struct sCIspTofOffsetFrameInternal;
struct sCIspTofGlobalConfig;
struct sCIspTofGlobalConfigES1;
struct sCIspTofTransmitterBankContext;
struct sTofCalData;
enum eTofOutputParam : uint32_t;

class CTOFSensor : public CImageSensor {
 public:
  CTOFSensor(const char* name, CObject* parent, hal::Window registerBase,
             CSMBusController* controller, unsigned short address,
             const sSensorModuleDeviceData* module, bool simulated);

  virtual uint32_t TriggerManualSync();                         // 218
  virtual uint32_t TriggerManualSync(unsigned long long when);  // 219
  virtual uint32_t TofBankConfigSet(const sCIspTofBankCommandParams* command, bool* changed,
                                    const sCIspTofBankConfig* config);  // 220
  virtual uint32_t TofBankConfigSet(const sCIspTofBankCommandParams* command, bool* changed,
                                    const sCIspTofBankConfigES1* config);  // 221
  virtual uint32_t TofBankXyShiftSet(const sCIspTofBankCommandParams* command, bool* changed,
                                     const sCIspTofBankXyShiftParams* shift,
                                     const unsigned char* data, unsigned int, unsigned int,
                                     sCIspTofOffsetFrameInternal* offsetFrame);  // 222
  virtual uint32_t TofGlobalConfigSet(const sCIspTofGlobalConfig* config, bool* changed,
                                      unsigned int);  // 223
  virtual uint32_t TofGlobalConfigSet(const sCIspTofGlobalConfigES1* config, bool* changed,
                                      unsigned int);                              // 224
  virtual uint32_t TofTbcSeqSet(const sCIspTofTransmitterBankContext* sequence);  // 225
  virtual uint32_t TofTbcConfigSet(unsigned char, unsigned char);                 // 226
  virtual void TofEnableI2CCutoffDetection();                                     // 227
  virtual uint32_t TofI2CCutoffDetectionVerify();                                 // 228
  virtual void TofPauseStreaming(bool pause);                                     // 229
  virtual uint32_t TofCalDataGet(sTofCalData* record);                            // 230
  virtual uint32_t TofSetExternalNVM(void* nvm);                                  // 231
  virtual void TofPllVtMpySet(unsigned short multiplier, bool);                   // 232
  virtual uint32_t TofReservedGet();                                              // 233
  virtual void TofSetFakeFSyncBlanking(unsigned int blanking);                    // 234
  virtual uint32_t MiscOutputParamGet(eTofOutputParam param, float* value,
                                      unsigned char);  // 235
};

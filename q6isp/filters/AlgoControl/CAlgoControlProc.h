// The block processors of algorithm control: the Bayer block, the noise and colour blocks and the
// back-end scaler. Each is a plain object without a task that maps a camera channel onto its
// algorithm-control instances, a primary and an optional secondary: a setter calls the same-named
// operation of both and answers the ORed statuses, a getter asks the primary alone. Mapping 1,
// the only one the graph uses, keeps the channel as it is.
#pragma once

#include <cstdint>

#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/wire/geometry.h"
#include "vrn/core/CObject.h"

/// How block processors map a camera channel onto algorithm-control instances; the graph uses 1.
enum eAlgoControlMapping : uint32_t {
  kAlgoControlMappingIdentity = 1,
};

class CAlgoControlProcBase : public CObject {
 public:
  CAlgoControlProcBase(const char* name, CObject* parent, unsigned long channelCount,
                       eAlgoControlMapping mapping);

  /// Attaches the instances; the graph gives (0, algorithm control, null). 0, or -1 for an
  /// instance other than 0.
  int InitHandle(unsigned long instance, CAlgoControl* primary, CAlgoControl* secondary);
  int PropertyWrite(unsigned long channel, unsigned int id, unsigned int value);
  int PropertyRead(unsigned long channel, unsigned int id, unsigned int* value);
  int ComponentEnable(unsigned long channel, unsigned int component, bool on, bool apply);

  CAlgoControl* PrimaryGet() const { return primary_; }
  int Info() const override;
  CAlgoControl* SecondaryGet() const { return secondary_; }

 protected:
  /// The instance's channel of a camera channel.
  unsigned long Map(unsigned long channel) const;
  /// `operation` on the primary and the secondary, statuses ORed; -1 without a primary.
  template <typename... Parameters, typename... Arguments>
  int Both(int (CAlgoControl::*operation)(unsigned long, Parameters...), unsigned long channel,
           Arguments&&... arguments) {
    if (primary_ == nullptr) return -1;
    int status = (primary_->*operation)(Map(channel), arguments...);
    if (secondary_ != nullptr) status |= (secondary_->*operation)(Map(channel), arguments...);
    return status;
  }
  /// `operation` on the primary alone; -1 without one.
  template <typename... Parameters, typename... Arguments>
  int Primary(int (CAlgoControl::*operation)(unsigned long, Parameters...), unsigned long channel,
              Arguments&&... arguments) {
    if (primary_ == nullptr) return -1;
    return (primary_->*operation)(Map(channel), arguments...);
  }

 private:
  const unsigned long channelCount_;
  const eAlgoControlMapping mapping_;
  CAlgoControl* primary_ = nullptr;
  CAlgoControl* secondary_ = nullptr;
};

class CAlgoControlBayerProc : public CAlgoControlProcBase {
 public:
  using CAlgoControlProcBase::CAlgoControlProcBase;
  int FSCLCropSet(unsigned long channel, const q6isp::wire::sBTRect* crop);
  int FSCLOutputSizeSet(unsigned long channel, uint16_t width, uint16_t height);
  int BLCConfig(unsigned long channel, unsigned int, unsigned int, unsigned int, unsigned int,
                unsigned int, unsigned int, unsigned int, unsigned int);
  int DPCEnable(unsigned long channel, bool on, bool apply = true);
  int RNFEnable(unsigned long channel, bool on, bool apply = true);
  int RNFBinningModeSet(unsigned long channel, unsigned int mode);
  int RNFOptCenterSet(unsigned long channel, unsigned int x, unsigned int y);
  int RNFRadiusScaleSet(unsigned long channel, unsigned int scale);
  int RNFRadialGainsInit(unsigned long channel, const void* gains);
  int RNFKnobSet(unsigned long channel, unsigned int knob);
  int RNFKnobGet(unsigned long channel, unsigned int* knob);
  int RNFKnobGainAdaptationEnable(unsigned long channel, bool);
  int RNFKnobGainAdaptationTableSet(unsigned long channel, const sAlgoGainAdaptationTable* table);
  int RNFKnobGainAdaptationTableGet(unsigned long channel, sAlgoGainAdaptationTable* table);
  int SBSEnable(unsigned long channel, bool);
  int PDAFSensorSet(unsigned long channel, const void* sensor);
  int DefectivePixelTableConfig(unsigned long channel, const void* table);
  int LSParamsCroppedImageSet(unsigned long channel, const void* parameters);
  int LsParamsFullImageSet(unsigned long channel, const void* parameters);
  int FlashLsParamsFullImageSet(unsigned long channel, const void* parameters);
  int LensShadingModeSet(unsigned long channel, unsigned int mode);
  int ALSEnableSet(unsigned long channel, bool on, uint32_t method = 2);
  int ALSCOperationModeSet(unsigned long channel, unsigned int mode);
  int ALSPolynomialTableSet(unsigned long channel, const void* table);
  int ALSTestPatternSet(unsigned long channel, unsigned int pattern);
  int ALS2ProfileSet(unsigned long channel, const void* profile);
  int ALSFastmodeEnable(unsigned long channel, bool);
  int FlashLSCEnable(unsigned long channel, bool);
};

class CAlgoControlNoiClrProc : public CAlgoControlProcBase {
 public:
  using CAlgoControlProcBase::CAlgoControlProcBase;
  int GammaMemAccess(unsigned long channel, void* table, bool write);
  int CSCCoefficientsSet(unsigned long channel, const int16_t* coefficients);
  int CSCConfigSet(unsigned long channel, const void* config);
  int ThumbnailConfigSet(unsigned long channel, const void* config);
  int LTMGridConfig(unsigned long channel, const void* config);
  int LTMCompGainConfig(unsigned long channel, const void* config);
  int TFConfig(unsigned long channel, const void* config);
  int TFConfig(unsigned long channel, uint16_t first, uint16_t second, bool motionHistory,
               bool apply);
  int TFEnable(unsigned long channel, bool on, bool apply = true);
  int TFTNRAverageEnable(unsigned long channel, bool on, uint32_t mode = 1);
  int TFTNRAverageFrameCountSet(unsigned long channel, unsigned int count);
  int BufConfig(unsigned long channel, const void* config);
  int NFKnobSet(unsigned long channel, unsigned int knob);
  int NFKnobGet(unsigned long channel, unsigned int* knob);
  int CNFKnobSet(unsigned long channel, unsigned int knob);
  int CNFKnobGet(unsigned long channel, unsigned int* knob);
  int CNFEnable(unsigned long channel, bool on, bool capture = false);
  int LuxAdaptationSuspend(unsigned long channel, uint16_t tableId);
  int LuxAdaptationResume(unsigned long channel, uint16_t tableId);
  int LuxAdaptationTableSet(unsigned long channel, uint16_t tableId,
                            const sAlgoLuxAdaptationTable* table);
  int LuxAdaptationTableGet(unsigned long channel, uint16_t tableId,
                            sAlgoLuxAdaptationTable* table);
  int LuxAdaptationInputModeSet(unsigned long channel, unsigned int mode);
  int LuxAdaptationInputModeGet(unsigned long channel, unsigned int* mode);
  int LuxAdaptationOpModeSet(unsigned long channel, uint16_t tableId, unsigned int mode);
  int SubBlockLock(unsigned long channel, unsigned int component, bool lock, bool apply);
  int HITHBufferSizeGet(unsigned long channel, uint32_t& size);
};

class CAlgoControlBESProc : public CAlgoControlProcBase {
 public:
  using CAlgoControlProcBase::CAlgoControlProcBase;
  int Zoom1xCropSet(unsigned long channel, const q6isp::wire::sBTRect* rectangle,
                    unsigned int output);
  int ScalerCropSet(unsigned long channel, const q6isp::wire::sBTRect* rectangle,
                    unsigned int output);
  /// The pack type and the compression switch default to a plain packed output.
  int OutputFormatSet(unsigned long channel, unsigned int output, unsigned int format,
                      unsigned int pack = 1, bool compression = false);
  /// The buffer's width, height and padding rows follow the output size.
  int OutputSizeSet(unsigned long channel, unsigned int output, uint16_t width, uint16_t height,
                    uint32_t bufferWidth = 0, uint32_t bufferHeight = 0, uint32_t paddingRows = 0);
  int ChromaSampleOffsetSet(unsigned long channel, unsigned int output, int x, int y);
  int ScalerSharpnessKnobSet(unsigned long channel, unsigned int output, unsigned int knob);
  int ScalerSharpnessKnobGet(unsigned long channel, unsigned int output, unsigned int* knob);
  int OutputStreamEnable(unsigned long channel, unsigned int output, bool on,
                         unsigned int sequence);
};

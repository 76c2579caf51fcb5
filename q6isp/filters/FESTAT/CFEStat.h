// The configuration interface of a camera channel's front-end statistics block. Every operation
// posts a command to the filter's own task and waits until the task has acknowledged it; the
// derived filter decides whether the command runs at once, at the next frame start, or is
// refused. This base holds only the command numbering, the channel and the pools and queues that
// the command processor uses: entry pool A for queued commands, pool B for frame references.
//
// The operations never fail towards their caller: they return 0 once acknowledged, and get
// operations copy their answer out afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/FESTAT/fe_stat_records.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/CMsgQueue.h"

namespace PDAF {
struct Sensor;
}

class CFEStat : public CFilter {
 public:
  /// Entries of pool B, and the depth of the input queue.
  static constexpr size_t kInputDepth = 8;

  CFEStat(const char* name, CObject* parent, int priority, size_t queueDepth, size_t channel,
          size_t inputs, size_t outputs, size_t pools);
  ~CFEStat() override;

  /// Resets the statistics driver unless `keepHardware`, then sets the filter up again.
  int Reset(bool keepHardware);

  virtual int ModeSet(eStreamingMode mode, bool apply);
  virtual int ModeGet(eStreamingMode* mode);
  virtual int AEPixelThresholdSet(unsigned int low, unsigned int high, bool apply);
  virtual int AEWindowSet(int index, const sBTRect* rect, bool apply);
  virtual int AEWindowGet(int index, sBTRect* rect);
  virtual int AEWindowEnable(int index, bool enable, bool apply);
  virtual int AFPixelThresholdSet(unsigned int low, unsigned int high, bool apply);
  virtual int AFWindowSet(int index, const sBTRect* rect, bool apply);
  virtual int AFWindowGet(int index, sBTRect* rect);
  virtual int AFWindowEnable(int index, bool enable, bool apply);
  /// The record is copied when the command is queued.
  virtual int AFWindowsSet(sCFEStatAFWindowsSet* windows, bool apply);
  virtual int AWBWindowSet(int index, const sBTRect* rect, bool apply);
  virtual int AWBWindowGet(int index, sBTRect* rect);
  virtual int AWBWindowEnable(int index, bool enable, bool apply);
  virtual int DPRConfig(eFEStatsChannel channel, unsigned char value8, unsigned short value16,
                        bool apply);
  virtual int ComponentRegionSet(eCFEStatComponent component, const sBTRect* rect, bool apply);
  virtual int ComponentRegionGet(eCFEStatComponent component, sBTRect* rect);
  virtual int ComponentEnable(eCFEStatComponent component, bool enable, bool apply);
  virtual int AWBAEPixelFilterSel(unsigned int index, const sCFEStatPixelFilterSelect* select,
                                  bool apply);
  virtual int TilePixelFilterSel(const sCFEStatPixelFilterSelect* select, bool apply);
  virtual int TileIntervalSet(unsigned short a, unsigned short b, bool apply);
  virtual int ConfigGet(sCFEStatConfig* config);
  virtual int LSCConfig(const sCLSCConfig* config, bool apply);
  virtual int PixelFilterConfig(const sCFEStatPixelFilterConfig* config);
  virtual int BLCConfig(eColorChannel channel, unsigned short gain, unsigned int black0,
                        unsigned int black1, unsigned int clipLow, unsigned int clipHigh,
                        unsigned int white, unsigned int bitDepth);
  virtual int IBLCConfig(eColorChannel channel, unsigned short gain, unsigned int offset0,
                         unsigned int offset1, unsigned int clipLow, unsigned int clipHigh);
  virtual int AFIBLCConfig(eColorChannel channel, unsigned short gain, unsigned int offset0,
                           unsigned int offset1, unsigned int clipLow, unsigned int clipHigh);
  virtual int CSCConfigSet(const sFEStatCSCConfig* config);
  virtual int CSCConfigGet(sFEStatCSCConfig* config);
  virtual int CSC2ConfigSet(const sFEStatCSC2Config* config);
  virtual int CSC2ConfigGet(sFEStatCSC2Config* config);
  virtual int ColorHistConfigSet(const sFEStatColorHistConfig* config);
  virtual int ColorHistConfigGet(sFEStatColorHistConfig* config);
  /// Acknowledged once the table has been loaded.
  virtual int CSCGammaSet(const unsigned short* table, unsigned short count);
  virtual int Hist0ConfigSet(const sCFEStatHist0Config* config);
  virtual int Hist0ConfigGet(sCFEStatHist0Config* config);
  virtual int Hist1ConfigSet(const sCFEStatHist1Config* config);
  virtual int Hist1ConfigGet(sCFEStatHist1Config* config);
  virtual int StatPixelOutputConfig(eFEStatsPixelOutputDest destination,
                                    eFEStatsPixelOutputSrc source);
  virtual int InputSizeConfig(unsigned int width, unsigned int height);
  /// Returns at once; the next colour histogram (16,384 bytes) is copied to `histogram` when a
  /// statistics frame brings it, so the array must stay valid until then.
  virtual int ColorHistCapture(unsigned int* histogram);
  /// `scale` is 4.12 fixed point.
  virtual int AF4FDWindowSet(unsigned short index, unsigned short scale, bool apply);
  virtual int AF4FDEnableSet(bool enable, bool apply);
  virtual int AFFloatingWindowSet(unsigned short mask, bool apply);
  virtual int CropScaleWindowSet(unsigned short a, unsigned short b, const sBTRect* rect,
                                 bool apply);
  virtual int AF2DFilterCoefSet(eFEAF2DFitlerColorSpace space, unsigned short index,
                                short* coefficients);
  virtual int AF2DFilterCoefGet(eFEAF2DFitlerColorSpace space, unsigned short index,
                                short* coefficients);
  virtual int StatInDMAGo(bool go);
  virtual int AFHorzFiltCoefSet(short* coefficients);
  virtual int AFHorzFiltEnableSet(bool a, bool b, bool c, bool d);
  virtual int AFHorzFiltSumModeSet(unsigned short mask, bool a, bool b, bool c, bool d);
  virtual int AFHorzFiltThdSet(unsigned short a, unsigned short b, unsigned short c,
                               unsigned short d);
  virtual int ThumbnailConfigSet(const sCFEStatThumbnailConfig* config, bool apply);
  virtual int ThumbnailDownsampleSet(unsigned short horizontal, unsigned short vertical,
                                     bool apply);
  virtual int LocalhistConfigSet(const sCFEStatLocalhistConfig* config, bool apply);
  virtual int AFWindow4BracketCaptureSet(int index, const sBTRect* rect, bool apply);
  virtual int AFWindow4BracketCaptureConfigured(bool configured);
  virtual int FPNSConfigSet(const sCFEStatFPNSConfig* config, bool apply);
  virtual int FPNSSizeSet(const sBTRect* rect, const sCFEStatFPNSSize* size, bool apply);
  virtual int RegisterBankOpModeSet(eBankOpMode mode);
  virtual int LocalHistMetaDataEnable(bool enable);
  virtual int SlinMemSet(const unsigned int* table, unsigned short a, unsigned short b);
  virtual int OutputStatsConfig(const sCFEStatsOutConfig* config, bool apply);
  virtual int DecimationConfig(unsigned char horizontal, unsigned char vertical);
  virtual int DecimationClipPreserveSet(bool preserve);
  virtual int AFBayerYSumModeSet(unsigned short mask, unsigned char a, unsigned char b);
  virtual int AFSumEnableSet(bool enable);
  virtual int AFSum2EnableSet(bool enable);
  virtual int AFCountValidPixEnableSet(bool enable);
  virtual int AFCamYSumModeSet(unsigned short mask, unsigned char a, unsigned char b);
  virtual int AFCamYOutputFunctionSet(unsigned char a, unsigned char b, unsigned char c,
                                      unsigned char d);
  virtual int AFBayerYOutputFunctionSet(unsigned char a, unsigned char b, unsigned char c,
                                        unsigned char d, unsigned char e, unsigned char f);
  /// Keeps the first 48 bytes of the description.
  virtual int PDPInfoSet(const PDAF::Sensor& sensor);
  virtual int StatZoomUpdate(unsigned short cropA, unsigned short cropB, const sBTRect* cropWindow,
                             unsigned short tileA, unsigned short tileB, const sBTRect* tileRegion,
                             const sBTRect* afTileRegion, const sBTRect* histRegion,
                             const sBTRect* thumbnailRegion, unsigned short downsampleX,
                             unsigned short downsampleY);
  virtual int RawAvgModeEnable(bool enable);
  virtual int AF4FDSourceSet(bool useSource, unsigned long channel, bool apply);
  virtual int AF4FDSourceGet(unsigned long* channel, bool apply);
  /// 16.16 scales; a maximum of 0 is none.
  virtual int PreScaleSet(unsigned int horizontal, unsigned int vertical, unsigned short maxWidth,
                          unsigned short maxHeight);
  virtual int TileSetup(unsigned short a, unsigned short b, const sBTRect* rect, bool apply);
  virtual int AFTileSetup(const sBTRect* rect, bool apply);
  virtual void DMAInfo() {}

  int Info() const override;

 protected:
  /// Posts `record` as command `code` and waits for the acknowledgement. The record's first
  /// `length` bytes travel; answers come back in it.
  template <typename Record>
  int Post(int code, Record& record, size_t length = sizeof(Record)) {
    return PostBytes(code, &record, length);
  }
  int PostBytes(int code, void* record, size_t length);

  size_t ChannelGet() const { return static_cast<size_t>(channel); }
  size_t QueueDepthGet() const { return static_cast<size_t>(queueDepth); }

  /// Prints the state machine's log; the derived filter has it.
  virtual void StateMachineInfo() const {}

  uint64_t cmdSequence = 0;
  CPool poolA;
  CPool poolB;
  CMsgQueue pendingQueue;
  CMsgQueue inputQueue;
  CMsgQueue parkedQueue;
  uint64_t queueDepth;
  uint64_t channel;
};

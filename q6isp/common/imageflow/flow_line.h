// What the processing graph calls of the flows and the frame history: the frame-history filter
// (its own header, included), the video and still flows, the synchronising sink, the vision-resize
// filter and the AFE processing filter. Their subsystem builds them; the graph creates them through
// its creation table and reaches them through these virtual slots. Operations that post a numbered
// command wait for its acknowledgement and answer its status.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Chronel/CChronelQ5.h"
#include "q6isp/wire/geometry.h"
#include "vrn/core/CFilter.h"

class CBufferPoolDynamicManager;
namespace PDAF {
struct Sensor;
}

/// A flow (video "VFlow", still "SFlow").
class CFlowBase : public CMultiFilter {
 public:
  virtual void SetVIODownScaleFactor(unsigned int factor, unsigned long ch) = 0;

 protected:
  CFlowBase(const char* name, CObject* parent, int priority, const Layout& layout)
      : CMultiFilter(name, parent, priority, layout) {}
};

/// Made with (name, parent, priority, channel count, channel count).
class CVideoFlowQ8 : public CFlowBase {
 protected:
  using CFlowBase::CFlowBase;
};

/// The synchronising sink, made with (name, parent, priority, channel count, 1, 8, pool
/// manager): at most 6 channels, one 14-entry FIFO a channel; it spawns its own task.
class CSyncSink : public CMultiSink {
 protected:
  CSyncSink(const char* name, CObject* parent, int priority, size_t channels, size_t ports,
            size_t pins)
      : CMultiSink(name, parent, priority, channels, ports, pins) {}
};

/// A channel's vision-resize filter.
class CVisionResize : public CFilter {
 public:
  virtual int InputCropSet(q6isp::wire::sBTRect rectangle) = 0;          // 0
  virtual int OutputSizeSet(uint16_t width, uint16_t height) = 0;        // 1
  virtual int OutputFormatSet(uint32_t format) = 0;                      // 2
  virtual int PDPEnable(bool enable) = 0;                                // 4
  virtual int RadialGainInit(uint8_t count, const uint16_t* gains) = 0;  // 7
  virtual int PropertyWrite(unsigned long ch, unsigned int id, unsigned int value) = 0;

 protected:
  CVisionResize(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
                size_t pools)
      : CFilter(name, parent, priority, inputs, outputs, pools) {}
};

/// Made with (name, parent, priority, 4, channel, variant flag).
class CVisionResizeQ8 : public CVisionResize {
 protected:
  using CVisionResize::CVisionResize;
};

/// The AFE processing filter of a channel whose sensor has phase-detection pixels. Its owner
/// supplies the three values that depend on the AFE-processing bank (0 or 1).
class CAFEProc : public CFilter {
 public:
  virtual int ConfigSensorSet(const PDAF::Sensor& sensor) = 0;  // 0

  virtual uint32_t AFEPipeInterruptSourceGet(uint32_t bank) const = 0;
  virtual uint32_t AFEProcInterruptSourceGet(uint32_t bank) const = 0;
  virtual uint32_t RTDmaNumberGet(uint32_t bank) const = 0;

 protected:
  /// (name, parent, priority, channel); the filter's pins are the subsystem's.
  CAFEProc(const char* name, CObject* parent, int priority, size_t inputs, size_t outputs,
           size_t pools)
      : CFilter(name, parent, priority, inputs, outputs, pools) {}
};

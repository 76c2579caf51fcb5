// The graph test image's doubles of the synchronising sink, a channel's vision resize and a
// channel's AFE processing: the pins that the graph binds (sink inputs 0-7 of port 0 of each
// channel; vision resize in 0, out 0-2, pools 0-3; AFE processing in 0-1, out 0, pools 0-1), every
// command recorded and acknowledged with 0, and whatever arrives on an input released at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/common/imageflow/Q8/CAFEProcQ8.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/common/imageflow/tests/graph_doubles.h"

namespace graph_test::doubles {

class SyncSinkDouble final : public CSyncSink {
 public:
  SyncSinkDouble(const char* name, CObject* parent, int priority, size_t channels, size_t ports,
                 size_t pins);
  ~SyncSinkDouble() override;

 protected:
  void ChannelStarted(size_t ch) override;
  void ChannelStopped(size_t ch) override;
};

class VisionResizeDouble final : public CVisionResizeQ8 {
 public:
  static constexpr size_t kInputs = 1, kOutputs = 3, kPools = 4;

  VisionResizeDouble(const char* name, CObject* parent, int priority, size_t channel);
  ~VisionResizeDouble() override;

  int InputCropSet(const q6isp::wire::sBTRect* rectangle) override;
  int OutputSizeSet(uint16_t width, uint16_t height) override;
  int OutputFormatSet(uint32_t format) override;
  int PDPEnable(bool enable) override;
  int RadialGainInit(uint8_t count, const uint16_t* gains) override;
  int PropertyWrite(unsigned long ch, unsigned int id, unsigned int value) override;

 protected:
  void Started() override;
  void Stopped() override;

 private:
  void Note(Op op, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) const;

  const size_t channel_;
};

class AFEProcDouble final : public CAFEProcQ8 {
 public:
  static constexpr size_t kInputs = 2, kOutputs = 1, kPools = 2;

  AFEProcDouble(const char* name, CObject* parent, int priority, size_t channel);
  ~AFEProcDouble() override;

  int ConfigSensorSet(const PDAF::Sensor& sensor) override;

 protected:
  void Started() override;
  void Stopped() override;

 private:
  const size_t channel_;
};

}  // namespace graph_test::doubles

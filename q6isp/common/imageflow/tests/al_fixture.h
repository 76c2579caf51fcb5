// Algorithm control on its own in the graph test image, for the "al" steps: "AlgoCtrlT" of six
// channels with its block processors, a frame source that plays the frame history on each
// channel's in 1.6, and "AlVFlow", a flow that records the flow commands it is sent and every
// frame it takes, and answers each frame with one carrier from its "AlAlgoBuf" pool (12 × 120
// bytes, as the graph's "algoBuf"). Built by al_maker.cpp after the boot's other rows; the steps
// (al_steps.cpp) drive it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/filters/AlgoControl/flow_commands.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/wire/frame_extra_info.h"
#include "vrn/core/CFilter.h"
#include "vrn/os/os.h"

class CAlgoControlQ8;
class CAlgoControlBayerProc;
class CAlgoControlNoiClrProc;
class CAlgoControlBESProc;
class CAlgoControlFEStat;
class CBuffer;
class CBufferPool;
class CIspEngineClientQ8;
class CPipe;

namespace algo_test {

inline constexpr size_t kChannels = 6;
/// Depth of each channel's "AlgoOutVFlow", as the graph's pipe of depth D.
inline constexpr int kFlowPipeDepth = 8;
inline constexpr int kPipeDepth = 8;
/// The frames whose posted buffers the flow double compares with what it takes.
inline constexpr size_t kFramesKept = 128;

/// What the flow double saw of a channel.
struct FlowRecord {
  uint32_t commands[8];  ///< By flow command code 0-7.
  sFlowBaseSetupInfo setup;
  sFlowBaseStartInfo start;
  sFlowBaseInputConfig input;
  uint32_t frames;      ///< Taken on input 0.
  uint32_t goodFrames;  ///< With buffers 0-2 as posted, 3-13 empty and the record as expected.
  uint32_t carriers;    ///< Posted on output 1.
  uint32_t lastFrameNumber;
};

/// The flow double "AlVFlow": three inputs, seven outputs and 28 pool slots a channel.
class AlFlowDouble : public CMultiFilter {
 public:
  AlFlowDouble(const char* name, CObject* parent, int priority);
  ~AlFlowDouble() override;

  FlowRecord& RecordOf(size_t channel) { return records_[channel]; }
  /// While set, the double's task stops at the next frame until it is cleared.
  void Hold(bool hold);
  /// Bit n: carrier slot n gets a buffer.
  void CarrierSlotsSet(uint16_t slots) { carrierSlots_ = slots; }

 protected:
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;

 private:
  void FrameTake(size_t channel, std::span<CBuffer*> buffers, std::span<std::byte> extra);
  void CarrierPost(size_t channel, uint32_t frameNumber);

  std::array<FlowRecord, kChannels> records_{};
  os::Semaphore release_ = 0;
  volatile bool hold_ = false;
  uint16_t carrierSlots_ = 1u << 0 | 1u << 2 | 1u << 7;
};

/// What a recording sink took on a channel: its messages, the first two buffers of the last, and
/// for a defect-pixel statistics buffer the record at byte 16,384.
struct SinkRecord {
  uint32_t messages;
  CBuffer* first[2];
  std::byte statistics[60];
};

/// A sink of one input a channel that records what it takes and releases it.
class AlRecorder : public CMultiSink {
 public:
  AlRecorder(const char* name, CObject* parent, int priority);
  ~AlRecorder() override;
  SinkRecord& RecordOf(size_t channel) { return records_[channel]; }

 protected:
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;

 private:
  std::array<SinkRecord, kChannels> records_{};
};

/// A statistics filter that counts the commands it takes and sizes the statistics buffers.
class AlStatisticsSink : public CFEStat {
 public:
  static constexpr uint64_t kBufferSize = 0x12340, kAlignment = 256;
  AlStatisticsSink(const char* name, CObject* parent, int priority);
  ~AlStatisticsSink() override;
  uint32_t CountOf(int code) const { return code >= 0 && code < 128 ? counts_[code] : 0; }

 protected:
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;

 private:
  std::array<uint32_t, 128> counts_{};
};

/// The channels of the round trips: defect-pixel statistics to a recorder, the defect-pixel
/// filter both ways, and the lens-shading records.
inline constexpr size_t kDpcRecordChannel = 1, kDpcFilterChannel = 2, kLensShadingChannel = 3;

/// Everything the maker made.
struct Fixture {
  CAlgoControlQ8* algo = nullptr;
  CAlgoControlBayerProc* bayer = nullptr;
  CAlgoControlNoiClrProc* noiseColour = nullptr;
  CAlgoControlBESProc* backEnd = nullptr;
  /// A second instance of two channels, and a Bayer processor over both.
  CAlgoControlQ8* secondary = nullptr;
  CAlgoControlBayerProc* pair = nullptr;
  CAlgoControlFEStat* statistics = nullptr;  ///< Channel 0's statistics stage.
  AlStatisticsSink* statisticsSink = nullptr;
  AlFlowDouble* flow = nullptr;
  CIspEngineClientQ8* clients[kChannels] = {};
  CPipe* frames[kChannels] = {};  ///< Into in 1.6.
  CBufferPool* raw = nullptr;
  CBufferPool* metaData = nullptr;
  CBufferPool* hostMetaData = nullptr;
  CBufferPool* companions = nullptr;   ///< Frame buffers 3-9.
  CBufferPool* algoBuf = nullptr;      ///< The carriers.
  CBufferPool* carried = nullptr;      ///< What the carriers hold.
  CBufferPool* dpcStats = nullptr;     ///< Carrier slot 2 on the defect-pixel channels.
  CBufferPool* dpcOutputs = nullptr;   ///< The defect-pixel filter's.
  CBufferPool* lensShading = nullptr;  ///< The lens-shading records the steps post.
  AlRecorder* dpcRecorder = nullptr;
  AlRecorder* lensShadingRecorder = nullptr;
  CPipe* lensShadingRecords = nullptr;            ///< Into the lens-shading channel's in 1.4.
  os::Semaphore frameSemaphores[kChannels] = {};  ///< The frames' live semaphore S.
  /// Buffers 0-2 of each posted frame, by frame number modulo kFramesKept.
  CBuffer* posted[kFramesKept][3] = {};
  uint32_t nextFrame[kChannels] = {};
};

/// Null before the maker has run.
Fixture* Built();
void SetBuilt(Fixture* built);
/// The record a frame of `channel` numbered `frame` was posted with.
q6isp::wire::sFrameExtraInfo PostedRecord(size_t channel, uint32_t frame);

}  // namespace algo_test

// The "al" steps: they play the frame history and the channel controller for algorithm control on
// its own (al_fixture.h), and answer what the flow double and algorithm control did; the "alg"
// steps reach the graph's own algorithm control and its pools, beside the graph's channel steps.
#include "q6isp/common/imageflow/tests/al_steps.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CPoolSecured.h"
#include "q6isp/IspEngine/driver/Q8/CISPGOCDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPRawProcDrvQ8.h"
#include "q6isp/bases/sensor_tuning_records.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/tests/al_fixture.h"
#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/common/imageflow/tests/video_flow_double.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/AlgoControl/CAlgoControlFEStat.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"
#include "q6isp/filters/DPC/dpc_records.h"
#include "q6isp/filters/FESTAT/fe_stat_commands.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/sensor_tuning_factories.h"
#include "q6isp/wire/lens_shading.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CPipe.h"

namespace algo_test {
namespace {

using namespace al_step;

// Bounds each wait for a pool buffer, in milliseconds, so that an exhausted pool turns into a
// kNoBuffer answer instead of a step that never returns.
constexpr int kFrameWaitMs = 100;

Fixture* F() { return Built(); }
// The guard of the per-channel steps. It tests the fixture before the channel, and once it answers
// false a step may dereference F() and index the per-channel arrays.
bool Bad(uint64_t channel) { return F() == nullptr || channel >= kChannels; }

/// A raw frame's metadata: its size, format and packing, as the capture line writes them.
void FillMetaData(CBuffer& buffer, uint32_t frame) {
  // The record is written in place, in the buffer's first data area. Pool buffers come round
  // again, so the clearing below keeps fields of an earlier frame from passing for this frame's.
  auto& meta = *reinterpret_cast<q6isp::sMetaData*>(buffer.DataGet(0).data());
  std::memset(&meta, 0, sizeof(meta));
  meta.head.frameNumber = frame;
  meta.head.width = kRawWidth;
  meta.head.height = kRawHeight;
  meta.head.pixelFormat = kRawFormat;
  // Packing and first-pixel type share one word. The lens-shading and defect-pixel tests never see
  // the word itself, only what algorithm control takes out of it.
  meta.head.streamWord =
      q6isp::stream_word::kPackType.of(kRawPack) | q6isp::stream_word::kFirstPixel.of(kFirstPixel);
  // The scenario expects this to come back as the combined-pixel flag of the defect-pixel record.
  meta.head.binningHorizontal = 1;
  meta.head.colourGains = {kWhiteBalance[0], kWhiteBalance[1], kWhiteBalance[2], kWhiteBalance[3]};
  meta.sensor.tuningParamId = kTuningId;
  meta.sensor.whiteLevelGain = kWhiteLevelGain;
  // Exposure is filled in a plain structure and then stored through AERecordSet, so this code does
  // not depend on how the metadata lays the record out.
  q6isp::sAEMetaData exposure{};
  exposure.lux = kLux;
  exposure.analogGain = kAnalogGain;
  q6isp::AERecordSet(meta.exposure, exposure);
  buffer.PayloadSet(sizeof(meta));
}

/// One frame as the frame history posts it: ten buffers and the frame record.
uint64_t PostFrame(uint64_t channel, uint64_t, uint64_t) {
  if (Bad(channel)) return kBadArgument;
  Fixture& f = *F();
  // Each channel counts its own frames from 0, so frames on one channel leave the numbers of
  // another alone.
  const uint32_t frame = f.nextFrame[channel]++;
  // The slot order is fixed: raw picture, metadata, host metadata, then seven companions.
  // FillMetaData and the lens-shading check both rely on the metadata being in slot 1.
  CBuffer* buffers[10] = {f.raw->Get(os::Milliseconds(kFrameWaitMs)),
                          f.metaData->Get(os::Milliseconds(kFrameWaitMs)),
                          f.hostMetaData->Get(os::Milliseconds(kFrameWaitMs))};
  for (size_t slot = 3; slot < 10; ++slot) {
    buffers[slot] = f.companions->Get(os::Milliseconds(kFrameWaitMs));
  }
  for (CBuffer* buffer : buffers) {
    if (buffer == nullptr) return kNoBuffer;
  }
  FillMetaData(*buffers[1], frame);
  // Keeps the bare pointers of the latest kFramesKept frames, the frame number choosing the row.
  // They serve only to recognise a buffer later and hold no reference, so they must not be
  // dereferenced.
  std::memcpy(f.posted[frame % kFramesKept], buffers, sizeof(f.posted[0]));
  const q6isp::wire::sFrameExtraInfo record = PostedRecord(channel, frame);
  const int posted =
      f.frames[channel]->Post(vrnMsg::Buffers(frame, buffers, vrn::BytesOf(record)), os::kNoWait);
  // The step gives its own references back whether or not the post succeeded. Holding on to one
  // would keep its pool from filling again, and PoolsFull would answer 0.
  for (CBuffer* buffer : buffers) buffer->Release();
  // Turns the queue's status, 0 for success, into the 1 that the scenarios expect of a posted
  // frame.
  return posted == 0 ? 1 : 0;
}

uint64_t Start(uint64_t channel, uint64_t, uint64_t) {
  if (Bad(channel)) return kBadArgument;
  // A negative status becomes a very large unsigned number here, so callers should compare the
  // answer with 0 or not at all.
  return static_cast<uint64_t>(F()->algo->ChannelStart(channel));
}

uint64_t Stop(uint64_t channel, uint64_t, uint64_t) {
  if (Bad(channel)) return kBadArgument;
  return static_cast<uint64_t>(F()->algo->ChannelStop(channel, 1500));
}

/// The full-size scaler's crop, through a Bayer processor.
uint64_t CropThrough(CAlgoControlBayerProc& bayer, uint64_t channel, uint64_t origin,
                     uint64_t size) {
  // Each argument holds two 16-bit halves, the first in the low bits: an origin of 524304 is 16
  // plus 8 times 65536, so x 16 and y 8. Bits above 31 are ignored.
  const q6isp::wire::sBTRect crop{
      static_cast<int32_t>(origin & 0xFFFF), static_cast<int32_t>(origin >> 16 & 0xFFFF),
      static_cast<uint32_t>(size & 0xFFFF), static_cast<uint32_t>(size >> 16 & 0xFFFF)};
  return static_cast<uint64_t>(bayer.FSCLCropSet(channel, &crop));
}

/// The back-end scaler's output 0: format and size, then enabled; through a scaler processor.
uint64_t ScalerThrough(CAlgoControlBESProc& bes, uint64_t channel, uint64_t size, uint64_t format) {
  // The three statuses are merged with OR, so 0 means that all of them succeeded. With more than
  // one failure the result is a mix of bits and names no particular error.
  int status = bes.OutputFormatSet(channel, 0, static_cast<unsigned>(format));
  // Width is the low 16 bits of the size and height the next 16; the narrowing casts drop the
  // rest.
  status |=
      bes.OutputSizeSet(channel, 0, static_cast<uint16_t>(size), static_cast<uint16_t>(size >> 16));
  // Enabled last, when format and size are already in place, so the output is never on with
  // settings left from before.
  status |= bes.OutputStreamEnable(channel, 0, true, 0);
  return static_cast<uint64_t>(status);
}

uint64_t Crop(uint64_t channel, uint64_t origin, uint64_t size) {
  if (Bad(channel)) return kBadArgument;
  return CropThrough(*F()->bayer, channel, origin, size);
}

uint64_t Scaler(uint64_t channel, uint64_t size, uint64_t format) {
  if (Bad(channel)) return kBadArgument;
  return ScalerThrough(*F()->backEnd, channel, size, format);
}

uint64_t Hold(uint64_t on, uint64_t, uint64_t) {
  if (F() == nullptr) return kBadArgument;
  F()->flow->Hold(on != 0);
  return 0;
}

/// Frames the flow double took (low word) and those as expected (high word).
uint64_t Received(uint64_t channel, uint64_t, uint64_t) {
  if (Bad(channel)) return kBadArgument;
  const FlowRecord& record = F()->flow->RecordOf(channel);
  // Three frames of which two were as expected read as 3 in the low word and 2 in the high word.
  // Both words are equal when no frame went wrong.
  return uint64_t{record.frames} | uint64_t{record.goodFrames} << 32;
}

uint64_t Carriers(uint64_t channel, uint64_t, uint64_t) {
  if (Bad(channel)) return kBadArgument;
  return F()->flow->RecordOf(channel).carriers;
}

uint64_t Drops(uint64_t channel, uint64_t, uint64_t) {
  if (Bad(channel)) return kBadArgument;
  return F()->algo->DropCountGet(channel);
}

uint64_t Reset(uint64_t channel, uint64_t, uint64_t) {
  if (Bad(channel)) return kBadArgument;
  return static_cast<uint64_t>(F()->algo->Reset(channel));
}

/// 1 when every pool of the fixture holds all its buffers.
uint64_t PoolsFull(uint64_t, uint64_t, uint64_t) {
  if (F() == nullptr) return kBadArgument;
  Fixture& f = *F();
  // One buffer still out of any of these pools is enough for 0, wherever it is held. The answer is
  // therefore meaningful only after the frames in flight have had time to finish.
  for (CBufferPool* pool : {f.raw, f.metaData, f.hostMetaData, f.companions, f.algoBuf, f.carried,
                            f.dpcStats, f.dpcOutputs, f.lensShading}) {
    if (pool->BufferInPoolGet() != pool->BufferTotGet()) return 0;
  }
  return 1;
}

uint64_t Signalled(uint64_t channel, uint64_t, uint64_t) {
  if (Bad(channel)) return kBadArgument;
  return os::IsSignalled(F()->frameSemaphores[channel]) ? 1 : 0;
}

uint64_t Commands(uint64_t channel, uint64_t code, uint64_t) {
  // The code indexes the command counters directly, so it has to stay below 8. The scenario reads
  // 0 and 1 for set-up and start, 2 and 3 for stop and exit, and 6 for the input update.
  if (Bad(channel) || code >= 8) return kBadArgument;
  return F()->flow->RecordOf(channel).commands[code];
}

/// A field of the last set-up, start or input the flow double took.
uint64_t FlowField(uint64_t channel, uint64_t field, uint64_t) {
  if (Bad(channel)) return kBadArgument;
  // The record keeps only the latest of each kind. A field tells what was sent last, and the
  // "alcmds" counts tell how often.
  const FlowRecord& record = F()->flow->RecordOf(channel);
  const sFlowBaseSetupInfo& setup = record.setup;
  switch (field) {
    case kPplMode:
      return setup.pplMode;
    case kDstEn:
      return setup.dstEn;
    case kMpMode:
      return setup.mpMode;
    case kPassCount:
      return setup.passCount;
    case kInputOrigin:
      // Pairs are packed with the first value in the low 16 bits. The second is widened to 64 bits
      // before the shift, so a large value cannot spill into a sign bit.
      return setup.input.x | uint64_t{setup.input.y} << 16;
    case kInputSize:
      return setup.input.width | uint64_t{setup.input.height} << 16;
    case kSemaphore:
      return static_cast<uint64_t>(setup.frameSemaphore);
    case kOwnClient:
      // Answers whether it is the channel's own client instead of handing out a pointer, which
      // would differ from run to run.
      return setup.engineClient == F()->clients[channel] ? 1 : 0;
    case kStreamCount:
      return setup.streamCount;
    case kStream0Format:
      return setup.streams[0].dmaFormat;
    case kStream0Size:
      return setup.streams[0].width | uint64_t{setup.streams[0].height} << 16;
    case kRequestSlot:
      return record.start.requestSlot;
    case kPassIndex:
      return record.start.passIndex;
    case kUpdateSize:
      return record.input.width | uint64_t{record.input.height} << 16;
    case kUpdateFormat:
      return record.input.dmaFormat;
    case kUpdatePack:
      return record.input.packType;
    default:
      return kBadArgument;
  }
}

/// The request indices out of the engine's pool.
uint64_t IndicesOut(uint64_t, uint64_t, uint64_t) {
  const CPoolSecured* pool = CIspEngineClientQ8::pReqIndexPool;
  // The counter falls below its starting point as indices are taken, so its negative is the number
  // out: a counter of -1 reads as one index in use.
  return pool == nullptr ? kBadArgument : static_cast<uint64_t>(-pool->CounterGet());
}

/// A setter and its getter, by case: the getter's answer after the setter ran (the high word
/// holds the getter's status).
uint64_t Echo(uint64_t channel, uint64_t which, uint64_t value) {
  if (Bad(channel)) return kBadArgument;
  CAlgoControlQ8& algo = *F()->algo;
  auto answer = [](int status, uint64_t got) {
    // Going through uint32_t keeps a negative status from spreading: -1 fills the high word with
    // ones and leaves the low word to the value.
    return (got & 0xFFFF'FFFF) | uint64_t{static_cast<uint32_t>(status)} << 32;
  };
  unsigned got = 0;
  switch (which) {
    case kEchoSharpness: {  // Use case in bits 32-39.
      const auto useCase = static_cast<eCIspNoiseReductionUseCase>(value >> 32);
      // kNoSet in the low word skips the setter, so a scenario can read what was there before any
      // set. The same value can for that reason not be set through this step.
      if ((value & 0xFFFF'FFFF) != kNoSet) {
        // The setter's status is dropped on purpose: a refusal has to show in what the getter
        // answers afterwards.
        static_cast<void>(algo.SHKnobSet(channel, value & 0xFFFF'FFFF, useCase));
      }
      const int status = algo.SHKnobGet(channel, &got, useCase);
      return answer(status, got);
    }
    case kEchoProperty: {  // Id in bits 32-63.
      if ((value & 0xFFFF'FFFF) != kNoSet) {
        static_cast<void>(algo.PropertyWrite(channel, value >> 32, value & 0xFFFF'FFFF));
      }
      // The value starts at 0, so a getter that writes nothing is seen as value 0 together with
      // its status.
      const int status = algo.PropertyRead(channel, value >> 32, &got);
      return answer(status, got);
    }
    case kEchoLuxTable: {  // Table id in bits 32-47; the first byte set.
      sAlgoLuxAdaptationTable table{};
      const auto id = static_cast<uint16_t>(value >> 32);
      if ((value & 0xFFFF'FFFF) != kNoSet) {
        table.first = static_cast<uint8_t>(value);
        static_cast<void>(F()->noiseColour->LuxAdaptationTableSet(channel, id, &table));
      }
      // A second, zeroed table takes the answer. Reading into the one just set would show the
      // expected byte even if the getter wrote nothing.
      sAlgoLuxAdaptationTable read{};
      const int status = F()->noiseColour->LuxAdaptationTableGet(channel, id, &read);
      return answer(status, read.first);
    }
    case kEchoScalerRect: {
      q6isp::wire::sBTRect rect{};
      // Has no setter of its own; the rectangle is whatever the channel's output 0 has at that
      // moment.
      const int status = algo.BESOutputValidRectGet(channel, 0, &rect);
      return answer(status, rect.width | rect.height << 16);
    }
    case kEchoHith: {
      uint32_t size = 0;
      const int status = F()->noiseColour->HITHBufferSizeGet(channel, size);
      return answer(status, size);
    }
    case kEchoMaxGdc: {
      // Starts at a value that the scenario does not expect, so an answer of 0 proves that the
      // getter wrote 0.0 rather than leaving the variable alone.
      float strength = -1.0f;
      const int status = algo.MaxGDCStrengthGet(channel, 0, &strength);
      uint32_t bits = 0;
      // Copies the bit pattern without converting the number; a cast would turn a strength of 0.5
      // into 0 and hide it.
      std::memcpy(&bits, &strength, sizeof(bits));
      return answer(status, bits);
    }
    case kEchoTileLines:
      return algo.MaxInputTileLinesGet(channel, 0);
    case kEchoMBNRBand: {
      const auto useCase = [](uint64_t v) { return static_cast<eCIspNoiseReductionUseCase>(v); };
      // Value, band, use case to set and use case to read sit in one byte each, from the low end.
      // Setting and reading may name different use cases, which shows whether a write strayed from
      // one into the other.
      static_cast<void>(algo.MBNRConfig(channel, static_cast<uint8_t>(value), 0,
                                        static_cast<uint8_t>(value >> 8),
                                        useCase(value >> 16 & 0xFF)));
      sIspMBNRConfigInfo info{};
      const int status = algo.MBNRConfigGet(channel, useCase(value >> 24 & 0xFF), &info);
      uint64_t bands = 0;
      // One byte per band, band 0 lowest, so a 7 in band 4 lands in bits 32 to 39. Only the first
      // entry of each band is shown.
      for (unsigned band = 0; band < 5; ++band) bands |= uint64_t{info.bands[band][0]} << 8 * band;
      // The bands reach into the high word, where the other cases put the status, so a failure is
      // reported as kBadArgument instead.
      return status == 0 ? bands : kBadArgument;
    }
    default:
      return kBadArgument;
  }
}

/// One field of the multi-scale noise reduction's answer for (width, lines, levels).
uint64_t Levels(uint64_t channel, uint64_t size, uint64_t levelsAndField) {
  if (Bad(channel)) return kBadArgument;
  sMsMbnrM$ConfigInfo info{};
  // The size argument carries the width in its low 32 bits and the lines in its high 32. The last
  // argument carries the level count in its low byte, the field in the next and the entry k in the
  // third.
  const int status = F()->algo->MsMBNRM$ConfigGet(channel, size & 0xFFFF'FFFF, size >> 32,
                                                  levelsAndField & 0xFF, &info);
  if (status != 0) return kBadArgument;
  const unsigned k = levelsAndField >> 16 & 0xFF;
  switch (levelsAndField >> 8 & 0xFF) {
    case kLevelFlag:
      return info.flag;
    case kLevelCount:
      return info.levels;
    case kLevelEnable:
      // The lists differ in length: four enable flags, six line and byte counts, five heights and
      // widths. Each case checks k against its own list, so an entry past the end answers
      // kBadArgument instead of reading the neighbouring member.
      return k < 4 ? info.levelEnable[k] : kBadArgument;
    case kLevelLines:
      return k < 6 ? info.lines[k].get() : kBadArgument;
    case kLevelBytes:
      return k < 6 ? info.bytes[k].get() : kBadArgument;
    case kLevelHeights:
      return k < 5 ? info.heights[k].get() : kBadArgument;
    case kLevelWidths:
      return k < 5 ? info.widths[k].get() : kBadArgument;
    case kLevelExtra:
      return info.extraHeight;
    default:
      return kBadArgument;
  }
}

uint64_t DpcRecord(uint64_t field, uint64_t, uint64_t) {
  if (F() == nullptr) return kBadArgument;
  // Reads the recorder's fixed channel, whatever channel the scenario had in mind, and shows the
  // statistics recorded there last.
  const SinkRecord& sink = F()->dpcRecorder->RecordOf(kDpcRecordChannel);
  dpc::sDPCStatsRecord record;
  // Copied into a record of the proper type, so the fields are read from an aligned object rather
  // than straight out of the sink's storage.
  std::memcpy(&record, sink.statistics, sizeof(record));
  switch (field) {
    case kDpcMessages:
      return sink.messages;
    case kDpcFrame:
      // The cast keeps the frame number to 32 bits, so a negative one would not fill the upper
      // half of the answer.
      return static_cast<uint32_t>(record.frameNumber);
    case kDpcLux:
      return record.lux;
    case kDpcAnalogGain:
      return record.analogGain;
    case kDpcTuningId:
      return record.tuningId;
    case kDpcCombined:
      return record.combinedPixel;
    case kDpcWhiteBalance:
      return record.whiteBalanceGains.r | uint64_t{record.whiteBalanceGains.gr} << 16 |
             uint64_t{record.whiteBalanceGains.gb} << 32 |
             uint64_t{record.whiteBalanceGains.b} << 48;
    case kDpcFirstPixel:
      return record.firstPixelType;
    case kDpcWhiteLevel:
      return record.whiteLevelGain;
    default:
      return kBadArgument;
  }
}

/// The control word of the defect-pixel settings computed for the channel.
uint64_t PdcControl(uint64_t channel, uint64_t, uint64_t) {
  if (Bad(channel)) return kBadArgument;
  const sRawProcDPCQ4Settings* settings = F()->algo->PDCSettingsGet(channel);
  // No settings exist until the channel has had frames, and the scenario counts on the null then
  // showing as kBadArgument.
  return settings != nullptr ? settings->control : kBadArgument;
}

// The record that "allscput" posted last, null before the first. It is kept only to be compared
// with what the sink received; the step has released its reference, so nothing may be read through
// it.
CBuffer* postedRecord = nullptr;

/// A lens-shading record as the lens-shading filter posts it: its adjusted configuration
/// enabled, over the window kLscWidth x kLscHeight.
uint64_t LensShadingPost(uint64_t, uint64_t, uint64_t) {
  if (F() == nullptr) return kBadArgument;
  CBuffer* record = F()->lensShading->Get(os::Milliseconds(kFrameWaitMs));
  if (record == nullptr) return kNoBuffer;
  // Written in place in a pooled buffer, so it is cleared first. That also leaves the first two
  // window entries at 0, and only width and height are set below.
  auto& meta = *reinterpret_cast<q6isp::wire::sLensShadingMeta*>(record->DataGet(0).data());
  std::memset(&meta, 0, sizeof(meta));
  meta.adjustedConfig.enable = 1;
  meta.adjustedConfig.spacingX = 3;
  meta.adjustedConfig.spacingY = 3;
  meta.adjustedConfig.pitch = 128;
  meta.window[2] = kLscWidth;
  meta.window[3] = kLscHeight;
  record->PayloadSet(sizeof(meta));
  // Remembered before the post, so the pointer is already in place when the record starts its way
  // round.
  postedRecord = record;
  CBuffer* const references[] = {record};
  const int posted = F()->lensShadingRecords->Post(vrnMsg::Buffers(0, references), os::kNoWait);
  // Drops the step's own reference after the post, successful or not; otherwise this pool would
  // stay one buffer short.
  record->Release();
  return posted == 0 ? 1 : 0;
}

uint64_t LensShading(uint64_t field, uint64_t, uint64_t) {
  if (F() == nullptr) return kBadArgument;
  Fixture& f = *F();
  const SinkRecord& sink = f.lensShadingRecorder->RecordOf(kLensShadingChannel);
  // The number of the newest frame on the lens-shading channel. The metadata question makes sense
  // only after at least one frame was posted there.
  const uint32_t last = f.nextFrame[kLensShadingChannel] - 1;
  switch (field) {
    case kLscMessages:
      return sink.messages;
    case kLscFrameMetaData:
      // Compares buffer identity, not content: the sink's first reference has to be the very
      // metadata buffer, slot 1, of the newest frame.
      return sink.first[0] == f.posted[last % kFramesKept][1] ? 1 : 0;
    case kLscRecord:
      // The null test comes first because before any record both sides are null and would compare
      // equal.
      return sink.first[1] != nullptr && sink.first[1] == postedRecord ? 1 : 0;
    case kLscRegion: {
      // The region is read back from the driver itself, so it shows what was really set there and
      // not what the record asked for.
      CISPRawProcDrvQ8* raw = f.algo->RawProcDrvGet(kLensShadingChannel);
      if (raw == nullptr || raw->LSCDrvGet() == nullptr) return kBadArgument;
      q6isp::wire::sBTRect region{};
      raw->LSCDrvGet()->RegionGet(&region);
      return region.width | uint64_t{region.height} << 16;
    }
    default:
      return kBadArgument;
  }
}

uint64_t StatisticsRouteSet(uint64_t route, uint64_t, uint64_t) {
  if (F() == nullptr) return kBadArgument;
  Fixture& f = *F();
  // Each route is expressed by which handles are null. kRouteNone leaves both null, and the
  // scenario expects InitHandle to refuse that.
  CAlgoControl* algo = route == kRouteBoth || route == kRouteAlgo ? f.algo : nullptr;
  CFEStat* statistics =
      route == kRouteBoth || route == kRouteStatistics ? f.statisticsSink : nullptr;
  return static_cast<uint32_t>(f.statistics->InitHandle(algo, nullptr, statistics, 0, 0));
}

/// AE window `index` at x through the statistics stage.
uint64_t StatisticsWindowSet(uint64_t index, uint64_t x, uint64_t) {
  if (F() == nullptr) return kBadArgument;
  // Only x differs between windows, so x alone tells which set a later read got back.
  const q6isp::wire::sBTRect rect{static_cast<int32_t>(x), 0, 64, 48};
  return static_cast<uint32_t>(F()->statistics->AEWindowSet(static_cast<int>(index), &rect, true));
}

uint64_t StatisticsWindowGet(uint64_t index, uint64_t, uint64_t) {
  if (F() == nullptr) return kBadArgument;
  q6isp::wire::sBTRect rect{};
  // The status is ignored because the rectangle starts zeroed: a window that was never set, or
  // cannot be reached on the current route, reads as x 0.
  static_cast<void>(F()->statistics->AEWindowGet(static_cast<int>(index), &rect));
  return static_cast<uint32_t>(rect.x.get());
}

/// What the statistics filter took of one command code; with code 0xFF the buffer size that the
/// stage's configuration getter answers.
uint64_t StatisticsSeen(uint64_t code, uint64_t, uint64_t) {
  if (F() == nullptr) return kBadArgument;
  // Handled before the counters because 0xFF stands for a different question and must not be used
  // as a command code.
  if (code == 0xFF) {
    sCFEStatConfig config{};
    static_cast<void>(F()->statistics->ConfigGet(&config));
    return config.size;
  }
  return F()->statisticsSink->CountOf(static_cast<int>(code));
}

/// The pair of instances: a Bayer knob set through the processor (mode 0), read through it (1),
/// set on the secondary alone (2), read from the primary (3) or the secondary (4).
uint64_t Pair(uint64_t channel, uint64_t mode, uint64_t knob) {
  if (F() == nullptr) return kBadArgument;
  Fixture& f = *F();
  unsigned got = 0;
  switch (mode) {
    case 0:
      // Narrowed to 32 bits, so a negative status stays recognisable as a non-zero low word.
      return static_cast<uint32_t>(f.pair->RNFKnobSet(channel, static_cast<unsigned>(knob)));
    case 1:
      // A failed read answers kBadArgument, so a knob value of 0 can be told from a refusal. Modes
      // 3 and 4 do the same for a single instance.
      return f.pair->RNFKnobGet(channel, &got) == 0 ? got : kBadArgument;
    case 2:
      return static_cast<uint32_t>(f.secondary->RNFKnobSet(channel, static_cast<unsigned>(knob)));
    case 3:
      return f.algo->RNFKnobGet(channel, &got) == 0 ? got : kBadArgument;
    case 4:
      return f.secondary->RNFKnobGet(channel, &got) == 0 ? got : kBadArgument;
    default:
      return kBadArgument;
  }
}

/// How many configurations of the synthetic tuning records (the base's and every chip's, each
/// configuration index) ask for statistics through algorithm control, which nothing here makes.
uint64_t StatisticsThroughAlgo(uint64_t, uint64_t, uint64_t) {
  constexpr unsigned kConfigurations = 256;
  uint64_t found = 0;
  for (const test_support::SensorTuningFactory make : test_support::kSensorTuningFactories) {
    // Every factory is given the same object name, so each object is deleted before the next one
    // is made.
    CSensorTuningParam* tuning = make("AlTuning", CRoot::Instance());
    for (unsigned configuration = 0; configuration < kConfigurations; ++configuration) {
      const sSensorConfigRecord* record =
          tuning->ConfigRecordGet(static_cast<unsigned short>(configuration));
      // Indices without a record answer null and are passed over; the loop tries all 256 values
      // instead of relying on a count from the tuning.
      if (record != nullptr && record->flowType == kFlowTypeStatsThroughAlgo) ++found;
    }
    delete tuning;
  }
  return found;
}

// Algorithm control inside the graph: the graph's own "AlgoCtrl" and block processors, made by the
// graph at boot, with the graph's pipes and pools and the shell's frame-history and flow doubles.

CImageFlowQ8* Graph() {
  // Null until the graph has been built. The graph steps go through here, so they answer
  // kBadArgument in that case instead of failing.
  graph_test::Construction* built = graph_test::Built();
  return built != nullptr ? built->graph : nullptr;
}

/// The graph's child named `name`; null when the graph or the child is missing.
CObject* GraphChild(const char* name) {
  CImageFlowQ8* graph = Graph();
  // The lookup by name is not limited to the graph, so the parent is checked as well. An object of
  // the same name elsewhere is treated as missing.
  CObject* object = graph != nullptr ? CObject::GetByName(name) : nullptr;
  return object != nullptr && object->Parent() == graph ? object : nullptr;
}

// The cast is unchecked: the name alone vouches for the type. A null from the lookup stays null.
CAlgoControlQ8* GraphAlgo() { return static_cast<CAlgoControlQ8*>(GraphChild("AlgoCtrl")); }

template <typename Processor>
Processor* GraphProcessor(const char* suffix) {
  // The child's name is the graph's own name with the suffix added. The caller has to pair suffix
  // and Processor correctly, since nothing here checks the type.
  CImageFlowQ8* graph = Graph();
  return graph != nullptr ? static_cast<Processor*>(GraphChild(graph->NameAppend(suffix)))
                          : nullptr;
}

// The counterpart of Bad() for the graph's own algorithm control; it does not need the separate
// fixture to exist.
bool BadInGraph(uint64_t channel) { return GraphAlgo() == nullptr || channel >= kChannels; }

uint64_t GraphDrops(uint64_t channel, uint64_t, uint64_t) {
  if (BadInGraph(channel)) return kBadArgument;
  return GraphAlgo()->DropCountGet(channel);
}

uint64_t GraphReset(uint64_t channel, uint64_t, uint64_t) {
  if (BadInGraph(channel)) return kBadArgument;
  return static_cast<uint64_t>(GraphAlgo()->Reset(channel));
}

uint64_t GraphCrop(uint64_t channel, uint64_t origin, uint64_t size) {
  // May run before the guard because the lookup answers null when there is no graph.
  auto* bayer = GraphProcessor<CAlgoControlBayerProc>("AlgoCtrlBayerProc");
  if (BadInGraph(channel) || bayer == nullptr) return kBadArgument;
  return CropThrough(*bayer, channel, origin, size);
}

uint64_t GraphScaler(uint64_t channel, uint64_t size, uint64_t format) {
  auto* bes = GraphProcessor<CAlgoControlBESProc>("AlgoCtrlBESProc");
  if (BadInGraph(channel) || bes == nullptr) return kBadArgument;
  return ScalerThrough(*bes, channel, size, format);
}

/// 1 when every graph pool of the channel that the frames and carriers are drawn from holds all
/// its buffers: the frame history's metadata and hue-map pools, the flows' carriers.
uint64_t GraphPoolsFull(uint64_t channel, uint64_t, uint64_t) {
  CImageFlowQ8* graph = Graph();
  if (graph == nullptr || channel >= kChannels) return kBadArgument;
  // A table by filter and then by slot, holding pointers to the pools. A filter without pools has
  // a null row, as the still flow may have here.
  CBufferPool** const* pools = graph->ChannelDescrGet(channel).pool;
  if (pools == nullptr) return kBadArgument;
  constexpr size_t kMetaDataSlot = 1, kHueMapSlot = 2, kCarrierSlot = 6;
  const CBufferPool* drawn[] = {
      pools[FILTER_CHRONEL][kMetaDataSlot], pools[FILTER_CHRONEL][kHueMapSlot],
      pools[FILTER_VIDEOFLOW][kCarrierSlot],
      pools[FILTER_STILLFLOW] != nullptr ? pools[FILTER_STILLFLOW][kCarrierSlot] : nullptr};
  for (const CBufferPool* pool : drawn) {
    // Missing pools are skipped, not counted as short, because not every channel has all four.
    if (pool != nullptr && pool->BufferInPoolGet() != pool->BufferTotGet()) return 0;
  }
  // Without the metadata pool and the video carrier pool the answer is 0. Otherwise a channel with
  // no pools at all would pass as full.
  return drawn[0] != nullptr && drawn[2] != nullptr ? 1 : 0;
}

/// 1 when the flows' last set-up of the channel names the channel's engine client
/// ("FlowIspEngClient" and the channel's two digits).
uint64_t GraphClient(uint64_t channel, uint64_t, uint64_t) {
  if (BadInGraph(channel)) return kBadArgument;
  char name[vrn::kNameSize];
  // The number is padded to two digits, so channel 3 looks for "FlowIspEngClient03".
  std::snprintf(name, sizeof(name), "FlowIspEngClient%02u", static_cast<unsigned>(channel));
  const CObject* client = GraphChild(name);
  if (client == nullptr) return kBadArgument;
  for (const graph_test::doubles::VideoFlowDouble* flow :
       {graph_test::doubles::VideoFlow(), graph_test::doubles::StillFlow()}) {
    // Both flows have to name the client. A missing double counts as a failure, so the step cannot
    // answer 1 with only one flow checked.
    if (flow == nullptr || flow->setup(channel).engineClient != client) return 0;
  }
  return 1;
}

/// 1 when each flow took the channel's SetupFlow, then its StartFlow, before its own channel
/// start.
uint64_t GraphFlowOrder(uint64_t channel, uint64_t, uint64_t) {
  using graph_test::doubles::Op;
  using graph_test::doubles::Target;
  if (channel >= kChannels) return kBadArgument;
  const graph_test::doubles::CallLog& log = graph_test::doubles::Doubles().log;
  for (const Target flow : {Target::kVideoFlow, Target::kStillFlow}) {
    // Takes the latest call of each kind, so after a restart the order is judged on the newest
    // calls.
    const graph_test::doubles::Call* setup = log.Last(flow, Op::kSetupFlow, channel);
    const graph_test::doubles::Call* start = log.Last(flow, Op::kStartFlow, channel);
    const graph_test::doubles::Call* started = log.Last(flow, Op::kChannelStarted, channel);
    // All three calls must exist and their sequence numbers must rise strictly: 4, 6, 9 passes,
    // while 6, 4, 9 fails because the start came before the set-up.
    if (setup == nullptr || start == nullptr || started == nullptr ||
        !(setup->sequence < start->sequence && start->sequence < started->sequence)) {
      return 0;
    }
  }
  return 1;
}

/// 1 when the channel's block drivers program the register shadow of the engine client that the
/// channel has now.
uint64_t GraphDriverShadow(uint64_t channel, uint64_t, uint64_t) {
  CImageFlowQ8* graph = Graph();
  if (BadInGraph(channel) || graph == nullptr) return kBadArgument;
  // Read afresh from the channel's description on each call, so drivers still bound to an earlier
  // client are noticed.
  const CIspEngineClient* client = graph->ChannelDescrQ8Get(channel).pIspEngClient;
  // A client has to exist before the comparison counts; two nulls would otherwise match. The raw
  // driver must be there too, so a matching client without drivers does not pass.
  return client != nullptr && GraphAlgo()->HwDriversClientGet(channel) == client &&
                 GraphAlgo()->RawProcDrvGet(channel) != nullptr
             ? 1
             : 0;
}

// The size must follow the rows: one row too many does not compile, while one too few leaves an
// empty entry at the end. Each handler takes three numbers, and a step that needs fewer leaves the
// others unnamed.
constexpr std::array<DrvStep, 36> kRows{{
    {"algshado", GraphDriverShadow},
    {"algdrops", GraphDrops},
    {"algreset", GraphReset},
    {"algcrop", GraphCrop},
    {"algscale", GraphScaler},
    {"algpools", GraphPoolsFull},
    {"algclien", GraphClient},
    {"algorder", GraphFlowOrder},
    {"alflow3", StatisticsThroughAlgo},
    {"alfesat", StatisticsRouteSet},
    {"alfeswin", StatisticsWindowSet},
    {"alfesget", StatisticsWindowGet},
    {"alfesaw", StatisticsSeen},
    {"alpair", Pair},
    {"aldpc", DpcRecord},
    {"alpdc", PdcControl},
    {"allscput", LensShadingPost},
    {"allsc", LensShading},
    {"alframe", PostFrame},
    {"alstart", Start},
    {"alstop", Stop},
    {"alcrop", Crop},
    {"alscaler", Scaler},
    {"alhold", Hold},
    {"alrecv", Received},
    {"alcarry", Carriers},
    {"aldrops", Drops},
    {"alreset", Reset},
    {"alpools", PoolsFull},
    {"alsem", Signalled},
    {"alcmds", Commands},
    {"alfield", FlowField},
    {"alindex", IndicesOut},
    {"alecho", Echo},
    {"allevel", Levels},
    {"albuilt", [](uint64_t, uint64_t, uint64_t) -> uint64_t { return F() != nullptr; }},
}};

}  // namespace
}  // namespace algo_test

// Stands outside the namespaces and so names the table in full.
DRV_STEPS(al, algo_test::kRows);

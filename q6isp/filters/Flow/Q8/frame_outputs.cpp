// The flow's outputs of a finished job: the frame with its images on output 0, the algorithm data
// on output 1, the pyramids on outputs 4 to 6 and the extra output 3; a dropped frame's carrier;
// and the register dump.
#include <algorithm>
#include <cstring>

#include "hal/registers.h"
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/wire/register_banks.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/Flow/Q8/CVideoFlowQ8.h"
#include "q6isp/filters/Flow/Q8/frame_meta.h"
#include "q6isp/filters/neighbour_services.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"

namespace {

/// Outputs of a channel.
namespace output {
inline constexpr size_t kFrame = 0, kAlgData = 1, kExtra = 3, kFDPyramid = 4, kVioPyramid = 5,
                        kPyramid6 = 6;
}  // namespace output
// This is a buffer pool slot for TakeBuffer, not an output index. That it equals kPyramid6 has no
// meaning.
constexpr size_t kCarrierSlot = 6;
// The carrier holds this many pointers in a fixed order. PostCarrier's reference list must keep
// the same length, with null in the places that have no buffer.
constexpr size_t kCarrierReferences = 15;
/// Frame buffers by position.
constexpr size_t kFrameBuffer1 = 1, kFrameBuffer2 = 2, kFrameBuffer3 = 3, kFrameBuffer6 = 6;
// Compared with vioFactor >> 10, so every factor from 1024 to 2047 counts as ratio one.
constexpr uint32_t kVioRatioOne = 1;
constexpr uint32_t kFrameNumberMask = 0xFFFFFF;
/// Debug levels of the timing logs.
constexpr int kTimingLevel = 20;

/// The 40 bytes of output 0: frame number, stream-0 size, then bytes nobody reads.
struct sFlowFrameOutput {
  uint32_t frameNumber;
  uint16_t width;
  uint16_t height;
  std::byte unread[32];
};
// The whole struct is posted as bytes, so its size is part of the message: 4 + 2 + 2 + 32 = 40.
static_assert(sizeof(sFlowFrameOutput) == 40);

/// The 12 bytes of output 5.
struct sFlowVioOutput {
  uint32_t frameNumber;
  uint16_t width;
  uint16_t height;
  uint8_t exponent;
  // Explicit padding, so that the bytes after the exponent are sent as zeros: 4 + 2 + 2 + 1 + 3 =
  // 12.
  uint8_t pad9[3];
};
static_assert(sizeof(sFlowVioOutput) == 12);

// Turns a null frame or a position past the frame's count into a null buffer, so callers can list
// positions without checking them first.
CBuffer* FrameBuffer(const sBuff* frame, size_t position) {
  return frame != nullptr && position < frame->count ? frame->buffers[position] : nullptr;
}

bool ToSink(const sFlowBaseOutStrmConfig& stream) {
  return (stream.flags & sFlowBaseOutStrmConfig::kToSink) != 0;
}
}  // namespace

// Runs once the job's engine runs are done and before its resources are freed, because the posts
// read the job's buffers. CompleteHead calls it for the last job of a frame, or in msMode 3 with
// the kept step-1 job.
void CVideoFlowQ8::OutputFrame(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  // 1.
  if (channel.framesQueuedComplete != 0) --channel.framesQueuedComplete;
  // 2. The debug overlay needs the region-of-interest service, which this image does not make.
  // 3. In multi-pass mode 3 the outputs are the frame's first job's.
  sIspPipelineInfoQ8* first =
      job.mpMode == 3 ? static_cast<sIspPipelineInfoQ8*>(channel.pplInfoQ2->PeekByIndex(0))
                      : nullptr;
  // Only the images come from the first job. Metadata, latency and the side outputs below still
  // come from the job passed in. With an empty second queue the job stands in for itself.
  const sIspPipelineInfoQ8& source = first != nullptr ? *first : job;
  PostFrameOutput(channel, source);
  // 4.
  const auto meta = flow_meta::Read(FrameBuffer(job.frame, kFrameBuffer1));
  const uint64_t now = IspTimeCodeGet();
  if (meta) {
    // The tick difference is cut to 32 bits before the conversion, so only its low half counts.
    const uint32_t latency =
        ClockToMicroSecondConvert(static_cast<uint32_t>(now - meta->head.timestamp));
    // The low 24 bits of the sync word are the frame's number. A zero tag means there is none, and
    // the record's number plus one is used: a sync word of 0x01000005 gives 5, while a zero tag
    // with record number 41 gives 42.
    const uint32_t number = (meta->syncWord & kFrameNumberMask) != 0
                                ? meta->syncWord & kFrameNumberMask
                                : job.frame->record.frameNumber + 1;
    if (FlowIdGet() != 0) {
      CLogger::Log(
          "VideoFlow OutputFrame:[%d] ch=%ld,frame=%d,%d,latency=%d,%d us(%d,%d),bufOut=%p\n",
          static_cast<int>(FlowIdGet()), static_cast<long>(channel.channel),
          static_cast<int>(number), static_cast<int>(job.seqNum), static_cast<int>(latency), 0,
          static_cast<int>(job.passId), static_cast<int>(job.stepId),
          static_cast<const void*>(source.out.stream0));
    }
    const uint32_t rate = channel.frameRate;
    // Logs one frame per frameRate frames, so at rate 30 the frames 30, 60 and 90. The test for
    // zero comes first because it guards the modulo.
    if (DbgLevelGet() > kTimingLevel && rate != 0 && number % rate == 0) {
      // The first output has no earlier one to measure from, so its cadence is reported as 0.
      const uint32_t cadence =
          channel.lastOutputTime == 0
              ? 0
              : ClockToMicroSecondConvert(static_cast<uint32_t>(now - channel.lastOutputTime));
      CLogger::Log("FLOW: [%d] ch=%ld, frame=%d,%d,latency=%d,%d (us), cadence=%d (us)\n",
                   static_cast<int>(FlowIdGet()), static_cast<long>(channel.channel),
                   static_cast<int>(number), static_cast<int>(job.seqNum),
                   static_cast<int>(latency), 0, static_cast<int>(cadence));
    }
  }
  // 5-8.
  if (meta) {
    // msMode 4 is left out because CompleteHead already posts this pyramid when step 0 finishes.
    // Posting it here too would send it twice for one frame.
    if (job.out.pyramidLuma != nullptr && OutputGet(channel.channel, 0, output::kFDPyramid) &&
        meta->flow.fdPyramidFlag != 0 && job.msMode != 4) {
      OutputFDPyr(channel, job);
    }
    PostSideOutputs(channel, job);
  }
  // 9.
  LastOutputChannelSet(channel.channel);
  // Updated even when the metadata could not be read, so the next cadence is measured from this
  // output either way.
  channel.lastOutputTime = now;
}

void CVideoFlowQ8::PostFrameOutput(sChannelInfoQ8& channel, const sIspPipelineInfoQ8& job) {
  CPipe* out = OutputGet(channel.channel, 0, output::kFrame);
  if (out == nullptr) return;
  const sBuff* frame = job.frame;
  const auto meta = flow_meta::Read(FrameBuffer(frame, kFrameBuffer1));
  // The raw frame: out with flag bit 1, frame buffer 6 when the metadata asks, in multi-step
  // mode 4 the step-0 job's.
  CBuffer* raw = FrameBuffer(frame, sBuff::kRaw);
  // The last step of msMode 4 does not carry the raw image to send. It is looked up in the second
  // queue by sequence number, so the step-0 job must stay there until this post is made;
  // CompleteHead frees it afterwards.
  if (job.msMode == 4) {
    for (size_t i = 0; i < channel.pplInfoQ2->CountGet(); ++i) {
      const auto* kept = static_cast<const sIspPipelineInfoQ8*>(channel.pplInfoQ2->PeekByIndex(i));
      if (kept->seqNum == job.seqNum && kept->stepId == 0) raw = FrameBuffer(kept->frame, 0);
    }
  }
  // The order of these choices matters: capture type 1 replaces the msMode 4 choice, and the
  // no-raw flag on the next line overrides both.
  if (meta && meta->flow.captureFrameType == 1) raw = FrameBuffer(frame, kFrameBuffer6);
  if (frame != nullptr && sFlowInFrameRecord::kNoRawOutput.in(frame->record.flags)) raw = nullptr;
  const auto& streams = job.groups[kFlowOutBesProc];
  // The receiver tells the images apart by position, so an absent one is sent as null and never
  // left out. The raw-scaler place takes rscl0 and falls back to rscl1, and the last place carries
  // the channel's Bayer buffer only if persistentTrailing is 0.
  CBuffer* const buffers[] = {
      ToSink(streams[0]) ? job.out.stream0 : nullptr,
      FrameBuffer(frame, kFrameBuffer2),
      ToSink(streams[1]) ? job.out.stream1 : nullptr,
      ToSink(job.groups[kFlowOutClrProc][0]) ? job.out.clr : nullptr,
      raw,
      job.out.rawSide,
      job.out.rscl0 != nullptr ? job.out.rscl0 : job.out.rscl1,
      job.persistentTrailing != 0 ? nullptr : channel.carriedBayer,
  };
  // The size is that of stream 0's configuration, whether or not a stream-0 buffer is in the
  // message. Without a frame the number is 0.
  const sFlowFrameOutput data{.frameNumber = frame != nullptr ? frame->record.frameNumber : 0,
                              .width = streams[0].width,
                              .height = streams[0].height};
  // The frame output is posted without checking the result.
  (void)out->Post(vrnMsg::Buffers(NextMessageSequence(), buffers, vrn::BytesOf(data)), os::kNoWait);
}

/// Steps 6-8: the VIO pyramid, output 6 and the extra output.
void CVideoFlowQ8::PostSideOutputs(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  const size_t ch = channel.channel;
  const auto meta = flow_meta::Read(FrameBuffer(job.frame, kFrameBuffer1));
  if (!meta) return;
  CBuffer* vioSource = job.out.pyramidLuma;
  // At ratio one no scaled pyramid is needed, so a normal output image is sent in its place:
  // stream 1 if two streams are configured, else stream 0, else the colour output. With neither
  // selection bit set the source is null and nothing is posted.
  if ((channel.vioFactor >> 10) == kVioRatioOne) {
    vioSource = (job.outSel & 0x01) != 0
                    ? (channel.outStrmCount >= 2 ? job.out.stream1 : job.out.stream0)
                : (job.outSel & 0x04) != 0 ? job.out.clr
                                           : nullptr;
  }
  if (CPipe* out = OutputGet(ch, 0, output::kVioPyramid);
      vioSource != nullptr && out != nullptr && meta->flow.vioFlag != 0) {
    const sFlowVioOutput data{.frameNumber = job.frame->record.frameNumber,
                              .width = channel.pyramidWidth,
                              .height = channel.pyramidHeight,
                              .exponent = channel.vioExponent};
    CBuffer* const buffers[] = {vioSource, FrameBuffer(job.frame, kFrameBuffer2)};
    // A non-zero result means the queue did not take the message. The frame's VIO output is then
    // lost, with a warning at most, since the post never waits.
    if (out->Post(vrnMsg::Buffers(NextMessageSequence(), buffers, vrn::BytesOf(data)),
                  os::kNoWait) != 0 &&
        DbgLevelGet() >= vrn::kWarningLevel) {
      CLogger::Log("VIO can not keep up, drop pyramid output ch=%ld,frame=%d",
                   static_cast<long>(ch), static_cast<int>(job.frame->record.frameNumber));
    }
  }
  if (CPipe* out = OutputGet(ch, 0, output::kPyramid6);
      meta->flow.output6Condition != 0 && meta->flow.output6Flag != 0 &&
      job.out.pyramidLuma != nullptr && out != nullptr) {
    // Ten words, 40 bytes, all zero but word 1, which holds the pyramid's input size. OutputFDPyr
    // sends the same layout.
    std::array<uint32_t, 10> data{};
    data[1] = job.pyramid.inputSize;
    CBuffer* const buffers[] = {job.out.pyramidLuma, FrameBuffer(job.frame, kFrameBuffer1)};
    (void)out->Post(vrnMsg::Buffers(NextMessageSequence(), buffers, vrn::BytesOf(data)),
                    os::kNoWait);
  }
  const bool selected = meta->projectorMode == 1;
  // The flag alone is enough. Without it, extraOutputWord must be non-zero and either the index
  // differs from -1 or the channel itself asks for the extra output.
  const bool extra = meta->flow.extraOutputFlag != 0 ||
                     ((meta->flow.extraOutputIndex != -1 || channel.extraOutput) &&
                      meta->flow.extraOutputWord != 0);
  if (CPipe* out = OutputGet(ch, 0, output::kExtra);
      selected && !SyncOutputEnabled() && extra && out != nullptr) {
    // Two places have a fallback: the raw image stands in for a missing rscl1, and the colour
    // output for a missing stream 0. This message has no data record, only buffers.
    CBuffer* const buffers[] = {
        job.out.rscl1 != nullptr ? job.out.rscl1 : FrameBuffer(job.frame, sBuff::kRaw),
        FrameBuffer(job.frame, kFrameBuffer1), FrameBuffer(job.frame, kFrameBuffer2),
        FrameBuffer(job.frame, kFrameBuffer3),
        job.out.stream0 != nullptr ? job.out.stream0 : job.out.clr};
    (void)out->Post(vrnMsg::Buffers(NextMessageSequence(), buffers), os::kNoWait);
  }
}

// Called from OutputFrame for most modes and from CompleteHead for step 0 of msMode 4. It tests
// only the pipe, so the callers check the metadata flag and the luma buffer.
void CVideoFlowQ8::OutputFDPyr(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  CPipe* out = OutputGet(channel.channel, 0, output::kFDPyramid);
  if (out == nullptr) return;
  std::array<uint32_t, 10> data{};
  data[1] = job.pyramid.inputSize;
  // Position 1 is kept as null so that luma and chroma stay at positions 2 and 3.
  CBuffer* const buffers[] = {FrameBuffer(job.frame, kFrameBuffer1), nullptr, job.out.pyramidLuma,
                              job.out.pyramidChroma};
  if (out->Post(vrnMsg::Buffers(NextMessageSequence(), buffers, vrn::BytesOf(data)), os::kNoWait) !=
      0) {
    ++channel.pyramidDrops;
  }
  const uint32_t number = job.frame != nullptr ? job.frame->record.frameNumber : 0;
  // Reports and clears the count when the low 8 bits of the frame number are zero, for example at
  // frames 256 and 512. The count is cleared even if the debug level hides the message.
  if (channel.pyramidDrops != 0 && (number & 0xFF) == 0) {
    if (DbgLevelGet() >= vrn::kWarningLevel) {
      CLogger::Log("ch=%ld: Dervo can not keep up! Dervo input drop count=%d over last 256 frames",
                   static_cast<long>(channel.channel), static_cast<int>(channel.pyramidDrops));
    }
    channel.pyramidDrops = 0;
  }
}

/// The algorithm-data carrier: its 15 references hold the job's statistics and side outputs.
bool CVideoFlowQ8::PostCarrier(sChannelInfoQ8& channel, const sIspPipelineInfoQ8* job,
                               const sFlowAlgDataRecord& record) {
  CPipe* out = OutputGet(channel.channel, 0, output::kAlgData);
  if (out == nullptr) return false;
  CBuffer* carrier = TakeBuffer(channel.channel, kCarrierSlot);
  if (carrier == nullptr) return false;
  const std::span<std::byte> area = carrier->DataGet(0);
  // Starts as all nulls, so a null job, which means a dropped frame, sends a carrier with 15 empty
  // places.
  std::array<CBuffer*, kCarrierReferences> references{};
  if (job != nullptr) {
    references = {job->out.clrSide[0],
                  nullptr,
                  job->out.rsclPool0,
                  nullptr,
                  nullptr,
                  job->out.rsclPool1,
                  nullptr,
                  job->out.stats0,
                  job->out.stats1,
                  nullptr,
                  job->out.vision[0],
                  job->out.vision[1],
                  nullptr,
                  job->out.vision[2],
                  job->out.hueMap};
  }
  // A carrier too small for the list gets no references and is still posted. The release after a
  // failed post repeats this test, so that it undoes just the retains made here.
  if (area.size() >= sizeof references) {
    // The retains keep the buffers alive after the job drops its own references in FinishJob. They
    // must come before the post, since the receiver may run at once.
    for (CBuffer* reference : references) {
      if (reference != nullptr) reference->Retain();
    }
    std::memcpy(area.data(), references.data(), sizeof references);
  }
  CBuffer* const message[] = {carrier};
  const bool posted =
      out->Post(vrnMsg::Buffers(NextMessageSequence(), message, vrn::BytesOf(record)),
                os::kNoWait) == 0;
  // Nobody will take over the references of a message that was not accepted, so they are given
  // back here.
  if (!posted && area.size() >= sizeof references) {
    for (CBuffer* reference : references) {
      if (reference != nullptr) reference->Release();
    }
  }
  // Gives up the hold that came with TakeBuffer, whether or not the post worked.
  carrier->Release();
  return posted;
}

sFlowAlgDataRecord CVideoFlowQ8::AlgDataRecordOf(const sChannelInfoQ8& channel,
                                                 const sIspPipelineInfoQ8& job,
                                                 uint32_t frameNumber, bool dropped) const {
  sFlowAlgDataRecord record{};
  record.channel = channel.channel;
  record.frameNumber = frameNumber;
  record.requestSlot = job.requestSlot;
  record.dropped = dropped ? 1 : 0;
  record.mpMode = job.mpMode;
  record.msMode = job.msMode;
  record.passId = job.passId;
  record.stepId = job.stepId;
  // The persistent words describe a table the job ran with, so a dropped frame leaves them zero.
  if (!dropped) {
    record.persistent[0] = job.persistent[0].words[0];
    record.persistent[1] = job.persistent[0].words[1];
  }
  return record;
}

// Must run before FinishJob, because PostCarrier retains buffers that the job still owns at this
// point.
void CVideoFlowQ8::OutputAlgData(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  const uint32_t number = job.frame != nullptr ? job.frame->record.frameNumber : 0;
  (void)PostCarrier(channel, &job, AlgDataRecordOf(channel, job, number, false));
  if (job.syncRecord != nullptr && SyncOutputEnabled()) {
    // The state is set first because CheckSyncBufferQ runs on the queue of sync records and should
    // find this one complete.
    job.syncRecord->state = sFlowSyncRecord::kComplete;
    // Place 3 is where AttachSyncBuffers puts the vision buffer.
    CBuffer* vision = job.syncRecord->buffers[3];
    CheckSyncBufferQ();
    // What the DMA wrote is read from memory, not the cache.
    if (vision != nullptr) vision->Invalidate();
  }
}

/// A dropped frame's zeroed carrier, marked dropped. A frame that found no job record left is
/// reported with the slot, modes, pass and step that its record would have had.
void CVideoFlowQ8::PostDropped(sChannelInfoQ8& channel, const sBuff& entry) {
  // The job is still read here, so DropFrame calls this before FreePplResource.
  if (entry.record.job != nullptr) {
    (void)PostCarrier(channel, nullptr,
                      AlgDataRecordOf(channel, *entry.record.job, entry.record.frameNumber, true));
    return;
  }
  const uint8_t pass = PassOf(entry.info);
  sFlowAlgDataRecord record{};
  record.channel = channel.channel;
  record.frameNumber = entry.record.frameNumber;
  record.requestSlot = channel.requestSlots[pass];
  record.dropped = 1;
  record.mpMode = channel.mpMode;
  record.msMode = channel.msMode;
  record.passId = pass;
  record.stepId = entry.info.stepId;
  (void)PostCarrier(channel, nullptr, record);
}

// The offset is in bytes and the count in words. An offset of 0x100 with a count of 4 prints the
// registers 0x100, 0x104, 0x108 and 0x10c. A count of 0 stands for the whole map.
void CVideoFlowQ8::DumpHWRegisters(size_t ch, uint32_t offset, uint32_t count, uint16_t slot,
                                   bool direct) {
  constexpr uint32_t kWholeMap = 0x25557, kDirectHead = 256, kPauseEvery = 8;
  os::Sleep(1);
  const sChannelInfoQ8& channel = Q8(ch);
  // With no slot named, the oldest job in flight decides, and with none in flight the channel's
  // current slot.
  if (slot == kFlowNoRequestSlot) {
    const auto* oldest = static_cast<const sIspPipelineInfoQ8*>(channel.pplInfoQ->PeekByIndex(0));
    slot = oldest != nullptr ? oldest->requestSlot : channel.currentSlot;
  }
  const uint32_t words = count == 0 ? kWholeMap : count;
  const hal::Window window{hal::Address(q6isp::wire::kBank0Base)};
  // Null when the slot is out of range or no request list exists. The dump then reads the
  // hardware, just as if direct were set.
  CIspHWRegConfigQ8* shadow =
      slot < CIspEngineClientQ8::nbrOfReq && CIspEngineClientQ8::ppReqList != nullptr
          ? CIspEngineClientQ8::ppReqList[slot]
          : nullptr;
  // A direct dump prints the first 256 words before the asked range, whatever the offset is.
  if (direct || shadow == nullptr) {
    CLogger::Print("Dump direct from HW\n");
    CLogger::Print("RegDump: START\n");
    for (uint32_t w = 0; w < kDirectHead; ++w) {
      CLogger::Print(":: %#x, %#x\n", w * 4, window.read32(w * 4));
    }
  } else {
    CLogger::Print("RegDump: START\n");
  }
  // The offset is rounded down to a whole word, and the second test stops a long count at the end
  // of the map.
  for (uint32_t w = offset / 4; w < offset / 4 + words && w <= kWholeMap; ++w) {
    uint32_t value = 0;
    if (direct || shadow == nullptr) {
      value = window.read32(w * 4);
    } else {
      shadow->ReadRegValue(w * 4, value);
    }
    CLogger::Print(":: %#x, %#x\n", w * 4, value);
    // Sleeping after every eighth word, at indexes 7, 15 and so on, keeps a long dump from holding
    // the processor throughout.
    if ((w + 1) % kPauseEvery == 0) os::Sleep(2);
  }
  CLogger::Print("RegDump: END\n");
}

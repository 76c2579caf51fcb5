// The DMA set-up of a job: what every block member shares (the current run's manager, its cached
// enable word, one DMA programmed from a buffer's plane), the orchestrators of the pipeline modes,
// and the direct path of mode 5.
#include <algorithm>

#include "hal/memory.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAQ8.h"
#include "q6isp/filters/Flow/Q8/CVideoFlowQ8.h"
#include "q6isp/filters/Flow/Q8/flow_dma.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFifo.h"

namespace flow_dma {

// A result of 0 stands for "no usable memory": a null buffer, a plane without an address and a
// failed translation all end there. Program relies on this to decide between setting a DMA up and
// switching it off.
uint64_t DeviceAddressOf(const CBuffer* buffer, size_t plane) {
  if (buffer == nullptr) return 0;
  const vrn::Plane p = buffer->PlaneGet(plane);
  if (!p.address) return 0;
  const auto bus = hal::Translate(p.address);
  return bus ? bus->value() : 0;
}

// Callers may pass a null manager or a null buffer without testing first. A null manager ends the
// call with nothing changed, while a buffer without a device address switches the DMA off. An
// optional output therefore needs no branch at the call site.
void Program(CISPLogicalDMAManagerQ8* manager, const Transfer& transfer) {
  if (manager == nullptr) return;
  CISPLogicalDMAQ8* dma = manager->GetDma(transfer.id, transfer.compressed);
  if (dma == nullptr) return;
  const vrn::Plane plane =
      transfer.buffer != nullptr ? transfer.buffer->PlaneGet(transfer.plane) : vrn::Plane{};
  const uint64_t address = DeviceAddressOf(transfer.buffer, transfer.plane);
  // Returning without this disable would leave a DMA from an earlier set-up running on its old
  // address. The other fields keep their previous values, which the next successful call
  // overwrites.
  if (address == 0) {
    dma->SetEnable(false);
    return;
  }
  dma->width = transfer.width;
  dma->height = transfer.height;
  dma->pixelFormat = transfer.format;
  dma->packType = transfer.pack;
  dma->inputFlag = transfer.mode;
  // The field holds 16 bits, so the plane's stride has to stay at or below 65535; higher bits are
  // dropped by the cast.
  dma->stride = static_cast<uint16_t>(plane.stride);
  dma->offsetX = transfer.cropX;
  dma->offsetY = transfer.cropY;
  // The offset is added after translation, so it counts bytes in device address space from the
  // start of the chosen plane.
  dma->address = address + transfer.byteOffset;
  // A length of 0 means the whole plane, so a caller sets it only for a partial transfer.
  dma->length = transfer.length != 0 ? transfer.length : plane.size;
  // Enabling comes last so that a DMA being switched on already has its geometry, address and
  // length.
  dma->SetEnable(true);
}

// The lookup goes through ExistingDma rather than GetDma, and an id with no DMA behind it is
// ignored.
void Disable(CISPLogicalDMAManagerQ8* manager, uint32_t id) {
  if (manager == nullptr) return;
  if (CISPLogicalDMAQ8* dma = manager->ExistingDma(id)) dma->SetEnable(false);
}

}  // namespace flow_dma

// The manager belongs to the job's latest run, and its entry remembers the enable word last seen
// for each block. With 0x3 cached and 0x1 in the job, the listed destinations are switched off and
// 0x1 is stored; a second call with 0x1 skips that. Call this before programming the block,
// because a changed word would otherwise disable DMAs just set up. The block index is not
// range-checked.
CISPLogicalDMAManagerQ8* CVideoFlowQ8::BlockManager(
    sIspPipelineInfoQ8& job, size_t block, std::span<const eDataDestination> destinations) {
  // runCount is the index of the latest run, not the number of runs, and it is capped to the last
  // slot of the array.
  const size_t run = std::min<size_t>(job.runCount, sIspPipelineInfoQ8::kRuns - 1);
  sFlowDmaManager* entry = job.managers[run];
  if (entry == nullptr) return nullptr;
  if (entry->enables[block] != job.dmaEnInfo[block]) {
    entry->enables[block] = job.dmaEnInfo[block];
    for (const eDataDestination destination : destinations) {
      entry->manager->DisableAllDMAByDestination(destination);
    }
  }
  return entry->manager;
}

// On success the job gains one more run with its own manager, and BlockManager hands out that
// manager from then on. On failure the job is left as it was.
bool CVideoFlowQ8::AddRun(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job, uint32_t source) {
  const size_t run = job.runCount + 1u;
  // This test precedes the queue read so that a job with no free slot does not take an entry it
  // could not store.
  if (run >= sIspPipelineInfoQ8::kRuns) return false;
  auto* manager = static_cast<sFlowDmaManager*>(channel.dmaMgrQ->Get());
  if (manager == nullptr) return false;
  // The count moves only once a manager is in hand, so it does not point at a slot left unfilled
  // by this call.
  ++job.runCount;
  job.managers[run] = manager;
  job.runSources[run] = source;
  // Job words are numbered upwards from that of run 0: if run 0 has 0x100, run 2 gets 0x102. Run
  // 0's word must therefore be set before a run is added.
  job.runJobWords[run] = job.runJobWords[0] + static_cast<uint32_t>(run);
  return true;
}

// The orchestrators of the pipeline modes.

void CVideoFlowQ8::PrepareDmaRaw2Yuv(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  using namespace flow_destination;
  const uint32_t dst = job.dstEn;
  const bool stepped = job.msMode == 2 || job.msMode == 3 || job.msMode == 5;
  // 1.
  if (stepped && job.stepId == 0) {
    // Step 0 of modes 2, 3 and 5 needs only this; the return skips every later stage, including
    // the sync buffers at the end.
    PrepareDmaHueMap(channel, job);
    return;
  }
  // 2.
  if (kStats0.in(dst) || kStats1.in(dst)) PrepareDmaStats(channel, job);
  // 3.
  if (job.msMode == 3 && job.stepId == 2) {
    // Statistics are handled before this return, so step 2 of mode 3 can still have them, but none
    // of the later stages.
    PrepareDmaAuxPyrProc(channel, job);
    return;
  }
  // 4.
  if (kRscl0.in(dst) || kRscl1.in(dst)) PrepareDmaRsclProc(channel, job);
  if (kBayer.in(dst)) PrepareDmaBayerProc(channel, job);
  if (kDestination234.in(dst)) {
    constexpr eDataDestination k234[] = {eDataDestination{0x234}};
    (void)BlockManager(job, flow_block::kBlock10, k234);
    // Unlike the clearing inside BlockManager, this one does not wait for a changed enable word,
    // and it goes to run 0. Run 0 must have its entry here, because the pointer is used directly.
    // The destination is then registered with no DMA programmed for it in this block.
    job.managers[0]->manager->DisableAllDMAByDestination(k234[0]);
    Register(job, job.dataSrc, k234[0]);
  }
  if (kRsm.in(dst)) PrepareDmaRsmProc(channel, job);
  if (kMsNoise0.in(dst) || kMsNoise1.in(dst)) PrepareDmaMsProc(channel, job);
  // 5.
  const bool auxDone = job.msMode == 4 && job.stepId == 1;
  // In step 1 of mode 4 the pyramid work goes ahead of fusion, whether or not the pyramid enable
  // bit is set.
  if (auxDone) PrepareDmaAuxPyrProc(channel, job);
  // 6.
  if (kFusion.in(dst)) PrepareDmaFuseProc(channel, job);
  if (kNoi.in(dst)) PrepareDmaNoiProc(channel, job);
  if (kColourFront.in(dst) || kColourBack.in(dst)) PrepareDmaClrProc(channel, job);
  // 7.
  const bool pyramid = sFlowBasePyramidConfig::kEnable.in(job.pyramid.enable) != 0;
  // Only the low byte of tileGdcFlags counts: 0x01 brings in the scaler stage, while 0x100 alone
  // does not.
  if (kAuxScaler.in(dst) || kBackEndScaler.in(dst) || pyramid || (job.tileGdcFlags & 0xFF) != 0) {
    PrepareDmaBesProc(channel, job);
    // The auxDone test stops a second pass. Mode 4 at step 1 has already done the pyramid before
    // fusion; mode 4 at step 0 with the pyramid enabled does it here, after the scaler.
    if (pyramid && !auxDone) PrepareDmaAuxPyrProc(channel, job);
  }
  // 8.
  if (((job.dmaEnInfo[flow_block::kBes] & 0x20) != 0 && job.visProc.enable != 0) ||
      kVisionPipe0.in(dst) || kVisionPipe1.in(dst) || kVisionDetect.in(dst)) {
    // Two routes lead here: scaler bit 0x20 together with visProc.enable, or any one of the three
    // vision destinations. Bit 0x20 with visProc.enable at 0 is not enough by itself.
    PrepareDmaVisProc(channel, job);
  }
  // 9.
  if ((job.msMode == 3 || job.msMode == 5) && job.stepId == 1) channel.step1Job = &job;
  // 10.
  CBuffer* image = job.out.stream0 != nullptr ? job.out.stream0 : job.out.clr;
  // A job without a frame passes null for both frame buffers. The call below comes last so that it
  // reads job.out as the earlier stages left it; channel 3 hands over rscl1 where other channels
  // hand over the first vision buffer.
  const sBuff* frame = job.frame;
  AttachSyncBuffers(job, image, frame != nullptr ? frame->buffers[1] : nullptr,
                    frame != nullptr ? frame->buffers[2] : nullptr,
                    channel.channel == 3 ? job.out.rscl1 : job.out.vision[0]);
}

void CVideoFlowQ8::PrepareDmaYuvReplay(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  using namespace flow_destination;
  constexpr eDataDestination kScaler[] = {eDataDestination{0x23C}, eDataDestination{0x23D}};
  // Bit 0 of outSel asks for the replay read, except in step 2 of mode 5, where 0xB0 and 0xB1 are
  // left untouched here.
  if ((job.outSel & 0x01) != 0 && !(job.msMode == 5 && job.stepId == 2)) {
    // Fetched before 0xB0 is programmed, since a changed enable word clears the scaler
    // destinations. Once the word is cached, a further call for the same block and run does not
    // clear them again.
    CISPLogicalDMAManagerQ8* manager = BlockManager(job, flow_block::kBes, kScaler);
    const CBuffer* replayed = job.frame != nullptr ? job.frame->buffers[sBuff::kRaw] : nullptr;
    const sFlowBaseInputConfig& in = job.input;
    flow_dma::Program(manager, {.id = 0xB0,
                                .buffer = replayed,
                                .plane = 0,
                                .width = in.width,
                                .height = in.height,
                                .format = in.dmaFormat,
                                .pack = in.packType});
    // Bit 0x8 decides whether the second plane is read as well, with its height derived from the
    // format.
    if ((job.dmaEnInfo[flow_block::kBes] & 0x8) != 0) {
      flow_dma::Program(manager, {.id = 0xB1,
                                  .buffer = replayed,
                                  .plane = 1,
                                  .width = in.width,
                                  .height = flow_dma::ChromaHeight(in.dmaFormat, in.height),
                                  .format = in.dmaFormat,
                                  .pack = in.packType});
    } else {
      // With an unchanged enable word BlockManager clears nothing, so the second-plane read is
      // switched off explicitly.
      flow_dma::Disable(manager, 0xB1);
    }
  }
  const bool pyramid = sFlowBasePyramidConfig::kEnable.in(job.pyramid.enable) != 0;
  if (kAuxScaler.in(job.dstEn) || kBackEndScaler.in(job.dstEn) || pyramid ||
      (job.tileGdcFlags & 0xFF) != 0) {
    PrepareDmaBesProc(channel, job);
    // No guard against a repeat is needed, because this path has no earlier pyramid call.
    if (pyramid) PrepareDmaAuxPyrProc(channel, job);
  }
  if (kFusion.in(job.dstEn)) PrepareDmaFuseProc(channel, job);
  if (((job.dmaEnInfo[flow_block::kBes] & 0x20) != 0 && job.visProc.enable != 0) ||
      kVisionPipe0.in(job.dstEn) || kVisionPipe1.in(job.dstEn) || kVisionDetect.in(job.dstEn)) {
    PrepareDmaVisProc(channel, job);
  }
}

// Both planes of the input frame are set up for reading, then the scaler stage, then the vision
// outputs, and finally the destinations are registered.
void CVideoFlowQ8::PrepareDmaYuv2Yuv(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  constexpr eDataDestination kDestinations[] = {eDataDestination{0x23D}, eDataDestination{0x228},
                                                eDataDestination{0x229}, eDataDestination{0x22A},
                                                eDataDestination{0x22B}};
  CISPLogicalDMAManagerQ8* manager = BlockManager(job, flow_block::kBes, kDestinations);
  const CBuffer* input = job.frame != nullptr ? job.frame->buffers[sBuff::kRaw] : nullptr;
  const sFlowBaseInputConfig& in = job.input;
  flow_dma::Program(manager, {.id = 0xA6,
                              .buffer = input,
                              .plane = 0,
                              .width = in.width,
                              .height = in.height,
                              .format = in.dmaFormat,
                              .pack = in.packType,
                              .cropX = in.x,
                              .cropY = in.y});
  // The same buffer is read through its second plane; only the height differs from the first read,
  // worked out by ChromaHeight.
  flow_dma::Program(manager, {.id = 0xAB,
                              .buffer = input,
                              .plane = 1,
                              .width = in.width,
                              .height = flow_dma::ChromaHeight(in.dmaFormat, in.height),
                              .format = in.dmaFormat,
                              .pack = in.packType,
                              .cropX = in.x,
                              .cropY = in.y});
  PrepareDmaBesProc(channel, job);
  // The vision outputs.
  job.out.vision[0] = TakeBuffer(channel.channel, 17);
  // This one buffer serves two DMAs below: 0xEF takes plane 0 and 0xF0 takes plane 1.
  job.out.vision[1] = TakeBuffer(channel.channel, 14);
  const sFlowBaseVisProcDmaDstConfigInfo& vis = job.visProc;
  for (const auto& [id, buffer] : {std::pair<uint32_t, CBuffer*>{0xEA, job.out.vision[0]},
                                   std::pair<uint32_t, CBuffer*>{0xEF, job.out.vision[1]},
                                   std::pair<uint32_t, CBuffer*>{0xF0, job.out.vision[1]}}) {
    // If TakeBuffer gives null, Program switches the matching DMA off, so the loop needs no test
    // of its own.
    flow_dma::Program(manager, {.id = id,
                                .buffer = buffer,
                                .plane = id == 0xF0 ? 1u : 0u,
                                .width = vis.width,
                                .height = vis.height,
                                .format = vis.dmaFormat,
                                .pack = vis.packType});
  }
  for (const eDataDestination destination : kDestinations) {
    Register(job, job.dataSrc, destination);
  }
}

void CVideoFlowQ8::PrepareDmaSif2BesBitPerfect(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  constexpr eDataDestination kDestinations[] = {eDataDestination{0x230}, eDataDestination{0x233},
                                                eDataDestination{0x235}, eDataDestination{0x239},
                                                eDataDestination{0x23C}};
  (void)channel;
  // Run 0's manager is taken directly, so no enable word is compared and no destination is cleared
  // first. Without a manager the Program calls do nothing, yet the registrations at the end still
  // happen.
  CISPLogicalDMAManagerQ8* manager =
      job.managers[0] != nullptr ? job.managers[0]->manager : nullptr;
  const sFlowBaseInputConfig& in = job.input;
  const sFlowBaseOutStrmConfig& stream = job.groups[kFlowOutBesProc][0];
  // The read DMA follows the data source: dataSrc 2 gives id 0x14. This path needs job.frame to be
  // set, as it is used without a test.
  flow_dma::Program(manager, {.id = job.dataSrc + 0x12,
                              .buffer = job.frame->buffers[sBuff::kRaw],
                              .width = in.width,
                              .height = in.height,
                              .format = in.dmaFormat,
                              .pack = in.packType});
  flow_dma::Program(manager, {.id = 0xB7,
                              .buffer = job.out.stream0,
                              .plane = 0,
                              .width = stream.width,
                              .height = stream.height,
                              .format = stream.dmaFormat,
                              .pack = stream.packType});
  flow_dma::Program(manager, {.id = 0xB8,
                              .buffer = job.out.stream0,
                              .plane = 1,
                              .width = stream.width,
                              .height = flow_dma::ChromaHeight(stream.dmaFormat, stream.height),
                              .format = stream.dmaFormat,
                              .pack = stream.packType});
  const auto& tables = job.persistent;
  // Each table needs both its enable bit and a buffer. A word of 0x6 selects 0x4D and 0x4E, and
  // 0x4 selects 0x4E alone. When either condition fails, Program is not called and that DMA keeps
  // its present state.
  const uint32_t bayer = job.dmaEnInfo[flow_block::kBayer];
  if ((bayer & 0x2) != 0 && tables[sFlowBasePersistentTables::kBayer0].buffer != nullptr) {
    // Only the id and buffer are given, so the remaining values are Transfer's defaults. The
    // buffer is tested through a named index but passed through a number, so the two must refer to
    // the same entry.
    flow_dma::Program(manager, {.id = 0x4D, .buffer = tables[0].buffer});
  }
  if ((bayer & 0x4) != 0 && tables[sFlowBasePersistentTables::kBayer1].buffer != nullptr) {
    flow_dma::Program(manager, {.id = 0x4E, .buffer = tables[1].buffer});
  }
  if ((job.dmaEnInfo[flow_block::kClr] & 0x2) != 0 &&
      tables[sFlowBasePersistentTables::kColour0].buffer != nullptr) {
    flow_dma::Program(manager, {.id = 0x91, .buffer = tables[2].buffer});
  }
  // All five destinations are registered whichever tables were programmed.
  for (const eDataDestination destination : kDestinations) {
    Register(job, job.dataSrc, destination);
  }
}

/// Mode 5: the raw frame read by 0xA6 is written by 0xB7 into the scaler's stream-0 buffer.
void CVideoFlowQ8::PrepareDmaDirect(sChannelInfoQ8& channel, sIspPipelineInfoQ8& job) {
  constexpr eDataDestination kMainPath{0x23C};
  CISPLogicalDMAManagerQ8* manager =
      job.managers[0] != nullptr ? job.managers[0]->manager : nullptr;
  // A missing frame becomes a null buffer, which makes Program switch the read off; the write
  // below is still decided by its own buffer.
  const CBuffer* raw = job.frame != nullptr ? job.frame->buffers[sBuff::kRaw] : nullptr;
  const sFlowBaseInputConfig& in = job.input;
  const sFlowBaseOutStrmConfig& stream = job.groups[kFlowOutBesProc][0];
  flow_dma::Program(manager, {.id = flow_dma::kDirectRead,
                              .buffer = raw,
                              .width = in.width,
                              .height = in.height,
                              .format = in.dmaFormat,
                              .pack = in.packType});
  // The write takes its size and format from the stream's configuration and the read takes them
  // from the input's, so a change to one does not carry over to the other.
  flow_dma::Program(manager, {.id = flow_dma::kDirectWrite,
                              .buffer = job.out.stream0,
                              .width = stream.width,
                              .height = stream.height,
                              .format = stream.dmaFormat,
                              .pack = stream.packType});
  (void)channel;
  // Registration does not depend on whether either DMA could be enabled.
  Register(job, job.dataSrc, kMainPath);
}

// The stages of a frame that holds the context: the detection input on the CV pipe, the detection
// and saliency networks and their post-processing, the tracker's crops and networks, the
// attributes, and the network waits with their time-out path.
#include <cstring>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/misc/CDebugUtility.h"
#include "q6isp/filters/AICam/CAICamResource.h"
#include "q6isp/filters/AICam/aicam_control_block.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAlgorithmContainer.h"
#include "q6isp/filters/Vision/Ombrel/CProfileUtility.h"
#include "q6isp/wire/cv_pipe_conversion.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/AICam/aicam_stages";
// Each network wait gets this limit afresh. A frame that runs detection, saliency, both tracker
// networks and the attributes can wait up to five times as long, with frameLock_ held.
constexpr int kNetworkTicks = 1000;
constexpr uint32_t kTimeoutNotification = 10;
// The widest level that passes is 1,216, twice the 608 of the detection canvas.
constexpr uint32_t kLevelWidthLimit = 1217;
constexpr uint8_t kSaliencyGateLimit = 91;  ///< Saliency runs while the gate is below.

}  // namespace

// The replayed pyramid's levels, as the live path writes them from the frame's buffers.
void CAICamProcDervo2::SaveFrameInput(ProcessingContext& context, int number) {
  const AcFrameInput& input = context.input;
  // This reads the context's input and not the buffers, since in replay the pyramid comes from the
  // file. The names follow the pattern of SavePyramid.
  for (uint32_t level = 0; level < AcFrameInput::kLevels; ++level) {
    resource_->TimedFileWrite(input.luma[level], input.lumaSize[level], "dervo/fr%06d-Y%d-s%zu.raw",
                              number, static_cast<int>(level),
                              static_cast<size_t>(input.pyramid.strides[level].luma));
    resource_->TimedFileWrite(input.chroma[level], input.chromaSize[level],
                              "dervo/fr%06d-C%d-s%zu.raw", number, static_cast<int>(level),
                              static_cast<size_t>(input.pyramid.strides[level].chroma));
  }
}

bool CAICamProcDervo2::AwaitNetwork(intptr_t semaphore) {
  const bool done = os::Wait(semaphore, kNetworkTicks);
  // The flag is read after the wait, so a connection lost in the meantime counts as a failure even
  // if the semaphore was signalled.
  return done && connectionLost_ == 0;
}

void CAICamProcDervo2::NetworkTimedOut(ProcessingContext& context, const char* format) {
  awaitedProgram_ = 0;
  // Only the first loss is logged and notified. With the flag already set, the frame is just
  // cleaned up.
  if (connectionLost_ == 0) {
    VRN_LOG_AT(DbgLevelGet(), 40, vrn::prefix::kError, format, 0);
    if (control_[context.channel]->notifyOnTimeout != 0 && CRPCClient::instance != nullptr) {
      (void)CRPCClient::instance->ErrorNotification(kTimeoutNotification, 0, 0);
    }
    // The engine lost this reply: later frames go back until a channel start sets up again.
    connectionLost_ = 1;
  }
  // The host buffer goes back without a post, so the host gets no record for this frame.
  // ReleaseContext handles the inputs and the pool index only, which is why this is done here.
  if (context.writer.HostBuffer() != nullptr) {
    context.writer.HostBuffer()->Release();
    context.writer.ForgetHostBuffer();
  }
  ReleaseContext(context);
}

void CAICamProcDervo2::ReleaseContext(ProcessingContext& context) {
  // The busy flag protects the inputs from a second release, but the index below is returned on
  // each call. A frame must therefore come here once, through either FrameDone or NetworkTimedOut.
  if (context.busy != 0) {
    DropFrame(context.inputs);
    context.busy = 0;
  }
  (void)resource_->contextPool->Return(context.postMessage[0]);
}

void CAICamProcDervo2::RunFrame(ProcessingContext& context, ControlBlock& control) {
  Resource& resource = *resource_;
  AcAlgorithmContainer& container = *resource.containers[context.channel];
  // The replayed state goes in before the schedules are asked for, so that they can follow from
  // it. Without a usable state in the file the container keeps its own.
  if (control.offlineEvalMode != 0 && control.skipTrkRestoreExtState == 0) {
    if (const auto* state = ReplayTrackerState(); state != nullptr) {
      (void)container.TrkRestoreExtState(state);
    }
  }
  // It starts cleared, so if the container leaves it untouched, detection does not run.
  AcTrkDetScheduleInfo detSchedule{};
  (void)container.TrkGetDetScheduleInfo(&detSchedule);
  AcSalScheduleInfo salSchedule{};
  (void)container.GetSalScheduleInfo(&salSchedule);
  // The schedule proposes and the switch can only veto: enableDet cannot force detection on a
  // frame the schedule leaves out. Tracking has no schedule here and follows its switch alone.
  context.runDetection = detSchedule.runDetection != 0 && control.enableDet != 0;
  context.runTracking = control.enableTrk;
  // A gate of 90 lets saliency run and 91 does not. enableSaliency plays no part in this decision.
  context.runSaliency = salSchedule.runSaliency != 0 && control.enableSaliencyHW != 0 &&
                        context.writer.SaliencyGate() < kSaliencyGateLimit;
  ++control.processedFrames;

  // The lock spans the stages from the first network to FrameDone, waits included. There is no
  // return before the unlock; a new early exit has to keep to that.
  os::Lock(frameLock_);
  // False means that a time-out has already released the context. Tracking that is switched off,
  // or left out by the bit-perfect test, counts as success.
  const bool networks = RunDetectionNetworks(context, control) &&
                        (context.runTracking == 0 || control.testBitPerfect != 0 ||
                         RunTrackerNetworks(context, control));
  // A time-out inside AttrPreProcessor leaves networks true, but the context is gone by then. The
  // busy test below keeps FrameDone from releasing it a second time.
  if (networks && control.enableAttr != 0 && AttrPreProcessor(context)) {
    context.writer.RecordSnapshot(4, context.result);
    AttrPostProcessor(context);
    context.writer.RecordSnapshot(5, context.result);
  }
  if (networks && context.busy != 0) FrameDone(context);
  os::Unlock(frameLock_);
}

// Detection and saliency take the detection input into their own output, through the client's
// frame context (slot 0), and complete on their own semaphores.
bool CAICamProcDervo2::CallFrameNetwork(ProcessingContext& context, size_t network, uint64_t output,
                                        uint64_t scratch, intptr_t done, const char* timeoutText) {
  Resource& resource = *resource_;
  context.frame.slot[0].inputs[0] = context.detInput;
  context.frame.slot[0].outputs[0] = output;
  context.frame.slot[0].shared = scratch;
  // Clearing the semaphore first keeps a late signal from an earlier run from ending this wait.
  // The expected reply is set before the call, since the answer may come as soon as the call is
  // made.
  os::Reset(done);
  ExpectReply(Resource::ModelIndexs[network], context.frameNumber);
  (void)CDcnProcQ8::NetProcessor(&context.frame, 0, &resource.networks[network], &resource.shared,
                                 0);
  if (AwaitNetwork(done)) return true;
  // This ends the frame and returns the context, so after a false result the callers must leave
  // both alone.
  NetworkTimedOut(context, timeoutText);
  return false;
}

bool CAICamProcDervo2::RunDetectionNetworks(ProcessingContext& context, ControlBlock& control) {
  Resource& resource = *resource_;
  const bool detection = context.runDetection != 0, saliency = context.runSaliency != 0;
  // Both networks read the same detInput, so one conversion serves either or both. When neither
  // runs, the function returns true with the result untouched.
  if (detection || saliency) {
    resource.profile->startNode(0, "DetPre");
    PreProcessor(context);
    resource.profile->stopNode(0);
    context.writer.RecordSnapshot(0, context.result);
  }
  // The two calls follow one another because they share slot 0 of the frame context, which the
  // second one overwrites.
  if (detection &&
      !CallFrameNetwork(context, kAcNetDetection, context.detOutput, resource.detection.scratch,
                        resource.detection.done, "detNet timeout %d")) {
    return false;
  }
  // Saliency's call below stamps the same frame context: the detection network's time is now.
  const uint64_t detectionTicks =
      detection ? context.frame.doneTime - context.frame.callTime : uint64_t{0};
  if (saliency &&
      !CallFrameNetwork(context, kAcNetSaliency, context.salOutput, resource.saliency.scratch,
                        resource.saliency.done, "salNet timeout %d")) {
    return false;
  }
  if (detection) resource.profile->updateNode(6, "SSD Net Full", detectionTicks);
  // One call handles the outputs of both networks, so it has to wait until the last of them has
  // answered.
  if (detection || saliency) {
    DetPostProcessor2(context, detection, saliency);
    context.writer.RecordSnapshot(1, context.result);
  }
  (void)control;
  return true;
}

bool CAICamProcDervo2::RunTrackerNetworks(ProcessingContext& context, ControlBlock& control) {
  // On a frame without detection the tracker must start from no detections, even if a
  // saliency-only run of DetPostProcessor2 has put faces or objects into the result.
  if (context.runDetection == 0) {
    context.result.numFaces = 0;
    context.result.numObjects = 0;
  }
  // TrkPreProcessor returns false only after NetworkTimedOut, which sets connectionLost_ and
  // clears busy, so this gives false and RunFrame ends there.
  if (!TrkPreProcessor(context)) return connectionLost_ == 0 && context.busy != 0;
  context.writer.RecordSnapshot(2, context.result);
  if (context.busy == 0) return false;
  TrkPostProcessor(context);
  context.writer.RecordSnapshot(3, context.result);
  (void)control;
  return true;
}

// The detection input: the first level narrower than 1,217 converted into the 608 x 448 canvas.
void CAICamProcDervo2::PreProcessor(ProcessingContext& context) {
  Resource& resource = *resource_;
  ControlBlock& control = *control_[context.channel];
  const AcInputPyramidInfo& pyramid = context.input.pyramid;
  // Levels of width 2,432, 1,216 and 608 give level 1. If none is narrow enough, the last level is
  // used.
  uint32_t level = 0;
  while (level + 1 < pyramid.numLevels && pyramid.levelWidth[level] >= kLevelWidthLimit) ++level;
  const float levelWidth = static_cast<float>(pyramid.levelWidth[level]);
  const float levelHeight = static_cast<float>(pyramid.levelHeight[level]);
  // 1.3571428 is 608 / 448. A wider level is scaled by its width and a taller one by its height,
  // so the whole level fits the canvas. 1,216 x 912 has a ratio of 1.333, so the height decides:
  // 912 / 448 = 2.0357.
  const float scale =
      levelWidth / levelHeight >= 1.3571428f ? levelWidth / 608.0f : levelHeight / 448.0f;
  AcCropResizeCfg config{};
  config.valid = 1;
  config.level = static_cast<uint8_t>(level);
  config.cropWidth = pyramid.levelWidth[level];
  config.cropHeight = pyramid.levelHeight[level];
  config.outWidth = static_cast<uint16_t>(AcFrameInput::kDetWidth);
  config.outHeight = static_cast<uint16_t>(AcFrameInput::kDetHeight);
  // A step of 16384 is a scale of 1. The scale 2.0357 gives 33,353, and a scale of 4 would need
  // 65,536, one more than 16 bits hold.
  const uint16_t step = base::RoundHalfAwayFromZero<uint16_t>(scale * 16384.0f);
  // The phase is half the scale in eighths: 2.0357 gives 8.14, rounded to 8. The chroma values
  // below are halved with truncation, here to a step of 16,676 and a phase of 4.
  const uint16_t phase = base::RoundHalfAwayFromZero<uint16_t>(scale * 0.5f * 8.0f);
  config.lumaStepX = config.lumaStepY = step;
  config.chromaStepX = config.chromaStepY = static_cast<uint16_t>(step / 2);
  config.lumaPhaseX = config.lumaPhaseY = phase;
  config.chromaPhaseX = config.chromaPhaseY = static_cast<uint16_t>(phase >> 1);
  resource.profile->startNode(4, "CVPipeOp");
  AcCropFromYuvPyramid(config, context.input, resource.Cpu(context.detInput), resource, control);
  resource.profile->stopNode(4);
  // The size comes from the detection network even when only saliency runs, as the two share the
  // input.
  const uint64_t inputSize = resource.networks[kAcNetDetection].largestBuffer[0];
  // The file replaces the converted picture after the conversion and before the dump, so a saved
  // input shows what the networks really receive.
  if (control.loadExternalArgb != 0 && resource.debug != nullptr) {
    (void)resource.debug->fileRead(resource.Cpu(context.detInput), inputSize,
                                   "Replay/ac-net-input-%d.argb",
                                   static_cast<int>(CaptureIndex(context)));
  }
  if (control.saveInputCount != 0 && resource.debug != nullptr) {
    // The count goes down only here, so a frame without detection and saliency does not use it up.
    --control.saveInputCount;
    const int number = control.offlineEvalMode != 0 ? static_cast<int>(CaptureIndex(context))
                                                    : static_cast<int>(control.processedFrames);
    resource.TimedFileWrite(resource.Cpu(context.detInput), inputSize,
                            "dervo/fr%06d-det-input.argb", number);
    // Live frames had their pyramid written on arrival by SavePyramid, so only replayed ones are
    // written here.
    if (control.offlineEvalMode != 0) SaveFrameInput(context, number);
  }
}

void CAICamProcDervo2::DetPostProcessor2(ProcessingContext& context, bool detectionRan,
                                         bool saliencyRan) {
  Resource& resource = *resource_;
  const uint32_t ch = context.channel;
  sCIspSymbolBuffer& detection = *resource.detection.tables[ch];
  sCIspSymbolBuffer& saliency = *resource.saliency.tables[ch];
  // A base of 0 tells DetPostProcess that the network did not run on this frame. The tables belong
  // to the channel and persist, so both bases are set anew each time.
  detection.base = detectionRan ? reinterpret_cast<uint64_t>(resource.Cpu(context.detOutput)) : 0;
  saliency.base = saliencyRan ? reinterpret_cast<uint64_t>(resource.Cpu(context.salOutput)) : 0;
  // The network writes its output to memory behind the CPU's cache. Without the invalidation the
  // post-processing could read stale lines from an earlier frame.
  if (detectionRan)
    ::InvalidateDataCacheRange(hal::AddressOf(AcPointerOf(detection.base)), detection.totalSize);
  if (saliencyRan)
    ::InvalidateDataCacheRange(hal::AddressOf(AcPointerOf(saliency.base)), saliency.totalSize);
  resource.profile->startNode(7, "Det Post");
  (void)resource.containers[ch]->DetPostProcess(resource.detControls[ch], &context.result,
                                                detection, saliency,
                                                control_[ch]->enableSaliency != 0);
  resource.profile->stopNode(7);
  // Lines the CPU has changed are written back now. Left dirty, they could be evicted later and
  // overwrite the next output of the network.
  if (detectionRan) {
    ::WriteBackInvalidateDataCacheRange(hal::AddressOf(AcPointerOf(detection.base)),
                                        detection.totalSize);
  }
  if (saliencyRan) {
    ::WriteBackInvalidateDataCacheRange(hal::AddressOf(AcPointerOf(saliency.base)),
                                        saliency.totalSize);
  }
  if (control_[ch]->saveIntermediateOutput != 0)
    SaveNetworkOutputs(context, detectionRan, saliencyRan);
  // The test faces are added after the real post-processing, so the tracker and the attributes
  // treat them like detected ones.
  if (control_[ch]->appendCornerFaces != 0) AppendCornerFaces(context.result);
}

// Five fixed faces after at most five detected ones, numbered on from them: after faces 0 and 1
// come 2 to 6.
void CAICamProcDervo2::AppendCornerFaces(AcResult& result) {
  // The corners keep a 50 x 50 box inside the 608 x 448 canvas: 608 - 50 = 558 and 448 - 50 = 398.
  // The fifth box is centred, at half of each.
  static constexpr float kCorners[5][2] = {{0, 0}, {558, 0}, {0, 398}, {558, 398}, {279, 199}};
  // With seven detected faces the last two are dropped and the fixed ones get ids 5 to 9. The
  // total is at most ten, which result.faces must have room for.
  if (result.numFaces > 5) result.numFaces = 5;
  // This is taken before the loop, because numFaces grows with each face added.
  const uint32_t first = result.numFaces;
  for (uint32_t k = 0; k < 5; ++k) {
    AcFace& face = result.faces[result.numFaces++];
    face = {};
    face.id = first + k;
    face.type = kAcFaceType;
    face.x = kCorners[k][0];
    face.y = kCorners[k][1];
    face.width = face.height = 50;
    face.confidence = 1000;
  }
}

void CAICamProcDervo2::SaveNetworkOutputs(ProcessingContext& context, bool detectionRan,
                                          bool saliencyRan) {
  Resource& resource = *resource_;
  // The tables must hold the bases of this frame, so this may run only after DetPostProcessor2 has
  // set them, and with the same two flags.
  if (resource.debug == nullptr) return;
  const AcDetParams& params = resource.containers[context.channel]->DetParams();
  const auto save = [&](const sCIspSymbolBuffer& table, const char(*names)[kAcNameSize],
                        const char* format) {
    for (uint32_t k = 0; k < table.count; ++k) {
      // The extra byte stays zero and ends the text, as a name may fill all kAcNameSize characters
      // without a terminator.
      char name[kAcNameSize + 1] = {};
      for (size_t i = 0; i < kAcNameSize && names[k][i] != 0; ++i) {
        // A slash would be taken as a folder in the file path. Name k belongs to table entry k, so
        // both lists must keep the same order.
        name[i] = names[k][i] == '/' ? '_' : names[k][i];
      }
      resource.TimedFileWrite(AcPointerOf(table.base + table.entries[k].offset),
                              table.entries[k].size, format, static_cast<int>(context.frameNumber),
                              name);
    }
  };
  if (detectionRan) {
    save(*resource.detection.tables[context.channel], params.outputNames[kAcDetParamsFace],
         "dervo/fr%06d-%s.output");
  }
  if (saliencyRan) {
    save(*resource.saliency.tables[context.channel], params.outputNames[kAcDetParamsSaliency],
         "dervo/sal%06d-%s.output");
  }
}

bool CAICamProcDervo2::TrkPreProcessor(ProcessingContext& context) {
  Resource& resource = *resource_;
  ControlBlock& control = *control_[context.channel];
  AcAlgorithmContainer& container = *resource.containers[context.channel];
  // The state is saved before TrkPreProcess can change it. A replay that restores it through
  // ReplayTrackerState then starts where this frame started.
  if (control.metaEnableReplay != 0) {
    if (auto* debug = context.writer.Debug(); debug != nullptr) {
      (void)container.TrkSaveExtState(
          reinterpret_cast<q6isp::wire::sCIspDervoDebugTrkExtState*>(debug->trackerState));
    }
  }
  resource.profile->startNode(8, "TrkPre");
  (void)container.TrkPreProcess(resource.trkControls[context.channel], &context.result,
                                &context.trkCrops);
  resource.profile->stopNode(8);
  // In this mode the crops and both networks are left out, yet RunTrackerNetworks still goes on to
  // TrkPostProcessor.
  if (control.enableDaOnly != 0) return true;
  const AcTrkNetBuffers& views = container.TrkNetBuffers();
  const AcTrkNetInputCropControls& crops = context.trkCrops;
  resource.profile->startNode(9, "TrkCrop");
  uint32_t exemplars = 0, searches = 0;
  // All slots are looked at, since an unused one does not end the list. Crop k goes into buffer k,
  // and the count decides whether the network is called at all.
  for (uint32_t k = 0; k < kAcTrkMaxObjects; ++k) {
    if (crops.exemplarCrops[k].valid == 0) continue;
    AcCropFromYuvPyramid(crops.exemplarCrops[k], context.input, views.exemplarCrops[k].data,
                         resource, control);
    ++exemplars;
  }
  for (uint32_t k = 0; k < kAcTrkMaxObjects; ++k) {
    if (crops.searchCrops[k].valid == 0) continue;
    AcCropFromYuvPyramid(crops.searchCrops[k], context.input, views.searchCrops[k].data, resource,
                         control);
    ++searches;
  }
  resource.profile->stopNode(9);
  resource.profile->startNode(10, "TrkNet");
  if (exemplars > 0) {
    // The network call takes the batch as an index from 0, so a batch of 1 is passed as 0.
    const unsigned batch = Resource::BatchSize(control.trkBatchMask, exemplars);
    context.exemplarBuffers[0] = resource.trkScratch;
    context.exemplarBuffers[1] = resource.placed.exemplarCrops;
    // The exemplar network writes the channel's kernels, and the second network reads them as an
    // input. This run must therefore be finished before that one starts.
    context.exemplarBuffers[2] = resource.placed.kernels[context.channel];
    os::Reset(resource.trkAttrDone);
    ExpectReply(Resource::ModelIndexs[kAcNetExemplar], context.frameNumber);
    AcTrkNetProcessor(context.exemplarBuffers, &context.exemplarCall,
                      resource.networks[kAcNetExemplar], resource.shared, batch - 1, 0,
                      context.frameNumber);
    if (!AwaitNetwork(resource.trkAttrDone)) {
      NetworkTimedOut(context, "trkNet timeout Ex %d");
      return false;
    }
  }
  // This can run without new exemplars. The kernels are kept for each channel, so the searches
  // then use those of an earlier frame.
  if (searches > 0) {
    const unsigned batch = Resource::BatchSize(control.trkBatchMask, searches);
    context.xcorrBuffers[0] = resource.trkScratch;
    context.xcorrBuffers[1] = resource.placed.kernels[context.channel];
    context.xcorrBuffers[2] = resource.placed.searchCrops;
    context.xcorrBuffers[3] = resource.placed.scoreMaps[context.channel];
    // Both tracker networks and the attribute network signal this one semaphore. That works
    // because each is awaited before the next one starts.
    os::Reset(resource.trkAttrDone);
    ExpectReply(Resource::ModelIndexs[kAcNetXcorr], context.frameNumber);
    AcTrkNetProcessor(context.xcorrBuffers, &context.xcorrCall, resource.networks[kAcNetXcorr],
                      resource.shared, batch - 1, 0, context.frameNumber);
    if (!AwaitNetwork(resource.trkAttrDone)) {
      NetworkTimedOut(context, "trkNet timeout xcorr %d");
      return false;
    }
  }
  resource.profile->stopNode(10);
  return true;
}

void CAICamProcDervo2::TrkPostProcessor(ProcessingContext& context) {
  Resource& resource = *resource_;
  ControlBlock& control = *control_[context.channel];
  AcAlgorithmContainer& container = *resource.containers[context.channel];
  // These score maps are the output that the second tracker network has just written, so they get
  // the same cache handling as the detection outputs.
  const AcBufferRegion& scores = container.TrkBufferPointers().scoreMaps;
  resource.profile->startNode(11, "TrkPost");
  ::InvalidateDataCacheRange(hal::AddressOf(AcPointerOf(scores.address)), scores.size);
  (void)container.TrkPostProcess(resource.trkControls[context.channel], &context.result);
  ::WriteBackInvalidateDataCacheRange(hal::AddressOf(AcPointerOf(scores.address)), scores.size);
  resource.profile->stopNode(11);
  // The dump follows the post-processing and the write-back, so it shows the scores as
  // TrkPostProcess leaves them.
  if (control.saveIntermediateOutput != 0 && resource.debug != nullptr) {
    resource.TimedFileWrite(AcPointerOf(scores.address), scores.size, "dervo/trk_x%06d.output",
                            static_cast<int>(context.frameNumber));
  }
}

bool CAICamProcDervo2::AttrPreProcessor(ProcessingContext& context) {
  Resource& resource = *resource_;
  ControlBlock& control = *control_[context.channel];
  AcAlgorithmContainer& container = *resource.containers[context.channel];
  // The number of faces selects the procedure, which is handed to the network call below. numFaces
  // must be final by now, so this stage comes after detection and tracking.
  const unsigned procedure =
      resource.AttrSetNetOutputSym(control, context.result.numFaces, context.channel);
  resource.profile->startNode(13, "AttrPre");
  (void)container.AttrPreProcess(resource.attrControls[context.channel], &context.result,
                                 &context.attrCrops);
  resource.profile->stopNode(13);
  const AcAttrNetBuffers& views = container.AttrNetBuffers();
  resource.profile->startNode(14, "AttrCrop");
  // The crops are taken as packed from 0 with no valid flag tested, unlike the tracker's. The
  // second bound keeps the index inside the face arrays.
  for (uint32_t k = 0; k < context.attrCrops.numCrops && k < kAcMaxFaces; ++k) {
    AcCropFromYuvPyramid(context.attrCrops.crops[k], context.input, views.inputs[k].data, resource,
                         control);
  }
  resource.profile->stopNode(14);
  context.attrBuffers[0] = resource.attributes.scratch;
  context.attrBuffers[1] = resource.placed.attrInput;
  context.attrBuffers[2] = resource.placed.attrOutput;
  resource.profile->startNode(12, "AttrNet");
  os::Reset(resource.trkAttrDone);
  ExpectReply(Resource::ModelIndexs[kAcNetAttributes], context.frameNumber);
  AcTrkNetProcessor(context.attrBuffers, &context.attrCall, resource.networks[kAcNetAttributes],
                    resource.shared, procedure, 0, context.frameNumber);
  // The answer is kept so that the profile node is stopped on both paths before a time-out gives
  // up the context.
  const bool answered = AwaitNetwork(resource.trkAttrDone);
  resource.profile->stopNode(12);
  if (!answered) {
    NetworkTimedOut(context, "attrNet timeout Ex %d");
    return false;
  }
  return true;
}

void CAICamProcDervo2::AttrPostProcessor(ProcessingContext& context) {
  Resource& resource = *resource_;
  AcAlgorithmContainer& container = *resource.containers[context.channel];
  AcAttrNetBufferPointers& pointers = container.AttrBufferPointers();
  // The pointers are a reference into the container, so the layout has to be set before
  // AttrPostProcess runs.
  pointers.layout = 5;  // Output-major.
  resource.profile->startNode(15, "AttrPost");
  ::InvalidateDataCacheRange(hal::AddressOf(AcPointerOf(pointers.output.address)),
                             pointers.output.size);
  // A failure is only logged. The frame goes on, and FrameDone still sends the result as it
  // stands.
  if (container.AttrPostProcess(resource.attrControls[context.channel], &context.result) != 0) {
    VRN_LOG_AT(DbgLevelGet(), 40, vrn::prefix::kError, "AttrPost failed");
  }
  ::WriteBackInvalidateDataCacheRange(hal::AddressOf(AcPointerOf(pointers.output.address)),
                                      pointers.output.size);
  resource.profile->stopNode(15);
}

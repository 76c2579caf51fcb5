// One frame: taken from the buffer queue into the task record, its context filled and prepared,
// measured here or on the host, and completed: the output posted to the focus filter and every
// buffer released.
#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/BlurM/BlurM.h"
#include "q6isp/filters/Algorithm/BlurM/CBlurM.h"
#include "q6isp/filters/Algorithm/BlurM/blur_frame.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/mmu.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Algorithm/BlurM/CBlurM_process";

using q6isp::wire::sBlurMOutput;
using q6isp::wire::BlurM::Context;
namespace blur = q6isp::blur_frame;

/// The frame's metadata record in its buffer; null when the buffer cannot hold one.
q6isp::sMetaData* MetaDataOf(CBuffer* buffer) {
  if (buffer == nullptr) return nullptr;
  return base::View<q6isp::sMetaData>(buffer->DataGet(0));
}

}  // namespace

bool CBlurM::TakeFrame(sBlurMTask& frame) {
  sEntry* entry = bufferQueue.GetBuffRef();
  if (entry == nullptr) return false;
  auto& buffers = entry->buffers;
  const size_t count = std::min(buffers.count, vrn::kMaxBuffersPerMessage);
  frame.contextBuffer = contextPool->Get(os::kNoWait);
  if (frame.contextBuffer != nullptr) {
    frame.contextAddress = frame.contextBuffer->AddressGet(0).value();
    frame.pContext = blur::CachedContext(frame.contextAddress);
  }
  frame.pyramidBuffer = count > 0 ? buffers.references[0] : nullptr;
  frame.metaBuffer = count > 1 ? buffers.references[1] : nullptr;
  for (size_t i = 2; i < count; ++i) {
    if (buffers.references[i] != nullptr) buffers.references[i]->Release();
  }
  frame.metaData = MetaDataOf(frame.metaBuffer);
  std::memcpy(&frame.data, buffers.extra, std::min(buffers.extra_length, sizeof frame.data));
  frame.outputBuffer = outputPool->Get(os::kNoWait);
  static_cast<void>(entryPool.Return(entry));
  if (frame.pContext != nullptr && frame.pyramidBuffer != nullptr && frame.metaData != nullptr) {
    return true;
  }
  VRN_ERROR("%s: frame #%08u without its context, pyramid or metadata dropped\n", NameGet(),
            frame.data.frameNumber);
  frame.rpcStatus = blur::kParameterError;
  return false;
}

int CBlurM::Process(sBlurMTask* task) {
  sBlurMTask& frame = *task;
  if (writeCount != 0) WriteInputFiles(frame);
  frame.rpcStatus = 0;
  frame.pContext->logMask = static_cast<uint8_t>(logMask);
  if ((logMask & 1) != 0) blur::PrintFrame(*frame.metaData, sizeof frame.pContext->buffers);
  FillContext(frame);
  q6isp::BlurM::Prepare(frame.pContext);
  if (rpcMode != kLocal && RemoteClient() != nullptr && SendRemote(frame)) return 0;
  MeasureLocally(frame);
  PostEvent(kProcessingDone);
  return 0;
}

void CBlurM::FillContext(sBlurMTask& frame) {
  Context& context = *frame.pContext;
  const auto& focus = frame.metaData->focusFrame;
  blur::FillInputs(context, *frame.pyramidBuffer, frame.data.width, frame.data.height);
  context.channel = focus.channel;
  context.frameNumber = frame.data.frameNumber;
  context.POS = focus.lensPosition;
  context.lensUpdate = focus.lensUpdate;
  context.LUX = focus.lux;
  for (size_t i = 0; i < q6isp::wire::BlurM::kWindows; ++i) {
    context.sx[i] = focus.windowX[i];
    context.sy[i] = focus.windowY[i];
    context.w[i] = focus.windowWidth[i];
    context.h[i] = focus.windowHeight[i];
  }
  context.isDEFAULT = focus.isDEFAULT;
  context.isFD = focus.isFD;
  context.isTTF = focus.isTTF;
}

void CBlurM::MeasureLocally(sBlurMTask& frame) {
  const uint8_t* levels[q6isp::wire::BlurM::kLevels] = {};
  for (size_t l = 0; l < q6isp::wire::BlurM::kLevels; ++l) {
    levels[l] = blur::CachedLevel(frame.pyramidBuffer->PlaneGet(l));
  }
  q6isp::BlurM::Process(frame.pContext, levels);
  frame.rpcStatus = 0;
  // What the host reads of the context, and what completion invalidates, reaches memory first.
  blur::CleanResult(frame.contextAddress);
}

int CBlurM::Complete(sBlurMTask* task) {
  sBlurMTask& frame = *task;
  if (frame.pContext != nullptr && frame.metaData != nullptr && frame.pyramidBuffer != nullptr) {
    blur::InvalidateResult(frame.contextAddress);
    if (writeCount != 0) {
      WriteContextFile(frame);
      --writeCount;
      if (writeCount != 0) {
        CLogger::Print("BlurM: CH%zu finished writing #%08d (%d to go)\n",
                       static_cast<size_t>(channel), static_cast<int>(frame.data.frameNumber),
                       static_cast<int>(writeCount));
      } else {
        CLogger::Print("BlurM: CH%zu finished writing #%08d (done)\n", static_cast<size_t>(channel),
                       static_cast<int>(frame.data.frameNumber));
      }
    }
    if (frame.rpcStatus == 0 && frame.pContext->result == 0) PostOutput(frame);
  }
  ReleaseFrame(frame);
  if (frame.rpcStatus == blur::kTearDown) PostEvent(kStopped);
  return 0;
}

void CBlurM::PostOutput(sBlurMTask& frame) {
  CPipe* output = OutputGet(0);
  if (frame.outputBuffer == nullptr || output == nullptr) return;
  const std::span<std::byte> plane = frame.outputBuffer->DataGet(0);
  if (plane.size() < sizeof(sBlurMOutput)) return;
  std::memcpy(plane.data(), &frame.pContext->output, sizeof(sBlurMOutput));
  frame.outputBuffer->PayloadSet(sizeof(sBlurMOutput));
  frame.outputBuffer->WriteBack();
  CBuffer* const sent[] = {frame.outputBuffer};
  static_cast<void>(output->Post(vrnMsg::Buffers(NextMessageSequence(), sent), os::kNoWait));
}

void CBlurM::ReleaseFrame(sBlurMTask& frame) {
  for (CBuffer* buffer :
       {frame.outputBuffer, frame.contextBuffer, frame.pyramidBuffer, frame.metaBuffer}) {
    if (buffer != nullptr) buffer->Release();
  }
  frame.outputBuffer = frame.contextBuffer = frame.pyramidBuffer = frame.metaBuffer = nullptr;
}

// Host files of the frames that ISP_PROPERTY_BLURM_WRITE asks for: each pyramid plane before the
// measurement and the whole context after it, through the back channel. A failed write shows only
// in the printed status. File names are made of numbers alone.
#include <cstdio>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/BlurM/CBlurM.h"
#include "q6isp/filters/Algorithm/BlurM/blur_frame.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"

namespace {

using q6isp::wire::BlurM::Context;
namespace blur = q6isp::blur_frame;

constexpr size_t kNameSize = 192;  ///< 191 characters and the terminator.

/// Writes `size` bytes at `data` to the host file `name`, and says how it went.
void WriteFile(CRPCClient& client, int channel, const char* name, const void* data, size_t size) {
  const int status = client.FileWrite(name, static_cast<uint32_t>(std::strlen(name)), data,
                                      static_cast<uint32_t>(size), false);
  CLogger::Print("BlurM: CH%d wrote %s (%zu bytes, status = %s)\n", channel, name, size,
                 blur::StatusName(status));
}

}  // namespace

void CBlurM::WriteInputFiles(const sBlurMTask& frame) {
  const auto& meta = *frame.metaData;
  const int metaChannel = meta.focusFrame.channel;
  CRPCClient* client = CRPCClient::instance;
  if (client == nullptr) {
    CLogger::Print("BlurM: CH%d #%08d failed to write inputs (RPC client not available)\n",
                   metaChannel, static_cast<int>(meta.head.frameNumber.get()));
    return;
  }
  const auto planes = frame.pyramidBuffer->Planes();
  for (size_t i = 0; i < planes.size() && i < vrn::kMaxPlanes; ++i) {
    const vrn::Plane& plane = planes[i];
    if (!plane.address || plane.size == 0) continue;
    char name[kNameSize];
    std::snprintf(name, sizeof name, "CH%d-%08d-pos%d.%dx%d.%zu.%zux%zu-%zu.pyr", metaChannel,
                  static_cast<int>(frame.data.frameNumber), meta.focusFrame.lensPosition.get(),
                  frame.data.width, frame.data.height, i,
                  static_cast<size_t>(blur::LevelSide(frame.data.width, i)),
                  static_cast<size_t>(blur::LevelSide(frame.data.height, i)),
                  static_cast<size_t>(plane.stride));
    WriteFile(*client, metaChannel, name, frame.pyramidBuffer->DataGet(i).data(), plane.size);
  }
}

void CBlurM::WriteContextFile(const sBlurMTask& frame) {
  const auto& meta = *frame.metaData;
  const int metaChannel = meta.focusFrame.channel;
  CRPCClient* client = CRPCClient::instance;
  if (client == nullptr) {
    CLogger::Print("BlurM: CH%d #%08d failed to write context (RPC client not available)\n",
                   metaChannel, static_cast<int>(meta.head.frameNumber.get()));
    return;
  }
  char name[kNameSize];
  std::snprintf(name, sizeof name, "CH%d-%08d-pos%d.ctx", metaChannel,
                static_cast<int>(frame.data.frameNumber), meta.focusFrame.lensPosition.get());
  // The host reads memory: what the metric wrote here must be there first.
  blur::CleanContext(frame.contextAddress);
  WriteFile(*client, metaChannel, name, frame.pContext, sizeof(Context));
}

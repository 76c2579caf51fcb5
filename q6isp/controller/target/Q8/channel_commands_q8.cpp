// The current generation's switch of channel commands. An id with a row here runs it; every
// other id goes to the two-channel layer with the same five arguments. The dispatcher forms the
// channel's records only for rows that use them, and only for a channel below the count.
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "q6isp/controller/target/Q8/q8_rows.h"

namespace {

/// The source name of this layer's error lines.
constexpr char kQ8LogSource[] = "./q6isp/common/controller/target/Q8/CDSControllerQ8";

constexpr q6isp::controller::CommandLayer<CDSControllerQ8> kQ8Layer{
    .rows = q6isp::controller::kQ8Rows,
    .logSource = kQ8LogSource,
};

}  // namespace

int CDSControllerQ8::ChannelCommand(q6isp::wire::uCIspCmd* command, uint32_t length,
                                    uint32_t* replyLength, uint32_t* statusDetail, bool flag) {
  const q6isp::controller::ChannelCommandArgs args{
      .command = command, .length = length, .replyLength = replyLength, .detail = statusDetail};
  return q6isp::controller::Dispatch(*this, kQ8Layer, args, [&] {
    return CDSControllerQ4::ChannelCommand(command, length, replyLength, statusDetail, flag);
  });
}

CImageFlowQ8* CDSControllerQ8::GraphQ8() const { return static_cast<CImageFlowQ8*>(imageFlow_); }

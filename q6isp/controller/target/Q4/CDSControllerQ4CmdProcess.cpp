// The two-channel layer's switch of channel commands. An id with a row here runs it; every other
// id goes to the base layer with the same record, length, reply-length word and detail word, and
// the flag false. The dispatcher forms the channel's records only for rows that use them, and
// only for a channel below the count.
#include "q6isp/controller/log_sources.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q4/q4_rows.h"

using q6isp::controller::ChannelCommandArgs;
using q6isp::controller::CommandLayer;

namespace {
constexpr CommandLayer<CDSControllerQ4> kQ4Layer{
    .rows = q6isp::controller::kQ4Rows,
    .logSource = q6isp::controller::log_source::kQ4CmdProcess,
};
}  // namespace

int CDSControllerQ4::ChannelCommand(q6isp::wire::uCIspCmd* command, uint32_t length,
                                    uint32_t* replyLength, uint32_t* statusDetail, bool) {
  const ChannelCommandArgs args{
      .command = command, .length = length, .replyLength = replyLength, .detail = statusDetail};
  return q6isp::controller::Dispatch(*this, kQ4Layer, args, [&] {
    return CDSControllerBase::ChannelCommand(command, length, replyLength, statusDetail, false);
  });
}

// The source names of the channel controller's error lines: the log names the file that wrote a
// line by these, whatever file of this tree holds the code.
#pragma once

namespace q6isp::controller::log_source {

inline constexpr char kBase[] = "./q6isp/common/controller/target/CDSControllerBase";
inline constexpr char kBase3A[] = "./q6isp/common/controller/target/CDSControllerBase3A";
inline constexpr char kBaseChannelCmd[] =
    "./q6isp/common/controller/target/CDSControllerBaseChannelCmd";
inline constexpr char kQ4CmdProcess[] =
    "./q6isp/common/controller/target/Q4/CDSControllerQ4CmdProcess";

}  // namespace q6isp::controller::log_source

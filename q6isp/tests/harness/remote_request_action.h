// The harness's remote requests: those of the focus filters, with their buffers laid out as the
// filters lay them out, for the host's executors.
#pragma once

#include <cstdint>

class CRPCClient;

namespace harness_remote {

/// Sends one request of `sub_command` (14, 15, 17 or 18), blocking or with a completion routine,
/// and logs what came back: "REC RemoteRequest <sub-command> status <status> output <word>", the
/// word being the first of the record's output as the host left it.
int Run(CRPCClient& rpc, uint32_t sub_command, bool asynchronous);

}  // namespace harness_remote

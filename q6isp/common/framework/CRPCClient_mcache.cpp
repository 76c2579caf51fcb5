// Memory-cache streams: the host backs a stream with cache memory and the answer goes into the
// system configurator's stream table.
#include <algorithm>

#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/common/framework/CRPCClient";

using namespace q6isp::wire;
using Stream = CSystemConfigurator::sMCacheStream;

/// A stream's entry before its first grant and after its release.
Stream InitialStream(uint32_t stream) {
  // Three data streams, ids 10 to 12, belong to the tile stream alone. An index matched by neither
  // test gets the single id 4, so check this when adding a stream.
  if (stream == kMCacheStreamTiles) return {.size = 0, .count = 3, .ids = {10, 11, 12}};
  if (stream == kMCacheStream4) return {.size = 0, .count = 1, .ids = {13}};
  return {.size = 0, .count = 1, .ids = {4}};
}

/// The entry of a stream whose request or update the host refused.
Stream FailedStream(uint32_t stream) {
  // The count stays at the stream's usual 3 or 1 with size 0, but unlike InitialStream no ids are
  // given.
  return {.size = 0, .count = static_cast<uint8_t>(stream == kMCacheStreamTiles ? 3 : 1)};
}

}  // namespace

int CRPCClient::MCacheRequest(uint32_t stream, uint32_t size) {
  if (enable_ == 0) return 0;
  if (stream >= kMCacheStreamCount) return -1;
  return Post(kMCacheRequest, {.word4 = stream, .word8 = size}, sizeof(sMCacheRequest),
              os::kForever);
}

int CRPCClient::MCacheUpdate(uint32_t stream, uint32_t size) {
  if (enable_ == 0) return 0;
  if (stream >= kMCacheStreamCount) return -1;
  return Post(kMCacheUpdate, {.word4 = stream, .word8 = size}, sizeof(sMCacheUpdate), os::kForever);
}

int CRPCClient::MCacheRelease(uint32_t stream) {
  if (enable_ == 0) return 0;
  if (stream >= kMCacheStreamCount) return -1;
  return Post(kMCacheRelease, {.word4 = stream}, sizeof(sMCacheRelease), os::kForever);
}

// Builds the record in block_, lets the host answer in place, then turns the answer into the
// stream's table entry. block_ also serves updates, releases, remote procedures and notifications,
// so the answer must be read before the next of them starts.
int CRPCClient::MCacheRequestRun(uint32_t stream, uint32_t size) {
  if (stream >= kMCacheStreamCount) return -1;
  auto* record = base::View<sMCacheRequest>(block_);
  *record = {};
  record->header.id = CISP_CMD_MCACHE_REQUEST;
  record->stream = stream;
  record->requested = size;
  uint32_t reply = sizeof(sMCacheRequest);
  // The record was cleared above, so when no answer comes granted stays 0 and a nonzero size takes
  // the failure path below.
  const int result = PostCmdSynchronous(block_address_, sizeof(sMCacheRequest), reply);
  const sMCacheRequest answer = *record;

  const uint32_t granted = answer.granted;
  // Only the low byte counts, so 0x102 means 2 streams; the mask also makes the later cast to
  // uint8_t lossless.
  const uint32_t count = answer.data_stream_count.get() & 0xFF;
  bool failed = false;
  // For a request of 0x1000, a grant of 0 is a failure, while 0x800 brings only a warning and is
  // kept as the entry's size. A request of size 0 cannot fail this test.
  if (granted < size && granted == 0) {
    VRN_ERROR("%s MCache Driver returned size ZERO, MCacheRequest failed!\n", NameGet());
    failed = true;
  } else if (granted < size) {
    VRN_WARNING("%s MCache Driver returned size 0x%x less than requested size 0x%x\n", NameGet(),
                granted, size);
  }
  // The table has room for three data streams: an answer with more is no grant.
  if (count > sMCacheRequest::kMaxDataStreams) failed = true;

  if (CSystemConfigurator::instance != nullptr) {
    CScopedLock lock(request_lock_);
    Stream& entry = CSystemConfigurator::instance->MCacheStreamGet(stream);
    if (failed) {
      entry = FailedStream(stream);
    } else {
      entry = {.size = granted, .count = static_cast<uint8_t>(count), .active = 1};
      for (uint32_t i = 0; i < count; ++i) {
        entry.ids[i] = static_cast<uint8_t>(answer.data_streams[i].get());
      }
    }
  }
  // This tells only how the exchange went: a host that answers but grants nothing still gives 0,
  // and the refusal shows in the table entry.
  return result;
}

int CRPCClient::MCacheUpdateRun(uint32_t stream, uint32_t size) {
  if (stream >= kMCacheStreamCount) return -1;
  auto* record = base::View<sMCacheUpdate>(block_);
  *record = {};
  record->header.id = CISP_CMD_MCACHE_UPDATE;
  record->stream = stream;
  record->requested = size;
  uint32_t reply = sizeof(sMCacheUpdate);
  const int result = PostCmdSynchronous(block_address_, sizeof(sMCacheUpdate), reply);

  const uint32_t granted = record->granted;
  bool failed = false;
  if (granted < size && granted == 0) {
    VRN_ERROR("%s MCache Driver returned size ZERO, MCacheUpdate failed!\n", NameGet());
    failed = true;
  } else if (granted < size) {
    VRN_WARNING("%s MCache Driver returned size 0x%x less than updated size 0x%x\n", NameGet(),
                granted, size);
  }
  if (CSystemConfigurator::instance != nullptr) {
    CScopedLock lock(request_lock_);
    Stream& entry = CSystemConfigurator::instance->MCacheStreamGet(stream);
    if (failed) {
      // A refused update discards the earlier grant too, ids included.
      entry = FailedStream(stream);
    } else if (granted != entry.size) {
      // Only size and active change; count and ids stay as they were, and a grant equal to the
      // stored size changes nothing.
      entry.size = granted;
      entry.active = 1;
    }
  }
  return result;
}

int CRPCClient::MCacheReleaseRun(uint32_t stream) {
  if (stream >= kMCacheStreamCount) return -1;
  auto* record = base::View<sMCacheRelease>(block_);
  *record = {};
  record->header.id = CISP_CMD_MCACHE_RELEASE;
  record->stream = stream;
  uint32_t reply = sizeof(sMCacheRelease);
  const int result = PostCmdSynchronous(block_address_, sizeof(sMCacheRelease), reply);
  if (CSystemConfigurator::instance != nullptr) {
    CScopedLock lock(request_lock_);
    // Done whatever the result: the entry returns to its initial state even when the host never
    // answered.
    CSystemConfigurator::instance->MCacheStreamGet(stream) = InitialStream(stream);
  }
  return result;
}

// Steps of the general-process and output scenarios: where the buffers of a general-process
// message that the frame history kept lie, as the host sees them.
//
//   qagpaddr (ch, n, slot)   plane 0's address of buffer `slot` of kept message n; 0 for none.
//   qagpout  (ch, n, o)      plane 0's address of output o that message n's I/O descriptor names.
//   qaacval  (code, ch, key) the first 8 bytes of what algorithm control keeps for the setter
//                            `code` on the channel under `key`; kNoCall before any.
//   qaacval2 (code, ch, key) the next 8 bytes of it.
#include <algorithm>
#include <cstring>

#include "q6isp/common/imageflow/tests/chronel_double.h"
#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/controller/target/Q4/general_process_descriptor.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/isp_channels/isp_channels.h"
#include "vrn/buffer/CBuffer.h"

namespace {

using graph_test::kNoCall;
using q6isp::controller::sGeneralProcessIODescriptor;

/// The message's slot of the I/O descriptor: after input, parameters and metadata.
constexpr uint64_t kDescriptorSlot = 3;

CBuffer* BufferOf(uint64_t ch, uint64_t n, uint64_t slot) {
  const graph_test::doubles::ChronelDouble* chronel = graph_test::doubles::Chronel();
  if (chronel == nullptr || ch >= channels_test::kChannels) return nullptr;
  const auto* message = chronel->GeneralProcessMessageGet(ch, n);
  if (message == nullptr || slot >= message->bufferCount) return nullptr;
  return message->buffers[slot];
}

uint64_t Address(uint64_t ch, uint64_t n, uint64_t slot) {
  CBuffer* buffer = BufferOf(ch, n, slot);
  return buffer != nullptr ? buffer->AddressGet(0).value() : 0;
}

uint64_t OutputAddress(uint64_t ch, uint64_t n, uint64_t output) {
  CBuffer* descr = BufferOf(ch, n, kDescriptorSlot);
  if (descr == nullptr || output >= sGeneralProcessIODescriptor::kMaxOutputs) return kNoCall;
  sGeneralProcessIODescriptor record{};
  const auto bytes = descr->DataGet(0);
  if (bytes.size() < sizeof(record)) return kNoCall;
  std::memcpy(&record, bytes.data(), sizeof(record));
  CBuffer* linked = record.outputs[output].buffer;
  return linked != nullptr ? linked->AddressGet(0).value() : 0;
}

const CAlgoControl* Algo() {
  for (const char* name : {"FlowAlgoCtrl", "AlgoCtrl"}) {
    if (CObject* object = CObject::GetByName(name)) return static_cast<const CAlgoControl*>(object);
  }
  return nullptr;
}

uint64_t Kept(uint64_t code, uint64_t ch, uint64_t key, size_t from) {
  const CAlgoControl* algo = Algo();
  const algo_command::Row* row = algo_command::RowOf(static_cast<int>(code));
  if (algo == nullptr || row == nullptr || ch >= channels_test::kChannels) return kNoCall;
  const std::byte* bytes =
      algo->StoredGet(static_cast<algo_command::Code>(code), ch, static_cast<uint32_t>(key));
  if (bytes == nullptr || from >= row->size) return kNoCall;
  uint64_t value = 0;
  std::memcpy(&value, bytes + from, std::min<size_t>(sizeof(value), row->size - from));
  return value;
}

uint64_t AlgoKept(uint64_t code, uint64_t ch, uint64_t key) { return Kept(code, ch, key, 0); }
uint64_t AlgoKeptNext(uint64_t code, uint64_t ch, uint64_t key) { return Kept(code, ch, key, 8); }

constexpr DrvStep kRows[] = {
    {"qagpaddr", &Address},
    {"qagpout", &OutputAddress},
    {"qaacval", &AlgoKept},
    {"qaacval2", &AlgoKeptNext},
};

}  // namespace

DRV_STEPS(qa, kRows);

#include "zizov/SPU/service/command.h"

#include <algorithm>

namespace {

void AlreadyCompleted(void*, SPUCommand&, spu::Status, spu::Bytes) {
  MRL_abort("command already completed");
}

}  // namespace

void SPU_command_complete(SPUCommand* command, spu::Status status, spu::Bytes reply) {
  SPU_ASSERT(command != nullptr);
  const spu::MutableBytes room = command->reply.buffer();
  if (status == spu::kOk && !room.empty() && reply.data() != room.data()) {
    const size_t count = std::min(reply.size(), room.size());
    std::copy_n(reply.begin(), count, room.begin());
  }
  const SPUCommand::Completion completion = command->completion;
  void* const refcon = command->refcon;
  command->completion = AlreadyCompleted;
  command->refcon = nullptr;
  if (completion != nullptr) completion(refcon, *command, status, reply);
}

#include "zizov/SPU/service/SensorService.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using spu::Status;
using spu::wire::RegisterAccess;

}  // namespace

Status SensorService::getProperty(uint32_t key, Reply& reply, Context context) {
  if (key != spu::property::kIdentity) return SPUService::getProperty(key, reply, context);
  spu::wire::Identity identity{};
  driver_.identity(std::as_writable_bytes(std::span(identity.driver)));
  const char* const service_name = name();
  std::memcpy(identity.name, service_name, strnlen(service_name, sizeof(identity.name)));
  return reply.Set(identity);
}

Status SensorService::handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) {
  reply.SetLength(0);
  switch (opcode) {
    case spu::opcode::kReadRegisters:
      return ReadRegisters(in, reply);
    case spu::opcode::kWriteRegisters:
      return WriteRegisters(in);
    default:
      return SPUService::handleCommand(opcode, in, reply, context);
  }
}

Status SensorService::ReadRegisters(Bytes in, Reply& reply) {
  const std::optional<RegisterAccess> access = base::Load<RegisterAccess>(in);
  if (!access) return SPU_FAIL(spu::kBadArgument);
  if (access->length > RegisterAccess::kMaxLength) return spu::kUnsupported;
  // The reply must hold what was asked for.
  if (access->length > reply.capacity()) return SPU_FAIL(spu::kBadArgument);
  SPU_TRY(driver_.readRegisters(access->address, reply.buffer().first(access->length)));
  reply.SetLength(access->length);
  return spu::kOk;
}

Status SensorService::WriteRegisters(Bytes in) {
  const std::optional<RegisterAccess> access = base::Load<RegisterAccess>(in);
  if (!access) return SPU_FAIL(spu::kBadArgument);
  const size_t length = (access->length & 0x80) != 0 ? RegisterAccess::kMaxLength : access->length;
  // Only the bytes that came with the command are written.
  const Bytes data = in.subspan(sizeof(RegisterAccess));
  if (length > data.size()) return SPU_FAIL(spu::kBadArgument);
  return driver_.writeRegisters(access->address, data.first(length));
}

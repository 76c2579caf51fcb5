// The host's VIO commands, one constexpr row each over one dispatcher.
#include "q6isp/filters/Vision/VIO/vio_host_commands.h"

#include <algorithm>
#include <cstring>

#include "base/wire.h"
#include "q6isp/filters/Vision/VIO/CVioProcQ8.h"
#include "q6isp/wire/vio.h"

namespace vio {
namespace {

namespace wire = q6isp::wire;
using wire::Status;

/// The record's channel, as the channel word's low 16 bits give it.
unsigned long ChannelOf(std::span<std::byte> record) {
  uint32_t word;
  std::memcpy(&word, record.data() + offsetof(wire::sCIspControllerCmdHdrCh, channel), sizeof word);
  return wire::sCIspControllerCmdHdrCh::kChannel.in(word);
}

uint32_t WordAt(std::span<std::byte> record, size_t offset) {
  uint32_t word;
  std::memcpy(&word, record.data() + offset, sizeof word);
  return word;
}

Status Result(int result) { return result == 0 ? Status::kDone : Status::kFailed; }

Status SetConfig(CVioProcQ8& filter, std::span<std::byte> record) {
  constexpr size_t kData = offsetof(wire::sCIspCmdChVioSetConfig, data);
  const uint32_t claimed = WordAt(record, offsetof(wire::sCIspCmdChVioSetConfig, size));
  const uint32_t size = static_cast<uint32_t>(std::min<size_t>(claimed, record.size() - kData));
  return Result(filter.SetConfig(ChannelOf(record),
                                 WordAt(record, offsetof(wire::sCIspCmdChVioSetConfig, type)),
                                 record.data() + kData, size));
}

Status SetBlobSize(CVioProcQ8& filter, std::span<std::byte> record) {
  return Result(filter.SetBlobSize(ChannelOf(record),
                                   WordAt(record, offsetof(wire::sCIspCmdChVioSetBlobSize, size))));
}

Status SetMetaReserve(CVioProcQ8& filter, std::span<std::byte> record) {
  return Result(filter.SetReserveSize(
      ChannelOf(record), WordAt(record, offsetof(wire::sCIspCmdChVioSetMetaReserve, reserve)),
      WordAt(record, offsetof(wire::sCIspCmdChVioSetMetaReserve, dump))));
}

Status GetOutputSize(CVioProcQ8& filter, std::span<std::byte> record) {
  const uint32_t size = filter.GetOutputSize(ChannelOf(record));
  std::memcpy(record.data() + offsetof(wire::sCIspCmdChVioGetOutputSize, size), &size, sizeof size);
  return Status::kDone;
}

Status SetRunTimeParam(CVioProcQ8& filter, std::span<std::byte> record) {
  wire::sCIspCmdChVioRunTimeParam parameters;
  std::memcpy(&parameters, record.data(), sizeof parameters);
  return Result(filter.SetParameters(ChannelOf(record), &parameters));
}

Status SetEnable(CVioProcQ8& filter, std::span<std::byte> record) {
  return Result(filter.SetEnable(ChannelOf(record),
                                 WordAt(record, offsetof(wire::sCIspCmdChVioSetEnable, enable))));
}

struct Row {
  uint16_t id;
  size_t bytes;  ///< The record's least length.
  Status (*run)(CVioProcQ8& filter, std::span<std::byte> record);
};

constexpr Row kRows[] = {
    {wire::CISP_CMD_CH_VIO_SET_CONFIG, offsetof(wire::sCIspCmdChVioSetConfig, data), SetConfig},
    {wire::CISP_CMD_CH_VIO_SET_BLOB_SIZE, sizeof(wire::sCIspCmdChVioSetBlobSize), SetBlobSize},
    {wire::CISP_CMD_CH_VIO_SET_META_RESERVE, sizeof(wire::sCIspCmdChVioSetMetaReserve),
     SetMetaReserve},
    {wire::CISP_CMD_CH_VIO_GET_OUTPUT_SIZE, sizeof(wire::sCIspCmdChVioGetOutputSize),
     GetOutputSize},
    {wire::CISP_CMD_CH_VIO_SET_RUN_TIME_PARAM, sizeof(wire::sCIspCmdChVioRunTimeParam),
     SetRunTimeParam},
    {wire::CISP_CMD_CH_VIO_SET_ENABLE, sizeof(wire::sCIspCmdChVioSetEnable), SetEnable},
};

}  // namespace

std::optional<Status> HostCommand(CVioProcQ8& filter, std::span<std::byte> record) {
  if (record.size() < sizeof(wire::CommandHeader)) return std::nullopt;
  wire::CommandHeader header;
  std::memcpy(&header, record.data(), sizeof header);
  for (const Row& row : kRows) {
    if (row.id != header.id) continue;
    if (record.size() < row.bytes) return Status::kFailed;
    return row.run(filter, record);
  }
  return std::nullopt;
}

}  // namespace vio

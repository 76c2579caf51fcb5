// Slots of the host's log buffer. Nothing that the host can write is ever used as an offset.
#include "vrn/core/CLoggerSharedBuffer.h"

#include <cstring>

#include "hal/cpu.h"
#include "vrn/wire/log.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CLoggerSharedBuffer";

using vrn::wire::LogBufferHeader;

// The host chose the buffer's address, so its header may be unaligned.
uint32_t LoadOffset(std::span<std::byte> buffer, size_t field) {
  uint32_t offset;
  std::memcpy(&offset, &buffer[field], sizeof(offset));
  return offset;
}

void StoreOffset(std::span<std::byte> buffer, size_t field, uint32_t offset) {
  std::memcpy(&buffer[field], &offset, sizeof(offset));
}

constexpr size_t kWriteOffset = offsetof(LogBufferHeader, write_offset);
constexpr size_t kReadOffset = offsetof(LogBufferHeader, read_offset);

}  // namespace

CLoggerSharedBuffer* CLoggerSharedBuffer::current_ = nullptr;

bool CLoggerSharedBuffer::IsUsable(size_t total_size, size_t slot_size) {
  return slot_size >= sizeof(LogBufferHeader) && slot_size <= total_size / 2 &&
         total_size <= UINT32_MAX;
}

CLoggerSharedBuffer::CLoggerSharedBuffer(VSNPrintFunction formatter, std::span<std::byte> buffer,
                                         uint32_t slot_size)
    : CLogger(PrintSharedBuffer, formatter),
      buffer_(buffer),
      slot_size_(slot_size),
      write_offset_(slot_size) {
  VRN_ASSERT(IsUsable(buffer.size(), slot_size));
  StoreOffset(buffer_, kWriteOffset, slot_size);
  StoreOffset(buffer_, kReadOffset, slot_size);
  current_ = this;
  outputs = {PrintSharedBuffer, PrintSharedBuffer, DebugPrintSharedBuffer, ErrorPrintSharedBuffer,
             AssertPrintSharedBuffer};
}

CLoggerSharedBuffer::~CLoggerSharedBuffer() {
  if (current_ == this) current_ = nullptr;
}

int CLoggerSharedBuffer::PrintSharedBuffer(const char* format, va_list arguments) {
  if (current_ == nullptr) return 0;
  const int length = vsnprint(current_->Slot(), current_->slot_size_, format, arguments);
  current_->Advance();
  return length;
}

int CLoggerSharedBuffer::DebugPrintSharedBuffer(const char* prefix, const char* source, size_t line,
                                                const char* format, va_list arguments) {
  return LineSharedBuffer(prefix, source, line, format, arguments);
}

int CLoggerSharedBuffer::ErrorPrintSharedBuffer(const char* prefix, const char* source, size_t line,
                                                const char* format, va_list arguments) {
  return LineSharedBuffer(prefix, source, line, format, arguments);
}

int CLoggerSharedBuffer::AssertPrintSharedBuffer(const char* prefix, const char* source,
                                                 size_t line, const char* format,
                                                 va_list arguments) {
  return LineSharedBuffer(prefix, source, line, format, arguments);
}

int CLoggerSharedBuffer::LineSharedBuffer(const char* prefix, const char* source, size_t line,
                                          const char* format, va_list arguments) {
  if (current_ == nullptr) return 0;
  const int length = BuildMessageString(current_->Slot(), current_->slot_size_, prefix, source,
                                        line, format, arguments);
  if (length != 0) current_->Advance();
  return length;
}

char* CLoggerSharedBuffer::Slot() const { return reinterpret_cast<char*>(&buffer_[write_offset_]); }

/// The slot after the one at `offset`. A partial slot at the buffer's end is not used.
uint32_t CLoggerSharedBuffer::Next(uint32_t offset) const {
  const size_t next = size_t{offset} + slot_size_;
  return next + slot_size_ <= buffer_.size() ? static_cast<uint32_t>(next) : slot_size_;
}

void CLoggerSharedBuffer::Advance() {
  write_offset_ = Next(write_offset_);
  if (LoadOffset(buffer_, kReadOffset) == write_offset_)
    StoreOffset(buffer_, kReadOffset, Next(write_offset_));
  hal::MemoryBarrier();
  StoreOffset(buffer_, kWriteOffset, write_offset_);
}

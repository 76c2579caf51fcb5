// Host data files through the back channel's file requests.
#include "q6isp/common/misc/CDebugUtility.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "q6isp/common/framework/CRPCClient.h"
#include "vrn/os/heap.h"
#include "vrn/os/owned.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/common/misc/CDebugUtility";
constexpr int kNoInstanceLevel = 10;

using q6isp::wire::sCIspCmdBackChannelDbgRPCFileInfo;

CRPCClient* BackChannel() { return CRPCClient::instance; }

/// The length of `name` up to `limit` bytes.
uint32_t NameLength(const char* name, size_t limit) {
  return static_cast<uint32_t>(strnlen(name, limit));
}

/// A file-information record for the first `length` bytes of `name`.
sCIspCmdBackChannelDbgRPCFileInfo InfoRecord(const char* name, size_t length) {
  sCIspCmdBackChannelDbgRPCFileInfo info{};
  const size_t copied = std::min<size_t>(length, sCIspCmdBackChannelDbgRPCFileInfo::kMaxName);
  std::memcpy(info.name, name, copied);
  info.name_length = static_cast<uint32_t>(length);
  return info;
}

}  // namespace

CDebugUtility::CDebugUtility(const char* name, CObject* parent) : CObject(name, parent) {
  nameLock_ = CResourcePool::instance->Acquire();
  KS_defres(nameLock_, 1);
  receivedFrames = 0;
  finishedFrames = 0;
  instance = this;
}

CDebugUtility::~CDebugUtility() {
  if (instance == this) instance = nullptr;
  _vrnFree(workBuffer_);
  (void)CResourcePool::instance->Return(nameLock_);
}

int CDebugUtility::InstanceDbgLevel() {
  return instance != nullptr ? instance->DbgLevelGet() : kNoInstanceLevel;
}

int CDebugUtility::loadDataFile(const char* name, unsigned long maxNameLength, void* buffer,
                                unsigned long size) {
  if (BackChannel() != nullptr &&
      BackChannel()->FileRead(name, NameLength(name, maxNameLength), buffer,
                              static_cast<uint32_t>(size), 0) == 0) {
    return 1;
  }
  VRN_ERROR("CRPCClient is not up yet\n");
  return 0;
}

int CDebugUtility::saveDataFile(const char* name, unsigned long maxNameLength, const void* buffer,
                                unsigned long size) {
  if (BackChannel() == nullptr) return 0;
  return BackChannel()->FileWrite(name, NameLength(name, maxNameLength), buffer,
                                  static_cast<uint32_t>(size), false) == 0
             ? 1
             : 0;
}

int CDebugUtility::getFileSize(const char* name, unsigned long nameLength, unsigned long& size) {
  size = 0;
  if (BackChannel() == nullptr) return 0;
  sCIspCmdBackChannelDbgRPCFileInfo info = InfoRecord(name, nameLength);
  if (BackChannel()->FileInfo(&info) != 0) return 0;
  size = info.word196;
  return 1;
}

int CDebugUtility::saveDebugFile(const void* buffer, unsigned long size, const char* format, ...) {
  if (instance == nullptr) return -1;
  char name[kNameBytes];
  va_list arguments;
  va_start(arguments, format);
  (void)vsnprintf(name, sizeof(name), format, arguments);
  va_end(arguments);
  if (BackChannel() != nullptr) {
    (void)BackChannel()->FileWrite(name, NameLength(name, sizeof(name)), buffer,
                                   static_cast<uint32_t>(size), false);
  }
  return 0;
}

size_t CDebugUtility::FormatName(const char* format, va_list arguments) {
  std::memset(nameBuffer_, 0, sizeof(nameBuffer_));
  (void)vsnprintf(nameBuffer_, sizeof(nameBuffer_), format, arguments);
  return strnlen(nameBuffer_, sizeof(nameBuffer_));
}

int CDebugUtility::fileWrite(const void* buffer, unsigned long size, const char* format, ...) {
  if (buffer == nullptr || size == 0) {
    VRN_ERROR("FileWrite invalid file %s", format);
    return -1;
  }
  CScopedLock guard(nameLock_);
  va_list arguments;
  va_start(arguments, format);
  const size_t length = FormatName(format, arguments);
  va_end(arguments);
  if (BackChannel() == nullptr) return -1;
  return BackChannel()->FileWrite(nameBuffer_, static_cast<uint32_t>(length), buffer,
                                  static_cast<uint32_t>(size), false) == 0
             ? 0
             : -1;
}

int CDebugUtility::fileRead(void* buffer, unsigned long size, const char* format, ...) {
  if (buffer == nullptr || size == 0) {
    VRN_ERROR("FileRead invalid file %s", format);
    return -1;
  }
  CScopedLock guard(nameLock_);
  va_list arguments;
  va_start(arguments, format);
  const size_t length = FormatName(format, arguments);
  va_end(arguments);
  if (BackChannel() != nullptr &&
      BackChannel()->FileRead(nameBuffer_, static_cast<uint32_t>(length), buffer,
                              static_cast<uint32_t>(size), 0) == 0) {
    return 0;
  }
  VRN_ERROR("CRPCClient is not up yet\n");
  return -1;
}

int CDebugUtility::fileInfo(unsigned long& size, const char* format, ...) {
  size = 0;
  CScopedLock guard(nameLock_);
  va_list arguments;
  va_start(arguments, format);
  (void)FormatName(format, arguments);
  va_end(arguments);
  if (BackChannel() == nullptr) return -1;
  sCIspCmdBackChannelDbgRPCFileInfo info = InfoRecord(nameBuffer_, kNameBytes);
  if (BackChannel()->FileInfo(&info) != 0) return -1;
  size = info.word196;
  return 0;
}

/*
 * Carries firmware data into host files by handing memory addresses to CRPCClient, which must
 * exist before either writer can succeed. saveDataFile passes the caller's memory on as it is,
 * while fileWrite formats the name into a member buffer and copies the data into a temporary
 * block, both under the mutex. The self-test runs the same path: TestFile asks for a size, reads
 * the file into a block and sends it back through fileWrite.
 */
#include "ombrelfw/bryx/common/Debug/CDebugUtility.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hal/memory.h"
#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"

namespace {

constexpr char kLogSource[] = "./bryx/common/Debug/CDebugUtility";
constexpr uint32_t kWriteTag = 0x46575254;  // 'FWRT'
constexpr uint32_t kTestTag = 0x4D495343;   // 'MISC'
constexpr int kPasses = 100;

struct FileDesc {
  const char* name;
  uint32_t nameLen;
  uint32_t sizeRef;
  uint32_t size;
  void* pData;
};

/// A block of shared memory for the duration of one use.
class SharedBlock {
 public:
  SharedBlock(size_t size, uint32_t tag) : block_(CSharedMemory::instance->Malloc(size, tag)) {}
  ~SharedBlock() { CSharedMemory::instance->Free(block_); }
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;
  // Null when the allocation failed, so users test this before they touch the memory.
  std::byte* data() const { return block_ ? hal::ResolveAs<std::byte>(block_) : nullptr; }

 private:
  hal::Address block_;
};

}  // namespace

CDebugUtility::CDebugUtility(const char* name, CObject* parent) : CObject(name, parent) {
  VRN_ASSERT_TEXT(nullptr == instance, "__null == instance");
  VRN_ASSERT_TEXT(mutex_ != (os::Mutex)0, "mutex != (VRNMUTEX) 0");
  instance = this;
}

CDebugUtility::~CDebugUtility() {
  delete[] static_cast<std::byte*>(buffer_);
  instance = nullptr;
}

int CDebugUtility::InstanceDbgLevel() { return instance ? instance->DbgLevelGet() : 10; }

int CDebugUtility::saveDataFile(const char* name, size_t maxNameLen, const void* data,
                                uint32_t length) {
  if (CRPCClient::instance == nullptr) {
    VRN_ERROR("CRPCClient is not up yet\n");
    return 0;
  }
  // The length is bounded by maxNameLen, so a name that fills its field without a terminator is
  // not read past its end.
  const auto nameLen = static_cast<uint32_t>(strnlen(name, maxNameLen));
  (void)CRPCClient::instance->FileWrite(name, nameLen, data, length, 0);
  return 1;
}

bool CDebugUtility::fileWrite(const void* data, uint32_t length, const char* nameFormat, ...) {
  if (data == nullptr || length == 0) {
    VRN_ERROR("FileWrite invalid file %s", nameFormat);
    return false;
  }
  // Held until FileWrite returns, because fileName_ is one buffer for all callers: a second call
  // would otherwise overwrite the name while the first still uses it.
  CScopedLock lock(mutex_);
  va_list arguments;
  va_start(arguments, nameFormat);
  // Names longer than 127 characters are cut to fit.
  std::vsnprintf(fileName_, sizeof fileName_, nameFormat, arguments);
  va_end(arguments);
  const SharedBlock copy(length, kWriteTag);
  if (copy.data() == nullptr || CRPCClient::instance == nullptr) {
    if (DbgLevelGet() >= vrn::kErrorLevel) CLogger::Print("CRPCClient is not up yet\n");
    return false;
  }
  std::memcpy(copy.data(), data, length);
  (void)CRPCClient::instance->FileWrite(fileName_, static_cast<uint32_t>(std::strlen(fileName_)),
                                        copy.data(), length, 0);
  return true;
}

namespace {

/// Reads one reference file into shared memory and writes it back under "ref<pass>/".
void TestFile(FileDesc& file, int pass) {
  CRPCClient* const client = CRPCClient::instance;
  const int level = CDebugUtility::InstanceDbgLevel();
  // FileInfo fills in file.size, which then sets the size of the block, the read and the write.
  if (client == nullptr || client->FileInfo(file.name, file.nameLen, &file.size) != 0) {
    VRN_LOG_AT(level, vrn::kErrorLevel, "ERR: ", "CRPCClient is down");
    VRN_ASSERT_TEXT(false, "rc == true");
  }
  VRN_ASSERT_TEXT(file.size == file.sizeRef, "fileDescs[i].size == fileDescs[i].sizeRef");
  const SharedBlock data(file.size, kTestTag);
  file.pData = data.data();
  VRN_ASSERT_TEXT(file.pData != nullptr, "fileDescs[i].pData != nullptr");
  // Clearing the block first keeps leftovers in reused memory from passing for file contents.
  std::memset(file.pData, 0, file.size);
  if (client->FileRead(file.name, file.nameLen, file.pData, file.size, 0) != 0) {
    if (level >= vrn::kErrorLevel) CLogger::Print("CRPCClient is not up yet\n");
    VRN_LOG_AT(level, vrn::kErrorLevel, "ERR: ", "Load %s failed", file.name);
    VRN_ASSERT_TEXT(false, "rc == 1");
  }
  (void)CDebugUtility::instance->fileWrite(file.pData, file.size, "ref%d/%s", pass, file.name);
  // The block is freed on return, so the descriptor, which lives on into the next pass, must not
  // keep the pointer.
  file.pData = nullptr;
}

}  // namespace

void CDebugUtilityRPCTest() {
  FileDesc fileDescs[] = {
      {"operationbuf.bin", 16, 320, 0, nullptr}, {"actionbuf.bin", 13, 832, 0, nullptr},
      {"iobuf0.bin", 10, 256000, 0, nullptr},    {"iobuf1.bin", 10, 1433600, 0, nullptr},
      {"iobuf2.bin", 10, 200704, 0, nullptr},
  };
  // The constructor stores the object in instance, which TestFile writes through, so the result of
  // new can be dropped.
  if (CDebugUtility::instance == nullptr) (void)new CDebugUtility("myDbg", nullptr);
  for (int pass = 0; pass < kPasses; ++pass) {
    for (FileDesc& file : fileDescs) TestFile(file, pass);
  }
}

// A small system-service layer over the framework: locks, counting semaphores and message queues
// named by ids into fixed tables, and a table of memory objects. Checks print and go on
// (check_abort); only an id beyond its table stops the firmware.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/os/os.h"

namespace ombrel::ssi {

using mutexId = os::Mutex;
using semaId_t = int32_t;
using msgQId_t = int32_t;

inline constexpr mutexId mutexId_Invalid = -1;
inline constexpr semaId_t semaId_Invalid = -1;
inline constexpr msgQId_t msgQId_Invalid = -1;
inline constexpr size_t MAXSEMANBR = 64;
inline constexpr size_t MAXMSGQNBR = 64;
inline constexpr size_t MAXMEMOBJNBR = 64;

/// Prints "%s/%d assertion failed: %s\n" when `condition` is false, and goes on. Answers it.
bool check_abort(bool condition, const char* path, int line, const char* text);
#define SSI_CHECK(condition) SSI_CHECK_TEXT(condition, #condition)
/// As SSI_CHECK, printing `text`, the layer's own wording of the condition.
#define SSI_CHECK_TEXT(condition, text) \
  ::ombrel::ssi::check_abort((condition), kSsiSource, __LINE__, (text))

/// Creates the tables.
void eispVrnInit();
void eispVrnDeInit();

void mutexInit();
void mutexDeInit();
/// A recursive lock of the framework's pool, or mutexId_Invalid.
mutexId mutexCreate(const void* attributes = nullptr);
int mutexTake(mutexId mutex);
/// Does nothing unless the caller holds the lock.
int mutexGive(mutexId mutex);
int mutexDelete(mutexId mutex);

void semaInit();
void semaDeInit();
semaId_t semaCreate(int64_t initialCount);
int semaGive(semaId_t id);
/// 0 once the count was taken; -1 without waiting when it is 0.
int semaTake(semaId_t id, bool wait);
int semaDelete(semaId_t id);

void msgQInit();
void msgQDeInit();
/// Holds `depth` messages of up to `width` bytes.
msgQId_t msgQCreate(uint32_t width, uint32_t depth);
/// Waits while the queue is full.
int msgQSend(msgQId_t id, const void* message, uint32_t size);
/// -1 at once when the queue is empty; else copies `width` bytes and sets `size` to it.
int msgQRecv(msgQId_t id, void* buffer, uint32_t* size, int unused = 0);
int msgQDelete(msgQId_t id);

void memObjectInit();
void memObjectDeInit();

/// A print point that prints nothing.
inline void debug(const char*) {}

}  // namespace ombrel::ssi

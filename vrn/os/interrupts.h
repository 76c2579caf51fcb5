// Interrupt dispatch, the doorbells towards the host and the scratch registers shared with it.
// The tables are the same everywhere; each port derives the CPlatform... classes that reach its
// hardware. Handlers run with interrupts masked: they neither block nor log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CObject.h"
#include "vrn/os/pools.h"

enum class eExternalInterruptTriggerMode : int {
  kMode0 = 0,
  kMode1 = 1,
  kMode2 = 2,
  kMode3 = 3,
};

/// The handlers of every interrupt number, in groups of 32 lines with five handlers a line.
class CISRManagerBase : public CObject {
 public:
  /// Answers non-zero when the interrupt was its own.
  using Handler = int (*)(void* argument);
  using NumberedHandler = int (*)(void* argument, int number);
  static constexpr int kLinesPerGroup = 32;
  static constexpr int kHandlersPerLine = 5;

  CISRManagerBase(const char* name, CObject* parent, int groups);
  ~CISRManagerBase() override;

  /// Answers a handle for Unregister(); 0 when the line is full or does not exist. The newest
  /// handler of a line runs first.
  virtual int Register(int number, Handler handler, void* argument);
  int Register(int number, NumberedHandler handler, void* argument);
  virtual void Unregister(int handle);

  virtual int PendingInterrupts() { return 0; }
  virtual void Mask(int /*number*/) {}
  virtual void Unmask(int /*number*/) {}
  virtual void SetExtIntSource(int /*pin*/) {}
  virtual void SetExtIntMode(int /*number*/, eExternalInterruptTriggerMode) {}
  virtual void ExtIntMask(int /*number*/) {}
  virtual void ExtIntUnmask(int /*number*/) {}
  virtual void ServiceRoutine() {}

  void Stats(vrn::PrintFunction print, const char* title, bool delimited) const;
  int Info() const override;

 protected:
  /// Counts the interrupt and calls all of its handlers.
  void Dispatch(int number);
  bool HasHandler(int number) const;
  /// The interrupt that a handle of Register() belongs to.
  static int NumberOf(int handle);
  virtual void LogHandled(int /*number*/) {}

 private:
  struct Slot;
  struct Line;
  struct Group;

  Line* LineOf(int number) const;
  int Attach(int number, Handler plain, NumberedHandler numbered, void* argument);

  const int group_count_;
  Group* groups_;
};

class CISRManager : public CISRManagerBase {
 public:
  CISRManager(const char* name, CObject* parent, int groups)
      : CISRManagerBase(name, parent, groups) {
    instance = this;
  }
  ~CISRManager() override { instance = nullptr; }

  void RegisterIRQ() {}

  static inline CISRManager* instance = nullptr;
};

/// Doorbells, by bit: Set() rings the host, Clear() acknowledges the host's ring.
class CIPIManager : public CObject {
 public:
  CIPIManager(const char* name, CObject* parent) : CObject(name, parent) { instance = this; }
  ~CIPIManager() override { instance = nullptr; }

  virtual void Set(unsigned bit) = 0;
  virtual void Clear(unsigned bit) = 0;
  virtual int Pending(unsigned bit) = 0;
  /// The interrupt number that the host's ring of `bit` raises.
  virtual int InterruptOf(unsigned bit) const = 0;

  static inline CIPIManager* instance = nullptr;
};

/// The 32-bit scratch registers that the host and the firmware both read and write.
class CGPIOManager : public CObject {
 public:
  CGPIOManager(const char* name, CObject* parent, size_t registers)
      : CObject(name, parent), registers_(registers) {
    instance = this;
  }
  ~CGPIOManager() override { instance = nullptr; }

  virtual uint32_t Read(size_t index) = 0;
  virtual void Write(size_t index, uint32_t value) = 0;
  int Info() const override;

  static inline CGPIOManager* instance = nullptr;

 private:
  const size_t registers_;
};

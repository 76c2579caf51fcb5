// The camera board's UART, polled or with interrupts.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "hal/registers.h"
#include "vrn/core/CObject.h"
#include "vrn/core/heap_array.h"
#include "vrn/os/interrupts.h"
#include "vrn/os/os.h"

class CSerial : public CObject {
 public:
  using CObject::CObject;

  virtual void Init(uint64_t reference_hz, uint64_t baud) = 0;
  /// Waits for a character.
  virtual int GetChar() = 0;
  /// 0 when none comes within a few polls.
  virtual int GetAvailableChar() = 0;
  virtual void PutChar(int character) = 0;

  /// A console device, whose context is a CSerial.
  static void PutChar(int character, void* port) {
    static_cast<CSerial*>(port)->PutChar(character);
  }
};

class CSerialQz final : public CSerial {
 public:
  static constexpr int kNoInterrupt = -1;

  CSerialQz(const char* name, CObject* parent, hal::Address base,
            int transmit_interrupt = kNoInterrupt, int receive_interrupt = kNoInterrupt,
            int error_interrupt = kNoInterrupt);

  void Init(uint64_t reference_hz, uint64_t baud) override { Init(reference_hz, baud, false); }
  void Init(uint64_t reference_hz, uint64_t baud, bool loop_back);
  int GetChar() override;
  int GetAvailableChar() override;
  void PutChar(int character) override;

  /// Both answer how many bytes they moved. With the direction's interrupt they never wait.
  size_t Read(char* buffer, size_t size);
  size_t Write(const char* buffer, size_t size);

  /// Every interrupt signals it; 0 for none.
  void SemaphoreSet(os::Semaphore semaphore) { semaphore_ = semaphore; }
  int Info() const override;

 private:
  static constexpr size_t kRingSize = 2048;

  /// A handler's registration, if there is an interrupt for it.
  class Interrupt {
   public:
    Interrupt(int number, CISRManager::Handler handler, void* argument);
    ~Interrupt();
    explicit operator bool() const { return number_ != kNoInterrupt; }
    void Unmask() const { CISRManager::instance->Unmask(number_); }

   private:
    int number_;
    int handle_;
  };

  template <void (CSerialQz::*kServe)()>
  static int Handle(void* port);
  void OnReceive();
  void OnTransmit();
  void OnError();

  uint32_t EnableInterrupts();
  unsigned ReceiveCount() const;
  bool CanReceive() const;

  const hal::Window registers_;
  uint32_t last_error_ = 0;
  os::Semaphore semaphore_ = 0;
  /// The receive handler alone moves the write index, and Read() alone the read index.
  vrn::HeapArray<char> ring_;
  std::atomic<size_t> read_index_ = 0;
  std::atomic<size_t> write_index_ = 0;
  const Interrupt transmit_, receive_, error_;
};

// The same UART without an object, polled.
void BSP_serial_init(uint64_t reference_hz, uint64_t baud);
void BSP_putchar(int character);

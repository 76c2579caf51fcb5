// A token that the two processors pass to each other. Neither call has a time-out.
#pragma once

#include "vrn/core/CObject.h"
#include "vrn/os/owned.h"

class CIPSynchro : public CObject {
 public:
  ~CIPSynchro() override;

  /// Waits for the token and takes it.
  virtual void TokenGet() = 0;
  virtual void TokenGive() = 0;
  int Info() const override;

  static inline CIPSynchro* instance = nullptr;

 protected:
  CIPSynchro(const char* name, CObject* parent, bool signalled);

 private:
  os::OwnedSemaphore semaphore_;
};

/// The token lies in a scratch register, which start-up must be done with.
class CIPSynchroReal final : public CIPSynchro {
 public:
  CIPSynchroReal(const char* name, CObject* parent);

  void TokenGet() override;
  /// Waits until the previous token has been taken.
  void TokenGive() override;
};

/// For an image that plays both ends.
class CIPSynchroFake final : public CIPSynchro {
 public:
  CIPSynchroFake(const char* name, CObject* parent) : CIPSynchro(name, parent, true) {}

  void TokenGet() override { os::Wait(token_); }
  void TokenGive() override { os::Signal(token_); }
  int Info() const override;

 private:
  os::OwnedSemaphore token_;
};

// Mailbox endpoints: 64-bit messages to and from the host, on numbered endpoints.
//
// The host starts and stops each endpoint. Sending needs it started; receiving does not. Any thread
// may send and receive, and so may an interrupt handler if it does not wait.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/time.h"
#include "kernel/dev/timeout.h"
#include "kernel/status.h"

struct mrl_workloop;

/// Names one endpoint of one route. On route 0 it is simply the endpoint's number.
class mrl_endpoint_handle {
 public:
  constexpr mrl_endpoint_handle(uint32_t route_and_number) : value_(route_and_number) {}
  constexpr mrl_endpoint_handle(uint32_t route, uint8_t number)
      : value_(route << kRouteShift | number) {}

  constexpr uint32_t route() const { return value_ >> kRouteShift; }
  constexpr uint8_t number() const { return static_cast<uint8_t>(value_); }
  constexpr bool operator==(const mrl_endpoint_handle&) const = default;

 private:
  static constexpr int kRouteShift = 8;
  uint32_t value_;
};

/// Runs in the receive interrupt. True consumes the message; false leaves it in the endpoint's
/// queue, for a thread that the handler has woken.
using mrl_endpoint_handler = bool (*)(void* argument, uint64_t message);

/// Builds route 0 from the image's endpoint table and sets up the kernel's own endpoints. Called by
/// the platform device, once the mailboxes are initialised.
MRL_status _mrl_mbi_init();

/// Gives route 0 the log of recent messages that a crash log shows.
MRL_status _mrl_mbi_log_create();

/// The work loop of the kernel's endpoints. An image may add event sources of its own.
mrl_workloop* _mrl_mbi_workloop();

/// The endpoint that has this name in the image's table.
std::optional<mrl_endpoint_handle> MRL_mbi_endpoint_find(std::string_view name);

/// Replaces the endpoint's handler. Without one, every message is queued.
MRL_status MRL_mbi_endpoint_attach(mrl_endpoint_handle handle, mrl_endpoint_handler handler,
                                   void* argument);

/// Sets the handler aside, so that messages collect in the queue.
MRL_status MRL_mbi_endpoint_detach(mrl_endpoint_handle handle);

/// Gives the collected messages to the handler that was set aside, oldest first and on the calling
/// thread, and puts it back. Nothing that arrives meanwhile overtakes them.
MRL_status MRL_mbi_endpoint_replay(mrl_endpoint_handle handle);

/// Succeeds once the message is in the outbound FIFO. The time-out bounds the whole call: the wait
/// for the host to start the endpoint (`MRL_ST_NOT_READY`) and the wait for room (`MRL_ST_FULL`
/// without waiting, else `MRL_ST_TIMED_OUT`).
MRL_status MRL_mbi_endpoint_send_msg(mrl_endpoint_handle handle, uint64_t message,
                                     base::Micros timeout);

/// Takes the oldest queued message: `MRL_ST_EMPTY` without waiting, else `MRL_ST_TIMED_OUT`.
MRL_status MRL_mbi_endpoint_receive_msg(mrl_endpoint_handle handle, uint64_t* message,
                                        base::Micros timeout);
MRL_status MRL_mbi_endpoint_try_receive_msg(mrl_endpoint_handle handle, uint64_t* message);

/// Marks the endpoint started and wakes the senders that wait for that.
MRL_status _mrl_mbi_endpoint_notify(mrl_endpoint_handle handle);
/// The opposite: senders wait, or fail, until the endpoint is started again.
MRL_status _mrl_mbi_endpoint_close(mrl_endpoint_handle handle);

/// Starts or stops a route's pair of mailboxes.
MRL_status _mrl_mbi_route_set_enabled(uint32_t route, bool on);

/*
 * Opens a listening socket on the loopback interface and starts gdb on the terminal with orders to
 * connect to it; whoever is handed the socket's descriptor does the accepting. The socket listens
 * before gdb starts, so an early connection waits in its queue. The rig ignores SIGINT until the
 * destructor has seen gdb end.
 */
#include "rig/cores/emulator/debugger.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include "rig/board/failure.h"
#include "rig/cores/emulator/system_call.h"

namespace rig::emulator {
namespace {

Descriptor ListenOnAnyLocalPort() {
  Descriptor listener(Checked(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket"));
  // The port is left at zero, so bind picks a free one, which PortOf then reads back.
  const sockaddr_in local{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  Checked(bind(listener.number(), reinterpret_cast<const sockaddr*>(&local), sizeof local), "bind");
  Checked(listen(listener.number(), 1), "listen");
  return listener;
}

unsigned PortOf(const Descriptor& listener) {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  Checked(getsockname(listener.number(), reinterpret_cast<sockaddr*>(&local), &size),
          "getsockname");
  return ntohs(local.sin_port);
}

std::vector<std::string> GdbCommand(const std::string& image_path, unsigned port, uint64_t entry) {
  // clang-format off
  return {"gdb-multiarch", "--quiet", image_path,
          "-ex", "set remotetimeout 60",
          "-ex", Format("target remote 127.0.0.1:%u", port),
          "-ex", Format("tbreak *%#lx", entry),
          "-ex", "set breakpoint pending off",
          "-ex", "break hal::Stop",
          "-ex", "continue"};
  // clang-format on
}

}  // namespace

// Members initialise in the order of their declaration, so gdb starts before SIGINT is ignored; a
// child started afterwards would inherit the ignoring.
Debugger::Debugger(const std::string& image_path, uint64_t entry)
    : socket_(ListenOnAnyLocalPort()),
      gdb_({.command = GdbCommand(image_path, PortOf(socket_), entry), .interactive = true}),
      interrupt_handler_(std::signal(SIGINT, SIG_IGN)) {  // Ctrl-C is now meant for gdb.
  in_use_ = true;
}

Debugger::~Debugger() {
  gdb_.Wait();
  std::signal(SIGINT, interrupt_handler_);
  in_use_ = false;
}

}  // namespace rig::emulator

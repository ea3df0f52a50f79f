// One TCP connection of a node: socket set-up, the TLS session over it, and
// the watchdog that bounds the whole exchange.
//
//   auto fd = connect_tcp(address, timing.connect);      // 2 s
//   configure(*fd, timing.io);                           // blocking, 8 s per read or write
//   auto tls = TlsConnection::client(*fd, *configs.client);
//   tls->handshake();                                    // the verifier checks the peer
//   Deadline deadline = *Deadline::start(tls->fd(), timing.connection);   // 120 s in all
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "lan-transfer/address.h"
#include "lan-transfer/codes.h"
#include "lan-transfer/identity.h"
#include "lan-transfer/wire.h"

struct ssl_st;

namespace lan_transfer {

// Makes the socket blocking with read and write time-outs of `io` each and
// switches on TCP no-delay; "handoff.connection" on the first failure.
Status configure(int fd, std::chrono::milliseconds io);

// A TCP connection to a local address within `timeout`; "handoff.connection"
// for an address outside the local ranges or any failure.
Result<int> connect_tcp(const SocketAddress& address, std::chrono::milliseconds timeout);

// A TLS 1.3 session over a socket it owns (closed on destruction).
class TlsConnection : public Stream {
 public:
  enum class Step { done, want_read, want_write, failed };

  static Result<std::unique_ptr<TlsConnection>> server(int fd, const TlsConfig& config);
  static Result<std::unique_ptr<TlsConnection>> client(int fd, const TlsConfig& config);
  ~TlsConnection() override;
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  // Drives the handshake on a blocking socket; "handoff.authentication" when
  // it fails (a refused certificate included).
  Status handshake();
  // One step on a non-blocking socket, for a stage that runs many at once.
  Step handshake_step();
  // The peer's end-entity certificate (DER), once the handshake is done.
  std::optional<Bytes> peer_certificate() const;
  // Up to `into.size()` bytes; 0 only at the end of the stream.
  Result<std::size_t> read_some(std::span<std::uint8_t> into);

  Status read_exact(std::span<std::uint8_t> into) override;
  Status write_all(std::span<const std::uint8_t> bytes) override;
  Status flush() override { return Ok{}; }

  int fd() const { return fd_; }

 private:
  TlsConnection(int fd, ssl_st* ssl) : fd_(fd), ssl_(ssl) {}
  int fd_;
  ssl_st* ssl_;
};

// The watchdog of one connection: a thread that owns a duplicate of the
// socket and shuts it down in both directions when `limit` runs out or the
// Deadline is dropped, so no blocked read or write outlives the limit.
// `finish` releases the watchdog without the shutdown.
class Deadline {
 public:
  // "handoff.connection" when the socket cannot be duplicated,
  // "handoff.unavailable" when the watchdog thread cannot start.
  static Result<Deadline> start(int fd, std::chrono::milliseconds limit);
  Deadline(Deadline&&) = default;
  Deadline& operator=(Deadline&&) = default;
  ~Deadline();
  void finish();

 private:
  struct State;
  explicit Deadline(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace lan_transfer

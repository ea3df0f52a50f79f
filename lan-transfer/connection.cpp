/*
 * Opens TCP connections to local addresses, runs TLS sessions over them and cuts off an exchange
 * that lasts too long. A socket from connect_tcp is non-blocking; configure gives it the blocking
 * mode and time-outs that the handshake, read and write loops rely on. The session owns the
 * descriptor from the moment it is asked for, even if its creation fails. Deadline works beside it
 * from a thread of its own, through a duplicate descriptor, so its shutdown reaches a call blocked
 * in another thread.
 */
#include "lan-transfer/connection.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <signal.h>
#include <time.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lan_transfer {
namespace {

Error connection_error(std::string detail) { return fail(codes::connection, std::move(detail)); }

// A write to a socket the peer has closed raises SIGPIPE, which would end
// the whole program. While a TLS call runs the signal is blocked in this
// thread, and one it raised is taken from the thread's pending set before
// the old mask returns.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was pending before the guard is not ours to consume, so the destructor leaves
    // it in place.
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeGuard() {
    if (!was_pending_) {
      const timespec zero{0, 0};
      // The zero time-out makes this a poll: it ends at once when no SIGPIPE is pending.
      while (sigtimedwait(&pipe_, nullptr, &zero) > 0) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t old_{};
  bool was_pending_ = false;
};

bool set_blocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  // F_SETFL replaces all status flags, so the others are carried over.
  return fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}

timeval to_timeval(std::chrono::milliseconds d) {
  // 1500 ms becomes 1 s and 500000 µs. A zero duration gives a zero timeval, which the socket
  // options take as no time-out at all.
  return timeval{static_cast<time_t>(d.count() / 1000), static_cast<suseconds_t>((d.count() % 1000) * 1000)};
}

// Takes over `fd` on success and failure alike. `wrap` comes from the caller because the
// TlsConnection constructor is private and a lambda inside a member can reach it.
Result<std::unique_ptr<TlsConnection>> make_session(int fd, const TlsConfig& config, bool server,
                                                    std::unique_ptr<TlsConnection> (*wrap)(int, SSL*)) {
  SSL* ssl = SSL_new(config.context());
  if (ssl == nullptr || SSL_set_fd(ssl, fd) != 1 || (!server && (SSL_set_tlsext_host_name(ssl, kServerName) != 1))) {
    // SSL_free accepts null, so one branch serves all the failures above.
    SSL_free(ssl);
    close(fd);
    return fail(codes::authentication, "no TLS session");
  }
  if (server) {
    SSL_set_accept_state(ssl);
  } else {
    SSL_set_connect_state(ssl);
  }
  return wrap(fd, ssl);
}

}  // namespace

Status configure(int fd, std::chrono::milliseconds io) {
  const timeval t = to_timeval(io);
  const int on = 1;
  // connect_tcp hands over a non-blocking socket, on which the two time-outs would have no effect.
  // On failure `fd` stays open and remains the caller's to close.
  if (!set_blocking(fd, true) || setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) != 0 ||
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t) != 0 ||
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
    return connection_error("socket options cannot be set");
  }
  return Ok{};
}

Result<int> connect_tcp(const SocketAddress& address, std::chrono::milliseconds timeout) {
  if (!local_ip(address)) return connection_error("not a local address");
  const int fd = socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return connection_error("no socket");
  if (connect(fd, address.raw(), address.length()) != 0) {
    if (errno != EINPROGRESS) {
      close(fd);
      return connection_error("connect failed");
    }
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    // A refused connection also makes the socket ready, so a poll result of 1 is not yet success:
    // SO_ERROR holds the outcome. A result of 0 is the time-out.
    if (poll(&p, 1, static_cast<int>(timeout.count())) != 1 ||
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      close(fd);
      return connection_error("connect failed or timed out");
    }
  }
  return fd;
}

Result<std::unique_ptr<TlsConnection>> TlsConnection::server(int fd, const TlsConfig& config) {
  return make_session(fd, config, true,
                      [](int f, SSL* s) { return std::unique_ptr<TlsConnection>(new TlsConnection(f, s)); });
}

Result<std::unique_ptr<TlsConnection>> TlsConnection::client(int fd, const TlsConfig& config) {
  return make_session(fd, config, false,
                      [](int f, SSL* s) { return std::unique_ptr<TlsConnection>(new TlsConnection(f, s)); });
}

TlsConnection::~TlsConnection() {
  // A close_notify only when the session was established; never wait for
  // the peer's.
  SigpipeGuard guard;
  if (SSL_is_init_finished(ssl_)) SSL_shutdown(ssl_);
  SSL_free(ssl_);
  // SSL_set_fd leaves the descriptor with its caller, so SSL_free has not closed it.
  close(fd_);
}

Status TlsConnection::handshake() {
  SigpipeGuard guard;
  for (;;) {
    // SSL_get_error also looks at this thread's error queue; an entry left by an earlier call
    // would make a retry look like a failure.
    ERR_clear_error();
    const int r = SSL_do_handshake(ssl_);
    if (r == 1) return Ok{};
    const int e = SSL_get_error(ssl_, r);
    // When the socket time-out runs out errno is EAGAIN, not EINTR, so a silent peer ends the
    // loop.
    if ((e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_SYSCALL) && errno == EINTR) {
      continue;
    }
    return fail(codes::authentication, "the TLS handshake failed");
  }
}

TlsConnection::Step TlsConnection::handshake_step() {
  SigpipeGuard guard;
  ERR_clear_error();
  const int r = SSL_do_handshake(ssl_);
  if (r == 1) return Step::done;
  // Either want result names the readiness the caller has to poll for before it calls again.
  switch (SSL_get_error(ssl_, r)) {
    case SSL_ERROR_WANT_READ:
      return Step::want_read;
    case SSL_ERROR_WANT_WRITE:
      return Step::want_write;
    default:
      return Step::failed;
  }
}

std::optional<Bytes> TlsConnection::peer_certificate() const {
  X509* x = SSL_get0_peer_certificate(ssl_);
  if (x == nullptr) return std::nullopt;
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_X509 allocates the buffer itself, hence OPENSSL_free after the copy.
  // The certificate is borrowed from the session and must not be freed.
  const int n = i2d_X509(x, &der);
  if (n <= 0) return std::nullopt;
  Bytes out(der, der + n);
  OPENSSL_free(der);
  return out;
}

Result<std::size_t> TlsConnection::read_some(std::span<std::uint8_t> into) {
  if (into.empty()) return std::size_t{0};
  SigpipeGuard guard;
  for (;;) {
    ERR_clear_error();
    std::size_t n = 0;
    if (SSL_read_ex(ssl_, into.data(), into.size(), &n) == 1) return n;
    const int e = SSL_get_error(ssl_, 0);
    // The peer ended the stream properly with a close_notify.
    if (e == SSL_ERROR_ZERO_RETURN) return std::size_t{0};
    // A blocking socket reports its time-out as a retry; only a signal is
    // worth another try.
    if ((e == SSL_ERROR_WANT_READ || e == SSL_ERROR_SYSCALL) && errno == EINTR) continue;
    return connection_error("a read failed or timed out");
  }
}

Status TlsConnection::read_exact(std::span<std::uint8_t> into) {
  while (!into.empty()) {
    auto n = read_some(into);
    if (!n) return n.error();
    // `into` is not empty here, so 0 can only be the end of the stream. For 10 bytes that arrive
    // as 4 and 6, the loop runs twice.
    if (*n == 0) return connection_error("the stream ended early");
    into = into.subspan(*n);
  }
  return Ok{};
}

Status TlsConnection::write_all(std::span<const std::uint8_t> bytes) {
  SigpipeGuard guard;
  while (!bytes.empty()) {
    ERR_clear_error();
    std::size_t n = 0;
    if (SSL_write_ex(ssl_, bytes.data(), bytes.size(), &n) == 1) {
      bytes = bytes.subspan(n);
      continue;
    }
    const int e = SSL_get_error(ssl_, 0);
    // `bytes` has not moved, so the retry passes the same buffer and length, as OpenSSL demands of
    // a repeated write.
    if ((e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_SYSCALL) && errno == EINTR) continue;
    return connection_error("a write failed or timed out");
  }
  return Ok{};
}

// Shared by the Deadline and its detached thread, so it lives until the later of the two is gone.
struct Deadline::State {
  std::mutex mutex;
  std::condition_variable wake;
  bool finished = false;
  bool dropped = false;
};

Result<Deadline> Deadline::start(int fd, std::chrono::milliseconds limit) {
  // The copy has its own number, so the watchdog cannot hit an unrelated socket that reuses `fd`
  // after the session closed it. A shutdown still acts on the one connection behind both.
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return connection_error("the socket cannot be duplicated");
  auto state = std::make_shared<State>();
  try {
    std::thread([state, copy, limit] {
      bool cut = true;
      {
        std::unique_lock lock(state->mutex);
        state->wake.wait_for(lock, limit, [&] { return state->finished || state->dropped; });
        // `finished` wins over `dropped`: after finish() the destructor sets both, and the
        // connection must stay up.
        cut = !state->finished;
      }
      if (cut) shutdown(copy, SHUT_RDWR);
      close(copy);
    }).detach();
  } catch (...) {
    // No thread started, so nobody else will close the copy.
    close(copy);
    return fail(codes::unavailable, "the watchdog thread cannot start");
  }
  return Deadline(std::move(state));
}

void Deadline::finish() {
  // A moved-from Deadline has no state and nothing to release.
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->finished = true;
  state_->wake.notify_all();
}

Deadline::~Deadline() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->dropped = true;
  state_->wake.notify_all();
}

}  // namespace lan_transfer

// Socket addresses of peers and the one rule for which of them a node talks
// to: private, loopback and link-local ranges only.
//
//   auto a = SocketAddress::parse("fe80::1", 4242, 3);   // scope 3
//   if (!local_ip(*a)) refuse();
//   a->text();   // "[fe80::1%3]:4242"
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lan_transfer {

// An IPv4 or IPv6 socket address (with the IPv6 scope for link-local ones).
class SocketAddress {
 public:
  SocketAddress() = default;
  // From a raw socket address of family AF_INET or AF_INET6; nullopt otherwise.
  static std::optional<SocketAddress> from(const sockaddr* address, socklen_t length);
  // From 4 or 16 address bytes, a port and (IPv6 only) a scope id.
  static std::optional<SocketAddress> from_bytes(std::span<const std::uint8_t> ip, std::uint16_t port,
                                                 std::uint32_t scope = 0);
  // From numeric text ("192.168.1.5", "fe80::1").
  static std::optional<SocketAddress> parse(std::string_view ip, std::uint16_t port, std::uint32_t scope = 0);

  int family() const { return storage_.ss_family; }
  const sockaddr* raw() const { return reinterpret_cast<const sockaddr*>(&storage_); }
  socklen_t length() const { return length_; }
  std::uint16_t port() const;
  std::uint32_t scope() const;
  // "a.b.c.d:port" or "[v6%scope]:port"; a stable text for keys and logs.
  std::string text() const;

  bool operator==(const SocketAddress& other) const { return text() == other.text(); }

 private:
  sockaddr_storage storage_{};
  socklen_t length_ = 0;
};

// Whether a node may talk to this address: IPv4 10/8, 172.16/12, 192.168/16,
// 127/8, 169.254/16; IPv6 fc00::/7, fe80::/10, ::1; an IPv4-mapped IPv6
// address by the IPv4 rule. Public, unspecified and multicast addresses fail.
bool local_ip(const SocketAddress& address);
bool local_ip(std::span<const std::uint8_t> ip);

}  // namespace lan_transfer

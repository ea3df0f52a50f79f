/*
 * Converts socket addresses between the raw system form, plain address bytes and numeric text, and
 * tests whether an IP lies in a local range. Text is parsed to bytes first and then takes the same
 * path as bytes given directly. The stored address keeps its port in network byte order, and the
 * family field decides how the storage is read back. Both public range checks end in the same two
 * byte-level tests.
 */
#include "lan-transfer/address.h"

#include <arpa/inet.h>

#include <cstring>

namespace lan_transfer {
namespace {

// Reads four bytes in network order, first octet first. The mask keeps the high four bits of the
// second octet: 31 & 0xF0 is 16 and passes, 32 & 0xF0 is 32 and fails.
bool local_v4(const std::uint8_t* a) {
  return a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) || (a[0] == 192 && a[1] == 168) || a[0] == 127 ||
         (a[0] == 169 && a[1] == 254);
}

bool local_v6(const std::uint8_t* a) {
  static constexpr std::uint8_t kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static constexpr std::uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  // A mapped address is settled here by its last four bytes, so a public IPv4 address does not
  // pass by being written as IPv6.
  if (std::memcmp(a, kMappedPrefix, 12) == 0) return local_v4(a + 12);
  // The masks compare only the prefix bits: 0xBF & 0xC0 is 0x80, so febf:: is still link-local,
  // while fec0:: gives 0xC0 and fails.
  return (a[0] & 0xFE) == 0xFC || (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) || std::memcmp(a, kLoopback, 16) == 0;
}

}  // namespace

std::optional<SocketAddress> SocketAddress::from(const sockaddr* address, socklen_t length) {
  SocketAddress out;
  if (address == nullptr) return std::nullopt;
  // The length is checked against the family's structure before anything is copied, so a truncated
  // address is refused and the copy never reads past what the caller supplied.
  if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    out.length_ = sizeof(sockaddr_in);
  } else if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    out.length_ = sizeof(sockaddr_in6);
  } else {
    return std::nullopt;
  }
  std::memcpy(&out.storage_, address, out.length_);
  return out;
}

// The port is taken in host order and swapped here. The scope is dropped for four-byte addresses.
std::optional<SocketAddress> SocketAddress::from_bytes(std::span<const std::uint8_t> ip, std::uint16_t port,
                                                       std::uint32_t scope) {
  SocketAddress out;
  if (ip.size() == 4) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out.storage_);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    std::memcpy(&v4->sin_addr, ip.data(), 4);
    out.length_ = sizeof(sockaddr_in);
  } else if (ip.size() == 16) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.storage_);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    std::memcpy(&v6->sin6_addr, ip.data(), 16);
    v6->sin6_scope_id = scope;
    out.length_ = sizeof(sockaddr_in6);
  } else {
    return std::nullopt;
  }
  return out;
}

std::optional<SocketAddress> SocketAddress::parse(std::string_view ip, std::uint16_t port, std::uint32_t scope) {
  // inet_pton needs a terminated string, which a string_view does not promise.
  const std::string text(ip);
  std::uint8_t bytes[16];
  if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return from_bytes({bytes, 4}, port);
  if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) return from_bytes({bytes, 16}, port, scope);
  return std::nullopt;
}

// A default-constructed address has family 0 and so answers port 0.
std::uint16_t SocketAddress::port() const {
  if (family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&storage_)->sin_port);
  if (family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_port);
  return 0;
}

std::uint32_t SocketAddress::scope() const {
  return family() == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_scope_id : 0;
}

// Equality compares this text, so the same IPv6 address and port under two scopes are different
// peers. The scope is written as a number, and left out when zero.
std::string SocketAddress::text() const {
  char buffer[INET6_ADDRSTRLEN] = {};
  if (family() == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&storage_)->sin_addr, buffer, sizeof buffer);
    return std::string(buffer) + ":" + std::to_string(port());
  }
  if (family() == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_addr, buffer, sizeof buffer);
    std::string out = "[" + std::string(buffer);
    if (scope() != 0) out += "%" + std::to_string(scope());
    return out + "]:" + std::to_string(port());
  }
  return "";
}

// A span of any other length, an empty one included, is not local.
bool local_ip(std::span<const std::uint8_t> ip) {
  if (ip.size() == 4) return local_v4(ip.data());
  if (ip.size() == 16) return local_v6(ip.data());
  return false;
}

bool local_ip(const SocketAddress& address) {
  if (address.family() == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address.raw());
    return local_v4(reinterpret_cast<const std::uint8_t*>(&v4->sin_addr));
  }
  if (address.family() == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address.raw());
    return local_v6(reinterpret_cast<const std::uint8_t*>(&v6->sin6_addr));
  }
  return false;
}

}  // namespace lan_transfer

/*
 * Checks the local-range rule and the text form of addresses, building each one from numeric text.
 */
#include "lan-transfer/address.h"

#include <gtest/gtest.h>

namespace lan_transfer {
namespace {

// The cases sit on both sides of the range edges, such as second octets 15, 16, 31 and 32 after
// 172, and set mapped IPv6 forms against one without the ffff marker.
TEST(Address, LocalIp) {
  struct Case {
    const char* ip;
    bool local;
  } cases[] = {
      {"10.0.0.1", true},
      {"10.255.255.255", true},
      {"172.15.0.1", false},
      {"172.16.0.1", true},
      {"172.31.255.255", true},
      {"172.32.0.1", false},
      {"192.168.1.5", true},
      {"192.169.0.1", false},
      {"127.0.0.1", true},
      {"169.254.3.4", true},
      {"169.253.0.1", false},
      {"8.8.8.8", false},
      {"0.0.0.0", false},
      {"224.0.0.251", false},
      {"255.255.255.255", false},
      {"::1", true},
      {"::", false},
      {"fc00::1", true},
      {"fd00:77::2", true},
      {"fe80::1", true},
      {"febf::1", true},
      {"fec0::1", false},
      {"2001:db8::1", false},
      {"ff02::fb", false},
      {"::ffff:192.168.1.5", true},
      {"::ffff:8.8.8.8", false},
      {"::192.168.1.5", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ip);
    auto a = SocketAddress::parse(c.ip, 1234);
    // Must be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(local_ip(*a), c.local);
  }
}

// The last check holds that a host name is refused, not looked up.
TEST(Address, TextForms) {
  EXPECT_EQ(SocketAddress::parse("fe80::1", 4242, 3)->text(), "[fe80::1%3]:4242");
  EXPECT_EQ(SocketAddress::parse("192.168.1.5", 80)->text(), "192.168.1.5:80");
  EXPECT_FALSE(SocketAddress::parse("kiv-handoff.local", 80).has_value());
}

}  // namespace
}  // namespace lan_transfer

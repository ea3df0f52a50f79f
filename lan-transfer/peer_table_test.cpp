/*
 * Checks the table's size limit, id order and expiry. Times are computed from a fixed start and
 * passed in, so no test has to sleep.
 */
#include "lan-transfer/peer_table.h"

#include <gtest/gtest.h>

namespace lan_transfer {
namespace {

Peer peer(int i, std::string name = "Device") {
  char id[8];
  // Zero padding makes byte order match numeric order, which is why list[7] below is peer 7.
  std::snprintf(id, sizeof id, "p%03d", i);
  return Peer{id, std::move(name), "linux", "1", 2, SocketAddress::parse("::1", 1)};
}

TEST(PeerTable, HoldsAtMost64PeersButRefreshesKnownOnes) {
  PeerTable table;
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(table.store(peer(i), t0));
  EXPECT_FALSE(table.store(peer(64), t0));
  EXPECT_TRUE(table.store(peer(7, "Renamed"), t0));
  const auto list = table.current(t0, std::chrono::seconds(90));
  ASSERT_EQ(list.size(), 64u);
  EXPECT_EQ(list[7].name, "Renamed");
  EXPECT_EQ(list.front().id, "p000");  // in id order
  EXPECT_EQ(list.back().id, "p063");
}

TEST(PeerTable, ExpiresAt90Seconds) {
  PeerTable table;
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  table.store(peer(1), t0);
  table.store(peer(2), t0);
  table.touch("p002", t0 + std::chrono::seconds(30));
  EXPECT_EQ(table.current(t0 + std::chrono::seconds(89), std::chrono::seconds(90)).size(), 2u);
  // At 90 seconds p001 is exactly 90 old and goes, while p002, touched at 30, is 60 old and stays.
  const auto later = table.current(t0 + std::chrono::seconds(90), std::chrono::seconds(90));
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].id, "p002");
  // Expired entries are gone, and their room is free again.
  for (int i = 3; i < 66; ++i) table.store(peer(i), t0 + std::chrono::seconds(90));
  // The loop offered 63 peers, 3 to 65, which together with p002 fill the table exactly.
  EXPECT_EQ(table.current(t0 + std::chrono::seconds(90), std::chrono::seconds(90)).size(), 64u);
}

}  // namespace
}  // namespace lan_transfer

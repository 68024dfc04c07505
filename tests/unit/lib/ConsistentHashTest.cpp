/*
 * Checks a consistent hash ring and the red-black tree that holds its points. A node gets one
 * point per replica, hashed from its name and the replica number, and a key goes to the node at
 * the smallest point not below the key's own hash. conhash_pick does this in one call and is
 * compared with a slow ordered-map version; other tests drive a ring by hand through conhash_init,
 * conhash_set_node, conhash_add_node, lookups and conhash_fini. Lookups return the address of the
 * caller's node, so a node must outlive its use in the ring.
 */
#include "OvraClientLib/Common/Utils/ConsistentHash/conhash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ovra {
namespace {

TEST(ConsistentHashTest, DefaultHashVectors) {
  struct Case {
    std::string text;
    std::int64_t hash;
  };
  // These values are pinned because a different hash would move the points and send keys to other
  // nodes. The "&&VN" rows have the form of a point's name: node name, "&&VN", replica number.
  const Case cases[] = {{"", 1494218850},        {"a", 649470159},          {"abc", 34757373},
                        {"abc&&VN0", 137660694}, {"abc&&VN15", 1477474009}, {"中", 900917564}};
  for (const auto& c : cases) EXPECT_EQ(conhash_hash_def(c.text), c.hash) << c.text;
}

// Brute-force reference: the smallest point >= hash(key), else the smallest point.
std::string referencePick(const std::vector<std::string>& topics, std::uint32_t replicas,
                          const std::string& key) {
  std::map<std::int64_t, std::string> points;
  for (const auto& t : topics) {
    for (std::uint32_t i = 0; i < replicas; ++i) {
      points.emplace(conhash_hash_def(conhash_vnode_name(t, i)), t);  // first keeps a point
    }
  }
  if (points.empty()) return {};
  // lower_bound returns end() when the key's hash lies above all points; the next line then wraps
  // to the first one.
  auto it = points.lower_bound(conhash_hash_def(key));
  return it == points.end() ? points.begin()->second : it->second;
}

TEST(ConsistentHashTest, RingCases) {
  struct Case {
    const char* name;
    std::vector<std::string> topics;
    std::string key;
  };
  const std::string longTopic(300, 't');
  const Case cases[] = {
      {"one node takes every key", {"gw/1"}, "user1"},
      {"one node, empty key", {"gw/1"}, ""},
      {"three gateways", {"gw/a", "gw/b", "gw/c"}, "user-42"},
      {"unicode key", {"gw/a", "gw/b"}, "用户"},
      {"long topic kept whole", {longTopic, "gw/b"}, "u"},
  };
  for (const auto& c : cases) {
    auto picked = conhash_pick(c.topics, 16, c.key);
    ASSERT_TRUE(picked.has_value()) << c.name;
    EXPECT_EQ(*picked, referencePick(c.topics, 16, c.key)) << c.name;
  }
  // With a single topic any key must land on it, so this shows whether all 300 letters come back
  // uncut.
  EXPECT_EQ(conhash_pick({longTopic}, 16, "x"), longTopic);
  EXPECT_FALSE(conhash_pick({}, 16, "x").has_value());
}

TEST(ConsistentHashTest, KeyAboveEveryPointWrapsToSmallest) {
  // A hash that puts "big" above every point of the ring.
  auto hash = [](std::string_view text) -> std::int64_t {
    if (text == "big") return 1000;
    if (text == "a&&VN0") return 20;
    if (text == "b&&VN0") return 10;
    return 0;
  };
  // The plus turns the lambda, which captures nothing, into a plain function pointer.
  auto ring = conhash_init(+hash);
  ring_node a, b;
  // One replica each leaves two points on the ring, a at 20 and b at 10.
  conhash_set_node(&a, "a", 1);
  conhash_set_node(&b, "b", 1);
  ASSERT_EQ(conhash_add_node(ring.get(), &a), 0);
  ASSERT_EQ(conhash_add_node(ring.get(), &b), 0);
  // The key hashes to 1000, above both points, so the lookup wraps to 10. That is b, although a
  // was added first.
  EXPECT_EQ(conhash_lookup(ring.get(), "big"), &b);
  conhash_fini(std::move(ring));
}

TEST(ConsistentHashTest, NodeLifecycleAndCollisions) {
  auto ring = conhash_init(nullptr);
  ring_node a, b;
  conhash_set_node(&a, "gw/a", 16);
  conhash_set_node(&b, "gw/b", 16);
  EXPECT_EQ(conhash_add_node(ring.get(), &a), 0);
  EXPECT_EQ(conhash_get_vnodes_num(ring.get()), 16u);
  // Adding a node twice is refused, and the count after it shows that the failed call left the
  // ring unchanged.
  EXPECT_EQ(conhash_add_node(ring.get(), &a), -1);
  EXPECT_EQ(conhash_get_vnodes_num(ring.get()), 16u);
  // b has been filled in but not added, so there is nothing to delete.
  EXPECT_EQ(conhash_del_node(ring.get(), &b), -1);
  EXPECT_EQ(conhash_add_node(ring.get(), &b), 0);
  EXPECT_EQ(conhash_get_vnodes_num(ring.get()), 32u);
  // 40 slots for 32 points: a -1 left in slot 32 shows that nothing is written past the last
  // point.
  std::vector<std::int64_t> points(40, -1);
  conhash_get_vnodes(ring.get(), points);
  EXPECT_TRUE(std::is_sorted(points.begin(), points.begin() + 32));
  EXPECT_EQ(points[32], -1);
  EXPECT_TRUE(util_rbtree_check(ring->tree));
  EXPECT_EQ(conhash_del_node(ring.get(), &a), 0);
  // With the points of a gone, b is the only node left and has to take any key.
  EXPECT_EQ(conhash_lookup(ring.get(), "anyone"), &b);
  EXPECT_EQ(conhash_del_node(ring.get(), &b), 0);
  EXPECT_EQ(conhash_lookup(ring.get(), "anyone"), nullptr);
  EXPECT_EQ(conhash_add_node(nullptr, &a), -1);
  EXPECT_EQ(conhash_lookup(ring.get(), nullptr), nullptr);
  EXPECT_EQ(conhash_get_vnodes_num(nullptr), 0u);
  conhash_fini(std::move(ring));

  // Every name hashes to one point: the node added first owns it.
  auto same = conhash_init(+[](std::string_view) -> std::int64_t { return 7; });
  ring_node x, y;
  conhash_set_node(&x, "x", 2);
  conhash_set_node(&y, "y", 2);
  EXPECT_EQ(conhash_add_node(same.get(), &x), 0);
  // Adding y succeeds although both its points are already taken, so it is in the ring without
  // owning a point.
  EXPECT_EQ(conhash_add_node(same.get(), &y), 0);
  EXPECT_EQ(conhash_get_vnodes_num(same.get()), 1u);
  EXPECT_EQ(conhash_lookup(same.get(), "k"), &x);
  // Deleting y must check who owns a point: removing by hash value alone would take away the point
  // at 7, which belongs to x.
  EXPECT_EQ(conhash_del_node(same.get(), &y), 0);
  EXPECT_EQ(conhash_lookup(same.get(), "k"), &x);
  conhash_fini(std::move(same));
}

TEST(ConsistentHashTest, RedBlackTreeStaysValidUnderRandomInsertAndDelete) {
  util_rbtree tree;
  util_rbtree_init(tree);
  // The fixed seed repeats the same steps on each run, so a reported step number can be
  // reproduced.
  std::mt19937 rng(12345);
  std::vector<util_rbtree_node*> live;
  for (int step = 0; step < 2000; ++step) {
    // About two steps in three insert, so the tree grows, and with just 500 possible keys
    // duplicates are certain to occur.
    if (live.empty() || rng() % 3 != 0) {
      live.push_back(util_rbtree_insert(tree, static_cast<std::int64_t>(rng() % 500), {}));
    } else {
      const std::size_t i = rng() % live.size();
      // Deletion goes by node address. The other pointers in live must stay valid, so the tree may
      // not copy a neighbour's entry into this node and free the neighbour instead.
      util_rbtree_delete(tree, live[i]);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
    }
    ASSERT_TRUE(util_rbtree_check(tree)) << "step " << step;
  }
  EXPECT_EQ(tree.size, live.size());
  std::int64_t previous = -1;
  util_rbtree_mid_travel(tree, [&](const util_rbtree_node& n) {
    // Equal neighbours are allowed because duplicate keys are kept as separate nodes. The start
    // value of -1 is below the smallest key, 0.
    EXPECT_GE(n.key, previous);
    previous = n.key;
  });
}

TEST(ConsistentHashTest, Md5DigestIsRfc1321) {
  const auto d = conhash_md5_digest("abc");
  EXPECT_EQ(d[0], 0x90);
  EXPECT_EQ(d[15], 0x72);
}

}  // namespace
}  // namespace ovra

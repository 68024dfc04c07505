// Consistent-hash ring that picks a client's gateway topic: every real node (a topic) sits
// on a circle of hash values at `replicas` virtual nodes; a key goes to the first point at
// or after its hash, wrapping to the smallest. Plain functions over caller-owned nodes; the
// login builds a ring, adds the topics, looks the user id up once and drops the ring.
//
//   std::vector<ring_node> nodes(topics.size());            // must not move while in the ring
//   auto ring = conhash_init(nullptr);
//   for (size_t i = 0; i < topics.size(); ++i) {
//     conhash_set_node(&nodes[i], topics[i], 16);
//     conhash_add_node(ring.get(), &nodes[i]);
//   }
//   const ring_node* chosen = conhash_lookup(ring.get(), userId.c_str());
//   conhash_fini(std::move(ring));
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientLib/Common/Utils/ConsistentHash/util_rbtree.h"

namespace ovra {

// Only this many characters of an identifier enter the virtual-node names (and so the
// hashes); the identifier itself is kept whole.
inline constexpr std::size_t kConhashIdentifierChars = 127;
inline constexpr std::size_t kConhashVnodeNameChars = 126;

inline constexpr std::uint32_t kNodeFlagSet = 1;
inline constexpr std::uint32_t kNodeFlagInRing = 2;

// A real node; owned by the caller and kept alive (unmoved) while it is in a ring.
struct ring_node {
  std::string identifier;  // the whole text, e.g. a gateway topic
  std::uint32_t replicas = 0;
  std::uint32_t flag = 0;
};

// From a text (up to its first zero byte) to a point on the circle.
using conhash_hash_fn = std::int64_t (*)(std::string_view text);

struct hash_ring {
  util_rbtree tree;
  std::uint32_t vnodes = 0;
  conhash_hash_fn hash_func = nullptr;
};

// The default hash: 32-bit FNV-1a over signed bytes, then a mix and the absolute value;
// results lie in 0 ... 2147483648.
std::int64_t conhash_hash_def(std::string_view text);

// A new empty ring with hash (nullptr: the default hash).
std::unique_ptr<hash_ring> conhash_init(conhash_hash_fn hash);
// Frees the ring and every virtual node; the real nodes are not touched.
void conhash_fini(std::unique_ptr<hash_ring> ring);
// Fills node: identifier, replicas, flag = set.
void conhash_set_node(ring_node* node, std::string_view identifier, std::uint32_t replicas);
// 0, or -1 when ring or node is null or the node is not exactly set-and-not-in-a-ring.
[[nodiscard]] int conhash_add_node(hash_ring* ring, ring_node* node);
// 0, or -1 when ring or node is null or the node is not set-and-in-the-ring.
[[nodiscard]] int conhash_del_node(hash_ring* ring, ring_node* node);
// The node owning the first point at or after key's hash (wrapping); nullptr when ring or
// key is null or the ring holds no virtual node.
const ring_node* conhash_lookup(const hash_ring* ring, const char* key);
// The hashes of the virtual nodes in ascending order, at most out.size() of them.
void conhash_get_vnodes(const hash_ring* ring, std::span<std::int64_t> out);
std::uint32_t conhash_get_vnodes_num(const hash_ring* ring);
// MD5 (RFC 1321) of text up to its first zero byte.
std::array<std::uint8_t, 16> conhash_md5_digest(std::string_view text);

// The name of a node's i-th virtual node ("<identifier>&&VN<i>", identifier cut to 127
// characters, the name to 126).
std::string conhash_vnode_name(std::string_view identifier, std::uint32_t index);

// The login's whole use of the ring: identifiers added in order with `replicas` virtual
// nodes each, key looked up once. nullopt when nothing is found.
std::optional<std::string> conhash_pick(const std::vector<std::string>& identifiers,
                                        std::uint32_t replicas, std::string_view key);

}  // namespace ovra

/*
 * Maps keys to nodes on a circle of hash points kept in a tree ordered by point. Adding a node
 * hashes one name per replica and stores each free point with a pointer to the caller's node; a
 * lookup hashes the key with the same function and returns the node behind the point it finds. A
 * node must pass conhash_set_node before it is added, and its flag then tells whether it is in a
 * ring. conhash_pick runs the whole sequence over local nodes.
 */
#include "OvraClientLib/Common/Utils/ConsistentHash/conhash.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/foundation/Digest.h"
#include "platform/foundation/Text.h"

namespace ovra {

using platform::untilZero;

namespace {

// Cuts at the first zero byte here, so a custom hash function gets the same text as the default
// one would read.
std::int64_t hashOf(const hash_ring& ring, std::string_view text) {
  return ring.hash_func(untilZero(text));
}

}  // namespace

std::int64_t conhash_hash_def(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (char c : untilZero(text)) {
    // Bytes are read signed and sign-extended, as a signed C char is.
    const auto byte = static_cast<std::uint32_t>(
        static_cast<std::int32_t>(static_cast<std::int8_t>(static_cast<unsigned char>(c))));
    h = (h ^ byte) * 16777619u;
  }
  // Shifts right keeping the sign bit: 0x80000000 by 7 gives 0xFF000000, not 0x01000000. An
  // unsigned shift would move points on the circle and so change which node a key gets.
  auto asr = [](std::uint32_t v, int bits) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> bits);
  };
  h += h << 13;
  h ^= asr(h, 7);
  h += h << 3;
  h ^= asr(h, 17);
  h += h << 5;
  const auto s = static_cast<std::int32_t>(h);
  // Widened to 64 bits before negating, because -2147483648 has no positive 32-bit counterpart; it
  // becomes 2147483648.
  const std::uint32_t magnitude = s < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(s))
                                        : static_cast<std::uint32_t>(s);
  return static_cast<std::int64_t>(magnitude);
}

std::unique_ptr<hash_ring> conhash_init(conhash_hash_fn hash) {
  auto ring = std::make_unique<hash_ring>();
  util_rbtree_init(ring->tree);
  ring->hash_func = hash ? hash : &conhash_hash_def;
  return ring;
}

// Deletes the root until only the tree's sentinel is left; the ring itself is freed when the
// parameter goes out of scope.
void conhash_fini(std::unique_ptr<hash_ring> ring) {
  if (!ring) return;
  while (ring->tree.root != &ring->tree.null) util_rbtree_delete(ring->tree, ring->tree.root);
  ring->vnodes = 0;
}

void conhash_set_node(ring_node* node, std::string_view identifier, std::uint32_t replicas) {
  if (node == nullptr) return;
  node->identifier = std::string(identifier);
  node->replicas = replicas;
  // Call this only on a node outside a ring: the flag loses its in-ring bit, and conhash_del_node
  // would then refuse the node while its points stay in the tree.
  node->flag = kNodeFlagSet;
}

std::string conhash_vnode_name(std::string_view identifier, std::uint32_t index) {
  identifier = untilZero(identifier).substr(0, kConhashIdentifierChars);
  std::string name(identifier);
  name += "&&VN";
  name += std::to_string(index);
  // The cut comes after the index is appended: a 122-character identifier plus "&&VN" already
  // fills 126, so every index gives the same name.
  if (name.size() > kConhashVnodeNameChars) name.resize(kConhashVnodeNameChars);
  return name;
}

int conhash_add_node(hash_ring* ring, ring_node* node) {
  if (ring == nullptr || node == nullptr || node->flag != kNodeFlagSet) return -1;
  node->flag |= kNodeFlagInRing;
  for (std::uint32_t i = 0; i < node->replicas; ++i) {
    const std::int64_t hash = hashOf(*ring, conhash_vnode_name(node->identifier, i));
    // The first virtual node placed on a point keeps it.
    if (util_rbtree_search(ring->tree, hash) != nullptr) continue;
    util_rbtree_insert(ring->tree, hash, ring_vnode{hash, node});
    // Counts points really placed, so the total can be below the sum of the replicas.
    ++ring->vnodes;
  }
  return 0;
}

int conhash_del_node(hash_ring* ring, ring_node* node) {
  if (ring == nullptr || node == nullptr || node->flag != (kNodeFlagSet | kNodeFlagInRing)) {
    return -1;
  }
  node->flag &= ~kNodeFlagInRing;
  for (std::uint32_t i = 0; i < node->replicas; ++i) {
    // Rebuilds the names used when adding, so identifier and replicas must not change while the
    // node is in the ring.
    const std::int64_t hash = hashOf(*ring, conhash_vnode_name(node->identifier, i));
    util_rbtree_node* found = util_rbtree_search(ring->tree, hash);
    // A point that another node took first stays with that node.
    if (found == nullptr || found->data.hash != hash || found->data.node != node) continue;
    --ring->vnodes;
    util_rbtree_delete(ring->tree, found);
  }
  return 0;
}

const ring_node* conhash_lookup(const hash_ring* ring, const char* key) {
  if (ring == nullptr || key == nullptr || ring->vnodes == 0) return nullptr;
  // With points 100, 500 and 900, a key hashing to 600 gets the owner of 900, and one hashing to
  // 950 wraps to 100.
  const util_rbtree_node* found =
      util_rbtree_lookup(ring->tree, hashOf(*ring, std::string_view(key, std::strlen(key))));
  return found ? found->data.node : nullptr;
}

void conhash_get_vnodes(const hash_ring* ring, std::span<std::int64_t> out) {
  if (ring == nullptr || out.empty()) return;
  std::size_t written = 0;
  util_rbtree_mid_travel(ring->tree, [&](const util_rbtree_node& n) {
    // Once out is full the remaining points are passed over; with fewer points than slots, the
    // slots left over keep their old values.
    if (written < out.size()) out[written++] = n.key;
  });
}

std::uint32_t conhash_get_vnodes_num(const hash_ring* ring) {
  return ring == nullptr ? 0 : ring->vnodes;
}

std::array<std::uint8_t, 16> conhash_md5_digest(std::string_view text) {
  const std::string raw = platform::md5Bytes(untilZero(text));
  std::array<std::uint8_t, 16> out{};
  std::copy_n(raw.begin(), std::min(raw.size(), out.size()), out.begin());
  return out;
}

std::optional<std::string> conhash_pick(const std::vector<std::string>& identifiers,
                                        std::uint32_t replicas, std::string_view key) {
  std::vector<ring_node> nodes(identifiers.size());
  auto ring = conhash_init(nullptr);
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    // A repeated identifier yields the same names, finds its points taken and owns none, so the
    // first entry answers for it.
    conhash_set_node(&nodes[i], identifiers[i], replicas);
    // A node just set always joins; one that did not simply owns no point.
    if (conhash_add_node(ring.get(), &nodes[i]) != 0) continue;
  }
  // The lookup needs zero-terminated text, which a string_view does not promise.
  const std::string keyText(untilZero(key));
  const ring_node* found = conhash_lookup(ring.get(), keyText.c_str());
  std::optional<std::string> out;
  // Copied, since found points into the local nodes, which end with this call.
  if (found) out = found->identifier;
  conhash_fini(std::move(ring));
  return out;
}

}  // namespace ovra

// Red-black tree of the consistent-hash ring's virtual nodes, ordered by hash, with one black
// sentinel standing for every missing child and the root's parent. The tree owns its nodes;
// the ring (conhash) is its only user.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

namespace ovra {

struct ring_node;

// A virtual node: a point on the circle and the real node it stands for (caller-owned).
struct ring_vnode {
  std::int64_t hash = 0;
  const ring_node* node = nullptr;
};

struct util_rbtree_node {
  std::int64_t key = 0;
  util_rbtree_node* parent = nullptr;
  util_rbtree_node* right = nullptr;
  util_rbtree_node* left = nullptr;
  int color = 1;  // 0 red, 1 black
  ring_vnode data;
};

struct util_rbtree {
  util_rbtree_node* root = nullptr;  // == &null when empty
  util_rbtree_node null;             // the sentinel (black)
  std::uint32_t size = 0;
  // Owner of every node in the tree.
  std::unordered_map<const util_rbtree_node*, std::unique_ptr<util_rbtree_node>> nodes;

  util_rbtree() {
    null.parent = null.left = null.right = &null;
    root = &null;
  }
  util_rbtree(const util_rbtree&) = delete;
  util_rbtree& operator=(const util_rbtree&) = delete;
};

inline constexpr int kRbRed = 0;
inline constexpr int kRbBlack = 1;

// Empties the tree (frees every node).
void util_rbtree_init(util_rbtree& tree);
// Inserts a new red node with key and data (equal keys go right); returns it.
util_rbtree_node* util_rbtree_insert(util_rbtree& tree, std::int64_t key, ring_vnode data);
// Unlinks node from the tree and frees it.
void util_rbtree_delete(util_rbtree& tree, util_rbtree_node* node);
// The node with exactly key, or nullptr.
util_rbtree_node* util_rbtree_search(const util_rbtree& tree, std::int64_t key);
// The node with the smallest key >= key; when none, the node with the smallest key
// (the circle wraps); nullptr for an empty tree.
util_rbtree_node* util_rbtree_lookup(const util_rbtree& tree, std::int64_t key);
// In-order walk: left subtree, node, right subtree.
void util_rbtree_mid_travel(const util_rbtree& tree,
                            const std::function<void(const util_rbtree_node&)>& visit);
// True when the red-black invariants and the size hold.
bool util_rbtree_check(const util_rbtree& tree);
// Minimum and maximum of the subtree under node (the sentinel for an empty subtree).
const util_rbtree_node* util_rbtree_min(const util_rbtree& tree, const util_rbtree_node* node);
const util_rbtree_node* util_rbtree_max(const util_rbtree& tree, const util_rbtree_node* node);

}  // namespace ovra

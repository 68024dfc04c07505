/*
 * Keeps ring points in a red-black tree ordered by key, with one black sentinel in place of null
 * links. Insertion descends to a free spot, links a red node and lets a fix-up restore the colour
 * rules; deletion cuts a node out, then repairs the path if a black node left it. Memory is held
 * apart from the links, in the tree's map, so links, map and size must change together. Searches
 * only follow keys and change nothing.
 */
#include "OvraClientLib/Common/Utils/ConsistentHash/util_rbtree.h"

#include <utility>

namespace ovra {

namespace {

using Node = util_rbtree_node;

// x must have a real right child y. y takes x's place and x adopts y's left subtree, whose keys
// lie between the two, so the in-order sequence stays the same.
void rotateLeft(util_rbtree& t, Node* x) {
  Node* y = x->right;
  x->right = y->left;
  // The sentinel is skipped because deleteFixup may be holding it as x and still needs the parent
  // stored in it.
  if (y->left != &t.null) y->left->parent = x;
  y->parent = x->parent;
  if (x->parent == &t.null) {
    t.root = y;
  } else if (x == x->parent->left) {
    x->parent->left = y;
  } else {
    x->parent->right = y;
  }
  y->left = x;
  x->parent = y;
}

void rotateRight(util_rbtree& t, Node* x) {
  Node* y = x->left;
  x->left = y->right;
  if (y->right != &t.null) y->right->parent = x;
  y->parent = x->parent;
  if (x->parent == &t.null) {
    t.root = y;
  } else if (x == x->parent->right) {
    x->parent->right = y;
  } else {
    x->parent->left = y;
  }
  y->right = x;
  x->parent = y;
}

void insertFixup(util_rbtree& t, Node* z) {
  while (z->parent->color == kRbRed) {
    // A red parent cannot be the root, which is black between calls, so the grandparent is a real
    // node.
    Node* gp = z->parent->parent;
    if (z->parent == gp->left) {
      Node* uncle = gp->right;
      if (uncle->color == kRbRed) {
        // Moving the grandparent's black down to both children keeps black heights equal, but the
        // grandparent is now red and may clash with its own parent, so the loop resumes there.
        z->parent->color = kRbBlack;
        uncle->color = kRbBlack;
        gp->color = kRbRed;
        z = gp;
        continue;
      }
      if (z == z->parent->right) {
        // An inner child is first turned into an outer one. z steps to the old parent so that
        // z->parent is again the middle node for the recolouring below.
        z = z->parent;
        rotateLeft(t, z);
      }
      z->parent->color = kRbBlack;
      z->parent->parent->color = kRbRed;
      rotateRight(t, z->parent->parent);
    } else {
      Node* uncle = gp->left;
      if (uncle->color == kRbRed) {
        z->parent->color = kRbBlack;
        uncle->color = kRbBlack;
        gp->color = kRbRed;
        z = gp;
        continue;
      }
      if (z == z->parent->left) {
        z = z->parent;
        rotateRight(t, z);
      }
      z->parent->color = kRbBlack;
      z->parent->parent->color = kRbRed;
      // Inserting 10, 20, 30 ends here: 20 turns black, 10 red, and the rotation makes 20 the root
      // above 10 and 30.
      rotateLeft(t, z->parent->parent);
    }
  }
  // Covers a first node, which arrives red, and a root reddened by the recolouring above.
  t.root->color = kRbBlack;
}

// Redirects only the link from u's parent; the caller must reattach u's children itself.
void transplant(util_rbtree& t, Node* u, Node* v) {
  if (u->parent == &t.null) {
    t.root = v;
  } else if (u == u->parent->left) {
    u->parent->left = v;
  } else {
    u->parent->right = v;
  }
  v->parent = u->parent;  // the sentinel's parent is set too, as the fix-up needs
}

// Paths through x are one black short on entry. Each round either ends the shortage by rotating or
// hands it to the parent.
void deleteFixup(util_rbtree& t, Node* x) {
  while (x != t.root && x->color == kRbBlack) {
    if (x == x->parent->left) {
      Node* w = x->parent->right;
      // A red sibling is rotated above the parent, which gives x a black sibling for the cases
      // below.
      if (w->color == kRbRed) {
        w->color = kRbBlack;
        x->parent->color = kRbRed;
        rotateLeft(t, x->parent);
        w = x->parent->right;
      }
      if (w->left->color == kRbBlack && w->right->color == kRbBlack) {
        // Reddening the sibling makes both sides equally short, so the shortage moves up. If the
        // parent is red, the loop stops and the last line blackens it.
        w->color = kRbRed;
        x = x->parent;
        continue;
      }
      if (w->right->color == kRbBlack) {
        w->left->color = kRbBlack;
        w->color = kRbRed;
        rotateRight(t, w);
        w = x->parent->right;
      }
      w->color = x->parent->color;
      x->parent->color = kRbBlack;
      w->right->color = kRbBlack;
      rotateLeft(t, x->parent);
      // The shortage is settled, and moving x to the root ends the loop.
      x = t.root;
    } else {
      Node* w = x->parent->left;
      if (w->color == kRbRed) {
        w->color = kRbBlack;
        x->parent->color = kRbRed;
        rotateRight(t, x->parent);
        w = x->parent->left;
      }
      if (w->right->color == kRbBlack && w->left->color == kRbBlack) {
        w->color = kRbRed;
        x = x->parent;
        continue;
      }
      if (w->left->color == kRbBlack) {
        w->right->color = kRbBlack;
        w->color = kRbRed;
        rotateLeft(t, w);
        w = x->parent->left;
      }
      w->color = x->parent->color;
      x->parent->color = kRbBlack;
      w->left->color = kRbBlack;
      rotateRight(t, x->parent);
      x = t.root;
    }
  }
  x->color = kRbBlack;
}

Node* minOf(const util_rbtree& t, Node* n) {
  while (n != &t.null && n->left != &t.null) n = n->left;
  return n;
}

// Black height of the subtree, or -1 when an invariant is broken below it.
int checkSubtree(const util_rbtree& t, const Node* n, std::uint32_t& count) {
  if (n == &t.null) return 1;
  ++count;
  // Equal keys pass on both sides because rotations can move one left: inserting 5 three times
  // leaves a 5 on either side of the root.
  if (n->left != &t.null && (n->left->key > n->key || n->left->parent != n)) return -1;
  if (n->right != &t.null && (n->right->key < n->key || n->right->parent != n)) return -1;
  if (n->color == kRbRed && (n->left->color == kRbRed || n->right->color == kRbRed)) return -1;
  const int l = checkSubtree(t, n->left, count);
  const int r = checkSubtree(t, n->right, count);
  if (l < 0 || r < 0 || l != r) return -1;
  return l + (n->color == kRbBlack ? 1 : 0);
}

void walk(const util_rbtree& t, const Node* n,
          const std::function<void(const util_rbtree_node&)>& visit) {
  if (n == &t.null) return;
  walk(t, n->left, visit);
  visit(*n);
  walk(t, n->right, visit);
}

}  // namespace

void util_rbtree_init(util_rbtree& tree) {
  tree.nodes.clear();
  tree.null = util_rbtree_node{};
  tree.null.color = kRbBlack;
  tree.null.parent = tree.null.left = tree.null.right = &tree.null;
  tree.root = &tree.null;
  tree.size = 0;
}

util_rbtree_node* util_rbtree_insert(util_rbtree& tree, std::int64_t key, ring_vnode data) {
  auto owned = std::make_unique<Node>();
  Node* z = owned.get();
  z->key = key;
  z->data = data;
  z->color = kRbRed;
  z->left = z->right = &tree.null;
  Node* parent = &tree.null;
  Node* x = tree.root;
  while (x != &tree.null) {
    parent = x;
    x = key < x->key ? x->left : x->right;
  }
  z->parent = parent;
  if (parent == &tree.null) {
    tree.root = z;
  } else if (key < parent->key) {
    parent->left = z;
  } else {
    parent->right = z;
  }
  tree.nodes.emplace(z, std::move(owned));
  ++tree.size;
  insertFixup(tree, z);
  return z;
}

void util_rbtree_delete(util_rbtree& tree, util_rbtree_node* z) {
  auto owned = tree.nodes.find(z);
  if (z == nullptr || owned == tree.nodes.end()) return;
  Node* y = z;
  // Tracks the colour that disappears from its position; only a lost black upsets the black
  // heights.
  int yColor = y->color;
  Node* x = nullptr;
  if (z->left == &tree.null) {
    x = z->right;
    transplant(tree, z, z->right);
  } else if (z->right == &tree.null) {
    x = z->left;
    transplant(tree, z, z->left);
  } else {
    // The successor has no left child, so one transplant is enough to lift it out.
    y = minOf(tree, z->right);
    yColor = y->color;
    x = y->right;
    if (y->parent == z) {
      // x may be the sentinel, whose parent must be set by hand here because no transplant does
      // it.
      x->parent = y;
    } else {
      transplant(tree, y, y->right);
      y->right = z->right;
      y->right->parent = y;
    }
    transplant(tree, z, y);
    y->left = z->left;
    y->left->parent = y;
    y->color = z->color;
  }
  if (yColor == kRbBlack) deleteFixup(tree, x);
  // The sentinel's parent may point at the node about to be freed, so its links are reset first.
  tree.null.parent = tree.null.left = tree.null.right = &tree.null;
  tree.null.color = kRbBlack;
  --tree.size;
  tree.nodes.erase(owned);
}

util_rbtree_node* util_rbtree_search(const util_rbtree& tree, std::int64_t key) {
  Node* x = tree.root;
  while (x != &tree.null) {
    if (key == x->key) return x;
    x = key < x->key ? x->left : x->right;
  }
  return nullptr;
}

util_rbtree_node* util_rbtree_lookup(const util_rbtree& tree, std::int64_t key) {
  if (tree.root == &tree.null) return nullptr;
  Node* candidate = nullptr;
  Node* x = tree.root;
  while (x != &tree.null) {
    // An equal key also goes left, so the first of several duplicates wins. With 10, 20 and 30
    // stored, 15 finds 20, while 31 leaves no candidate and wraps to 10.
    if (x->key >= key) {
      candidate = x;
      x = x->left;
    } else {
      x = x->right;
    }
  }
  return candidate ? candidate : minOf(tree, tree.root);
}

void util_rbtree_mid_travel(const util_rbtree& tree,
                            const std::function<void(const util_rbtree_node&)>& visit) {
  walk(tree, tree.root, visit);
}

bool util_rbtree_check(const util_rbtree& tree) {
  if (tree.root != &tree.null && tree.root->color != kRbBlack) return false;
  std::uint32_t count = 0;
  return checkSubtree(tree, tree.root, count) > 0 && count == tree.size &&
         count == tree.nodes.size();
}

const util_rbtree_node* util_rbtree_min(const util_rbtree& tree, const util_rbtree_node* node) {
  // Absence is reported as the sentinel, not nullptr, so callers compare the result with
  // &tree.null.
  if (node == nullptr) return &tree.null;
  while (node != &tree.null && node->left != &tree.null) node = node->left;
  return node;
}

const util_rbtree_node* util_rbtree_max(const util_rbtree& tree, const util_rbtree_node* node) {
  if (node == nullptr) return &tree.null;
  while (node != &tree.null && node->right != &tree.null) node = node->right;
  return node;
}

}  // namespace ovra

#pragma once
// CHistoryBuffer: the last N items pushed, oldest first. Its N nodes are allocated once; a
// push beyond N reuses the oldest node, so pushing never allocates.
//
//   CHistoryBuffer<Vector3> positions(5);
//   positions.push(p);  positions.getFrontItem(oldest);  positions.getTailItem(newest);
#include <cstdint>
#include <memory>

template <typename T>
class CHistoryBuffer {
 public:
  // capacity: at least 2.
  explicit CHistoryBuffer(std::uint32_t capacity) : m_capacity(capacity < 2 ? 2 : capacity), m_nodes(new TNode[m_capacity]) {
    for (std::uint32_t i = 0; i + 1 < m_capacity; ++i) m_nodes[i].next = &m_nodes[i + 1];
    m_free = &m_nodes[0];
  }
  CHistoryBuffer(const CHistoryBuffer&) = delete;
  CHistoryBuffer& operator=(const CHistoryBuffer&) = delete;

  void push(const T& item) {
    TNode* node = m_free;
    if (node) {
      m_free = node->next;
    } else {
      node = m_front;
      m_front = node->next;
    }
    node->item = item;
    node->next = nullptr;
    if (m_tail) m_tail->next = node;
    m_tail = node;
    if (!m_front) m_front = node;
    ++m_pushes;
  }
  // The oldest item; false (out untouched) when empty.
  bool getFrontItem(T& out) const {
    if (!m_front) return false;
    out = m_front->item;
    return true;
  }
  // The newest item; false (out untouched) when empty.
  bool getTailItem(T& out) const {
    if (!m_tail) return false;
    out = m_tail->item;
    return true;
  }
  std::uint32_t capacity() const { return m_capacity; }
  std::uint32_t pushes() const { return m_pushes; }

 private:
  struct TNode {
    T item{};
    TNode* next = nullptr;
  };
  std::uint32_t m_capacity;
  std::unique_ptr<TNode[]> m_nodes;
  TNode* m_free = nullptr;
  TNode* m_front = nullptr;
  TNode* m_tail = nullptr;
  std::uint32_t m_pushes = 0;
};

#pragma once
// The last N records of something, oldest first, for tests to look at.
//
// Storage grows to N and is then reused in place, and clear() keeps it: recording costs a
// copy and never an allocation once warm. (A deque that drops its oldest element frees and
// allocates a node per record; under the address sanitizer, whose quarantine holds freed
// memory back, that meant fresh pages, and page faults, for every draw a test made.)
#include <cstddef>
#include <deque>
#include <iterator>
#include <memory>
#include <utility>

namespace d3d8 {

template <typename T>
class RecentRecords {
 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    const_iterator(const RecentRecords* records, std::size_t index) : records_(records), index_(index) {}
    reference operator*() const { return (*records_)[index_]; }
    pointer operator->() const { return &(*records_)[index_]; }
    reference operator[](difference_type n) const { return (*records_)[index_ + n]; }
    const_iterator& operator++() { ++index_; return *this; }
    const_iterator operator++(int) { const_iterator was = *this; ++index_; return was; }
    const_iterator& operator--() { --index_; return *this; }
    const_iterator operator--(int) { const_iterator was = *this; --index_; return was; }
    const_iterator& operator+=(difference_type n) { index_ += n; return *this; }
    const_iterator& operator-=(difference_type n) { index_ -= n; return *this; }
    friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
    friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

   private:
    const RecentRecords* records_ = nullptr;
    std::size_t index_ = 0;
  };
  using value_type = T;
  using size_type = std::size_t;
  using iterator = const_iterator;

  explicit RecentRecords(std::size_t limit) : limit_(limit > 0 ? limit : 1) {}

  // Records a T made from `args` as the newest, dropping the oldest when N are held already.
  template <typename... Args>
  T& record(Args&&... args) {
    if (count_ == slots_.size() && slots_.size() < limit_) {  // still growing: first_ is 0
      ++count_;
      return slots_.emplace_back(std::forward<Args>(args)...);
    }
    std::size_t slot = first_;
    if (count_ < slots_.size()) {
      slot = (first_ + count_++) % slots_.size();
    } else {
      first_ = (first_ + 1) % slots_.size();
    }
    // Made in place: one copy of a large record, not a temporary and an assignment.
    T* made = &slots_[slot];
    std::destroy_at(made);
    return *std::construct_at(made, std::forward<Args>(args)...);
  }

  void clear() {
    first_ = 0;
    count_ = 0;
  }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const T& operator[](std::size_t i) const { return slots_[(first_ + i) % slots_.size()]; }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[count_ - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, count_}; }

 private:
  std::deque<T> slots_;  // a deque: growing moves no record
  std::size_t limit_;
  std::size_t first_ = 0;  // the oldest record's slot
  std::size_t count_ = 0;
};

}  // namespace d3d8

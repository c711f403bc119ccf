#pragma once
// TEMPORARY stand-ins used by the text-data loaders (block files, ini files, text
// database) until the shared file class and list types are available on main:
//   - textseam::File mirrors the subset of CBaseFile these loaders use;
//   - textseam::SimpleList mirrors the heap list that block files keep children in;
// Switch: replace the three `using` lines at the bottom with the real types and
// delete this file together with textDataSeams.cpp.
#include <cstdint>
#include <new>

namespace textseam {

constexpr std::uint32_t FILE_READ = 0x1;
constexpr std::uint32_t FILE_WRITE = 0x2;

class File {
 public:
  File() = default;
  virtual ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool Open(const char* name, std::uint32_t flags);
  virtual void Close();
  bool Read(void* buffer, std::uint32_t count, std::uint32_t* read);
  virtual bool Write(const void* buffer, std::uint32_t count, std::uint32_t* written);
  bool Seek(std::uint32_t origin, std::int32_t offset);
  char* ReadLine(char* buffer, std::int32_t max, std::uint32_t* count);
  std::uint32_t GetSize() const { return size_; }
  std::uint32_t GetPosition() const { return pos_; }
  static bool RemoveFile(const char* name);
  static bool FileExists(const char* name, std::uint32_t flags);

 private:
  void* handle_ = nullptr;
  bool open_ = false;
  std::uint32_t size_ = 0;
  std::uint32_t pos_ = 0;
};

template <class T>
class SimpleList {
 public:
  struct Node {
    T value;
    Node* next;
  };
  SimpleList() = default;
  ~SimpleList() { clear(); }
  SimpleList(const SimpleList&) = delete;
  SimpleList& operator=(const SimpleList&) = delete;

  std::uint32_t HowManyItems() const { return count; }
  int append(T value) {
    Node* node = new (std::nothrow_t{}) Node{value, nullptr};
    if (!node) return 0;
    if (!head) {
      head = node;
    } else {
      Node* last = head;
      while (last->next) last = last->next;
      last->next = node;
    }
    ++count;
    return 1;
  }
  void rewind() { cursor = head; }
  bool getCurrentListItem(T* out) const {
    if (!cursor) return false;
    *out = cursor->value;
    return true;
  }
  void advanceListCursor() {
    if (cursor) cursor = cursor->next;
  }
  void clear() {
    while (head) {
      Node* next = head->next;
      delete head;
      head = next;
    }
    cursor = nullptr;
    count = 0;
  }
  void deleteAllItems() {
    while (count > 0 && head) {
      Node* node = head;
      head = head->next;
      T item = node->value;
      delete node;
      --count;
      if (item) delete item;
    }
    cursor = nullptr;
  }

  std::uint32_t count = 0;
  Node* head = nullptr;
  Node* cursor = nullptr;
};

}  // namespace textseam

using TextSourceFile = textseam::File;
using textseam::SimpleList;
constexpr std::uint32_t TEXT_FILE_READ = textseam::FILE_READ;
constexpr std::uint32_t TEXT_FILE_WRITE = textseam::FILE_WRITE;

#pragma once
// A list kept in chunks of 512 elements that several lists can share. The account data keep
// their cards, log and image queue in it so that a save can serialise a view that shares the
// chunks with the live data while the window goes on changing them: a change copies only the
// chunk it touches, never the whole list.
//
// Copying a list copies its elements, as for any value; only `share_chunks` makes a list that
// shares them. A chunk that is shared is never changed in place: every non-const access to an
// element (operator[], front, back, the non-const iterators) first gives this list a private
// copy of that chunk. A reference taken into the old chunk stays valid for as long as the
// sharing list holds it. Non-const `begin()`/`end()` make every chunk private, so a loop that
// only reads should go through a const reference (`std::as_const`).
//
// Unlike std::vector the elements are not contiguous (no data(), no spans), and `pop_front`
// leaves the element in its chunk until the whole chunk is dropped.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace quiravel {

// Chunks that a list let go of while it was their last holder, freed whenever the owner of
// this vector lets it go.
using ChunkOrphans = std::vector<std::shared_ptr<void>>;

template <class T>
class ChunkedList {
  using Chunk = std::vector<T>;
  struct Part {
    T* base;  // chunk->data(), so that reaching an element costs two reads
    std::shared_ptr<Chunk> chunk;
  };

 public:
  static constexpr std::size_t chunk_bits = 9;
  static constexpr std::size_t chunk_size = std::size_t{1} << chunk_bits;

  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;

  template <bool Const>
  class Iter {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const T&, T&>;
    using pointer = std::conditional_t<Const, const T*, T*>;
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;

    Iter() = default;
    operator Iter<true>() const noexcept  // NOLINT(google-explicit-constructor)
      requires(!Const)
    {
      return Iter<true>(parts_, pos_);
    }

    reference operator*() const noexcept { return parts_[pos_ >> chunk_bits].base[pos_ & (chunk_size - 1)]; }
    pointer operator->() const noexcept { return &**this; }
    reference operator[](difference_type n) const noexcept { return *(*this + n); }

    Iter& operator++() noexcept { return ++pos_, *this; }
    Iter operator++(int) noexcept { return Iter(parts_, pos_++); }
    Iter& operator--() noexcept { return --pos_, *this; }
    Iter operator--(int) noexcept { return Iter(parts_, pos_--); }
    Iter& operator+=(difference_type n) noexcept { return pos_ += static_cast<std::size_t>(n), *this; }
    Iter& operator-=(difference_type n) noexcept { return pos_ -= static_cast<std::size_t>(n), *this; }
    friend Iter operator+(Iter i, difference_type n) noexcept { return i += n; }
    friend Iter operator+(difference_type n, Iter i) noexcept { return i += n; }
    friend Iter operator-(Iter i, difference_type n) noexcept { return i -= n; }
    friend difference_type operator-(const Iter& a, const Iter& b) noexcept {
      return static_cast<difference_type>(a.pos_) - static_cast<difference_type>(b.pos_);
    }
    friend bool operator==(const Iter& a, const Iter& b) noexcept { return a.pos_ == b.pos_; }
    friend auto operator<=>(const Iter& a, const Iter& b) noexcept { return a.pos_ <=> b.pos_; }

   private:
    friend class ChunkedList;
    template <bool>
    friend class Iter;
    Iter(const Part* parts, std::size_t pos) noexcept : parts_(parts), pos_(pos) {}
    const Part* parts_ = nullptr;
    std::size_t pos_ = 0;  // place in the chunks, counted from the first chunk's start
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  ChunkedList() = default;
  explicit ChunkedList(std::size_t count) {
    reserve(count);
    for (std::size_t i = 0; i < count; ++i) emplace_back();
  }
  ChunkedList(std::initializer_list<T> items) { append(items.begin(), items.end(), items.size()); }
  explicit ChunkedList(const std::vector<T>& items) { append(items.begin(), items.end(), items.size()); }
  explicit ChunkedList(const std::deque<T>& items) { append(items.begin(), items.end(), items.size()); }
  ChunkedList(const ChunkedList& o) { append(o.begin(), o.end(), o.size()); }
  ChunkedList(ChunkedList&& o) noexcept
      : parts_(std::move(o.parts_)), head_(std::exchange(o.head_, 0)), size_(std::exchange(o.size_, 0)) {}
  ChunkedList& operator=(const ChunkedList& o) {
    if (this != &o) *this = ChunkedList(o);
    return *this;
  }
  ChunkedList& operator=(ChunkedList&& o) noexcept {
    if (this != &o) {
      parts_ = std::move(o.parts_);
      o.parts_.clear();
      head_ = std::exchange(o.head_, 0);
      size_ = std::exchange(o.size_, 0);
    }
    return *this;
  }
  ChunkedList& operator=(std::initializer_list<T> items) { return *this = ChunkedList(items); }
  ~ChunkedList() = default;

  // A list that shares every chunk with `o`: the cheap view that a reader on another thread
  // takes. Whoever lets go of it decides where the chunks it held alone are freed (`let_go`).
  static ChunkedList share_chunks(const ChunkedList& o) {
    ChunkedList view;
    view.parts_ = o.parts_;
    view.head_ = o.head_;
    view.size_ = o.size_;
    return view;
  }

  // Empties the list. Chunks that another list still holds are let go of here; those that only
  // this list held go to `orphans`, so the caller can free them later (outside a lock).
  void let_go(ChunkOrphans& orphans) {
    orphans.reserve(orphans.size() + parts_.size());
    for (Part& p : parts_) {
      if (p.chunk.use_count() == 1) orphans.push_back(std::move(p.chunk));
    }
    clear();
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  const T& operator[](std::size_t i) const noexcept { return element(parts_.data(), head_ + i); }
  T& operator[](std::size_t i) {
    const std::size_t pos = head_ + i;
    return own(pos >> chunk_bits).base[pos & (chunk_size - 1)];
  }
  const T& front() const noexcept { return (*this)[0]; }
  T& front() { return (*this)[0]; }
  const T& back() const noexcept { return (*this)[size_ - 1]; }
  T& back() { return (*this)[size_ - 1]; }

  const_iterator begin() const noexcept { return const_iterator(parts_.data(), head_); }
  const_iterator end() const noexcept { return const_iterator(parts_.data(), head_ + size_); }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  iterator begin() {
    own_all();
    return iterator(parts_.data(), head_);
  }
  iterator end() {
    own_all();
    return iterator(parts_.data(), head_ + size_);
  }

  void reserve(std::size_t n) { parts_.reserve((head_ + n + chunk_size - 1) / chunk_size); }

  void clear() noexcept {
    parts_.clear();
    head_ = 0;
    size_ = 0;
  }

  void push_back(const T& v) { emplace_back(v); }
  void push_back(T&& v) { emplace_back(std::move(v)); }

  template <class... A>
  T& emplace_back(A&&... args) {
    const std::size_t pos = head_ + size_;
    const std::size_t k = pos >> chunk_bits, slot = pos & (chunk_size - 1);
    if (k == parts_.size()) {
      // Only the first chunk grows step by step: a small list stays small.
      auto chunk = std::make_shared<Chunk>();
      if (k != 0) chunk->reserve(chunk_size);
      parts_.push_back(Part{chunk->data(), std::move(chunk)});
    }
    Part& part = own(k);
    T* placed = nullptr;
    if (slot < part.chunk->size()) {
      // A free slot of a chunk that was put in front by push_front.
      placed = &((*part.chunk)[slot] = T(std::forward<A>(args)...));
    } else {
      placed = &part.chunk->emplace_back(std::forward<A>(args)...);
      part.base = part.chunk->data();
    }
    ++size_;
    return *placed;
  }

  void push_front(T v) {
    if (head_ == 0) {
      // A new chunk in front, filled with default elements that later fronts replace.
      auto chunk = std::make_shared<Chunk>(chunk_size);
      parts_.push_back(Part{chunk->data(), std::move(chunk)});
      std::rotate(parts_.begin(), parts_.end() - 1, parts_.end());
      head_ = chunk_size;
    }
    own(0).base[head_ - 1] = std::move(v);
    --head_;
    ++size_;
  }

  void pop_front() noexcept {
    ++head_;
    --size_;
    if (size_ == 0) {
      clear();
    } else if (head_ >= chunk_size) {
      parts_.erase(parts_.begin());
      head_ -= chunk_size;
    }
  }

  void pop_back() {
    const std::size_t pos = head_ + size_ - 1;
    Part& part = own(pos >> chunk_bits);
    if ((pos & (chunk_size - 1)) + 1 == part.chunk->size()) {
      part.chunk->pop_back();
    } else {
      part.base[pos & (chunk_size - 1)] = T();
    }
    --size_;
    if (size_ == 0) {
      clear();
    } else if (((head_ + size_ - 1) >> chunk_bits) + 1 < parts_.size()) {
      parts_.pop_back();
    }
  }

  // Removes [first, last). Unlike std::vector it returns nothing: an iterator that could write
  // would have to make every chunk private first. Take the positions from const iterators.
  void erase(const_iterator first, const_iterator last) {
    const std::size_t from = first.pos_ - head_, count = last.pos_ - first.pos_;
    if (count == 0) return;
    if (from == 0) {
      for (std::size_t i = 0; i < count; ++i) pop_front();
    } else {
      for (std::size_t i = from; i + count < size_; ++i) (*this)[i] = std::move((*this)[i + count]);
      for (std::size_t i = 0; i < count; ++i) pop_back();
    }
  }
  void erase(const_iterator at) { erase(at, at + 1); }

  friend bool operator==(const ChunkedList& a, const ChunkedList& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  static const T& element(const Part* parts, std::size_t pos) noexcept {
    return parts[pos >> chunk_bits].base[pos & (chunk_size - 1)];
  }

  // Part k with a chunk that no other list shares, copied first when needed.
  Part& own(std::size_t k) {
    Part& part = parts_[k];
    if (part.chunk.use_count() != 1) {
      auto copy = std::make_shared<Chunk>();
      copy->reserve(part.chunk->capacity());
      copy->insert(copy->end(), part.chunk->begin(), part.chunk->end());
      part.base = copy->data();
      part.chunk = std::move(copy);
    }
    return part;
  }

  void own_all() {
    for (std::size_t k = 0; k < parts_.size(); ++k) own(k);
  }

  template <class It>
  void append(It first, It last, std::size_t count) {
    reserve(count);
    for (; first != last; ++first) emplace_back(*first);
  }

  std::vector<Part> parts_;
  std::size_t head_ = 0;  // place of the first element in the first chunk
  std::size_t size_ = 0;
};

}  // namespace quiravel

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
// Unlike std::vector the elements are not contiguous (no data(), no spans). With `Deque` the
// list also takes push_front and pop_front (the image queue); pop_front leaves the element in
// its chunk until the whole chunk is dropped.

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

template <class T, bool Deque = false>
class ChunkedList {
  using Chunk = std::vector<T>;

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
      return Iter<true>(bases_, pos_, at_);
    }

    reference operator*() const noexcept {
      if (at_ == nullptr) at_ = bases_[pos_ >> chunk_bits] + (pos_ & (chunk_size - 1));
      return *at_;
    }
    pointer operator->() const noexcept { return &**this; }
    reference operator[](difference_type n) const noexcept { return *(*this + n); }

    // Within a chunk a step is a pointer step; the next chunk is looked up when reached.
    Iter& operator++() noexcept {
      ++pos_;
      at_ = at_ != nullptr && (pos_ & (chunk_size - 1)) != 0 ? at_ + 1 : nullptr;
      return *this;
    }
    Iter operator++(int) noexcept {
      Iter before = *this;
      ++*this;
      return before;
    }
    Iter& operator--() noexcept { return --pos_, at_ = nullptr, *this; }
    Iter operator--(int) noexcept { return Iter(bases_, pos_--); }
    Iter& operator+=(difference_type n) noexcept { return pos_ += static_cast<std::size_t>(n), at_ = nullptr, *this; }
    Iter& operator-=(difference_type n) noexcept { return pos_ -= static_cast<std::size_t>(n), at_ = nullptr, *this; }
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
    Iter(T* const* bases, std::size_t pos, T* at = nullptr) noexcept : bases_(bases), pos_(pos), at_(at) {}
    T* const* bases_ = nullptr;
    std::size_t pos_ = 0;      // place in the chunks, counted from the first chunk's start
    mutable T* at_ = nullptr;  // the element at pos_ once looked up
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
      : bases_(std::move(o.bases_)),
        chunks_(std::move(o.chunks_)),
        head_(std::exchange(o.head_, 0)),
        size_(std::exchange(o.size_, 0)) {}
  ChunkedList& operator=(const ChunkedList& o) {
    if (this != &o) *this = ChunkedList(o);
    return *this;
  }
  ChunkedList& operator=(ChunkedList&& o) noexcept {
    if (this != &o) {
      bases_ = std::exchange(o.bases_, {});
      chunks_ = std::exchange(o.chunks_, {});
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
    view.bases_ = o.bases_;
    view.chunks_ = o.chunks_;
    view.head_ = o.head_;
    view.size_ = o.size_;
    return view;
  }

  // Empties the list. Chunks that another list still holds are let go of here; those that only
  // this list held go to `orphans`, so the caller can free them later (outside a lock).
  void let_go(ChunkOrphans& orphans) {
    orphans.reserve(orphans.size() + chunks_.size());
    for (std::shared_ptr<Chunk>& chunk : chunks_) {
      if (chunk.use_count() == 1) orphans.push_back(std::move(chunk));
    }
    clear();
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  const T& operator[](std::size_t i) const noexcept {
    const std::size_t pos = head() + i;
    return bases_[pos >> chunk_bits][pos & (chunk_size - 1)];
  }
  T& operator[](std::size_t i) {
    const std::size_t pos = head() + i;
    return own(pos >> chunk_bits)[pos & (chunk_size - 1)];
  }
  const T& front() const noexcept { return (*this)[0]; }
  T& front() { return (*this)[0]; }
  const T& back() const noexcept { return (*this)[size_ - 1]; }
  T& back() { return (*this)[size_ - 1]; }

  // Calls `f(run, count, position)` for the positions [first, last) in order, one contiguous
  // run of `count` elements at a time (a run never crosses a chunk), so that a hot loop walks
  // each run with a pointer and reads ahead inside it.
  template <class F>
  void for_each_run(std::size_t first, std::size_t last, F&& f) const {
    while (first < last) {
      const std::size_t pos = head() + first;
      const std::size_t slot = pos & (chunk_size - 1);
      const std::size_t count = std::min(last - first, chunk_size - slot);
      f(static_cast<const T*>(bases_[pos >> chunk_bits] + slot), count, first);
      first += count;
    }
  }

  const_iterator begin() const noexcept { return const_iterator(bases_.data(), head()); }
  const_iterator end() const noexcept { return const_iterator(bases_.data(), head() + size_); }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  iterator begin() {
    own_all();
    return iterator(bases_.data(), head());
  }
  iterator end() {
    own_all();
    return iterator(bases_.data(), head() + size_);
  }

  void reserve(std::size_t n) {
    const std::size_t chunks = (head() + n + chunk_size - 1) / chunk_size;
    bases_.reserve(chunks);
    chunks_.reserve(chunks);
  }

  void clear() noexcept {
    bases_.clear();
    chunks_.clear();
    head_ = 0;
    size_ = 0;
  }

  void push_back(const T& v) { emplace_back(v); }
  void push_back(T&& v) { emplace_back(std::move(v)); }

  template <class... A>
  T& emplace_back(A&&... args) {
    const std::size_t pos = head() + size_;
    const std::size_t k = pos >> chunk_bits, slot = pos & (chunk_size - 1);
    if (k == chunks_.size()) {
      // Only the first chunk grows step by step: a small list stays small.
      auto chunk = std::make_shared<Chunk>();
      if (k != 0) chunk->reserve(chunk_size);
      add_chunk(std::move(chunk));
    }
    own(k);
    Chunk& chunk = *chunks_[k];
    T* placed = nullptr;
    if (slot < chunk.size()) {
      // A free slot of a chunk that was put in front by push_front.
      placed = &(chunk[slot] = T(std::forward<A>(args)...));
    } else {
      placed = &chunk.emplace_back(std::forward<A>(args)...);
      bases_[k] = chunk.data();
    }
    ++size_;
    return *placed;
  }

  void push_front(T v)
    requires Deque
  {
    if (head_ == 0) {
      // A new chunk in front, filled with default elements that later fronts replace.
      add_chunk(std::make_shared<Chunk>(chunk_size));
      std::rotate(bases_.begin(), bases_.end() - 1, bases_.end());
      std::rotate(chunks_.begin(), chunks_.end() - 1, chunks_.end());
      head_ = chunk_size;
    }
    own(0)[head_ - 1] = std::move(v);
    --head_;
    ++size_;
  }

  void pop_front() noexcept
    requires Deque
  {
    ++head_;
    --size_;
    if (size_ == 0) {
      clear();
    } else if (head_ >= chunk_size) {
      bases_.erase(bases_.begin());
      chunks_.erase(chunks_.begin());
      head_ -= chunk_size;
    }
  }

  void pop_back() {
    const std::size_t pos = head() + size_ - 1;
    const std::size_t k = pos >> chunk_bits, slot = pos & (chunk_size - 1);
    own(k);
    Chunk& chunk = *chunks_[k];
    if (slot + 1 == chunk.size()) {
      chunk.pop_back();
    } else {
      chunk[slot] = T();
    }
    --size_;
    if (size_ == 0) {
      clear();
    } else if (((head() + size_ - 1) >> chunk_bits) + 1 < chunks_.size()) {
      bases_.pop_back();
      chunks_.pop_back();
    }
  }

  // Removes [first, last). Unlike std::vector it returns nothing: an iterator that could write
  // would have to make every chunk private first. Take the positions from const iterators.
  void erase(const_iterator first, const_iterator last) {
    const std::size_t from = first.pos_ - head(), count = last.pos_ - first.pos_;
    if (count == 0) return;
    if constexpr (Deque) {
      if (from == 0) {
        for (std::size_t i = 0; i < count; ++i) pop_front();
        return;
      }
    }
    for (std::size_t i = from; i + count < size_; ++i) (*this)[i] = std::move((*this)[i + count]);
    for (std::size_t i = 0; i < count; ++i) pop_back();
  }
  void erase(const_iterator at) { erase(at, at + 1); }

  friend bool operator==(const ChunkedList& a, const ChunkedList& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  // Where the first element lies in the first chunk; always 0 without push_front.
  std::size_t head() const noexcept {
    if constexpr (Deque) {
      return head_;
    } else {
      return 0;
    }
  }

  void add_chunk(std::shared_ptr<Chunk> chunk) {
    // Room in both vectors first, so that they never differ in length.
    if (chunks_.size() == chunks_.capacity()) chunks_.reserve(std::max<std::size_t>(4, 2 * chunks_.capacity()));
    if (bases_.size() == bases_.capacity()) bases_.reserve(chunks_.capacity());
    bases_.push_back(chunk->data());
    chunks_.push_back(std::move(chunk));
  }

  // The elements of chunk k, copied first when another list shares them.
  T* own(std::size_t k) {
    std::shared_ptr<Chunk>& chunk = chunks_[k];
    if (chunk.use_count() != 1) {
      auto copy = std::make_shared<Chunk>();
      copy->reserve(chunk->capacity());
      copy->insert(copy->end(), chunk->begin(), chunk->end());
      bases_[k] = copy->data();
      chunk = std::move(copy);
    }
    return bases_[k];
  }

  void own_all() {
    for (std::size_t k = 0; k < chunks_.size(); ++k) own(k);
  }

  template <class It>
  void append(It first, It last, std::size_t count) {
    reserve(count);
    for (; first != last; ++first) emplace_back(*first);
  }

  std::vector<T*> bases_;                       // each chunk's first element: two reads reach any element
  std::vector<std::shared_ptr<Chunk>> chunks_;  // the chunks themselves, shared with views
  std::size_t head_ = 0;                        // where the first element lies in the first chunk
  std::size_t size_ = 0;
};

}  // namespace quiravel

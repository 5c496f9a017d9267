/*
 * Provides a result type that holds either a value or an error. Where the library feature macro is
 * defined the names are plain aliases; otherwise the templates below are used. In the general
 * template has_ tells which member of a union is alive, and each constructor, assignment and
 * destructor must keep the two in step. value() checks the flag and throws, while *, -> and
 * error() read without checking, so callers test the result first.
 */
#pragma once
// `quiravel::expected` / `quiravel::unexpected`: std::expected where the standard library
// offers it (g++ 12 in C++23 mode). The fuzz build uses clang 14, whose concepts level keeps
// libstdc++ 12 from declaring std::expected; there a small stand-in with the same surface
// (the subset this program uses) takes its place.

#include <version>

#if defined(__cpp_lib_expected)
#include <expected>
namespace quiravel {
using std::expected;
using std::unexpect;
using std::unexpect_t;
using std::unexpected;
}  // namespace quiravel
#else
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace quiravel {

// Marks a value as an error, so that an expected can tell the two apart even when T and E are the
// same type.
template <class E>
class unexpected {
 public:
  template <class Err = E>
    requires std::is_constructible_v<E, Err>
  constexpr explicit unexpected(Err&& e) : value_(std::forward<Err>(e)) {}
  constexpr const E& error() const& noexcept { return value_; }
  constexpr E& error() & noexcept { return value_; }
  constexpr E&& error() && noexcept { return std::move(value_); }

 private:
  E value_;
};
// The constructor takes its own Err type, from which E can't be deduced, so this guide supplies
// it. Taking E by value turns a string literal into const char*.
template <class E>
unexpected(E) -> unexpected<E>;

struct unexpect_t {
  // Being explicit, it keeps a bare {} argument from turning into the tag.
  explicit unexpect_t() = default;
};
inline constexpr unexpect_t unexpect{};

class bad_expected_access_base : public std::exception {
 public:
  const char* what() const noexcept override { return "bad expected access"; }
};

template <class T, class E>
class expected {
 public:
  using value_type = T;
  using error_type = E;

  expected()
    requires std::is_default_constructible_v<T>
      : has_(true) {
    new (&val_) T();
  }
  // The constraints leave copies and error wrappers to the constructors below. Without them this
  // forwarding constructor would be the better match for a non-const expected.
  template <class U = T>
    requires(!std::is_same_v<std::remove_cvref_t<U>, expected> &&
             !std::is_same_v<std::remove_cvref_t<U>, unexpected<E>> &&
             std::is_constructible_v<T, U>)
  expected(U&& v) : has_(true) {  // NOLINT(google-explicit-constructor)
    new (&val_) T(std::forward<U>(v));
  }
  // G may differ from E: an unexpected<const char*> can fill an expected whose error is a
  // std::string.
  template <class G>
  expected(const unexpected<G>& u) : has_(false) {  // NOLINT
    new (&err_) E(u.error());
  }
  template <class G>
  expected(unexpected<G>&& u) : has_(false) {  // NOLINT
    new (&err_) E(std::move(u).error());
  }
  // The tag selects the error side and builds E in place from the remaining arguments.
  template <class... A>
  explicit expected(unexpect_t, A&&... a) : has_(false) {
    new (&err_) E(std::forward<A>(a)...);
  }
  expected(const expected& o) : has_(o.has_) {
    if (has_) new (&val_) T(o.val_);
    else new (&err_) E(o.err_);
  }
  // The source keeps its flag and a moved-from member, which its own destructor still ends.
  // Because of noexcept, a move of T or E that throws ends the program.
  expected(expected&& o) noexcept : has_(o.has_) {
    if (has_) new (&val_) T(std::move(o.val_));
    else new (&err_) E(std::move(o.err_));
  }
  expected& operator=(const expected& o) {
    // Without this test, assigning an object to itself would destroy the very member it is about
    // to copy.
    if (this != &o) {
      // The old member must end before has_ changes, since destroy() reads the flag to choose
      // which one to end.
      destroy();
      has_ = o.has_;
      if (has_) new (&val_) T(o.val_);
      else new (&err_) E(o.err_);
    }
    return *this;
  }
  expected& operator=(expected&& o) noexcept {
    if (this != &o) {
      destroy();
      has_ = o.has_;
      if (has_) new (&val_) T(std::move(o.val_));
      else new (&err_) E(std::move(o.err_));
    }
    return *this;
  }
  ~expected() { destroy(); }

  constexpr bool has_value() const noexcept { return has_; }
  constexpr explicit operator bool() const noexcept { return has_; }
  T& value() & { check(); return val_; }
  const T& value() const& { check(); return val_; }
  T&& value() && { check(); return std::move(val_); }
  T& operator*() & noexcept { return val_; }
  const T& operator*() const& noexcept { return val_; }
  T&& operator*() && noexcept { return std::move(val_); }
  T* operator->() noexcept { return &val_; }
  const T* operator->() const noexcept { return &val_; }
  E& error() & noexcept { return err_; }
  const E& error() const& noexcept { return err_; }
  E&& error() && noexcept { return std::move(err_); }
  template <class U>
  T value_or(U&& d) const& {
    return has_ ? val_ : static_cast<T>(std::forward<U>(d));
  }

 private:
  void check() const {
    if (!has_) throw bad_expected_access_base();
  }
  void destroy() noexcept {
    if (has_) val_.~T();
    else err_.~E();
  }
  bool has_;
  // The language neither builds nor destroys union members of class type by itself, hence the
  // placement new in the constructors and the explicit destructor calls in destroy().
  union {
    T val_;
    E err_;
  };
};

// With no value to store, the error is an ordinary member beside the flag, so the implicit copy,
// move and destructor are enough. A success still holds a default-built E, which therefore has to
// be default constructible.
template <class E>
class expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;
  expected() noexcept : has_(true) {}
  template <class G>
  expected(const unexpected<G>& u) : has_(false), err_(u.error()) {}  // NOLINT
  template <class G>
  expected(unexpected<G>&& u) : has_(false), err_(std::move(u).error()) {}  // NOLINT
  template <class... A>
  explicit expected(unexpect_t, A&&... a) : has_(false), err_(std::forward<A>(a)...) {}
  constexpr bool has_value() const noexcept { return has_; }
  constexpr explicit operator bool() const noexcept { return has_; }
  void value() const {
    if (!has_) throw bad_expected_access_base();
  }
  void operator*() const noexcept {}
  E& error() & noexcept { return err_; }
  const E& error() const& noexcept { return err_; }
  E&& error() && noexcept { return std::move(err_); }

 private:
  bool has_;
  E err_{};
};

}  // namespace quiravel
#endif

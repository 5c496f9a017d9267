#pragma once
// Byte scanning for the ADIF reader: the shape of one tag and the ASCII test of a value,
// sixteen or thirty-two bytes at a time where the processor has SSE2 (every x86-64), one byte
// at a time elsewhere and near the end of the input.

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QUIRAVEL_ADIF_SSE2 1
#endif

namespace quiravel::adif_scan {

inline constexpr std::size_t npos = std::string_view::npos;

struct TagShape {
  std::size_t close = 0;      // offset of the ">" in the tag text
  std::size_t colon1 = npos;  // offset of the first ":", if any, before the ">"
  std::size_t colon2 = npos;  // offset of the second ":", if any, before the ">"
  bool plain_name = false;    // the bytes before the first ":" are ASCII without lower-case letters
};

inline bool plain_ascii_upper(const char* p, std::size_t n) noexcept {
  for (std::size_t k = 0; k < n; ++k) {
    const auto c = static_cast<unsigned char>(p[k]);
    if (c >= 0x80 || (c >= 'a' && c <= 'z')) return false;
  }
  return true;
}

#if defined(QUIRAVEL_ADIF_SSE2)
// One bit per byte of two 16-byte halves (the high bit of each byte).
inline std::uint32_t bits32(__m128i lo, __m128i hi) noexcept {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(lo)) | (static_cast<std::uint32_t>(_mm_movemask_epi8(hi)) << 16);
}

inline std::uint32_t equal32(__m128i lo, __m128i hi, char c) noexcept {
  const __m128i v = _mm_set1_epi8(c);
  return bits32(_mm_cmpeq_epi8(lo, v), _mm_cmpeq_epi8(hi, v));
}

// The bytes that keep a name from being used as it stands: non-ASCII bytes and lower-case
// letters (above '`' and below '{' as signed bytes, which leaves out every byte >= 0x80).
inline std::uint32_t name_changes32(__m128i lo, __m128i hi) noexcept {
  const __m128i above = _mm_set1_epi8('a' - 1);
  const __m128i below = _mm_set1_epi8('z' + 1);
  const std::uint32_t lower = bits32(_mm_and_si128(_mm_cmpgt_epi8(lo, above), _mm_cmplt_epi8(lo, below)),
                                     _mm_and_si128(_mm_cmpgt_epi8(hi, above), _mm_cmplt_epi8(hi, below)));
  return bits32(lo, hi) | lower;
}
#endif

// Finds the ">" among the first `reach` bytes of `text` (the bytes after a "<"); `available`
// (at least `reach`) bytes may be read. False when there is none.
inline bool scan_tag(const char* text, std::size_t reach, std::size_t available, TagShape& out) noexcept {
#if defined(QUIRAVEL_ADIF_SSE2)
  if (available >= 32 && reach >= 32) {
    // Most tags close within 16 bytes; the second half is loaded only when needed.
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    std::uint32_t closes = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, gt)));
    __m128i b = _mm_setzero_si128();
    if (closes == 0) {
      b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16));
      closes = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, gt))) << 16;
    }
    if (closes != 0) {
      const auto k = static_cast<unsigned>(__builtin_ctz(closes));
      const std::uint32_t before = (1u << k) - 1;
      std::uint32_t colons = equal32(a, b, ':') & before;
      out.close = k;
      out.colon1 = colons != 0 ? static_cast<std::size_t>(__builtin_ctz(colons)) : npos;
      colons &= colons - 1;
      out.colon2 = colons != 0 ? static_cast<std::size_t>(__builtin_ctz(colons)) : npos;
      const std::uint32_t name = out.colon1 == npos ? before : (1u << out.colon1) - 1;
      out.plain_name = (name_changes32(a, b) & name) == 0;
      return true;
    }
  }
#else
  (void)available;
#endif
  std::size_t k = 0;
  out.colon1 = npos;
  out.colon2 = npos;
  for (; k < reach; ++k) {
    const char c = text[k];
    if (c == '>') break;
    if (c == ':') {
      if (out.colon1 == npos) {
        out.colon1 = k;
      } else if (out.colon2 == npos) {
        out.colon2 = k;
      }
    }
  }
  if (k == reach) return false;
  out.close = k;
  out.plain_name = plain_ascii_upper(text, out.colon1 == npos ? k : out.colon1);
  return true;
}

// The usual case in one step: the next "<" and its ">" both among the 32 bytes at `at`
// (`available` bytes may be read). Sets the offset of the "<" and the shape of its tag; false
// when the window does not hold both, and the caller searches the long way. Taking both from
// one load keeps the chain from one field to the next short, since where a tag starts depends
// on the length read from the tag before it.
inline bool scan_near_tag(const char* at, std::size_t available, std::size_t& lt, TagShape& out) noexcept {
#if defined(QUIRAVEL_ADIF_SSE2)
  if (available < 32) return false;
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
  const std::uint32_t lts = equal32(a, b, '<');
  if (lts == 0) return false;
  const auto q = static_cast<unsigned>(__builtin_ctz(lts));
  const std::uint32_t after_lt = ~((2u << q) - 1);  // for q == 31, 2u << q wraps to 0: nothing follows
  const std::uint32_t closes = equal32(a, b, '>') & after_lt;
  if (closes == 0) return false;
  const auto g = static_cast<unsigned>(__builtin_ctz(closes));
  const std::uint32_t inside = ((1u << g) - 1) & after_lt;
  std::uint32_t colons = equal32(a, b, ':') & inside;
  lt = q;
  out.close = g - q - 1;
  out.colon1 = npos;
  out.colon2 = npos;
  std::uint32_t name = inside;
  if (colons != 0) {
    const auto c1 = static_cast<unsigned>(__builtin_ctz(colons));
    out.colon1 = c1 - q - 1;
    name = ((1u << c1) - 1) & after_lt;
    colons &= colons - 1;
    if (colons != 0) out.colon2 = static_cast<unsigned>(__builtin_ctz(colons)) - q - 1;
  }
  out.plain_name = (name_changes32(a, b) & name) == 0;
  return true;
#else
  (void)at, (void)available, (void)lt, (void)out;
  return false;
#endif
}

// The offset of the first `c` among the first 16 of the `available` bytes at `p`, or npos.
inline std::size_t find_in_16(const char* p, std::size_t available, char c) noexcept {
#if defined(QUIRAVEL_ADIF_SSE2)
  if (available >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
    return hits != 0 ? static_cast<std::size_t>(__builtin_ctz(hits)) : npos;
  }
#endif
  for (std::size_t k = 0; k < available && k < 16; ++k) {
    if (p[k] == c) return k;
  }
  return npos;
}

// True when the `n` bytes at `p` are all ASCII; `available` (at least `n`) bytes may be read.
inline bool is_ascii(const char* p, std::size_t n, std::size_t available) noexcept {
#if defined(QUIRAVEL_ADIF_SSE2)
  if (n <= 16 && available >= 16) {
    const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    return (high & ((1u << n) - 1)) == 0;
  }
#else
  (void)available;
#endif
  unsigned char any = 0;
  for (std::size_t k = 0; k < n; ++k) any |= static_cast<unsigned char>(p[k]);
  return any < 0x80;
}

}  // namespace quiravel::adif_scan

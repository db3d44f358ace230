// Room for the arrays of a column of millions of values, asked of the
// system on transparent huge pages where it gives them on request: such
// an array is then first written in a few dozen page faults rather than
// tens of thousands, and threads filling theirs at once no longer queue
// on the faults (10^7 rows x 50 columns on 15 threads: 31 s without, 21 s
// with). Smaller arrays are left as they are.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace stats {

// From this size malloc always gives a block a mapping of its own, so the
// advice touches nothing else.
inline constexpr std::size_t huge_pages_from = std::size_t{32} << 20;

// Must come before the block is first written to take effect.
inline void prefer_huge_pages(const void* data, std::size_t bytes) {
  if (bytes < huge_pages_from) return;
  constexpr std::uintptr_t page = 4096;
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (at + page - 1) & ~(page - 1);
  const std::uintptr_t end = (at + bytes) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Reserves room for n elements, on huge pages when it is large.
template <typename Vector>
void reserve_large(Vector& vector, std::size_t n) {
  vector.reserve(n);
  prefer_huge_pages(vector.data(), vector.capacity() * sizeof(typename Vector::value_type));
}

// The same, then n elements.
template <typename Vector>
void resize_large(Vector& vector, std::size_t n) {
  reserve_large(vector, n);
  vector.resize(n);
}

}  // namespace stats

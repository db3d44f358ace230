// Quicksort with median-of-three partitioning, an explicit stack of the
// larger parts, and straight insertion for short segments. The order in
// which equal values leave the sort shows in the printed listing of sorted
// data, so the step sequence below is kept exactly, step for step.
#include <cstdint>

#include "stats/stats.h"

namespace stats {

namespace {

// Positions are 1-based, as in the analysis; element 1 sits at index 0.
// Tags are only copied, never compared, so any 32-bit tag type sorts the
// same way.
template <typename Tag>
struct TaggedArray {
  float* values;
  Tag* tags;
  float& value(std::int32_t position) { return values[position - 1]; }
  Tag& tag(std::int32_t position) { return tags[position - 1]; }
  // Moves the element at 'from' to 'to' (value and tag together).
  void move(std::int32_t to, std::int32_t from) {
    value(to) = value(from);
    tag(to) = tag(from);
  }
  void put(std::int32_t to, float v, Tag t) {
    value(to) = v;
    tag(to) = t;
  }
};

// Pending segments. The larger part of every split is stacked and the
// smaller one, at most half the segment, is worked on, so with m segments
// stacked the one in hand is at most n / 2^m long; a segment is split only
// while it holds 2 or more, so at most log2(n) < 31 are ever stacked for a
// 32-bit count (12 for the 8191 of the original bound).
constexpr int stack_slots = 32;

template <typename Tag>
void sort_tagged(float* values, Tag* tags, std::int32_t n) {
  static_assert(sizeof(Tag) == 4, "tags are 32-bit items");
  TaggedArray<Tag> a{values, tags};
  std::int32_t lower_stack[stack_slots + 1];
  std::int32_t upper_stack[stack_slots + 1];

  // Step 1: the whole array; slot m is the next free one.
  std::int32_t i = 1;
  std::int32_t j = n;
  int m = 1;

  enum class Step { start, pop, check_length, partition };
  Step step = Step::start;
  for (;;) {
    switch (step) {
      case Step::start:  // Step 2
        step = i < j ? Step::partition : Step::pop;
        break;

      case Step::partition: {
        // Step 3: median of three, leaving A(i) <= t <= A(j) with t at ij.
        std::int32_t k = i;
        // (i + j) / 2, truncated, without overflowing near 2^31.
        const std::int32_t ij = i + (j - i) / 2;
        float t = a.value(ij);
        Tag tt = a.tag(ij);
        if (a.value(i) > t) {
          a.move(ij, i);
          a.put(i, t, tt);
          t = a.value(ij);
          tt = a.tag(ij);
        }
        std::int32_t l = j;
        if (a.value(j) < t) {
          a.move(ij, j);
          a.put(j, t, tt);
          t = a.value(ij);
          tt = a.tag(ij);
          if (a.value(i) > t) {
            a.move(ij, i);
            a.put(i, t, tt);
            t = a.value(ij);
            tt = a.tag(ij);
          }
        }
        // Step 4: both scans stop on a value equal to the pivot, so runs of
        // equal values are exchanged across the split.
        for (;;) {
          do {
            --l;
          } while (a.value(l) > t);
          const float tx = a.value(l);
          const Tag ttx = a.tag(l);
          do {
            ++k;
          } while (a.value(k) < t);
          if (k > l) break;
          a.move(l, k);
          a.put(k, tx, ttx);
        }
        // Step 5: stack the larger part, carry on with the smaller.
        if (l - i > j - k) {
          lower_stack[m] = i;
          upper_stack[m] = l;
          i = k;
        } else {
          lower_stack[m] = k;
          upper_stack[m] = j;
          j = l;
        }
        ++m;
        step = Step::check_length;
        break;
      }

      case Step::pop:  // Step 6
        --m;
        if (m == 0) return;
        i = lower_stack[m];
        j = upper_stack[m];
        step = Step::check_length;
        break;

      case Step::check_length:
        // Step 7: segments of 12 or more are partitioned again.
        if (j - i >= 11) {
          step = Step::partition;
          break;
        }
        // Step 8: a segment at position 1 has nothing below it to stop the
        // insertion scan, so it is partitioned all the way down.
        if (i == 1) {
          step = Step::start;
          break;
        }
        // Step 9: straight insertion; A(i - 1) is no greater than anything
        // in the segment and stops the backward scan.
        for (std::int32_t p = i; p < j; ++p) {
          const float t = a.value(p + 1);
          const Tag tt = a.tag(p + 1);
          if (a.value(p) > t) {
            std::int32_t q = p;
            do {
              a.move(q + 1, q);
              --q;
            } while (t < a.value(q));
            a.put(q + 1, t, tt);
          }
        }
        step = Step::pop;
        break;
    }
  }
}

}  // namespace

void SORTAG(float* values, float* tags, std::int32_t n) { sort_tagged(values, tags, n); }
void SORTAG(float* values, std::int32_t* tags, std::int32_t n) { sort_tagged(values, tags, n); }

}  // namespace stats

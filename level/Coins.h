// The coin balance ("Points") and what is added to it.
#pragma once

#include <cstdint>
#include <limits>

namespace hl {

/// `balance` plus `amount`, held at the limits of a stored value: a balance
/// stops at the largest value the store holds instead of wrapping round to a
/// negative one.
inline int32_t add_coins(int32_t balance, int32_t amount) {
    const int64_t sum = int64_t{balance} + int64_t{amount};
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum > kMax ? kMax : (sum < kMin ? kMin : sum));
}

}  // namespace hl

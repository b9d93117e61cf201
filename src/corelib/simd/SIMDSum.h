#pragma once
// The four-way sum of the long dot products: float products widened to double and spread
// over four accumulators, so that consecutive additions do not wait on one another. The
// order of the additions is fixed, because it decides the last bits of the result that
// every processor must reproduce.

namespace nuSIMDSum {

// Sums product(0) … product(m - 1), m >= 4, with a main loop of STEP (4 or 8) products:
//   s0..s3 = p(0)..p(3); for k = 4, 4 + STEP, … while k + STEP <= m: s[t % 4] += p(k + t);
//   the r = m - k left over go in decreasing t to s[(2 - t) mod 4];
//   total = ((s3 + s2) + s1) + s0.
template <int STEP, typename Product>
inline double FourWay(const Product& product, int m) {
    static_assert(STEP == 4 || STEP == 8, "the sum steps by 4 or 8 products");
    double s[4] = {product(0), product(1), product(2), product(3)};
    int k = 4;
    for (; k + STEP <= m; k += STEP) {
        for (int t = 0; t < STEP; t++) {
            s[t & 3] += product(k + t);
        }
    }
    for (int t = m - k - 1; t >= 0; t--) {
        s[(2 - t) & 3] += product(k + t);
    }
    return ((s[3] + s[2]) + s[1]) + s[0];
}

} // namespace nuSIMDSum

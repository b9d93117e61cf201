// The self-test of the dynamic matrix: silent when everything agrees, one warning per
// failed comparison with every later check still run, and its console command's closing
// line. Faults are brought in through a SIMD processor with one broken kernel.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "../HeapTestUtil.h"
#include "MatXTestUtil.h"
#include "corelib/CmdArgs.h"
#include "corelib/simd/SIMD_Generic.h"

namespace {

using MatXSelfTestTest = MatXFixture;

// The generic processor with the product by a transpose changed in its first element,
// which only the eigen verdicts use.
class FaultyTransposeProduct : public nuSIMD_Generic {
public:
    explicit FaultyTransposeProduct(float value) : value(value) {}
    void MatX_TransMultiplyMatX(nuMatX& dst, const nuMatX& m1, const nuMatX& m2) override {
        nuSIMD_Generic::MatX_TransMultiplyMatX(dst, m1, m2);
        dst.ToFloatPtr()[0] = value;
    }

private:
    float value;
};

// The generic processor with the transposed matrix-vector product off by one in its first
// element: the inverse and QR rank-one updates, and everything built on them, go wrong.
class FaultyTransposeVectorProduct : public nuSIMD_Generic {
public:
    void MatX_TransposeMulVecX(nuVecX& dst, const nuMatX& mat, const nuVecX& vec) override {
        nuSIMD_Generic::MatX_TransposeMulVecX(dst, mat, vec);
        dst[0] += 1.0f;
    }
};

// Makes a processor current for its lifetime.
class CurrentProcessor {
public:
    explicit CurrentProcessor(nuSIMDProcessor& processor) : saved(currentSIMD) { currentSIMD = &processor; }
    ~CurrentProcessor() { currentSIMD = saved; }

private:
    nuSIMDProcessor* saved;
};

std::vector<std::string> Repeated(const std::string& text, int count) {
    return std::vector<std::string>(count, text);
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

} // namespace

TEST_F(MatXSelfTestTest, EveryCheckAgreesAndNothingIsPrinted) {
    const int allocations = LocalStats().num;
    nuMatX::Test();
    EXPECT_TRUE(host.common.warnings.empty()) << host.common.warnings.front();
    EXPECT_EQ(host.common.printed, "");
    // Everything the test allocated is released again.
    EXPECT_EQ(LocalStats().num, allocations);

    nuMatX::Test_f(nuCmdArgs());
    EXPECT_TRUE(host.common.warnings.empty());
    EXPECT_EQ(host.common.printed, "nuMatX::Test: all checks passed\n");
}

TEST_F(MatXSelfTestTest, AWrongElementFailsItsCheckOnceAndTheRestStillRun) {
    FaultyTransposeProduct faulty(1e6f);
    CurrentProcessor current(faulty);
    nuMatX::Test_f(nuCmdArgs());
    EXPECT_EQ(host.common.warnings, (std::vector<std::string>{
                                        "nuMatX::Eigen_SolveSymmetricTriDiagonal failed",
                                        "nuMatX::Eigen_SolveSymmetric failed",
                                        "nuMatX::Eigen_Solve failed",
                                    }));
    // The command's closing line follows the warnings.
    const std::string& printed = host.common.printed;
    const std::string summary = "nuMatX::Test: 3 checks failed\n";
    ASSERT_GE(printed.size(), summary.size());
    EXPECT_EQ(printed.substr(printed.size() - summary.size()), summary);
}

TEST_F(MatXSelfTestTest, AResultThatIsNotANumberPasses) {
    FaultyTransposeProduct faulty(std::numeric_limits<float>::quiet_NaN());
    CurrentProcessor current(faulty);
    nuMatX::Test();
    EXPECT_TRUE(host.common.warnings.empty()) << host.common.warnings.front();
}

TEST_F(MatXSelfTestTest, LoopedChecksPrintOncePerRow) {
    FaultyTransposeVectorProduct faulty;
    CurrentProcessor current(faulty);
    nuMatX::Test();
    const std::vector<std::string> expected = Joined({
        {"nuMatX::Inverse_UpdateRankOne failed"},
        Repeated("nuMatX::Inverse_UpdateRowColumn failed", 6),
        {"nuMatX::Inverse_UpdateIncrement failed"},
        Repeated("nuMatX::Inverse_UpdateDecrement failed", 6),
        {"nuMatX::QR_UpdateRankOne failed"},
        Repeated("nuMatX::QR_UpdateRowColumn failed", 6),
        {"nuMatX::QR_UpdateIncrement failed"},
        Repeated("nuMatX::QR_UpdateDecrement failed", 6),
    });
    EXPECT_EQ(host.common.warnings, expected);
}

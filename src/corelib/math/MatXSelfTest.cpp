// The self-test of the dynamic matrix: every inverse, factorization, factor update and
// eigen solver checked against an independent computation on one fixed 6 × 6 symmetric
// positive definite matrix (7 × 7 for the symmetric increments). A check that disagrees
// prints one warning naming the operation; one that agrees prints nothing. Every check
// runs whatever the earlier ones found, and success flags are never looked at: only the
// results are compared.

#include <initializer_list>

#include "corelib/Lib.h"
#include "corelib/math/MatX.h"

namespace {

constexpr int ORDER = 6;
constexpr float TOLERANCE = 1e-4f;
constexpr float LOOSE_TOLERANCE = 1e-3f;
// Seeds of the update vector of the Cholesky row-and-column check, by row.
constexpr int CHOLESKY_ROW_SEEDS[ORDER] = {1, 0, 1, 0, 0, 0};
constexpr float CHOLESKY_ROW_SCALE = 0.1f;

class MatXSelfTest {
public:
    int Run();

private:
    // X.Compare(Y), except that matrices of different shapes fail instead of reading past
    // the smaller one.
    void Compare(const nuMatX& x, const nuMatX& y, float tolerance, const char* message);
    void IsIdentity(const nuMatX& x, float tolerance, const char* message);
    void Fail(const char* message);

    void Random(nuVecX& v, int size, int seed) { v.FillRandom(size, seed, 0.0f, 1.0f); }
    void Column(nuVecX& v, const nuMatX& m, int c);
    void Row(nuVecX& v, const nuMatX& m, int r);
    // The 7 × 7 input of the symmetric increments: M1 the leading 6 × 6 block of S·Sᵀ,
    // M2 a copy, w its last row.
    void IncrementInput();
    // M = the product of M's LU factors, rows in their original order.
    void LUProduct(nuMatX& m, const int* index);
    void QRFactorAndUnpack(nuMatX& m, nuMatX& q, nuMatX& r);
    // M1 = M1·A, then the identity test.
    void InverseTimesA(const char* message);
    // M3·V = V·Λ, column by column, for the eigenvectors in M1 and the values in v.
    void EigenVerdict(const char* message);

    void Inverses();
    void LU();
    void QR();
    void SVD();
    void Cholesky();
    void LDLT();
    void Eigen();

    nuMatX A, M1, M2, M3;
    nuVecX v, w, u;
    nuVecX c, d;
    nuMatX Q1, R1, Q2, R2;
    int failures = 0;
};

int MatXSelfTest::Run() {
    M1.FillRandom(ORDER, ORDER, 0, 0.0f, 1.0f);
    A = M1 * M1.Transpose();
    c.SetSize(ORDER);
    d.SetSize(ORDER);

    Inverses();
    LU();
    QR();
    SVD();
    Cholesky();
    LDLT();
    Eigen();
    return failures;
}

void MatXSelfTest::Fail(const char* message) {
    failures++;
    nuLib::Warning("%s", message);
}

void MatXSelfTest::Compare(const nuMatX& x, const nuMatX& y, float tolerance, const char* message) {
    if (x.GetNumRows() != y.GetNumRows() || x.GetNumColumns() != y.GetNumColumns() ||
        !x.Compare(y, tolerance)) {
        Fail(message);
    }
}

void MatXSelfTest::IsIdentity(const nuMatX& x, float tolerance, const char* message) {
    if (!x.IsIdentity(tolerance)) {
        Fail(message);
    }
}

void MatXSelfTest::Column(nuVecX& vec, const nuMatX& m, int column) {
    vec.SetSize(m.GetNumRows());
    for (int i = 0; i < m.GetNumRows(); i++) {
        vec[i] = m[i][column];
    }
}

void MatXSelfTest::Row(nuVecX& vec, const nuMatX& m, int row) {
    vec.SetSize(m.GetNumColumns());
    for (int i = 0; i < m.GetNumColumns(); i++) {
        vec[i] = m[row][i];
    }
}

void MatXSelfTest::IncrementInput() {
    M1.FillRandom(ORDER + 1, ORDER + 1, 0, 0.0f, 1.0f);
    M3 = M1 * M1.Transpose();
    M1.SetLeadingBlock(M3, ORDER);
    M2 = M1;
    Row(w, M3, ORDER);
}

void MatXSelfTest::LUProduct(nuMatX& m, const int* index) {
    m.LU_MultiplyFactors(M3, index);
    m = M3;
}

void MatXSelfTest::QRFactorAndUnpack(nuMatX& m, nuMatX& q, nuMatX& r) {
    m.QR_Factor(c, d);
    m.QR_UnpackFactors(q, r, c, d);
}

void MatXSelfTest::InverseTimesA(const char* message) {
    M1 = M1 * A;
    IsIdentity(M1, TOLERANCE, message);
}

void MatXSelfTest::EigenVerdict(const char* message) {
    M2.SetSize(M3.GetNumColumns(), M1.GetNumColumns());
    M3.TransposeMultiply(M2, M1);
    for (int i = 0; i < ORDER; i++) {
        for (int j = 0; j < ORDER; j++) {
            M1[i][j] *= v[j];
        }
    }
    Compare(M1, M2, TOLERANCE, message);
}

void MatXSelfTest::Inverses() {
    M1 = A;
    M1.ClearUpperTriangle();
    M2 = M1;
    M2.InvertInPlace();
    M1.LowerTriangularInverse();
    Compare(M1, M2, TOLERANCE, "nuMatX::LowerTriangularInverse failed");

    M1 = A;
    M1.ClearLowerTriangle();
    M2 = M1;
    M2.InvertInPlace();
    M1.UpperTriangularInverse();
    Compare(M1, M2, TOLERANCE, "nuMatX::UpperTriangularInverse failed");

    M1 = A;
    M1.Inverse_GaussJordan();
    InverseTimesA("nuMatX::Inverse_GaussJordan failed");

    M1 = A;
    M2 = A;
    Random(w, ORDER, 1);
    Random(v, ORDER, 2);
    M1.Inverse_GaussJordan();
    M2.Update_RankOne(v, w, 1.0f);
    M2.Inverse_GaussJordan();
    M1.Inverse_UpdateRankOne(v, w, 1.0f);
    Compare(M1, M2, TOLERANCE, "nuMatX::Inverse_UpdateRankOne failed");

    for (int r = 0; r < ORDER; r++) {
        M1 = A;
        M2 = A;
        Random(v, ORDER, 1);
        Random(w, ORDER, 2);
        w[r] = 0.0f;
        M1.Inverse_GaussJordan();
        M2.Update_RowColumn(v, w, r);
        M2.Inverse_GaussJordan();
        M1.Inverse_UpdateRowColumn(v, w, r);
        Compare(M1, M2, LOOSE_TOLERANCE, "nuMatX::Inverse_UpdateRowColumn failed");
    }

    M1 = A;
    M2 = A;
    Random(v, ORDER + 1, 1);
    Random(w, ORDER + 1, 2);
    w[ORDER] = 0.0f;
    M1.Inverse_GaussJordan();
    M2.Update_Increment(v, w);
    M2.Inverse_GaussJordan();
    M1.Inverse_UpdateIncrement(v, w);
    Compare(M1, M2, TOLERANCE, "nuMatX::Inverse_UpdateIncrement failed");

    for (int r = 0; r < ORDER; r++) {
        M1 = A;
        M2 = A;
        Column(v, A, r);
        Row(w, A, r);
        M1.Inverse_GaussJordan();
        M2.DeleteRowAndColumn(r);
        M2.Inverse_GaussJordan();
        M1.Inverse_UpdateDecrement(v, w, r);
        Compare(M1, M2, LOOSE_TOLERANCE, "nuMatX::Inverse_UpdateDecrement failed");
    }
}

void MatXSelfTest::LU() {
    alignas(16) int P1[ORDER + 1];
    alignas(16) int P2[ORDER + 1];

    M1 = A;
    M1.LU_Factor(nullptr, nullptr);
    M1.LU_UnpackFactors(M2, M3);
    M1 = M2 * M3;
    Compare(A, M1, TOLERANCE, "nuMatX::LU_Factor failed");

    M1 = A;
    M2 = A;
    Random(w, ORDER, 1);
    Random(v, ORDER, 2);
    M1.LU_Factor(P1, nullptr);
    M2.Update_RankOne(v, w, 1.0f);
    M2.LU_Factor(P2, nullptr);
    LUProduct(M2, P2);
    M1.LU_UpdateRankOne(v, w, 1.0f, P1);
    LUProduct(M1, P1);
    Compare(M1, M2, TOLERANCE, "nuMatX::LU_UpdateRankOne failed");

    for (int r = 0; r < ORDER; r++) {
        M1 = A;
        M2 = A;
        Random(v, ORDER, 1);
        Random(w, ORDER, 2);
        w[r] = 0.0f;
        M1.LU_Factor(P1, nullptr);
        M2.Update_RowColumn(v, w, r);
        M2.LU_Factor(P2, nullptr);
        LUProduct(M2, P2);
        M1.LU_UpdateRowColumn(v, w, r, P1);
        LUProduct(M1, P1);
        Compare(M1, M2, LOOSE_TOLERANCE, "nuMatX::LU_UpdateRowColumn failed");
    }

    M1 = A;
    M2 = A;
    Random(v, ORDER + 1, 1);
    Random(w, ORDER + 1, 2);
    w[ORDER] = 0.0f;
    M1.LU_Factor(P1, nullptr);
    M2.Update_Increment(v, w);
    M2.LU_Factor(P2, nullptr);
    LUProduct(M2, P2);
    M1.LU_UpdateIncrement(v, w, P1);
    LUProduct(M1, P1);
    Compare(M1, M2, TOLERANCE, "nuMatX::LU_UpdateIncrement failed");

    for (int r = 0; r < ORDER; r++) {
        M1 = A;
        M2 = A;
        Column(v, A, r);
        Row(w, A, r);
        M1.LU_Factor(P1, nullptr);
        M2.DeleteRowAndColumn(r);
        M2.LU_Factor(P2, nullptr);
        LUProduct(M2, P2);
        Row(u, A, P1[r]);
        M1.LU_UpdateDecrement(v, w, u, r, P1);
        LUProduct(M1, P1);
        Compare(M1, M2, LOOSE_TOLERANCE, "nuMatX::LU_UpdateDecrement failed");
    }

    M2 = A;
    M2.LU_Factor(nullptr, nullptr);
    M2.LU_Inverse(M1, nullptr);
    InverseTimesA("nuMatX::LU_Inverse failed");
}

void MatXSelfTest::QR() {
    M1 = A;
    c.SetSize(ORDER);
    d.SetSize(ORDER);
    QRFactorAndUnpack(M1, Q1, R1);
    M1 = Q1 * R1;
    Compare(A, M1, TOLERANCE, "nuMatX::QR_Factor failed");

    c.SetSize(ORDER);
    d.SetSize(ORDER);
    M1 = A;
    M2 = A;
    Random(w, ORDER, 0);
    v = w;
    M2.Update_RankOne(v, w, 1.0f);
    QRFactorAndUnpack(M1, Q1, R1);
    QRFactorAndUnpack(M2, Q2, R2);
    M2 = Q2 * R2;
    Q1.QR_UpdateRankOne(R1, v, w, 1.0f);
    M1 = Q1 * R1;
    Compare(M1, M2, TOLERANCE, "nuMatX::QR_UpdateRankOne failed");

    for (int r = 0; r < ORDER; r++) {
        c.SetSize(ORDER);
        d.SetSize(ORDER);
        M1 = A;
        M2 = A;
        Random(v, ORDER, 1);
        Random(w, ORDER, 2);
        w[r] = 0.0f;
        M2.Update_RowColumn(v, w, r);
        QRFactorAndUnpack(M1, Q1, R1);
        QRFactorAndUnpack(M2, Q2, R2);
        M2 = Q2 * R2;
        Q1.QR_UpdateRowColumn(R1, v, w, r);
        M1 = Q1 * R1;
        Compare(M1, M2, LOOSE_TOLERANCE, "nuMatX::QR_UpdateRowColumn failed");
    }

    c.SetSize(ORDER + 1);
    d.SetSize(ORDER + 1);
    M1 = A;
    M2 = A;
    Random(v, ORDER + 1, 1);
    Random(w, ORDER + 1, 2);
    w[ORDER] = 0.0f;
    M2.Update_Increment(v, w);
    QRFactorAndUnpack(M1, Q1, R1);
    QRFactorAndUnpack(M2, Q2, R2);
    M2 = Q2 * R2;
    Q1.QR_UpdateIncrement(R1, v, w);
    M1 = Q1 * R1;
    Compare(M1, M2, TOLERANCE, "nuMatX::QR_UpdateIncrement failed");

    for (int r = 0; r < ORDER; r++) {
        c.SetSize(ORDER + 1);
        d.SetSize(ORDER + 1);
        M1 = A;
        M2 = A;
        Column(v, A, r);
        Row(w, A, r);
        M2.DeleteRowAndColumn(r);
        QRFactorAndUnpack(M1, Q1, R1);
        QRFactorAndUnpack(M2, Q2, R2);
        M2 = Q2 * R2;
        Q1.QR_UpdateDecrement(R1, v, w, r);
        M1 = Q1 * R1;
        Compare(M1, M2, LOOSE_TOLERANCE, "nuMatX::QR_UpdateDecrement failed");
    }

    M2 = A;
    M2.QR_Factor(c, d);
    M2.QR_Inverse(M1, c, d);
    InverseTimesA("nuMatX::QR_Inverse failed");
}

void MatXSelfTest::SVD() {
    M1 = A;
    M3.Zero(ORDER, ORDER);
    w.Zero(ORDER);
    M1.SVD_Factor(w, M3);
    M2.SetDiagonal(w);
    M3.TransposeSelf();
    M1 = (M1 * M2) * M3;
    Compare(A, M1, TOLERANCE, "nuMatX::SVD_Factor failed");

    M2 = A;
    M2.SVD_Factor(w, M3);
    M2.SVD_Inverse(M1, w, M3);
    InverseTimesA("nuMatX::SVD_Inverse failed");
}

void MatXSelfTest::Cholesky() {
    M1 = A;
    M1.Cholesky_Factor();
    M1.Cholesky_MultiplyFactors(M2);
    Compare(A, M2, TOLERANCE, "nuMatX::Cholesky_Factor failed");

    M1 = A;
    M2 = A;
    Random(w, ORDER, 0);
    M1.Cholesky_Factor();
    M1.ClearUpperTriangle();
    M2.Update_RankOneSymmetric(w, 1.0f);
    M2.Cholesky_Factor();
    M2.ClearUpperTriangle();
    M1.Cholesky_UpdateRankOne(w, 1.0f, 0);
    Compare(M1, M2, TOLERANCE, "nuMatX::Cholesky_UpdateRankOne failed");

    for (int r = 0; r < ORDER; r++) {
        M1 = A;
        M2 = A;
        M1.Cholesky_Factor();
        M1.ClearUpperTriangle();
        Random(w, ORDER, CHOLESKY_ROW_SEEDS[r]);
        w *= CHOLESKY_ROW_SCALE;
        M2.Update_RowColumnSymmetric(w, r);
        M2.Cholesky_Factor();
        M2.ClearUpperTriangle();
        M1.Cholesky_UpdateRowColumn(w, r);
        Compare(M1, M2, LOOSE_TOLERANCE, "nuMatX::Cholesky_UpdateRowColumn failed");
    }

    IncrementInput();
    M1.Cholesky_Factor();
    M2.Update_IncrementSymmetric(w);
    M2.Cholesky_Factor();
    M1.Cholesky_UpdateIncrement(w);
    M1.ClearUpperTriangle();
    M2.ClearUpperTriangle();
    Compare(M1, M2, TOLERANCE, "nuMatX::Cholesky_UpdateIncrement failed");

    for (const int r : {0, ORDER - 1}) {
        M1 = A;
        M2 = A;
        Column(v, A, r);
        M1.Cholesky_Factor();
        M2.DeleteRowAndColumn(r);
        M2.Cholesky_Factor();
        M1.Cholesky_UpdateDecrement(v, r);
        Compare(M1, M2, LOOSE_TOLERANCE, "nuMatX::Cholesky_UpdateDecrement failed");
    }

    M2 = A;
    M2.Cholesky_Factor();
    M2.Cholesky_Inverse(M1);
    InverseTimesA("nuMatX::Cholesky_Inverse failed");
}

void MatXSelfTest::LDLT() {
    M1 = A;
    M1.LDLT_Factor();
    M1.LDLT_MultiplyFactors(M2);
    Compare(A, M2, TOLERANCE, "nuMatX::LDLT_Factor failed");
    M1.LDLT_UnpackFactors(M2, M3);
    M2 = (M2 * M3) * M2.Transpose();
    Compare(A, M2, TOLERANCE, "nuMatX::LDLT_Factor failed");

    M1 = A;
    M2 = A;
    Random(w, ORDER, 0);
    M1.LDLT_Factor();
    M1.ClearUpperTriangle();
    M2.Update_RankOneSymmetric(w, 1.0f);
    M2.LDLT_Factor();
    M2.ClearUpperTriangle();
    M1.LDLT_UpdateRankOne(w, 1.0f, 0);
    Compare(M1, M2, TOLERANCE, "nuMatX::LDLT_UpdateRankOne failed");

    for (int r = 0; r < ORDER; r++) {
        M1 = A;
        M2 = A;
        M1.LDLT_Factor();
        M1.ClearUpperTriangle();
        Random(w, ORDER, 0);
        M2.Update_RowColumnSymmetric(w, r);
        M2.LDLT_Factor();
        M2.ClearUpperTriangle();
        M1.LDLT_UpdateRowColumn(w, r);
        Compare(M1, M2, LOOSE_TOLERANCE, "nuMatX::LDLT_UpdateRowColumn failed");
    }

    IncrementInput();
    M1.LDLT_Factor();
    M2.Update_IncrementSymmetric(w);
    M2.LDLT_Factor();
    M1.LDLT_UpdateIncrement(w);
    M1.ClearUpperTriangle();
    M2.ClearUpperTriangle();
    Compare(M1, M2, TOLERANCE, "nuMatX::LDLT_UpdateIncrement failed");

    for (int r = 0; r < ORDER; r++) {
        M1 = A;
        M2 = A;
        Column(v, A, r);
        M1.LDLT_Factor();
        M2.DeleteRowAndColumn(r);
        M2.LDLT_Factor();
        M1.LDLT_UpdateDecrement(v, r);
        Compare(M1, M2, LOOSE_TOLERANCE, "nuMatX::LDLT_UpdateDecrement failed");
    }

    M2 = A;
    M2.LDLT_Factor();
    M2.LDLT_Inverse(M1);
    InverseTimesA("nuMatX::LDLT_Inverse failed");
}

void MatXSelfTest::Eigen() {
    M3 = A;
    M3.TriDiagonal_ClearTriangles();
    M1 = M3;
    v.SetSize(ORDER);
    M1.Eigen_SolveSymmetricTriDiagonal(v);
    EigenVerdict("nuMatX::Eigen_SolveSymmetricTriDiagonal failed");

    M3 = A;
    M1 = M3;
    v.SetSize(ORDER);
    M1.Eigen_SolveSymmetric(v);
    EigenVerdict("nuMatX::Eigen_SolveSymmetric failed");

    M3 = A;
    M1 = M3;
    v.SetSize(ORDER);
    w.SetSize(ORDER);
    M1.Eigen_Solve(v, w);
    EigenVerdict("nuMatX::Eigen_Solve failed");
}

} // namespace

void nuMatX::Test() {
    MatXSelfTest().Run();
}

void nuMatX::Test_f(const nuCmdArgs&) {
    const int failures = MatXSelfTest().Run();
    if (failures == 0) {
        nuLib::Printf("nuMatX::Test: all checks passed\n");
    } else {
        nuLib::Printf("nuMatX::Test: %d %s failed\n", failures, failures == 1 ? "check" : "checks");
    }
}

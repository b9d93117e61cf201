// LU factorization of the dynamic matrix with partial pivoting, and the determinant it
// gives. Sums are carried in double and each value is rounded to float once, when stored.

#include <algorithm>
#include <cmath>

#include "corelib/math/MatX.h"

bool nuMatX::LU_Factor(int* index, float* det) {
    if (index != nullptr) {
        for (int i = 0; i < numRows; i++) {
            index[i] = i;
        }
    }
    double sign = 1.0;
    const int steps = std::min(numRows, numColumns);
    for (int i = 0; i < steps; i++) {
        if (index != nullptr) {
            // Largest magnitude in the column; among equals the lowest row wins.
            int pivot = i;
            float largest = std::fabs((*this)[i][i]);
            for (int j = i + 1; j < numRows; j++) {
                const float magnitude = std::fabs((*this)[j][i]);
                if (magnitude > largest) {
                    largest = magnitude;
                    pivot = j;
                }
            }
            if (largest == 0.0f) {
                return false;
            }
            if (pivot != i) {
                std::swap(index[i], index[pivot]);
                SwapRows(i, pivot);
                sign = -sign;
            }
        } else if ((*this)[i][i] == 0.0f) {
            return false;
        }

        const float reciprocal = 1.0f / (*this)[i][i];
        for (int j = i + 1; j < numRows; j++) {
            (*this)[j][i] *= reciprocal;
        }
        if (i == steps - 1) {
            break;
        }
        const float* pivotRow = (*this)[i];
        for (int j = i + 1; j < numRows; j++) {
            float* row = (*this)[j];
            const double multiplier = row[i];
            for (int k = i + 1; k < numColumns; k++) {
                row[k] = static_cast<float>(static_cast<double>(row[k]) -
                                            static_cast<double>(pivotRow[k]) * multiplier);
            }
        }
    }
    if (det != nullptr) {
        double product = sign;
        for (int i = 0; i < numRows; i++) {
            product *= static_cast<double>((*this)[i][i]);
        }
        *det = static_cast<float>(product);
    }
    return true;
}

float nuMatX::DeterminantByLU() const {
    // Factor a copy in working storage; the permutation only flips the sign.
    nuWorkArray<float> data(VECX_STORAGE_COUNT(numRows * numColumns));
    nuWorkArray<int> index(numRows);
    nuMatX copy(0, 0, data.Ptr());
    copy = *this;
    float det;
    if (!copy.LU_Factor(index.Ptr(), &det)) {
        return 0.0f;
    }
    return det;
}

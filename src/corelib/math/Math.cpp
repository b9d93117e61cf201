#include "corelib/math/Math.h"

bool nuMath::initialized = false;

void nuMath::MarkInitialized() {
    initialized = true;
}

bool nuMath::IsInitialized() {
    return initialized;
}

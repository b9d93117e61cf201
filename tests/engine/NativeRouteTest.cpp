// The native text route claim: who may claim, how invalidation reaches the registry from
// the main thread and from elsewhere, and the generation that fails closed when spent.

#include "engine/NativeRoute.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class RecordingRegistry : public nuNativeRouteRegistry {
public:
    bool InvalidateRoute(uint64_t routeIdentity) override {
        invalidated.push_back(routeIdentity);
        return true;
    }
    std::vector<uint64_t> invalidated;
};

class NativeRouteTest : public ::testing::Test {
protected:
    NativeRouteTest() {
        EXPECT_NE(Sys_ClaimMainThread(), 0u);
        Reset(0);
    }
    ~NativeRouteTest() override { Reset(0); }

    static void Reset(uint64_t generation) {
        std::lock_guard<std::mutex> guard(nativeRouteClaim.lock);
        nativeRouteClaim.registry = nullptr;
        nativeRouteClaim.routeIdentity = 0;
        nativeRouteClaim.windowHandleWord = 0;
        nativeRouteClaim.windowIdWord = 0;
        nativeRouteClaim.pending = false;
        nativeRouteClaim.flush = false;
        nativeRouteClaim.exhausted = false;
        nativeRouteClaim.generation = generation;
    }

    template <typename F>
    static void OffMainThread(F f) {
        std::thread thread(f);
        thread.join();
    }

    RecordingRegistry registry;
};

TEST_F(NativeRouteTest, ClaimNeedsTheMainThreadAnIdleClaimAndTheCurrentGeneration) {
    EXPECT_TRUE(NativeRoute_IsIdle());
    EXPECT_FALSE(NativeRoute_Claim(nullptr, 7, 0x11, 3, 0));
    EXPECT_FALSE(NativeRoute_Claim(&registry, 7, 0x11, 3, 1));
    bool claimedElsewhere = true;
    OffMainThread([&] { claimedElsewhere = NativeRoute_Claim(&registry, 7, 0x11, 3, 0); });
    EXPECT_FALSE(claimedElsewhere);

    ASSERT_TRUE(NativeRoute_Claim(&registry, 7, 0x11, 3, 0));
    EXPECT_FALSE(NativeRoute_IsIdle());
    EXPECT_FALSE(NativeRoute_Claim(&registry, 8, 0x11, 3, 0));
    NativeRoute_Release(&registry, 8); // not the claimed route
    EXPECT_FALSE(NativeRoute_IsIdle());
    NativeRoute_Release(&registry, 7);
    EXPECT_TRUE(NativeRoute_IsIdle());
}

TEST_F(NativeRouteTest, InvalidationReachesTheRegistryOnTheMainThreadOrWaitsForIt) {
    NativeRoute_InvalidateClaim(); // nothing claimed: nothing happens
    ASSERT_TRUE(NativeRoute_Claim(&registry, 7, 0x11, 3, 0));
    NativeRoute_InvalidateClaim();
    EXPECT_EQ(registry.invalidated, std::vector<uint64_t>{7});

    uint64_t generationElsewhere = 1;
    OffMainThread([&] {
        NativeRoute_InvalidateClaim();
        generationElsewhere = NativeRoute_Generation();
    });
    EXPECT_EQ(registry.invalidated.size(), 1u);
    EXPECT_EQ(generationElsewhere, 0u); // pending
    EXPECT_TRUE(nativeRouteClaim.pending);
    EXPECT_TRUE(nativeRouteClaim.flush);

    // The main thread carries the pending invalidation out when it reads the generation.
    EXPECT_EQ(NativeRoute_Generation(), 0u);
    EXPECT_EQ(registry.invalidated, (std::vector<uint64_t>{7, 7}));
    EXPECT_FALSE(nativeRouteClaim.pending);
    EXPECT_FALSE(nativeRouteClaim.flush);
}

TEST_F(NativeRouteTest, OwnerInvalidationMatchesTheWindowHandleOrIdentifier) {
    ASSERT_TRUE(NativeRoute_Claim(&registry, 7, 0x11, 3, 0));
    NativeRoute_InvalidateOwner(0x12, 4);
    EXPECT_TRUE(registry.invalidated.empty());
    NativeRoute_InvalidateOwner(0x11, 4);
    NativeRoute_InvalidateOwner(0x12, 3);
    EXPECT_EQ(registry.invalidated.size(), 2u);
}

TEST_F(NativeRouteTest, ZeroWindowWordsNameNoWindow) {
    ASSERT_TRUE(NativeRoute_Claim(&registry, 7, 0, 0, 0));
    NativeRoute_InvalidateOwner(0, 0);
    EXPECT_TRUE(registry.invalidated.empty());
    NativeRoute_InvalidateActive();
    EXPECT_EQ(registry.invalidated, std::vector<uint64_t>{7});
    EXPECT_EQ(nativeRouteClaim.generation, 0u) << "the generation stays";
}

TEST_F(NativeRouteTest, IsActiveNamesTheClaimedRouteAndCarriesOutWhatWaits) {
    ASSERT_TRUE(NativeRoute_Claim(&registry, 7, 0x11, 3, 0));
    EXPECT_FALSE(NativeRoute_CanBegin());
    EXPECT_TRUE(NativeRoute_IsActive(&registry, 7));
    EXPECT_FALSE(NativeRoute_IsActive(&registry, 8));
    EXPECT_FALSE(NativeRoute_IsActive(nullptr, 7));

    bool activeElsewhere = true;
    OffMainThread([&] {
        activeElsewhere = NativeRoute_IsActive(&registry, 7);
        NativeRoute_InvalidateActive();
    });
    EXPECT_FALSE(activeElsewhere);
    EXPECT_TRUE(registry.invalidated.empty());
    EXPECT_TRUE(NativeRoute_IsActive(&registry, 7)) << "the route stays claimed until its owner lets go";
    EXPECT_EQ(registry.invalidated, std::vector<uint64_t>{7});
    NativeRoute_Release(&registry, 7);
    EXPECT_TRUE(NativeRoute_CanBegin());
}

TEST_F(NativeRouteTest, InvalidateAdvancesTheGenerationUntilItIsSpent) {
    ASSERT_TRUE(NativeRoute_Claim(&registry, 7, 0x11, 3, 0));
    NativeRoute_Invalidate();
    EXPECT_EQ(registry.invalidated.size(), 1u);
    EXPECT_EQ(NativeRoute_Generation(), 1u);
    NativeRoute_InvalidateForSession();
    EXPECT_EQ(NativeRoute_Generation(), 2u);
    NativeRoute_Release(&registry, 7);
    EXPECT_FALSE(NativeRoute_Claim(&registry, 9, 0x11, 3, 1)); // an old record
    EXPECT_TRUE(NativeRoute_Claim(&registry, 9, 0x11, 3, 2));
    NativeRoute_Release(&registry, 9);

    Reset(UINT64_MAX);
    NativeRoute_Invalidate();
    EXPECT_TRUE(nativeRouteClaim.exhausted);
    EXPECT_EQ(NativeRoute_Generation(), 0u);
    EXPECT_FALSE(NativeRoute_IsIdle());
    EXPECT_FALSE(NativeRoute_Claim(&registry, 9, 0x11, 3, UINT64_MAX));
}

} // namespace

/*
 * Checks a reference holder against a fake event source. Assigning an object subscribes the sink
 * given at construction, while assigning another object, resetting or destroying the holder takes
 * that subscription back. Without a sink nothing is subscribed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "hostapi/HostApi.h"
#include "hostapi/HostRef.h"

namespace {

// A minimal event source that records subscriptions.
struct CountingSource : hostapi::EventSource<hostapi::ShapeEvents> {
    // Cookies handed out and not yet given back, so its size shows a doubled subscription as well
    // as a forgotten release.
    std::vector<std::uint64_t> live;
    std::uint64_t next = 1;
    std::uint64_t Advise(hostapi::ShapeEvents*) override {
        live.push_back(next);
        return next++;
    }
    void Unadvise(std::uint64_t cookie) noexcept override { std::erase(live, cookie); }
};

struct Sink : hostapi::ShapeEvents {};

}  // namespace

TEST(HostRef, AssigningSubscribesAndResettingUnsubscribes) {
    Sink sink;
    auto a = std::make_shared<CountingSource>();
    auto b = std::make_shared<CountingSource>();
    {
        hostapi::HostRef<CountingSource> ref(&sink);
        ref = a;
        EXPECT_EQ(a->live.size(), 1u);
        ref = a;  // same object: no second subscription
        EXPECT_EQ(a->live.size(), 1u);
        ref = b;
        EXPECT_TRUE(a->live.empty());
        EXPECT_EQ(b->live.size(), 1u);
        ref.reset();
        EXPECT_TRUE(b->live.empty());
        EXPECT_FALSE(ref);
        // Subscribes once more, so that the end of the scope has something to take back after the
        // reset.
        ref = b;
    }
    EXPECT_TRUE(b->live.empty()) << "destruction unsubscribes";
}

TEST(HostRef, WithoutSinkItOnlyHolds) {
    auto a = std::make_shared<CountingSource>();
    hostapi::HostRef<CountingSource> ref;
    ref = a;
    EXPECT_TRUE(a->live.empty());
    EXPECT_EQ(ref.get(), a.get());
}

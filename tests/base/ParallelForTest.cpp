/*
 * Checks that ParallelFor runs its body once per index, and how it spreads the indexes over
 * threads. The form with a factory gives each worker a state of its own, and the tests record
 * thread ids, state counts and piece counts to see who used what. The bodies run at the same time
 * on several threads, so what they share is atomic or guarded by a mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/ParallelFor.h"

namespace {

TEST(ParallelFor, CallsTheBodyOnceForEveryIndex) {
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1000}}) {
        std::vector<std::atomic<int>> calls(count);
        // The bounds check of at() turns an index beyond count into an exception instead of a
        // write past the vector.
        base::ParallelFor(count, [&](std::size_t i) { ++calls.at(i); });
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(calls[i].load(), 1) << "index " << i << " of " << count;
        }
    }
}

TEST(ParallelFor, NothingToDoMakesNoState) {
    std::atomic<int> made{0};
    std::atomic<int> calls{0};
    base::ParallelFor(
        0, [&] { return ++made; }, [&](int&, std::size_t) { ++calls; });
    EXPECT_EQ(made.load(), 0);
    EXPECT_EQ(calls.load(), 0);
}

TEST(ParallelFor, OnePieceRunsOnTheCallingThread) {
    // A default thread id equals that of no running thread, so the last check also fails if the
    // body was not called.
    std::thread::id ranOn;
    int made = 0;
    base::ParallelFor(
        1, [&] { return ++made; },
        [&](int& state, std::size_t i) {
            EXPECT_EQ(i, 0u);
            EXPECT_EQ(state, 1);
            ranOn = std::this_thread::get_id();
        });
    EXPECT_EQ(made, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// Each worker makes its state once, on its own thread, and is the only one
// to use it; the state is kept in place (it need not be copyable).
TEST(ParallelFor, EachWorkerMakesItsOwnStateOnceAndKeepsIt) {
    std::atomic<std::size_t> total{0};
    struct State {
        explicit State(std::atomic<std::size_t>& sum) : total(sum) {}
        // The pieces are added up when a state is destroyed. The total reaches kCount after the
        // call only if the states are gone by the time ParallelFor returns.
        ~State() { total += pieces; }
        std::atomic<std::size_t>& total;
        std::thread::id owner = std::this_thread::get_id();
        std::size_t pieces = 0;
    };
    constexpr std::size_t kCount = 200;
    // Guards states and owners, which the factory fills from several threads.
    std::mutex mutex;
    std::vector<State*> states;
    std::set<std::thread::id> owners;
    std::vector<std::atomic<int>> calls(kCount);
    base::ParallelFor(
        kCount,
        [&] {
            auto state = std::make_unique<State>(total);
            const std::lock_guard<std::mutex> lock(mutex);
            // The pointer serves for counting alone: the object it names is destroyed with its
            // worker's state, so it must not be followed after the call.
            states.push_back(state.get());
            EXPECT_TRUE(owners.insert(state->owner).second) << "a second state on one thread";
            return state;
        },
        [&](std::unique_ptr<State>& state, std::size_t i) {
            EXPECT_EQ(state->owner, std::this_thread::get_id()) << "a state used by another thread";
            ++state->pieces;  // not atomic: a shared state shows up as a data race
            ++calls[i];
            // Long enough for the other workers to take pieces of their own.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        });
    EXPECT_EQ(total.load(), kCount);
    EXPECT_GE(states.size(), 1u);
    EXPECT_LE(states.size(), base::WorkerCount(kCount));
    for (std::size_t i = 0; i < kCount; ++i) {
        EXPECT_EQ(calls[i].load(), 1) << "index " << i;
    }
}

TEST(ParallelFor, WorkerCountIsBetweenOneAndEight) {
    EXPECT_EQ(base::WorkerCount(0), 1u);
    EXPECT_EQ(base::WorkerCount(1), 1u);
    EXPECT_GE(base::WorkerCount(1000), 1u);
    EXPECT_LE(base::WorkerCount(1000), 8u);
    EXPECT_LE(base::WorkerCount(3), 3u);
}

TEST(ParallelFor, AThreadLimitBoundsTheWorkersAndTheCoresBoundTheLimit) {
    EXPECT_EQ(base::WorkerCount(1000, base::ThreadLimit{1000}), base::UsableCores());
    EXPECT_EQ(base::WorkerCount(1000, base::ThreadLimit{1}), 1u);
    // Two threads at most, however many pieces and cores: count the threads
    // that ran a piece.
    std::mutex mutex;
    std::set<std::thread::id> threads;
    base::ParallelFor(200, base::ThreadLimit{2}, [&](std::size_t) {
        // The pause comes before the lock, so pieces overlap in time and a third thread, if there
        // were one, would get a chance to take a piece and be counted.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_GE(threads.size(), 1u);
    EXPECT_LE(threads.size(), 2u);
}

}  // namespace

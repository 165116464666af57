#pragma once

// Runs work on up to eight threads (the calling one among them), for jobs
// that split into independent pieces: the pages of a drawing, the shapes of
// a page, the pieces of a part being compressed.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace base {

// Threads worth using for `jobs` pieces: at most eight, at most the machine's.
inline std::size_t WorkerCount(std::size_t jobs) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min<std::size_t>({jobs, 8, cores}));
}

// Calls body(i) once for every i in [0, count), spread over the threads;
// returns when all calls have returned. body must not throw.
template <typename Body>
void ParallelFor(std::size_t count, const Body& body) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            body(i);
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < WorkerCount(count); ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones there do the work
        }
    }
    work();
    for (std::thread& t : pool) {
        t.join();
    }
}

}  // namespace base

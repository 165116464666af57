#pragma once

// The memory the XML parser may take for one part. Once installed, every
// allocation of the XML library goes through here; while a BudgetScope
// lives on a thread, what the parser allocates on that thread is counted
// against its budget, and an allocation past the budget fails (the parser
// then stops with "out of memory") instead of taking the memory.

#include <cstddef>
#include <cstdint>

namespace host {

struct ParseBudget {
    std::uint64_t limit = 0;
    std::uint64_t used = 0;
    bool exceeded = false;
};

// Routes the XML library's allocations through the budget of the thread
// (once for the process; later calls do nothing).
void InstallParseBudget();

// Counts the parser's allocations on this thread against `budget` while it lives.
class BudgetScope {
  public:
    explicit BudgetScope(ParseBudget& budget);
    ~BudgetScope();
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;
};

// A buffer the parser may take over (load_buffer_inplace_own), counted
// against the thread's budget; null when the budget or the memory is short.
char* AllocateParseBuffer(std::size_t size);
void FreeParseBuffer(char* buffer);

// Gives back the tail of a buffer from AllocateParseBuffer, `from` bytes
// long, keeping `to`; the buffer may move. The thread's budget is credited.
char* ShrinkParseBuffer(char* buffer, std::size_t from, std::size_t to);

}  // namespace host

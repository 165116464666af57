#include "host/core/ParseBudget.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include <pugixml.hpp>

namespace host {

namespace {

// The budget of the part this thread is parsing; null outside a parse.
thread_local ParseBudget* t_budget = nullptr;

void* BudgetAllocate(std::size_t size) {
    if (ParseBudget* b = t_budget) {
        if (b->used + size > b->limit) {
            b->exceeded = true;
            return nullptr;
        }
        b->used += size;
    }
    return std::malloc(size);
}

void BudgetDeallocate(void* p) {
    std::free(p);
}

}  // namespace

// The library's own functions are malloc and free too, so memory it took
// before this is installed is freed the same way.
void InstallParseBudget() {
    static std::once_flag once;
    std::call_once(once,
                   [] { pugi::set_memory_management_functions(BudgetAllocate, BudgetDeallocate); });
}

BudgetScope::BudgetScope(ParseBudget& budget) {
    t_budget = &budget;
}

BudgetScope::~BudgetScope() {
    t_budget = nullptr;
}

char* AllocateParseBuffer(std::size_t size) {
    return static_cast<char*>(pugi::get_memory_allocation_function()(size));
}

void FreeParseBuffer(char* buffer) {
    pugi::get_memory_deallocation_function()(buffer);
}

char* ShrinkParseBuffer(char* buffer, std::size_t from, std::size_t to) {
    void* smaller = std::realloc(buffer, to);
    if (smaller == nullptr) {
        return buffer;
    }
    if (ParseBudget* b = t_budget) {
        b->used -= std::min<std::uint64_t>(b->used, from - to);
    }
    return static_cast<char*>(smaller);
}

}  // namespace host

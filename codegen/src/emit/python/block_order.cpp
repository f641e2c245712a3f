#include "emit/python/block_order.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "emit/python/shapes.hpp"

namespace zolva::emit::python {

namespace {

// The blocks that block `self` must follow; none when it names itself or an undeclared type, since no
// order helps it then.
std::vector<std::size_t> block_deps(const ir::TypeShape& shape, std::size_t self, const NameIndex& index,
                                    std::vector<std::string_view>& names) {
    names.clear();
    collect_refs(shape, names);
    std::vector<std::size_t> deps;
    deps.reserve(names.size());
    for (auto name : names) {
        auto found = index.find(name);
        if (found == index.end() || found->second == self) return {};
        deps.push_back(found->second);
    }
    std::sort(deps.begin(), deps.end());
    deps.erase(std::unique(deps.begin(), deps.end()), deps.end());
    return deps;
}

std::vector<std::vector<std::size_t>> all_block_deps(const std::vector<TypePlan>& types,
                                                     const NameIndex& index) {
    std::vector<std::vector<std::size_t>> deps(types.size());
    std::vector<std::string_view> refs;  // of one block, reused
    for (std::size_t i = 0; i < types.size(); ++i)
        if (const ir::TypeShape* shape = import_time_shape(types[i].type))
            deps[i] = block_deps(*shape, i, index, refs);
    return deps;
}

struct Written {
    std::size_t block;
    std::size_t step;  // the block whose visit in model order wrote it
};

// Visits the blocks in model order. A block is written at its visit when everything it names is written
// already; else it is held back, and written as soon as the last of them is, followed, depth first, by
// the held-back blocks it completes in turn. Blocks that are never completed are left out.
std::vector<Written> release_order(const std::vector<std::vector<std::size_t>>& deps) {
    std::size_t n = deps.size();
    std::vector<std::vector<std::size_t>> waiters(n);  // per block, the held-back blocks that name it
    std::vector<std::size_t> missing(n, 0);            // per block, the blocks it names not yet written
    std::vector<bool> done(n, false);
    std::vector<Written> written;
    written.reserve(n);
    std::vector<std::pair<std::size_t, std::size_t>> stack;  // written blocks and their next waiter
    auto write = [&](std::size_t block, std::size_t step) {
        done[block] = true;
        written.push_back({block, step});
        stack.emplace_back(block, 0);
    };
    for (std::size_t step = 0; step < n; ++step) {
        for (std::size_t dep : deps[step])
            if (!done[dep]) {
                waiters[dep].push_back(step);
                ++missing[step];
            }
        if (missing[step] == 0) write(step, step);
        while (!stack.empty()) {
            auto& [block, next] = stack.back();
            if (next == waiters[block].size()) {
                stack.pop_back();
            } else if (std::size_t waiter = waiters[block][next++]; --missing[waiter] == 0) {
                write(waiter, step);
            }
        }
    }
    return written;
}

}  // namespace

// Blocks that are never completed (caught in a cycle, or naming a block that is) keep their places.
std::vector<std::size_t> block_order(const std::vector<TypePlan>& types, const NameIndex& index) {
    std::vector<Written> written = release_order(all_block_deps(types, index));
    std::vector<bool> released(types.size(), false);
    for (const Written& w : written) released[w.block] = true;
    std::vector<std::size_t> order;
    order.reserve(types.size());
    auto next = written.begin();
    for (std::size_t step = 0; step < types.size(); ++step) {
        if (!released[step]) order.push_back(step);
        for (; next != written.end() && next->step == step; ++next) order.push_back(next->block);
    }
    return order;
}

}  // namespace zolva::emit::python

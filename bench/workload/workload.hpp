#pragma once

#include <string>

namespace zolva::bench {

// A deterministic IR document at scale `scale`. Per unit: 1,000 named types of every body and shape,
// 1,000 functions (a third mutations, a third context members), 200 context groups with parameters and
// 50 channels.
std::string make_workload(int scale);

}  // namespace zolva::bench

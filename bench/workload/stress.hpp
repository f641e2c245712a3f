#pragma once

#include <string>
#include <vector>

namespace zolva::bench {

// A document that stresses one dimension, at size n: the generator's work must grow linearly in n.
struct StressCase {
    std::string name;
    std::string (*make)(int n);
    int n;  // the smaller size; the check compares it with five times as much
};

std::vector<StressCase> stress_cases();

}  // namespace zolva::bench

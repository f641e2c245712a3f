#include <cstdlib>
#include <iostream>

#include "workload.hpp"

// Prints the workload document of the given scale.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zolva-workload SCALE\n";
        return 2;
    }
    std::cout << zolva::bench::make_workload(std::atoi(argv[1]));
    return 0;
}

// Built only by a test: a Result that nobody reads must not compile, and the same code reading it must.
#include "error.hpp"

namespace {

zolva::Result<int> answer() { return 42; }

}  // namespace

int main() {
#ifdef ZOLVA_READ_THE_RESULT
    return answer().value() == 42 ? 0 : 1;
#else
    answer();
    return 0;
#endif
}

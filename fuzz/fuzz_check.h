#pragma once
// What a fuzz target does when an invariant breaks: stop at once, so libFuzzer
// keeps the input (and the replay test fails on it), naming the broken check.
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                              \
    do {                                                                                                   \
        if (!(condition)) {                                                                                \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition);         \
            std::abort();                                                                                  \
        }                                                                                                  \
    } while (false)

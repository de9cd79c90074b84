#pragma once
// What a test reads of a value the code under test gave: an optional's
// value, a list's element. When the code fell short (no value, fewer
// elements) the test fails there, at the caller's line, and goes on with an
// empty value: a failing test ends as a failure and the run goes on to the
// next test, instead of reading past a list or into an empty optional, which
// ends the whole test program with a crash.
#include <gtest/gtest.h>

#include <optional>
#include <source_location>
#include <type_traits>

namespace testing_support {

// The value of `read`; none fails the test and gives T{}.
template <class T>
T valueOf(const std::optional<T>& read, const std::source_location& where = std::source_location::current()) {
    if (read) return *read;
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << "no value was read";
    return T{};
}

// The element at `i` of `list`; one it does not hold fails the test and
// gives an empty element.
template <class List>
auto at(const List& list, long long i, const std::source_location& where = std::source_location::current())
    -> std::decay_t<decltype(list[0])> {
    const long long size = static_cast<long long>(list.size());
    if (i >= 0 && i < size) return list[static_cast<decltype(list.size())>(i)];
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << "no element " << i << " in a list of " << size;
    return {};
}

// The last element of `list`; an empty list fails the test and gives an
// empty element.
template <class List>
auto lastOf(const List& list, const std::source_location& where = std::source_location::current())
    -> std::decay_t<decltype(list[0])> {
    return at(list, static_cast<long long>(list.size()) - 1, where);
}

} // namespace testing_support

/*
 * Carries either a value or an error through return values instead of exceptions. fail() wraps a
 * message in Unexpected, whose type selects the error constructor of whichever Result the function
 * returns. Callers test the result before reading it.
 */
#pragma once

// g++ 12 has no std::expected; this is the small subset we use, with the same
// member names so that moving to std::expected later is a rename.

#include <string>
#include <utility>
#include <variant>

namespace vt {

template <typename E>
class Unexpected {
public:
    explicit Unexpected(E error) : m_error(std::move(error)) {}
    E& error() & { return m_error; }
    E&& error() && { return std::move(m_error); }

private:
    E m_error;
};

// Lets Unexpected(x) deduce E from its argument.
template <typename E>
Unexpected(E) -> Unexpected<E>;

inline Unexpected<std::string> fail(std::string message) { return Unexpected<std::string>(std::move(message)); }

template <typename T, typename E = std::string>
class [[nodiscard]] Result {
public:
    // Built by index, not by type, so a Result<std::string> can still tell its value from its
    // error.
    Result(T value) : m_storage(std::in_place_index<0>, std::move(value)) {}
    template <typename U>
    Result(Unexpected<U> error) : m_storage(std::in_place_index<1>, std::move(error).error()) {}

    bool has_value() const { return m_storage.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // Reading the side that is not held throws std::bad_variant_access.
    T& value() & { return std::get<0>(m_storage); }
    const T& value() const& { return std::get<0>(m_storage); }
    T&& value() && { return std::get<0>(std::move(m_storage)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const& { return std::get<1>(m_storage); }
    E&& error() && { return std::get<1>(std::move(m_storage)); }

private:
    std::variant<T, E> m_storage;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    template <typename U>
    Result(Unexpected<U> error) : m_error(std::move(error).error()), m_failed(true) {}

    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return has_value(); }
    // Unlike the general template, this does not throw on success; it returns the
    // default-constructed error.
    const E& error() const& { return m_error; }
    E&& error() && { return std::move(m_error); }

private:
    E m_error{};
    bool m_failed = false;
};

} // namespace vt

#pragma once

// Errors a caller handles: a domain, a code and a user-info dictionary.

#include "platform/foundation/Assert.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace platform {

struct Error {
    std::string domain;
    int64_t code = 0;
    Value userInfo; // a dictionary, or null

    Error() = default;
    Error(std::string domain_, int64_t code_, Value userInfo_ = {})
        : domain(std::move(domain_))
        , code(code_)
        , userInfo(std::move(userInfo_))
    {
    }
    // userInfo["NSLocalizedDescription"] when present, else "<domain> error <code>".
    std::string localizedDescription() const;
    std::string description() const;
};

std::string describeForFormat(const Error& error);

// A value or the error that stopped it (this compiler has no std::expected).
template <typename T> class Expected {
public:
    Expected(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    Expected(Error error)
        : m_state(std::in_place_index<1>, std::move(error))
    {
    }

    bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }
    T& value()
    {
        QV_ASSERT(hasValue(), "Expected holds an error: %@", error().description());
        return std::get<0>(m_state);
    }
    const T& value() const
    {
        QV_ASSERT(hasValue(), "Expected holds an error: %@", error().description());
        return std::get<0>(m_state);
    }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const
    {
        QV_ASSERT(!hasValue(), "Expected holds a value");
        return std::get<1>(m_state);
    }
    T valueOr(T fallback) const { return hasValue() ? std::get<0>(m_state) : std::move(fallback); }

private:
    std::variant<T, Error> m_state;
};

template <> class Expected<void> {
public:
    Expected() = default;
    Expected(Error error)
        : m_error(std::move(error))
    {
    }
    bool hasValue() const { return !m_error; }
    explicit operator bool() const { return hasValue(); }
    const Error& error() const
    {
        QV_ASSERT(!hasValue(), "Expected holds a value");
        return *m_error;
    }

private:
    std::optional<Error> m_error;
};

// Returns the error of a failed Expected from the enclosing function, which must
// itself return an Expected:  QV_TRY(writeFileAtomically(path, bytes));
#define QV_TRY(expression)                                                                                             \
    do {                                                                                                               \
        if (auto&& qvTryOutcome = (expression); !qvTryOutcome)                                                         \
            return qvTryOutcome.error();                                                                               \
    } while (0)

// A named exception ("LGameDefinitionNotFoundException") carrying its reason.
class NamedException : public std::runtime_error {
public:
    NamedException(std::string name, std::string reason, Value userInfo = {});
    const std::string& name() const { return m_name; }
    const std::string& reason() const { return m_reason; }
    const Value& userInfo() const { return m_userInfo; }

private:
    std::string m_name;
    std::string m_reason;
    Value m_userInfo;
};

} // namespace platform

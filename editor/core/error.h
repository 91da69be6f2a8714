// Failures as values: one sentence for the user, optionally over the error
// that caused it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace editor
{

class Error
{
  public:
    explicit Error(std::string message) : m_message(std::move(message)) {}

    /// The outermost sentence.
    const std::string &message() const { return m_message; }
    /// The error this one wraps, or null.
    const Error *cause() const { return m_cause.get(); }

    /// Wraps this error under a sentence naming what was being done.
    Error context(std::string message) const
    {
        Error outer(std::move(message));
        outer.m_cause = std::make_shared<Error>(*this);
        return outer;
    }

    /// The messages from the outermost to the innermost.
    std::vector<std::string> chain() const
    {
        std::vector<std::string> out;
        for (const Error *e = this; e; e = e->cause())
            out.push_back(e->message());
        return out;
    }

    /// The chain joined by ": ".
    std::string full() const
    {
        std::string out;
        for (const Error *e = this; e; e = e->cause()) {
            if (!out.empty()) out += ": ";
            out += e->message();
        }
        return out;
    }

  private:
    std::string m_message;
    std::shared_ptr<const Error> m_cause;
};

/// A value or the error that prevented it.
template <typename T> class Result
{
  public:
    Result(T value) : m_v(std::move(value)) {}
    Result(Error error) : m_v(std::move(error)) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }
    T &value() { return std::get<0>(m_v); }
    const T &value() const { return std::get<0>(m_v); }
    T &operator*() { return value(); }
    const T &operator*() const { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    const Error &error() const { return std::get<1>(m_v); }

  private:
    std::variant<T, Error> m_v;
};

struct Ok {
};
/// Success without a value, or an error.
using Status = Result<Ok>;

} // namespace editor

// Result<T>: either a value or one error message text, never both.
//
// Every operation that can fail returns one of these; the message is already
// the text the user will see (third-party error codes are turned into text at
// the boundary where they arise). Nothing in the program throws across module
// boundaries: only the run sequence turns an error into the abnormal end.
#pragma once

#include <string>
#include <utility>
#include <variant>

struct Error {
  std::string message;
  // The operation of the run that failed, for the trace of an abnormal end
  // (a static text such as "OpenWorkbook"), where one entry point runs
  // several operations in turn; nullptr everywhere else.
  const char* operation = nullptr;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const Error& error() const& { return std::get<1>(state_); }
  Error&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

// Result of an operation that gives back nothing but may fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const& { return error_; }
  Error&& error() && { return std::move(error_); }

 private:
  Error error_;
  bool failed_ = false;
};

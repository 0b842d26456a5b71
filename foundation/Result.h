#pragma once

#include "foundation/MainThread.h"

#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace zarvo {

// Success with a value or failure with an error, in that order. The error type defaults to
// std::exception_ptr, which holds any exception.
template <typename T, typename E = std::exception_ptr>
class Result {
public:
    static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool isSuccess() const { return storage_.index() == 0; }
    bool isFailure() const { return storage_.index() == 1; }

    std::optional<T> value() const {
        if (!isSuccess()) return std::nullopt;
        return std::get<0>(storage_);
    }
    std::optional<E> error() const {
        if (!isFailure()) return std::nullopt;
        return std::get<1>(storage_);
    }

    // Hands a copy of this result to the callback on the main thread, later: the call returns
    // before the callback runs, also when made on the main thread.
    void send(std::function<void(Result)> callback) const {
        postToMainThread([result = *this, callback = std::move(callback)] { callback(result); });
    }

private:
    template <std::size_t I, typename V>
    Result(std::in_place_index_t<I> index, V&& v) : storage_(index, std::forward<V>(v)) {}

    std::variant<T, E> storage_;
};

}  // namespace zarvo

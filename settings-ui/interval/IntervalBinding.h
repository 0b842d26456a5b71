#pragma once

#include "core/Interval.h"

#include <functional>
#include <memory>
#include <utility>

namespace lumivex {

// A two-way link from a control to one stored value: the control reads it on every use and hands
// each edit to `set`, which stores it and runs whatever follows from the edit.
template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    T value() const { return get(); }
    void assign(T value) const { set(std::move(value)); }
};

// Interval controls always assign a newly made Interval, never change the bound one in place.
using IntervalBinding = Binding<std::shared_ptr<Interval>>;

}  // namespace lumivex

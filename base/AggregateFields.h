// The number of fields of an aggregate, counted at compile time.
#pragma once

#include <cstddef>
#include <type_traits>

namespace trawlbox {
namespace aggregate_fields {

// Stands for any field's value in a brace initialisation. It converts to an lvalue
// reference, so a field of a class type with a converting constructor template (such as
// std::optional) takes it through that type's copy constructor without an ambiguity.
struct AnyField {
  template <typename T>
  operator T&() const;
};

template <typename T, typename... Fields>
constexpr std::size_t Count() {
  if constexpr (requires { T{Fields{}..., AnyField{}}; }) {
    return Count<T, Fields..., AnyField>();
  } else {
    return sizeof...(Fields);
  }
}

}  // namespace aggregate_fields

// How many fields the aggregate T has: the most initialisers `T{...}` takes, one per field
// (a field that is itself an aggregate takes one whole value, so its own fields do not
// count). C++ has no reflection; a test that every field of a struct is handled compares
// this number with the fields it names.
template <typename T>
requires std::is_aggregate_v<T>
inline constexpr std::size_t kAggregateFieldCount = aggregate_fields::Count<T>();

}  // namespace trawlbox

#pragma once

#include <glib-object.h>

#include <memory>

namespace trawlbox {

// Drops one reference of a GObject.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Holds one reference to a GObject (a new object, or a reference taken with g_object_ref) and
// drops it exactly once, when the holder goes or is reset. Null holds nothing.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace trawlbox

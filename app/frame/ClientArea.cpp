/*
 * Registers a GtkLayout subtype whose size_allocate first calls a callable stored on the widget as
 * object data, then runs the layout's own allocation. Create makes an instance and attaches the
 * callable, and the data's destroy notify deletes it with the widget.
 */
#include "app/frame/ClientArea.h"

#include <utility>

namespace trawlbox {

namespace {

struct ClientAreaWidget {
  GtkLayout parent;
};

struct ClientAreaClass {
  GtkLayoutClass parentClass;
};

using AllocateHook = std::function<void(const GtkAllocation&)>;
constexpr const char* kHookKey = "trawlbox-before-allocate";

GtkWidgetClass* gParentClass = nullptr;

// A widget of this type made without Create has no hook and is allocated as a plain layout.
void SizeAllocate(GtkWidget* widget, GtkAllocation* allocation) {
  if (auto* hook = static_cast<AllocateHook*>(g_object_get_data(G_OBJECT(widget), kHookKey))) {
    (*hook)(*allocation);
  }
  gParentClass->size_allocate(widget, allocation);
}

void ClassInit(gpointer klass, gpointer) {
  // Set when the class is first initialized, before any instance can be allocated.
  gParentClass = GTK_WIDGET_CLASS(g_type_class_peek_parent(klass));
  GTK_WIDGET_CLASS(klass)->size_allocate = &SizeAllocate;
}

GType ClientAreaType() {
  // The static initializer registers the type once; later calls return the same GType.
  static const GType type = [] {
    GTypeInfo info{};
    info.class_size = sizeof(ClientAreaClass);
    info.class_init = &ClassInit;
    info.instance_size = sizeof(ClientAreaWidget);
    return g_type_register_static(GTK_TYPE_LAYOUT, "TrawlboxClientArea", &info,
                                  static_cast<GTypeFlags>(0));
  }();
  return type;
}

}  // namespace

GtkWidget* ClientArea::Create(std::function<void(const GtkAllocation&)> beforeAllocate) {
  GtkWidget* widget = GTK_WIDGET(g_object_new(ClientAreaType(), nullptr));
  g_object_set_data_full(G_OBJECT(widget), kHookKey, new AllocateHook(std::move(beforeAllocate)),
                         [](gpointer hook) { delete static_cast<AllocateHook*>(hook); });
  return widget;
}

}  // namespace trawlbox

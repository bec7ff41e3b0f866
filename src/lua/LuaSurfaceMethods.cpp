// The engine object's image methods: the surface manager's binding and load
// queue, and PNG text comments. They join when the surface manager lands.
#include "lua/LuaBinder.h"

namespace selvane {

namespace {

const LuaMethod kMethods[] = {
    {"bindSurface", nullptr},     {"bindSurfaceAsync", nullptr}, {"unbindSurface", nullptr},
    {"clearSurfaceLoadQueue", nullptr}, {"isLoadingSurface", nullptr}, {"loadPngComments", nullptr},
};

}  // namespace

std::span<const LuaMethod> luaSurfaceMethods() { return kMethods; }

}  // namespace selvane

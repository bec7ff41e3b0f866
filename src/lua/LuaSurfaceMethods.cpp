// The engine object's image methods: the surface manager's binding and load
// queue, and PNG text comments.
#include <map>
#include <span>
#include <vector>

#include "files/CharacterSet.h"
#include "files/File.h"
#include "lua/CLua.h"
#include "lua/LuaBinder.h"
#include "render/CPng.h"
#include "render/CSurfaceManager.h"
#include "script/CSelvane.h"

namespace selvane {

namespace {

// The image name argument, or nothing (after the function's argument error,
// or when the engine has no display).
CSurfaceManager* surfacesFor(lua_State* state, CLua& host, const char* function, std::string& name) {
    if (!luaString(state, 2, name)) {
        host.argumentError(function);
        return nullptr;
    }
    return host.surfaces();
}

// Loads the image now and keeps it (one use of it) until unbindSurface.
int bindSurface(lua_State* state, CLua& host) {
    std::string name;
    if (CSurfaceManager* surfaces = surfacesFor(state, host, "bindSurface", name)) surfaces->getSurface(name, false);
    return 0;
}

// The same through the background loader: the image is ready for a later use.
int bindSurfaceAsync(lua_State* state, CLua& host) {
    std::string name;
    if (CSurfaceManager* surfaces = surfacesFor(state, host, "bindSurfaceAsync", name)) surfaces->getSurface(name, true);
    return 0;
}

int unbindSurface(lua_State* state, CLua& host) {
    std::string name;
    if (CSurfaceManager* surfaces = surfacesFor(state, host, "unbindSurface", name)) surfaces->releaseName(name);
    return 0;
}

int clearSurfaceLoadQueue(lua_State*, CLua& host) {
    if (CSurfaceManager* surfaces = host.surfaces()) surfaces->clearLoadQueue();
    return 0;
}

// Whether that image, or without a name any image, is still waiting for the
// background loader.
int isLoadingSurface(lua_State* state, CLua& host) {
    CSurfaceManager* surfaces = host.surfaces();
    std::string name;
    const bool loading = surfaces && (luaString(state, 2, name) ? surfaces->isQueued(name) : surfaces->isLoading());
    lua_pushboolean(state, loading);
    return 1;
}

int loadPngComments(lua_State* state, CLua& host) {
    std::string name;
    if (!luaString(state, 2, name)) return host.argumentError("loadPngComments"), 0;
    CSelvane& engine = *host.engine();
    const std::shared_ptr<CFile> file = engine.files().create();
    if (!file || file->open(name)) {
        host.log(1, utf8ToEngine("loadPngCommentsで対象のファイルが見つかりません", engine.encoding()));
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (std::size_t got; (got = file->read(chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
    std::map<std::string, std::string> comments;
    if (CPng::readComments(std::span<const std::uint8_t>(bytes.data(), bytes.size()), comments)) {
        host.log(1, utf8ToEngine("loadPngCommentsで対象のファイルからコメントを読み込めません", engine.encoding()));
        return 0;
    }
    lua_newtable(state);
    for (const auto& [keyword, text] : comments) luaSetField(state, keyword.c_str(), text);
    return 1;
}

const LuaMethod kMethods[] = {
    {"bindSurface", bindSurface},
    {"bindSurfaceAsync", bindSurfaceAsync},
    {"unbindSurface", unbindSurface},
    {"clearSurfaceLoadQueue", clearSurfaceLoadQueue},
    {"isLoadingSurface", isLoadingSurface},
    {"loadPngComments", loadPngComments},
};

}  // namespace

std::span<const LuaMethod> luaSurfaceMethods() { return kMethods; }

}  // namespace selvane

/*
 * Loads native libraries from the game folder with dlopen and calls one exported text function per
 * call. modulePath turns a module name into an absolute path or refuses it. call caches each
 * handle in m_handles under that path, looks up both the method and Delete with dlsym on every
 * call, copies the returned text and then passes the pointer to Delete. The destructor closes
 * every cached handle.
 */
#include "script/NativeCall.h"

#include <dlfcn.h>

#include <filesystem>

#include "files/NativePath.h"

namespace selvane {

namespace {

using Method = const char* (*)(const char*);
using Delete = void (*)(const char*);

// The comparison ignores case, so "Foo.DLL" is mapped to "Foo.so" as well.
bool endsWithDll(std::string_view name) {
    if (name.size() < 4) return false;
    std::string tail(name.substr(name.size() - 4));
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".dll";
}

}  // namespace

CNativeLibraries::~CNativeLibraries() {
    for (auto& [path, handle] : m_handles) dlclose(handle);
}

std::string CNativeLibraries::modulePath(std::string_view gameFolder, std::string_view module, TextEncoding encoding) {
    if (module.empty() || module.find('\0') != std::string_view::npos) return {};
    std::string name = replaceCharacter(module, '\\', '/', encoding);
    // After backslashes become slashes, a leading slash or a colon at index 1 marks an absolute
    // name, such as "C:\x.dll" or "\\srv\x".
    if (name.front() == '/' || (name.size() >= 2 && name[1] == ':')) return {};
    std::size_t start = 0;
    // start runs up to size() inclusive so that the last segment, even an empty one, is checked;
    // "a/../b" is refused, while "a/..b" passes because its segment is three bytes long.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return {};
        start = end + 1;
    }
    if (endsWithDll(name)) name.replace(name.size() - 4, 4, ".so");
    std::error_code failure;
    // A relative game folder is made absolute against the current directory, so dlopen receives a
    // full path and does no searching.
    const std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(std::string(gameFolder)), failure);
    if (failure) return {};
    return nativePath(name, encoding, folder.string());
}

CNativeLibraries::Failure CNativeLibraries::call(std::string_view gameFolder, std::string_view module,
                                                 std::string_view method, const std::string& param,
                                                 TextEncoding encoding, std::string& result, std::string& detail) {
    result.clear();
    const std::string path = modulePath(gameFolder, module, encoding);
    if (path.empty()) return Failure::BadName;
    // operator[] inserts a null handle for a new path, and a failed load erases it again so that a
    // later call retries the load.
    void*& handle = m_handles[path];
    if (!handle) {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* message = dlerror();
            detail = message ? message : "";
            m_handles.erase(path);
            return Failure::NotLoaded;
        }
    }
    const auto function = reinterpret_cast<Method>(dlsym(handle, std::string(method).c_str()));
    if (method.empty() || !function) return Failure::NoMethod;
    const char* returned = function(param.c_str());
    if (!returned) return Failure::NullResult;
    // The text is copied before Delete runs because the library owns the pointer and frees it
    // there.
    std::string copy(returned);
    const auto release = reinterpret_cast<Delete>(dlsym(handle, "Delete"));
    // Failures after a successful load keep the handle cached, and result stays empty.
    if (!release) return Failure::NoDelete;
    release(returned);
    result = std::move(copy);
    return Failure::None;
}

}  // namespace selvane

// A native extension for the callnative tests: echo returns "echo:" + its
// parameter in memory the caller hands back through Delete.
#include <cstring>
#include <string>

extern "C" const char* echo(const char* param) {
    const std::string text = std::string("echo:") + param;
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

extern "C" const char* nothing(const char*) { return nullptr; }

extern "C" void Delete(const char* text) { delete[] text; }

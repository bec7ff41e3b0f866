// A native extension without Delete: its results cannot be released, so
// callnative stores the empty string.
extern "C" const char* echo(const char*) { return "static text"; }

#include "files/TextEncoding.h"

int main() { return selvane::textEncoding() == selvane::TextEncoding::Utf8 ? 0 : 1; }

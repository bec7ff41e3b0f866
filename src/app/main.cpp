/*
 * Entry point: passes the arguments after the program name to runProcess and returns its exit
 * code.
 */
#include <string>
#include <vector>

#include "app/Process.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return selvane::runProcess(arguments);
}

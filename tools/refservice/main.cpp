// refservice: the reference web service and its administration commands.
#include "tools/refservice/commands.h"

#include <iostream>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    return refservice::RunCommand(args, std::cin, std::cout, std::cerr);
}

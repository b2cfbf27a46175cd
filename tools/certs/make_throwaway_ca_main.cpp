// make-throwaway-ca FOLDER NAME...: writes ca.pem, server.pem and server.key
// into FOLDER for a server known by the given DNS names or IPv4 addresses.
#include "tools/certs/throwaway_ca.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER NAME...\n", argv[0]);
        return 2;
    }
    std::vector<std::string> names(argv + 2, argv + argc);
    sr_certs::CaFiles files;
    std::string error;
    if (!sr_certs::MakeThrowawayCa(argv[1], names, files, &error)) {
        std::fprintf(stderr, "make-throwaway-ca: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n%s\n%s\n", files.caCertPath.c_str(), files.serverCertPath.c_str(),
                files.serverKeyPath.c_str());
    return 0;
}

// A throw-away certificate authority for the demo and the tests: a fresh CA
// key and certificate, and a server certificate signed by it for the given
// host names and addresses. Nothing here is meant for a real deployment.
#pragma once

#include <string>
#include <vector>

namespace sr_certs {

struct CaFiles {
    std::string caCertPath;     // give this to the client as its CA bundle
    std::string serverCertPath; // the server's certificate (PEM)
    std::string serverKeyPath;  // the server's private key (PEM, mode 0600)
};

// Writes ca.pem, server.pem and server.key into `folder` (which must exist).
// `names` are DNS names or IPv4 addresses for the server certificate's
// subjectAltName; the first is also its common name. False and a reason on failure.
bool MakeThrowawayCa(const std::string& folder, const std::vector<std::string>& names,
                     CaFiles& files, std::string* error = nullptr);

} // namespace sr_certs

// The layout of a service data folder:
//   refservice.sqlite3 (+ -wal, -shm)   the store
//   certs/ca.pem, server.pem, server.key  the throw-away CA and server identity
//   patches/<patch md5>/<file name>     the patch files served over HTTP
#pragma once

#include <string>
#include <vector>

namespace refservice {

class DataFolder {
public:
    explicit DataFolder(std::string root);

    const std::string& Root() const { return m_root; }
    std::string StorePath() const;
    std::string CertFolder() const;
    std::string CaPath() const;
    std::string ServerCertPath() const;
    std::string ServerKeyPath() const;
    std::string PatchFolder() const;

    // True once Init has made the store.
    bool IsInitialised() const;

    // Creates the folder (mode 0700), a fresh CA with a server certificate for
    // "localhost", "127.0.0.1" and `extraHosts`, and the empty store. Refuses a
    // folder that is already initialised, so no data is ever replaced.
    bool Init(const std::vector<std::string>& extraHosts, std::string& error) const;

private:
    std::string m_root;
};

} // namespace refservice

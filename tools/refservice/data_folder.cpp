/*
 * Gives each part of a service data folder its path under one root, and sets up a new folder:
 * first the folders, then a throw-away CA with a server certificate, then the empty store.
 * IsInitialised looks only for the store file, so Init writes it last. A folder left incomplete by
 * a failure before that step does not count as initialised.
 */
#include "tools/refservice/data_folder.h"

#include "platform/atomic_file.h"
#include "tools/certs/throwaway_ca.h"
#include "tools/refservice/service_store.h"

#include <sys/stat.h>

namespace refservice {

DataFolder::DataFolder(std::string root) : m_root(std::move(root)) {
    // Trailing slashes are dropped so joined paths have one separator: "data//" becomes "data". A
    // lone "/" is kept because the size must exceed 1.
    while (m_root.size() > 1 && m_root.back() == '/') {
        m_root.pop_back();
    }
}

std::string DataFolder::StorePath() const {
    return m_root + "/refservice.sqlite3";
}
std::string DataFolder::CertFolder() const {
    return m_root + "/certs";
}
std::string DataFolder::CaPath() const {
    return CertFolder() + "/ca.pem";
}
std::string DataFolder::ServerCertPath() const {
    return CertFolder() + "/server.pem";
}
std::string DataFolder::ServerKeyPath() const {
    return CertFolder() + "/server.key";
}
std::string DataFolder::PatchFolder() const {
    return m_root + "/patches";
}

bool DataFolder::IsInitialised() const {
    // Any successful stat counts, whatever kind of file the path names.
    struct stat info {};
    return stat(StorePath().c_str(), &info) == 0;
}

bool DataFolder::Init(const std::vector<std::string>& extraHosts, std::string& error) const {
    if (m_root.empty()) {
        error = "the data folder name is empty";
        return false;
    }
    if (IsInitialised()) {
        error = "the data folder is already initialised: " + StorePath() + " exists";
        return false;
    }
    // The root and certs folders get owner-only access (0700), which keeps the server key private;
    // patches gets 0755.
    if (!platform::MakeFolders(m_root, 0700) || !platform::MakeFolders(CertFolder(), 0700) ||
        !platform::MakeFolders(PatchFolder(), 0755)) {
        error = "cannot create the folders under " + m_root;
        return false;
    }
    // The two local names always come first, and `extraHosts` are appended as given, repeats
    // included.
    std::vector<std::string> names = {"localhost", "127.0.0.1"};
    names.insert(names.end(), extraHosts.begin(), extraHosts.end());
    sr_certs::CaFiles files;
    std::string why;
    if (!sr_certs::MakeThrowawayCa(CertFolder(), names, files, &why)) {
        error = "cannot make the certificates: " + why;
        return false;
    }
    // The store last: its presence marks a complete folder.
    ServiceStore store;
    // Opening the store at the new path creates it; on failure the folders and certificates
    // already made stay in place.
    if (!store.Open(StorePath(), &why)) {
        error = why;
        return false;
    }
    return true;
}

} // namespace refservice

// What the service answers on each of its endpoints, apart from the HTTP
// plumbing (ref_server.h routes requests here). Every reply body is a
// MessagePack map in the pre-split raw forms with sorted keys (wire_map.h);
// `return_code` carries the outcome the clients know. A request the service
// can't read at all gets an HTTP 4xx with {error: text, return_code: -1}.
#pragma once

#include "tools/refservice/service_store.h"

#include <cstdint>
#include <functional>
#include <string>

namespace refservice {

// Return codes, per endpoint, as the clients interpret them.
namespace code {
constexpr int kOk = 0;
constexpr int kBadRequest = -1;
// Sign-in.
constexpr int kNoSuchUser = 3;
constexpr int kWrongPassword = 4;
// Version check.
constexpr int kNewerVersion = 1;
constexpr int kUnknownExecutable = 3;
// Save data list and download.
constexpr int kSessionExpired = 1;
constexpr int kOtherUser = 2; // the session belongs to another user than user_id
constexpr int kNoSaveData = 3;
constexpr int kSaveDamaged = 4; // the stored body no longer matches its digest
// Save data upload.
constexpr int kUploadDigestMismatch = 1;
constexpr int kUploadNotPackage = 2;
constexpr int kUploadTooLarge = 3;
constexpr int kUploadSessionExpired = 4;
constexpr int kUploadStoreFailed = 5;
} // namespace code

// Largest save data package the service keeps. Requests as a whole are capped
// a little above it by the server.
constexpr std::size_t kMaxSavePackageBytes = 32u << 20;

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/x-msgpack";
    std::string setCookie; // value of a Set-Cookie header, or empty
};

struct EndpointOptions {
    std::int64_t sessionSeconds = 24 * 60 * 60;
    // Seconds since 1970-01-01 UTC; the system clock when empty. Tests inject one.
    std::function<std::int64_t()> clock;
    std::string patchFolder; // where add-patch keeps the patch files
};

class Endpoints {
public:
    Endpoints(ServiceStore& store, EndpointOptions options);

    // POST /products/27/sign_in.mpac over HTTPS; `form` is the form field "data".
    Reply SignIn(const std::string& form);
    // GET /products/27/patches/next.mpac?md5=...; patch addresses start with
    // `fileBaseUrl` ("http://host:port").
    Reply NextPatch(const std::string& query, const std::string& fileBaseUrl);
    // GET /products/P/save_data.mpac?session_key=...&user_id=...
    Reply ListSaves(const std::string& product, const std::string& query);
    // GET /products/P/save_data/S/download.mpac?session_key=...&user_id=...
    Reply Download(const std::string& product, std::int64_t slot, const std::string& query);
    // POST /products/P/save_data/upload.mpac with the raw MessagePack body.
    Reply Upload(const std::string& product, const std::string& body);
    // GET /products/27/notice: the stored page, or the default one.
    Reply Notice();
    // The stored file of a patch, when `patchMd5` and `fileName` name one,
    // or the path of its statement ("<fileName>.sig", which may be absent).
    bool PatchFile(const std::string& patchMd5, const std::string& fileName, std::string& path);

private:
    enum class Access { kGranted, kExpired, kOtherUser, kFailed };
    Access Authorize(const std::string& sessionKey, const std::string* userId,
                     AccountRecord& account);
    // Checks the product and the session of a list or download request: true
    // with the account, or false with the reply to send instead.
    bool AuthorizeSaveRequest(const std::string& product, const std::string& query, bool listReply,
                              AccountRecord& account, Reply& refusal);
    std::int64_t Now() const;

    ServiceStore& m_store;
    EndpointOptions m_options;
};

// The shared form of a reply to a request that can't be read.
Reply BadRequest(int status, const std::string& why);

} // namespace refservice

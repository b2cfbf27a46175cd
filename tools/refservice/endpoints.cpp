/*
 * Answers each client endpoint from the ServiceStore: sign-in, version check, save list, download,
 * upload, notice and patch files. Requests arrive as MessagePack maps or query strings, and
 * replies are WireMap maps carrying a return_code. Requests that can't be read get BadRequest's
 * HTTP 4xx. The save endpoints share Authorize, which finds the session by the SHA-256 digest of
 * its key at Now() and matches user_id against the account name in UTF-8 or CP932. Most store
 * failures become StoreFailure's 500, while Upload reports them in its return code and Notice
 * falls back to the default page.
 */
#include "tools/refservice/endpoints.h"

#include "common/msgpack/mp_reader.h"
#include "tools/refservice/notice_page.h"
#include "tools/refservice/save_package.h"
#include "tools/refservice/wire_map.h"
#include "tools/refservice/wire_text.h"

#include <chrono>
#include <optional>
#include <vector>

namespace refservice {
namespace {

// Status 200 and the MessagePack content type come from Reply's defaults.
Reply MapReply(const WireMap& map) {
    Reply reply;
    reply.body = map.Pack();
    return reply;
}

// An HTTP 500 whose body is BadRequest's map, return_code -1.
Reply StoreFailure() {
    return BadRequest(500, "the service's store failed; try again later");
}

// Reads the raw values of `keys` from a request map; false names the first
// one that is missing or not a raw.
bool ReadRaws(const sr::mp::Value& map, const std::vector<const char*>& keys,
              std::vector<std::string>& values, std::string& missing) {
    // Sized up front so values[i] lines up with keys[i]; on failure the entries from the missing
    // key on stay empty.
    values.assign(keys.size(), std::string());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::optional<std::string> value = map.Find(keys[i]).Raw();
        if (!value) {
            missing = keys[i];
            return false;
        }
        values[i] = std::move(*value);
    }
    return true;
}

// `version` is the stored UTF-8 text; the clients read it in their code page,
// like the user name.
Reply VersionReply(int returnCode, const std::string& md5, const std::string& version,
                   const std::string& url) {
    std::string wireVersion;
    if (!Cp932FromUtf8(version, wireVersion)) {
        return StoreFailure(); // add-patch refuses such versions
    }
    // The clients require all four keys whatever the code.
    return MapReply(WireMap()
                        .Int("return_code", returnCode)
                        .Raw("md5", md5)
                        .Raw("version", wireVersion)
                        .Raw("url", url));
}

Reply SignInReply(int returnCode, const std::string& sessionKey, const std::string& userName) {
    // The clients require all three keys whatever the code.
    return MapReply(WireMap()
                        .Int("return_code", returnCode)
                        .Raw("session_key", sessionKey)
                        .Raw("user_name", userName));
}

} // namespace

// The body is the same for every status; only `status` replaces Reply's default 200.
Reply BadRequest(int status, const std::string& why) {
    Reply reply = MapReply(WireMap().Int("return_code", code::kBadRequest).Raw("error", why));
    reply.status = status;
    return reply;
}

Endpoints::Endpoints(ServiceStore& store, EndpointOptions options)
    : m_store(store), m_options(std::move(options)) {}

// With a test clock returning 1000, a session made by SignIn expires at 1000 + 86400 = 87400 under
// the default sessionSeconds.
std::int64_t Endpoints::Now() const {
    if (m_options.clock) {
        return m_options.clock();
    }
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Reply Endpoints::SignIn(const std::string& form) {
    sr::mp::Document doc;
    // A parse failure and a root that is not a map get the same 400.
    if (!doc.Parse(form) || !doc.Root().IsMap()) {
        return BadRequest(400, "the form field \"data\" must hold one MessagePack map");
    }
    std::vector<std::string> values;
    std::string missing;
    // values[0] is the name, which is looked up as an e-mail address, and values[1] is the
    // password.
    if (!ReadRaws(doc.Root(), {"name", "password"}, values, missing)) {
        return BadRequest(400, "the sign-in request lacks \"" + missing + "\"");
    }
    // optional: a client that can't tell sends it empty
    const std::string machineName = doc.Root().Find("machine_name").Raw().value_or("");

    AccountRecord account;
    // An unknown account and a wrong password are told apart by return code; both still carry
    // empty session_key and user_name.
    switch (m_store.FindAccountByEmail(values[0], account)) {
    case Lookup::kFound:
        break;
    case Lookup::kMissing:
        return SignInReply(code::kNoSuchUser, "", "");
    case Lookup::kFailed:
        return StoreFailure();
    }
    if (!VerifyPassword(values[1], account.password)) {
        return SignInReply(code::kWrongPassword, "", "");
    }

    std::string sessionKey;
    std::string userName;
    // Read once so that the stored start and expiry, and the cookie's Max-Age, all describe the
    // same span.
    const std::int64_t now = Now();
    // Three different failures share the 500: the random source, a user name with no CP932 form,
    // or the store write. The store gets only the key's digest; the plain key goes back to the
    // client alone.
    if (!MakeSessionKey(sessionKey) || !Cp932FromUtf8(account.userName, userName) ||
        !m_store.AddSession(SessionKeyDigest(sessionKey), account.id, machineName, now,
                            now + m_options.sessionSeconds)) {
        return StoreFailure();
    }
    Reply reply = SignInReply(code::kOk, sessionKey, userName);
    // With the default 86400 seconds this gives "Max-Age=86400", matching the stored expiry.
    // Secure keeps the cookie to HTTPS.
    reply.setCookie = "session_key=" + sessionKey +
                      "; Max-Age=" + std::to_string(m_options.sessionSeconds) +
                      "; Path=/; Secure; HttpOnly; SameSite=Strict";
    return reply;
}

Reply Endpoints::NextPatch(const std::string& query, const std::string& fileBaseUrl) {
    const auto params = ParseQuery(query);
    const auto md5Param = params.find("md5");
    // An absent md5 is a bad request, but a present value that is not a hex digest gets a normal
    // reply as an unknown executable.
    if (md5Param == params.end()) {
        return BadRequest(400, "the version check needs the query value \"md5\"");
    }
    if (!IsHexDigest(md5Param->second)) {
        return VersionReply(code::kUnknownExecutable, "", "", "");
    }
    // Lowered so that an upper-case digest from a client finds the same stored row as its
    // lower-case form.
    const std::string md5 = ToLowerAscii(md5Param->second);

    PatchRecord patch;
    // Patches are looked up first, so an executable that has a patch is told about the newer
    // version even if it is also registered as an executable.
    switch (m_store.FindPatch(md5, patch)) {
    case Lookup::kFound: {
        std::string url = fileBaseUrl + "/patches/" + patch.patchMd5 + "/" + patch.fileName;
        if (!patch.extraUrls.empty()) {
            url += "," + patch.extraUrls;
        }
        // The md5 sent back is the patch's own digest, not the executable's.
        return VersionReply(code::kNewerVersion, patch.patchMd5, patch.version, url);
    }
    case Lookup::kMissing:
        break;
    case Lookup::kFailed:
        return StoreFailure();
    }
    std::string version;
    switch (m_store.FindExecutable(md5, version)) {
    case Lookup::kFound:
        // Up to date: return code 0 with the stored version, and md5 and url left empty.
        return VersionReply(code::kOk, "", version, "");
    case Lookup::kMissing:
        return VersionReply(code::kUnknownExecutable, "", "", "");
    // Breaks out so that a failed lookup reaches the StoreFailure below the switch.
    case Lookup::kFailed:
        break;
    }
    return StoreFailure();
}

Endpoints::Access Endpoints::Authorize(const std::string& sessionKey, const std::string* userId,
                                       AccountRecord& account) {
    switch (m_store.FindSession(SessionKeyDigest(sessionKey), Now(), account)) {
    case Lookup::kFound:
        break;
    case Lookup::kMissing:
        // kMissing is reported as an expired session, whatever the store's reason.
        return Access::kExpired;
    case Lookup::kFailed:
        return Access::kFailed;
    }
    // A null userId means the caller has no user to match, so any live session is granted.
    if (userId == nullptr || *userId == account.userName) {
        return Access::kGranted;
    }
    // The clients write their request line in their code page; a UTF-8 user
    // name (from tools such as curl) is accepted as well.
    std::string cp932;
    // If the name has no CP932 form, the request falls through to kOtherUser.
    if (Cp932FromUtf8(account.userName, cp932) && *userId == cp932) {
        return Access::kGranted;
    }
    return Access::kOtherUser;
}

bool Endpoints::AuthorizeSaveRequest(const std::string& product, const std::string& query,
                                     bool listReply, AccountRecord& account, Reply& refusal) {
    // The product is checked before the query, so an unknown product gets 404 even without session
    // values.
    if (!IsKnownProduct(product)) {
        refusal = BadRequest(404, "no such product: " + product);
        return false;
    }
    const auto params = ParseQuery(query);
    const auto key = params.find("session_key");
    const auto user = params.find("user_id");
    // Both keys must be present; an empty value still passes on to Authorize.
    if (key == params.end() || user == params.end()) {
        refusal = BadRequest(400, "save data requests need the query values \"session_key\" and "
                                  "\"user_id\"");
        return false;
    }
    int returnCode = code::kOk;
    switch (Authorize(key->second, &user->second, account)) {
    case Access::kGranted:
        return true;
    case Access::kExpired:
        returnCode = code::kSessionExpired;
        break;
    case Access::kOtherUser:
        returnCode = code::kOtherUser;
        break;
    case Access::kFailed:
        refusal = StoreFailure();
        return false;
    }
    WireMap reply;
    reply.Int("return_code", returnCode);
    // Refusals of a list request still carry an empty save_data array.
    if (listReply) {
        reply.Array("save_data", {}); // the clients require the key with every code
    }
    refusal = MapReply(reply);
    return false;
}

Reply Endpoints::ListSaves(const std::string& product, const std::string& query) {
    AccountRecord account;
    Reply refusal;
    if (!AuthorizeSaveRequest(product, query, true, account, refusal)) {
        return refusal;
    }
    std::vector<SaveRecord> saves;
    if (!m_store.ListSaves(account.id, product, saves)) {
        return StoreFailure();
    }
    std::vector<WireMap> items;
    // List items carry only the digest, slot and time, never the body.
    for (const SaveRecord& save : saves) {
        items.push_back(WireMap()
                            .Raw("md5", save.md5)
                            .Int("slot", save.slot)
                            .Int("updated_at", save.updatedAt));
    }
    return MapReply(WireMap().Int("return_code", code::kOk).Array("save_data", std::move(items)));
}

Reply Endpoints::Download(const std::string& product, std::int64_t slot, const std::string& query) {
    AccountRecord account;
    Reply refusal;
    if (!AuthorizeSaveRequest(product, query, false, account, refusal)) {
        return refusal;
    }
    SaveRecord save;
    switch (m_store.LoadSave(account.id, product, slot, save)) {
    case Lookup::kFound:
        break;
    case Lookup::kMissing:
        return MapReply(WireMap().Int("return_code", code::kNoSaveData));
    case Lookup::kFailed:
        return StoreFailure();
    }
    // Never hand out a body that no longer matches the digest it was stored with.
    const std::string md5 = Md5Hex(save.body);
    // The recomputed digest is compared with the stored one exactly as stored.
    if (md5 != save.md5) {
        return MapReply(WireMap().Int("return_code", code::kSaveDamaged));
    }
    return MapReply(
        WireMap().Int("return_code", code::kOk).Raw("md5", md5).Raw("body", std::move(save.body)));
}

Reply Endpoints::Upload(const std::string& product, const std::string& body) {
    if (!IsKnownProduct(product)) {
        return BadRequest(404, "no such product: " + product);
    }
    sr::mp::Document doc;
    if (!doc.Parse(body) || !doc.Root().IsMap()) {
        return BadRequest(400, "the upload body must be one MessagePack map");
    }
    std::vector<std::string> values;
    std::string missing;
    // Taken in this order: values[0] is the package, values[1] the client's digest, values[2] the
    // session key.
    if (!ReadRaws(doc.Root(), {"body", "md5", "session_key"}, values, missing)) {
        return BadRequest(400, "the upload lacks \"" + missing + "\"");
    }
    const std::string& package = values[0];
    AccountRecord account;
    // An upload has no user_id, so the session alone chooses the account.
    switch (Authorize(values[2], nullptr, account)) {
    case Access::kGranted:
        break;
    case Access::kExpired:
    // kOtherUser can't come back with a null userId, but it shares the expired code anyway.
    case Access::kOtherUser:
        return MapReply(WireMap().Int("return_code", code::kUploadSessionExpired));
    case Access::kFailed:
        return MapReply(WireMap().Int("return_code", code::kUploadStoreFailed));
    }
    // Checked after authorization, so a client without a valid session gets the session code even
    // for an oversized body. A package of exactly 32 MiB (33554432 bytes) still passes.
    if (package.size() > kMaxSavePackageBytes) {
        return MapReply(WireMap().Int("return_code", code::kUploadTooLarge));
    }
    SaveRecord save;
    save.product = product;
    // Every upload is stored as slot 1.
    save.slot = 1;
    save.md5 = Md5Hex(package);
    // The client's digest is lowered before it is compared with the Md5Hex of the package.
    if (ToLowerAscii(values[1]) != save.md5) {
        return MapReply(WireMap().Int("return_code", code::kUploadDigestMismatch));
    }
    // ReadSavePackage fills save.regKey; a body it rejects is reported as not a package.
    if (!ReadSavePackage(package, save.regKey)) {
        return MapReply(WireMap().Int("return_code", code::kUploadNotPackage));
    }
    save.body = package;
    // Taken from Now(), so an injected clock also sets the stored time.
    save.updatedAt = Now();
    if (!m_store.PutSave(account.id, save)) {
        return MapReply(WireMap().Int("return_code", code::kUploadStoreFailed));
    }
    return MapReply(WireMap().Int("return_code", code::kOk));
}

Reply Endpoints::Notice() {
    Reply reply;
    reply.contentType = "text/html; charset=utf-8";
    // Any result other than kFound, including a store failure, serves the default page, so this
    // endpoint never answers 500.
    if (m_store.Notice(reply.body) != Lookup::kFound) {
        reply.body = DefaultNoticeHtml();
    }
    return reply;
}

bool Endpoints::PatchFile(const std::string& patchMd5, const std::string& fileName,
                          std::string& path) {
    // A patch registered with a signing key has its statement beside it,
    // served as the patch's name plus ".sig" (absent, and so a 404, otherwise).
    static const std::string kStatement = ".sig";
    // The name must be longer than ".sig", so ".sig" by itself is never a statement; "a.sig" maps
    // to the base name "a".
    const bool isStatement =
        fileName.size() > kStatement.size() &&
        fileName.compare(fileName.size() - kStatement.size(), kStatement.size(), kStatement) == 0;
    // The name is tried as given first. If it ends in ".sig", its base name must be a registered
    // file: "setup.exe.sig" passes when "setup.exe" is registered. Whether the statement exists on
    // disk is left to whoever opens the path.
    if (m_store.FindPatchFile(patchMd5, fileName) != Lookup::kFound &&
        !(isStatement && m_store.FindPatchFile(
                             patchMd5, fileName.substr(0, fileName.size() - kStatement.size())) ==
                             Lookup::kFound)) {
        return false;
    }
    // Built from patchMd5 and fileName as they were passed in; nothing here lowers or rewrites
    // them.
    path = m_options.patchFolder + "/" + patchMd5 + "/" + fileName;
    return true;
}

} // namespace refservice

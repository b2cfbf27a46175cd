// The save data download reply with its digest check, and the save data
// package inside its body. Each input is read three ways:
// - as a whole reply: a body is handed on only under a digest that matches it;
// - as the body of a reply that carries the body's true digest: the body must
//   come back byte for byte, and is then read as a package;
// - as the body of a reply whose digest is in upper case: never handed on.
// The wrapped forms let the fuzzer reach the package reader, which a random
// reply only gets to with a matching digest.
#include "common/app_error.h"
#include "common/crypt/crypt.h"
#include "common/endpoints/request_text.h"
#include "common/endpoints/save_download_message.h"
#include "common/endpoints/save_package.h"
#include "common/msgpack/mp_writer.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reply_checks.h"

using namespace sr::endpoints;
using sr_fuzz::Require;

namespace {

// A reply {body, md5, return_code: 0}, keys in order as the service writes them.
std::string DownloadReply(const std::string& body, const wxString& md5) {
    sr::mp::Writer writer;
    writer.MapHeader(3);
    writer.Raw("body");
    writer.Raw(body);
    writer.Raw("md5");
    writer.Raw(std::string(md5.utf8_str()));
    writer.Raw("return_code");
    writer.Int(0);
    return writer.Bytes();
}

void CheckPackage(const std::string& package) {
    const std::string before = "untouched";
    wxMemoryBuffer archive = ToBuffer(before);
    ReadStatus status;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(package.data());
    const bool isMap = sr_fuzz::IsOneMap(bytes, package.size());
    const bool read = ReadSavePackage(package.data(), package.size(), archive, status);
    sr_fuzz::CheckReadStatus(status, isMap);
    Require(read == (status.code == 0), "a package is read exactly when it has its data");
    Require(read || FromBuffer(archive) == before, "a package that isn't read leaves the archive");
    Require(read || !isMap || sr_fuzz::WasMissing(status, "data"),
            "a map that isn't a package misses its data");
}

void CheckWholeReply(const std::uint8_t* data, std::size_t size) {
    SaveDownloadReply reply;
    ReadStatus status;
    sr_fuzz::ReadChecked(&ReadSaveDownloadReply, sr_fuzz::ReadWhen::kAnyMap, data, size, reply,
                         status);
    const std::string body = FromBuffer(reply.body);
    if (body.empty()) {
        return;
    }
    wxString md5;
    Require(status.code == 0 && reply.returnCode == 0, "a body comes only with a clean reading");
    Require(CalcMD5(body.data(), body.size(), md5) && md5 == reply.md5,
            "a body is handed on only under its own digest");
    CheckPackage(body);
}

void CheckWrappedBody(const std::string& body) {
    if (body.size() > sr::mp::kMaxRawBytes) {
        return;
    }
    wxString md5;
    Require(CalcMD5(body.data(), body.size(), md5), "MD5 is available");

    const std::string good = DownloadReply(body, md5);
    SaveDownloadReply reply;
    ReadStatus status;
    Require(ReadSaveDownloadReply(good.data(), good.size(), reply, status) && status.code == 0,
            "a reply with the body's true digest reads cleanly");
    Require(FromBuffer(reply.body) == body, "a matching body comes back byte for byte");
    CheckPackage(body);

    const wxString upper = md5.Upper();
    if (upper == md5) {
        return; // a digest of digits only reads the same in either case
    }
    const std::string shouted = DownloadReply(body, upper);
    SaveDownloadReply refused;
    ReadStatus mismatch;
    ReadSaveDownloadReply(shouted.data(), shouted.size(), refused, mismatch);
    Require(mismatch.code == sr::kErrDigestMismatch && refused.body.GetDataLen() == 0,
            "an upper-case digest never matches and hands on no body");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckWholeReply(data, size);
    CheckWrappedBody(sr_fuzz::Bytes(data, size));
    return 0;
}

/*
 * Implements the store-filling sub-commands: each checks its options first, reads any input file,
 * derives digests and records, and only then opens the data folder's store and writes to it, so a
 * usage error touches nothing. Usage errors return kExitUsage and other failures kExitFailed, both
 * reported through Fail as "refservice <command>: <reason>". Patches are also copied into the
 * folder's patch area under their own digest, with an optional signed statement beside them.
 */
#include "tools/refservice/admin_commands.h"

#include "platform/atomic_file.h"
#include "tools/refservice/commands.h"
#include "tools/refservice/credentials.h"
#include "tools/refservice/data_folder.h"
#include "tools/refservice/endpoints.h"
#include "tools/refservice/save_package.h"
#include "tools/refservice/service_store.h"
#include "tools/refservice/wire_text.h"
#include "updater/src/core/statement_signing.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>

namespace refservice {
namespace {

// 1 MiB, i.e. 1048576 bytes, the largest notice page SetNoticeCommand accepts.
constexpr std::size_t kMaxNoticeBytes = 1u << 20;

// Seconds since the epoch, stamped on each stored save.
std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool HasControlCharacter(const std::string& text) {
    for (unsigned char c : text) {
        // Bytes are read unsigned, so UTF-8 sequences (0x80 and above) pass; only C0 controls and
        // DEL count.
        if (c < 0x20 || c == 0x7f) {
            return true;
        }
    }
    return false;
}

// Opens the store of the --data folder, or says why not.
bool OpenStore(const CommandLine& args, const char* command, ServiceStore& store,
               std::ostream& err) {
    const DataFolder folder(args.Value("data"));
    std::string error;
    // Checked before Open so that a wrong --data path gets the hint to run init rather than a
    // store error.
    if (!folder.IsInitialised()) {
        err << "refservice " << command << ": " << folder.Root()
            << " is not a data folder; run refservice init first\n";
        return false;
    }
    if (!store.Open(folder.StorePath(), &error)) {
        err << "refservice " << command << ": " << error << "\n";
        return false;
    }
    return true;
}

// The first line of the password file or of standard input, without its
// line end. Never taken from the command line, where other users can read it.
bool ReadPassword(const CommandLine& args, std::istream& in, std::string& password,
                  std::string& error) {
    const bool fromStdin = args.Has("password-stdin");
    // Equal presence means both or neither were given; both are refused.
    if (fromStdin == args.Has("password-file")) {
        error = "give exactly one of --password-stdin and --password-file";
        return false;
    }
    std::string text;
    if (fromStdin) {
        std::getline(in, text);
    } else if (!platform::ReadWholeFile(args.Value("password-file"), text)) {
        error = "cannot read " + args.Value("password-file");
        return false;
    }
    // getline already drops the line end; for a file this cuts at the first newline, and the CR of
    // a CRLF file is dropped below, so "secret\r\nmore" yields "secret".
    password = text.substr(0, text.find('\n'));
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    if (password.empty()) {
        error = "the password is empty";
        return false;
    }
    return true;
}

// User names become folder names on the players' machines and must survive
// the clients' code page, so only names that are safe there are taken.
bool CheckUserName(const std::string& name, std::string& error) {
    std::string cp932;
    // The size limit is in bytes, not characters; "." and ".." are refused because they would name
    // a folder's self or parent.
    if (name.empty() || name.size() > 64 || HasControlCharacter(name) || name == "." ||
        name == ".." || name.find_first_of("\\/:*?\"<>|") != std::string::npos) {
        error = "a user name is 1 to 64 bytes without control characters or \\/:*?\"<>|";
        return false;
    }
    // The converted text is discarded; the conversion only tests that every character has a CP932
    // form.
    if (!Cp932FromUtf8(name, cp932)) {
        error = "the user name has characters that the clients' code page (CP932) can't hold";
        return false;
    }
    return true;
}

// The updater splits the version reply at commas, so neither a version nor
// an address may hold one; the version goes out in the clients' code page.
bool CheckVersion(const std::string& version, std::string& error) {
    std::string cp932;
    if (version.empty() || version.size() > 64 || HasControlCharacter(version) ||
        version.find(',') != std::string::npos) {
        error = "a version is 1 to 64 characters without commas or control characters";
        return false;
    }
    if (!Cp932FromUtf8(version, cp932)) {
        error = "the version has characters that the clients' code page (CP932) can't hold";
        return false;
    }
    return true;
}

bool CheckDigest(const std::string& option, const std::string& value, std::string& error) {
    // Callers lower-case the value first, so this sees the stored form.
    if (!IsHexDigest(value)) {
        error = "--" + option + " must be 32 hexadecimal digits";
        return false;
    }
    return true;
}

// The last path component, with every character outside [A-Za-z0-9._-]
// replaced, so that the name is safe in a URL, in a folder and on the
// updater's side.
std::string SafeFileName(const std::string& path) {
    // With no slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is kept.
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.size() > 128) {
        // Dropping the front rather than the end keeps the extension of a long name.
        name.erase(0, name.size() - 128); // keep the extension
    }
    for (char& c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) {
            c = '_';
        }
    }
    // Reached when the path ends in a slash; "/tmp/my patch!.exe" instead becomes "my_patch_.exe".
    if (name.empty()) {
        return "patch.exe";
    }
    // A leading dot would hide the file and a leading dash could read as an option, so ".x"
    // becomes "_x".
    if (name[0] == '.' || name[0] == '-') {
        name[0] = '_';
    }
    return name;
}

int Fail(const char* command, const std::string& error, std::ostream& err,
         int status = kExitFailed) {
    err << "refservice " << command << ": " << error << "\n";
    return status;
}

} // namespace

int AddAccountCommand(const CommandLine& args, std::istream& in, std::ostream& out,
                      std::ostream& err) {
    const char* command = "add-account";
    const std::string email = args.Value("email");
    const std::string userName = args.Value("user");
    std::string error;
    // Only presence of an @, a 254-byte cap and no control characters are checked.
    if (email.find('@') == std::string::npos || email.size() > 254 || HasControlCharacter(email)) {
        return Fail(command, "the e-mail address must hold an @", err, kExitUsage);
    }
    if (!CheckUserName(userName, error)) {
        return Fail(command, error, err, kExitUsage);
    }
    std::string password;
    if (!ReadPassword(args, in, password, error)) {
        return Fail(command, error, err, kExitUsage);
    }
    PasswordHash hash;
    // Hashed before the store is opened, so a failure here leaves the store untouched.
    if (!MakePasswordHash(password, hash)) {
        return Fail(command, "cannot derive the password digest", err);
    }
    ServiceStore store;
    if (!OpenStore(args, command, store, err)) {
        return kExitFailed;
    }
    if (!store.AddAccount(email, userName, hash, &error)) {
        return Fail(command, error, err);
    }
    out << "account added: " << email << " (" << userName << ")\n";
    return kExitOk;
}

int PutSaveCommand(const CommandLine& args, std::istream&, std::ostream& out, std::ostream& err) {
    const char* command = "put-save";
    SaveRecord save;
    save.product = args.Value("product");
    // Slot 1 when --slot is absent.
    const std::string slot = args.Value("slot", "1");
    if (!IsKnownProduct(save.product)) {
        return Fail(command, "--product must be 27, 5 or 7", err, kExitUsage);
    }
    // At most 9 digits keeps stoll within range, and the digit test refuses signs, so only 1 to
    // 999999999 passes.
    if (slot.empty() || slot.size() > 9 ||
        slot.find_first_not_of("0123456789") != std::string::npos || std::stoll(slot) < 1) {
        return Fail(command, "--slot must be a positive number", err, kExitUsage);
    }
    save.slot = std::stoll(slot);
    // Without --reg-key, Value gives an empty key, which still goes through the conversion below.
    if (args.Has("reg-key") && !ProductHasRegKey(save.product)) {
        return Fail(command, "--reg-key belongs to products 5 and 7 only", err, kExitUsage);
    }
    if (!Cp932FromUtf8(args.Value("reg-key"), save.regKey)) {
        return Fail(command, "the registration key doesn't fit the clients' code page (CP932)", err,
                    kExitUsage);
    }
    std::string archive;
    if (!platform::ReadWholeFile(args.Value("file"), archive)) {
        return Fail(command, "cannot read " + args.Value("file"), err);
    }
    // The size limit and digest below apply to the built package, not to the raw archive.
    save.body = BuildSavePackage(save.product, archive, save.regKey);
    if (save.body.size() > kMaxSavePackageBytes) {
        return Fail(command, "the archive is larger than the service keeps", err);
    }
    save.md5 = Md5Hex(save.body);
    save.updatedAt = Now();

    ServiceStore store;
    AccountRecord account;
    if (!OpenStore(args, command, store, err)) {
        return kExitFailed;
    }
    // Each Lookup case returns or falls through, so account is filled only on kFound.
    switch (store.FindAccountByUserName(args.Value("user"), account)) {
    case Lookup::kFound:
        break;
    case Lookup::kMissing:
        return Fail(command, "no account has the user name " + args.Value("user"), err);
    case Lookup::kFailed:
        return Fail(command, "the store failed", err);
    }
    if (!store.PutSave(account.id, save)) {
        return Fail(command, "the store failed", err);
    }
    out << "save data stored: user " << account.userName << ", product " << save.product
        << ", slot " << save.slot << ", md5 " << save.md5 << "\n";
    return kExitOk;
}

int AddPatchCommand(const CommandLine& args, std::istream&, std::ostream& out, std::ostream& err) {
    const char* command = "add-patch";
    PatchRecord patch;
    // Digests are lower-cased so that upper- and lower-case forms given on the command line name
    // the same record.
    patch.fromMd5 = ToLowerAscii(args.Value("from-md5"));
    patch.version = args.Value("version");
    const std::string toMd5 = ToLowerAscii(args.Value("to-md5"));
    std::string error;
    if (!CheckDigest("from-md5", patch.fromMd5, error) || !CheckVersion(patch.version, error) ||
        (args.Has("to-md5") && !CheckDigest("to-md5", toMd5, error))) {
        return Fail(command, error, err, kExitUsage);
    }
    for (const std::string& url : args.Values("url")) {
        if ((url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) ||
            url.find_first_of(", ") != std::string::npos || HasControlCharacter(url)) {
            return Fail(command, "an --url is http:// or https:// without commas or spaces: " + url,
                        err, kExitUsage);
        }
        patch.extraUrls += (patch.extraUrls.empty() ? "" : ",") + url;
    }
    std::string bytes;
    if (!platform::ReadWholeFile(args.Value("file"), bytes)) {
        return Fail(command, "cannot read " + args.Value("file"), err);
    }
    patch.patchMd5 = Md5Hex(bytes);
    patch.fileName = SafeFileName(args.Value("file"));
    // Signed before anything is stored, so that a bad key registers nothing.
    std::string statement;
    if (args.Has("sign-key") &&
        !SignPatchStatement(args.Value("sign-key"),
                            {patch.fromMd5, patch.patchMd5, bytes.size(), patch.version}, statement,
                            error)) {
        return Fail(command, "cannot sign the patch statement: " + error, err);
    }

    ServiceStore store;
    if (!OpenStore(args, command, store, err)) {
        return kExitFailed;
    }
    // The folder is named by the patch's own digest, so registering the same bytes again reuses
    // it.
    const std::string folder = DataFolder(args.Value("data")).PatchFolder() + "/" + patch.patchMd5;
    if (!platform::MakeFolders(folder, 0755) ||
        !platform::WriteFileAtomically(platform::Path(folder) / patch.fileName, bytes.data(),
                                       bytes.size(), 0644, &error)) {
        return Fail(command, "cannot store the patch file in " + folder + ": " + error, err);
    }
    // The statement is served as the patch's URL plus ".sig"; a patch
    // registered again without a key has none.
    const std::string statementPath = folder + "/" + patch.fileName + ".sig";
    // Without a statement an older .sig from an earlier signed registration is removed, a missing
    // one being no error; with one, the .sig is written atomically.
    if (statement.empty() ? (std::remove(statementPath.c_str()) != 0 && errno != ENOENT)
                          : !platform::WriteFileAtomically(statementPath, statement.data(),
                                                           statement.size(), 0644, &error)) {
        return Fail(command, "cannot store the patch statement " + statementPath + ": " + error,
                    err);
    }
    // The file and statement are already on disk when the store records the patch; --to-md5 also
    // maps the digest of the executable the patch produces to its version.
    if (!store.PutPatch(patch) || (!toMd5.empty() && !store.PutExecutable(toMd5, patch.version))) {
        return Fail(command, "the store failed", err);
    }
    out << "patch stored: " << patch.fromMd5 << " -> version " << patch.version << ", file "
        << patch.fileName << ", md5 " << patch.patchMd5
        << (statement.empty() ? ", unsigned" : ", signed") << "\n";
    return kExitOk;
}

int AddExecutableCommand(const CommandLine& args, std::istream&, std::ostream& out,
                         std::ostream& err) {
    const char* command = "add-executable";
    const std::string version = args.Value("version");
    std::string md5 = ToLowerAscii(args.Value("md5"));
    std::string error;
    // Both or neither given is a usage error.
    if (args.Has("md5") == args.Has("file")) {
        return Fail(command, "give exactly one of --md5 and --file", err, kExitUsage);
    }
    if ((args.Has("md5") && !CheckDigest("md5", md5, error)) || !CheckVersion(version, error)) {
        return Fail(command, error, err, kExitUsage);
    }
    if (args.Has("file")) {
        std::string bytes;
        if (!platform::ReadWholeFile(args.Value("file"), bytes)) {
            return Fail(command, "cannot read " + args.Value("file"), err);
        }
        // With --file the digest comes from the file's bytes.
        md5 = Md5Hex(bytes);
    }
    ServiceStore store;
    if (!OpenStore(args, command, store, err)) {
        return kExitFailed;
    }
    if (!store.PutExecutable(md5, version)) {
        return Fail(command, "the store failed", err);
    }
    out << "executable known: " << md5 << " is version " << version << "\n";
    return kExitOk;
}

int SetNoticeCommand(const CommandLine& args, std::istream&, std::ostream& out, std::ostream& err) {
    const char* command = "set-notice";
    std::string html;
    if (!platform::ReadWholeFile(args.Value("file"), html)) {
        return Fail(command, "cannot read " + args.Value("file"), err);
    }
    // Checked before the store is opened.
    if (html.size() > kMaxNoticeBytes) {
        return Fail(command, "the page is larger than 1 MiB", err);
    }
    ServiceStore store;
    if (!OpenStore(args, command, store, err)) {
        return kExitFailed;
    }
    if (!store.SetNotice(html)) {
        return Fail(command, "the store failed", err);
    }
    out << "notice page replaced (" << html.size() << " bytes)\n";
    return kExitOk;
}

} // namespace refservice

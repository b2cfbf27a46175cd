/*
 * Builds the process-wide Settings once from environment variables and hands out that one
 * instance. FromEnvironment starts from the defaults of Settings and overrides the service host,
 * both ports and the test timings only when their variables hold usable values, while the registry
 * folder, runtime folder and log path always take their variable's value, empty when unset. Reload
 * replaces the instance with a fresh read, which discards edits made through Mutable. The URL
 * helpers join a scheme, the host and a port, leaving the port out when it is the scheme's
 * default.
 */
#include "common/settings.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace sr {
namespace {

// An unset variable and an empty one both give empty text.
std::string EnvText(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A port from the environment; anything but a number in 1..65535 keeps the default.
int EnvPort(const char* name, int fallback) {
    const std::string text = EnvText(name);
    if (text.empty()) {
        return fallback;
    }
    char* end = nullptr;
    // For example "8080" gives 8080, while "80x", "70000" or "0" keep the fallback; the end
    // pointer must reach the terminator.
    const long port = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || port < 1 || port > 65535) {
        return fallback;
    }
    return static_cast<int>(port);
}

// The test-only override of the game link's waits: "name=value" pairs joined
// by commas, each value a whole number above 0 in the field's unit. Unknown
// names and bad values are reported on standard error and skipped, so a typo
// can't silently leave a test with the shipped five-minute period.
void ApplyTestTimings(const std::string& text, Timings& timings) {
    struct Field {
        const char* name;
        int Timings::*member;
    };
    static const Field kFields[] = {
        {"pipeWaitMs", &Timings::pipeWaitMs},
        {"checkPeriodMs", &Timings::checkPeriodMs},
        {"closeDelayMs", &Timings::closeDelayMs},
        {"silenceSeconds", &Timings::silenceSeconds},
        {"patchRateWindowSeconds", &Timings::patchRateWindowSeconds},
    };
    std::istringstream pairs(text);
    std::string pair;
    // For example "checkPeriodMs=500,silenceSeconds=0" sets checkPeriodMs to 500 and reports
    // "silenceSeconds=0"; an empty pair from doubled commas is skipped without a report.
    while (std::getline(pairs, pair, ',')) {
        const std::size_t equals = pair.find('=');
        const std::string name = pair.substr(0, equals);
        // A pair without '=' gets an empty value and is therefore rejected.
        const std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
        char* end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
        bool applied = false;
        for (const Field& field : kFields) {
            // A value must parse to its end and lie in 1..86400000, so the cast to int can't
            // overflow.
            if (name == field.name && !value.empty() && *end == '\0' && number > 0 &&
                number <= 86400000) {
                timings.*field.member = static_cast<int>(number);
                applied = true;
            }
        }
        if (!applied && !pair.empty()) {
            std::fprintf(stderr, "STONEREACH_TEST_TIMINGS: \"%s\" ignored\n", pair.c_str());
        }
    }
}

std::string HostWithPort(const std::string& host, int port, int defaultPort) {
    if (port == defaultPort) {
        return host;
    }
    return host + ":" + std::to_string(port);
}

Settings& Instance() {
    // Built on first use; the language makes that first initialization thread-safe.
    static Settings settings = Settings::FromEnvironment();
    return settings;
}

}  // namespace

Settings Settings::FromEnvironment() {
    Settings s;
    const std::string host = EnvText("STONEREACH_SERVICE_HOST");
    if (!host.empty()) {
        s.serviceHost = host;
    }
    s.httpPort = EnvPort("STONEREACH_HTTP_PORT", s.httpPort);
    s.httpsPort = EnvPort("STONEREACH_HTTPS_PORT", s.httpsPort);
    s.registryDir = EnvText("STONEREACH_REGISTRY_DIR");
    s.runtimeDir = EnvText("STONEREACH_RUNTIME_DIR");
    s.logPath = EnvText("STONEREACH_LOG");
    ApplyTestTimings(EnvText("STONEREACH_TEST_TIMINGS"), s.timings);
    return s;
}

const Settings& Settings::Get() { return Instance(); }

Settings& Settings::Mutable() { return Instance(); }

void Settings::Reload() { Instance() = FromEnvironment(); }

std::string Settings::PlainBaseUrl() const {
    return "http://" + HostWithPort(serviceHost, httpPort, 80);
}

std::string Settings::SecureBaseUrl() const {
    return "https://" + HostWithPort(serviceHost, httpsPort, 443);
}

std::string Settings::NoticeUrl() const { return PlainBaseUrl() + "/products/27/notice"; }

}  // namespace sr

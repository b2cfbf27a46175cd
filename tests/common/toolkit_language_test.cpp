// The toolkit's own texts (its stock labels) come from its catalog for the
// locale's language, found under the language or its base (ja_JP, then ja).
#include "common/app_start.h"
#include "tests/support/test_env.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include <wx/translation.h>

namespace {

// A GNU message catalog (.mo) holding `entries`, sorted by their original
// text as the format wants.
void WriteCatalog(const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string strings;
    const std::uint32_t count = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t headerSize = 28;
    const std::uint32_t stringsAt = headerSize + 16 * count;
    const auto word = [](std::string& into, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            into += static_cast<char>(value >> (8 * i) & 0xff);
        }
    };
    std::string originals;
    std::string translations;
    const auto add = [&](std::string& table, const std::string& text) {
        word(table, static_cast<std::uint32_t>(text.size()));
        word(table, stringsAt + static_cast<std::uint32_t>(strings.size()));
        strings += text + '\0';
    };
    for (const auto& [original, translation] : entries) {
        add(originals, original);
        add(translations, translation);
    }
    std::string file;
    word(file, 0x950412de);
    word(file, 0);
    word(file, count);
    word(file, headerSize);
    word(file, headerSize + 8 * count);
    word(file, 0);
    word(file, 0);
    file += originals + translations + strings;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << file;
}

} // namespace

TEST(ToolkitLanguage, StockLabelsComeFromTheCatalogOfTheLocalesLanguage) {
    struct Case {
        const char* name;
        const char* folder; // where the catalog lies below the prefix
        const char* expected;
    };
    // Each case adds a folder to those searched (the toolkit keeps them for
    // the process), so each catalog says which it is.
    const Case cases[] = {
        {"no catalog", nullptr, "Cancel"},
        {"the base language's folder", "ja", "キャンセル (ja)"},
        {"the language's own folder, before its base", "ja_JP", "キャンセル (ja_JP)"},
    };
    ::setenv("LANG", "ja_JP.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LANGUAGE");
    int round = 0;
    for (const Case& c : cases) {
        const std::string prefix = sr_test::TestDir() + "/locale" + std::to_string(round++);
        std::filesystem::create_directories(prefix);
        if (c.folder != nullptr) {
            WriteCatalog(
                prefix + "/" + c.folder + "/LC_MESSAGES/wxstd-" + std::to_string(wxMAJOR_VERSION) +
                    "." + std::to_string(wxMINOR_VERSION) + ".mo",
                {{"", "Content-Type: text/plain; charset=UTF-8\n"}, {"Cancel", c.expected}});
        }
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(prefix);
        {
            wxLocale locale;
            sr::UseReleaseBehaviour(locale);
            EXPECT_EQ(locale.GetCanonicalName(), "ja_JP") << c.name;
            EXPECT_EQ(wxGetTranslation("Cancel").utf8_string(), c.expected) << c.name;
        }
    }
}

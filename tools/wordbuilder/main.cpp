// wordbuilder LIST-FILE OUT-FILE: writes the game's word dictionary
// (normally OUT-FILE is <game folder>/data/default/testword.bin) from a
// readable list file; the format is described in word_list.h.
#include "tools/wordbuilder/word_list.h"

#include <cstdio>
#include <cstring>
#include <wx/init.h>

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: wordbuilder LIST-FILE OUT-FILE\n");
        return 2;
    }
    wxInitializer toolkit; // the cipher helpers log through the toolkit
    std::string error;
    if (!wordbuilder::BuildDictionaryFile(argv[1], argv[2], error)) {
        std::fprintf(stderr, "wordbuilder: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

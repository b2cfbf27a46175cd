// The publisher's side of patch statements: what the release tool and the
// reference service do to sign a patch (the updater only checks).
#pragma once

#include "updater/src/core/patch_statement.h"

#include <string>

// Fills `statement`'s patch digest and size from the file at `patchPath`
// (read in pieces, never whole). False (with `error`) when it can't be read.
bool DescribePatchFile(const std::string& patchPath, PatchStatement& statement, std::string& error);

// The signed statement text of `statement` under the private key at
// `privateKeyPath`. False (with `error`) for an unusable key or a field out of
// its form.
bool SignPatchStatement(const std::string& privateKeyPath, const PatchStatement& statement,
                        std::string& text, std::string& error);

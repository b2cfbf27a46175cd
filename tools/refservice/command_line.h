// The options of one refservice sub-command: "--name value" pairs and bare
// "--flag"s. Every option must be known to the sub-command; a value option may
// repeat where the sub-command says so.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace refservice {

class CommandLine {
public:
    // `values`: options that take a value; `flags`: options that don't;
    // `repeatable`: the value options that may be given more than once.
    CommandLine(std::set<std::string> values, std::set<std::string> flags,
                std::set<std::string> repeatable = {});

    // Reads args[first..]; false and a reason for an unknown option, a missing
    // value, a repeated single option or a stray word.
    bool Parse(const std::vector<std::string>& args, std::size_t first, std::string& error);

    bool Has(const std::string& name) const;
    // The first value, or `fallback` when the option is absent.
    std::string Value(const std::string& name, const std::string& fallback = "") const;
    std::vector<std::string> Values(const std::string& name) const;

    // False and a reason when one of `names` is absent.
    bool Require(const std::vector<std::string>& names, std::string& error) const;

private:
    std::set<std::string> m_valueNames;
    std::set<std::string> m_flagNames;
    std::set<std::string> m_repeatable;
    std::map<std::string, std::vector<std::string>> m_values;
};

} // namespace refservice

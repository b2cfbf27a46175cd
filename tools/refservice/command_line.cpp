/*
 * Parses one sub-command's "--name value" and "--flag" options against the names it was built
 * with, collecting every value per name in order. Parse must run before Has, Value, Values or
 * Require, which only read the collected values; a flag is kept as a single empty value so Has
 * sees it.
 */
#include "tools/refservice/command_line.h"

namespace refservice {

CommandLine::CommandLine(std::set<std::string> values, std::set<std::string> flags,
                         std::set<std::string> repeatable)
    : m_valueNames(std::move(values)), m_flagNames(std::move(flags)),
      m_repeatable(std::move(repeatable)) {}

bool CommandLine::Parse(const std::vector<std::string>& args, std::size_t first,
                        std::string& error) {
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Positional words are refused; every argument must start with "--".
        if (arg.rfind("--", 0) != 0) {
            error = "unexpected argument: " + arg;
            return false;
        }
        const std::string name = arg.substr(2);
        // Checked before the flag test, so a flag is refused the second time unless listed as
        // repeatable.
        if (Has(name) && m_repeatable.count(name) == 0) {
            error = "option " + arg + " given more than once";
            return false;
        }
        if (m_flagNames.count(name) != 0) {
            // The empty entry makes Has true for the flag.
            m_values[name].push_back(std::string());
            continue;
        }
        if (m_valueNames.count(name) == 0) {
            error = "unknown option: " + arg;
            return false;
        }
        if (i + 1 >= args.size()) {
            error = "option " + arg + " needs a value";
            return false;
        }
        // The next argument is taken as the value even when it starts with "--": "--user --data"
        // gives user the value "--data".
        m_values[name].push_back(args[++i]);
    }
    return true;
}

bool CommandLine::Has(const std::string& name) const {
    return m_values.count(name) != 0;
}

std::string CommandLine::Value(const std::string& name, const std::string& fallback) const {
    const auto it = m_values.find(name);
    // Repeated options keep their order, so this is the first one given.
    return it == m_values.end() ? fallback : it->second.front();
}

std::vector<std::string> CommandLine::Values(const std::string& name) const {
    const auto it = m_values.find(name);
    return it == m_values.end() ? std::vector<std::string>() : it->second;
}

bool CommandLine::Require(const std::vector<std::string>& names, std::string& error) const {
    for (const std::string& name : names) {
        if (!Has(name)) {
            error = "missing option --" + name;
            return false;
        }
    }
    return true;
}

} // namespace refservice

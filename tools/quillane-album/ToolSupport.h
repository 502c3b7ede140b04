#pragma once
// The command line of quillane-album: its error for input the user can fix, argument
// parsing and JSON text.
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// A failure the user can fix (a wrong argument, a file that is not a photo): the
// message names the culprit; the tool exits with status 2.
class EToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Asked for by -h or --help where an option may stand: the command's usage, nothing else.
struct THelpWanted {};

// Options of one subcommand: "--name value", "--name=value" and "-o value"; flags take
// no value; everything else (and all after "--") is positional. -h or --help where an
// option may stand throws THelpWanted, whatever else is wrong; the same words as an
// option's value ("--title -h") or after "--" are that value or a file name.
struct TParsedArgs {
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    std::vector<std::string> positional;
    bool Has(const std::string& name) const { return values.count(name) || flags.count(name); }
    std::string Get(const std::string& name, const std::string& fallback = {}) const
    {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};
TParsedArgs ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& withValue,
                      const std::set<std::string>& flags);

// A whole decimal number in min..max, or EToolError naming the option.
int64_t ParseInteger(const std::string& text, int64_t min, int64_t max, const std::string& what);

// A JSON string literal (quotes and escapes) for UTF-8 text.
std::string JsonString(const std::string& utf8);

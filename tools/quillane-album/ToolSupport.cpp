/*
 * Splits a subcommand's arguments into valued options, flags and positional words, converts
 * decimal text into a bounded integer, and quotes text as a JSON string literal. Each function
 * reports a fault the user can fix as EToolError.
 */
#include "ToolSupport.h"

#include <cstdio>

TParsedArgs ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& withValue,
                      const std::set<std::string>& flags)
{
    TParsedArgs parsed;
    bool onlyPositional = false, help = false;
    std::string firstError; // reported once the whole line is read, unless help was asked for
    auto fail = [&](const std::string& message) {
        if (firstError.empty())
            firstError = message;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" and any word not starting with '-' are positional, as is every word after
        // "--".
        if (onlyPositional || a.size() < 2 || a[0] != '-') {
            parsed.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = a, value;
        bool inlineValue = false;
        // Only long options take "=value". A short option written as "-o=x" keeps the whole word
        // as its name and so counts as unknown.
        if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inlineValue = true;
        }
        if (name == "-h" || name == "--help") {
            help = true;
        } else if (flags.count(name)) {
            if (inlineValue)
                fail("option " + name + " takes no value");
            parsed.flags.insert(name);
        } else if (withValue.count(name)) {
            if (!inlineValue) {
                // A value option at the end of the line has no value. The loop goes on so that a
                // later -h still wins.
                if (i + 1 >= args.size()) {
                    fail("option " + name + " needs a value");
                    continue;
                }
                value = args[++i];
            }
            // Repeating an option is an error, but the last value is still stored; only the first
            // error is ever reported.
            if (parsed.values.count(name))
                fail("option " + name + " given twice");
            parsed.values[name] = value;
        } else {
            // An unknown option takes no value, so the word after it is positional.
            fail("unknown option " + a); // taken to have no value
        }
    }
    // Help is checked before errors, so "--bogus -h" gives the usage.
    if (help)
        throw THelpWanted{};
    if (!firstError.empty())
        throw EToolError(firstError);
    return parsed;
}

int64_t ParseInteger(const std::string& text, int64_t min, int64_t max, const std::string& what)
{
    // Only digits are allowed, so a sign or a space fails and text never yields a negative number.
    // At most 18 digits keeps the value below 10^18, within int64_t, so stoll cannot throw.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        throw EToolError(what + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                         ", not \"" + text + "\"");
    const int64_t v = std::stoll(text);
    if (v < min || v > max)
        throw EToolError(what + " must be from " + std::to_string(min) + " to " + std::to_string(max) + ", not " +
                         text);
    return v;
}

std::string JsonString(const std::string& utf8)
{
    std::string out = "\"";
    for (const char ch : utf8) {
        const auto c = uint8_t(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

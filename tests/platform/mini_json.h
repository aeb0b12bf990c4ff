// A minimal JSON reader for the test data: objects, arrays, strings, integers,
// true/false/null.  Strings hold byte strings: each \u00XX escape is one byte.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mini_json {

// A single struct for every JSON kind: only the members matching type are filled, and the rest
// keep their defaults. Object members live in a std::map, so keys come out sorted, and a repeated
// key keeps its last value.
struct Value {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    long long number = 0;
    std::string text;
    std::vector<Value> items;
    std::map<std::string, Value> fields;

    bool isNull() const { return type == Type::Null; }
    bool has(const std::string& key) const { return fields.count(key) != 0; }
    // A missing key throws instead of inserting, so data without a required field fails at once.
    // Callers check has() first for optional fields.
    const Value& operator[](const std::string& key) const
    {
        auto it = fields.find(key);
        if (it == fields.end())
            throw std::runtime_error("missing field " + key);
        return it->second;
    }
};

class Parser {
public:
    // Holds only a view, so the text must outlive the parser. pos_ is the read position, and error
    // messages report it.
    explicit Parser(std::string_view text) : s_(text) {}

    Value parseDocument()
    {
        Value v = parseValue();
        skipSpace();
        // Only whitespace may follow the first value.
        if (pos_ != s_.size())
            fail("trailing text");
        return v;
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        throw std::runtime_error(std::string("json: ") + what + " at " + std::to_string(pos_));
    }

    void skipSpace()
    {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r'
                                    || s_[pos_] == '\t'))
            ++pos_;
    }

    bool take(std::string_view word)
    {
        // substr shortens its count at the end of the text, so a partial word there gives no match
        // rather than an exception.
        if (s_.substr(pos_, word.size()) != word)
            return false;
        pos_ += word.size();
        return true;
    }

    Value parseValue()
    {
        skipSpace();
        if (pos_ >= s_.size())
            fail("unexpected end");
        Value v;
        char c = s_[pos_];
        if (c == '{') {
            v.type = Value::Type::Object;
            ++pos_;
            // The closing brace is tried before the comma, so "{}" is accepted. Every member after
            // the first must be preceded by a comma.
            for (bool first = true;; first = false) {
                skipSpace();
                if (take("}"))
                    break;
                if (!first && !take(","))
                    fail("expected ,");
                skipSpace();
                std::string key = parseString();
                skipSpace();
                if (!take(":"))
                    fail("expected :");
                // Assignment replaces any earlier value under the same key.
                v.fields[key] = parseValue();
            }
        } else if (c == '[') {
            v.type = Value::Type::Array;
            ++pos_;
            for (bool first = true;; first = false) {
                skipSpace();
                if (take("]"))
                    break;
                if (!first && !take(","))
                    fail("expected ,");
                v.items.push_back(parseValue());
            }
        } else if (c == '"') {
            v.type = Value::Type::String;
            v.text = parseString();
        } else if (take("true")) {
            v.type = Value::Type::Bool;
            v.boolean = true;
        } else if (take("false")) {
            v.type = Value::Type::Bool;
        } else if (take("null")) {
        } else {
            v.type = Value::Type::Number;
            size_t used = 0;
            // std::stoll reads up to 24 characters and reports in used how many it took. A
            // fraction stops at the '.', which then fails as unexpected text. A non-number throws
            // std::invalid_argument, not a json error.
            v.number = std::stoll(std::string(s_.substr(pos_, 24)), &used);
            pos_ += used;
        }
        return v;
    }

    std::string parseString()
    {
        if (!take("\""))
            fail("expected string");
        std::string out;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char c = s_[pos_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            // at() throws std::out_of_range when a backslash is the last character of the text.
            char e = s_.at(pos_++);
            switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                unsigned code = std::stoul(std::string(s_.substr(pos_, 4)), nullptr, 16);
                // Only notes hold wider characters; they are not compared.
                out += code <= 0xFF ? static_cast<char>(code) : '?';
                pos_ += 4;
                break;
            }
            default: out += e; break;
            }
        }
        if (!take("\""))
            fail("unterminated string");
        return out;
    }

    std::string_view s_;
    size_t pos_ = 0;
};

} // namespace mini_json

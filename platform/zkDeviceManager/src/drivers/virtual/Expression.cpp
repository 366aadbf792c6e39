/*
 * Parses rule expressions by recursive descent into a flat node array, then evaluates that tree
 * against property values. The parser appends nodes to the output Expression as it goes, and each
 * node names its operands by index, so operands always precede the node that uses them. Only the
 * first error is kept, and parsing goes on with -1 indices until run reports it; root_ is set only
 * on success. Capping the node count and the nesting keeps both parsing and the recursive
 * evaluation shallow.
 */
#include "Expression.h"

#include "core/store/PropertyData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace zkdm {

class Expression::Parser {
public:
    Parser(std::string_view text, const Resolver& resolve, Expression& out)
        : text_(text), resolve_(resolve), out_(out) {}

    bool run(std::string& error) {
        int root = orExpr();
        skipBlanks();
        // Text left over after a complete expression, as in '1 2', is reported at its first
        // character.
        if (error_.empty() && pos_ != text_.size()) {
            fail(unexpected(text_[pos_]));
        }
        if (!error_.empty()) {
            error = "expression '" + std::string(text_) + "': " + error_;
            return false;
        }
        out_.root_ = root;
        return true;
    }

private:
    using Level = int (Parser::*)();

    static constexpr std::size_t kMaxNodes = 1024;
    static constexpr int kMaxNesting = 64;
    struct NestingGuard {
        explicit NestingGuard(int& depth) : depth_(depth) { ++depth_; }
        ~NestingGuard() { --depth_; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;
        int& depth_;
    };

    // Keeps only the first error; later failures are consequences of parsing on after it.
    void fail(std::string why) {
        if (error_.empty()) {
            error_ = std::move(why);
        }
    }
    static std::string unexpected(char c) {
        std::string why = "unexpected '";
        why += c;
        why += '\'';
        return why;
    }
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) {
            ++pos_;
        }
    }
    // Matches the literal token after blanks and ignores what follows it; level handles the
    // comparison operators that share a prefix.
    bool take(std::string_view token) {
        skipBlanks();
        if (text_.substr(pos_, token.size()) == token) {
            pos_ += token.size();
            return true;
        }
        return false;
    }
    int add(Node node) {
        // Evaluation recurses along the tree, whose depth is at most its size.
        if (out_.nodes_.size() >= kMaxNodes) {
            fail("longer than " + std::to_string(kMaxNodes) + " terms");
            return -1;
        }
        out_.nodes_.push_back(node);
        return static_cast<int>(out_.nodes_.size() - 1);
    }
    int binary(Op op, int left, int right) { return add(Node{op, 0, -1, left, right}); }

    // One precedence level: operands of `next` joined by the operators of `ops`.
    int level(Level next, std::initializer_list<std::pair<std::string_view, Op>> ops) {
        // Operators of one level are left-associative: '8 - 3 - 2' builds Sub(Sub(8, 3), 2), which
        // gives 3. The loop stops at the first error, so a failed operand ends the level.
        int left = (this->*next)();
        while (error_.empty()) {
            bool matched = false;
            for (const auto& [token, op] : ops) {
                // "<" must not take the first character of "<=".
                skipBlanks();
                std::string_view rest = text_.substr(pos_);
                if (rest.substr(0, token.size()) != token ||
                    (token.size() == 1 && rest.size() > 1 && rest[1] == '=' &&
                     (token == "<" || token == ">" || token == "!"))) {
                    continue;
                }
                pos_ += token.size();
                left = binary(op, left, (this->*next)());
                matched = true;
                break;
            }
            if (!matched) {
                break;
            }
        }
        return left;
    }

    // Precedence runs from lowest to highest: ||, &&, equality, relation, sum, product, then the
    // unary operators. In each list a two-character operator comes before its one-character
    // prefix.
    int orExpr() { return level(&Parser::andExpr, {{"||", Op::Or}}); }
    int andExpr() { return level(&Parser::equality, {{"&&", Op::And}}); }
    int equality() { return level(&Parser::relation, {{"==", Op::Eq}, {"!=", Op::Ne}}); }
    int relation() {
        return level(&Parser::sum, {{"<=", Op::Le}, {">=", Op::Ge}, {"<", Op::Lt}, {">", Op::Gt}});
    }
    int sum() { return level(&Parser::product, {{"+", Op::Add}, {"-", Op::Sub}}); }
    int product() {
        return level(&Parser::unary, {{"*", Op::Mul}, {"/", Op::Div}, {"%", Op::Mod}});
    }
    int unary() {
        // Each unary call and each parenthesis adds a level. 63 minus signs before a number still
        // parse, but with 64 the 65th call sees nesting_ at 64 and fails.
        if (nesting_ >= kMaxNesting) {
            fail("nested more than " + std::to_string(kMaxNesting) + " deep");
            return -1;
        }
        const NestingGuard guard(nesting_);
        if (take("-")) {
            // Unary minus binds tighter than any binary operator, so '-2 * 3' is Mul(Negate 2, 3).
            // The number scanner never takes a leading sign.
            return add(Node{Op::Negate, 0, -1, unary(), -1});
        }
        if (take("!")) {
            return add(Node{Op::Not, 0, -1, unary(), -1});
        }
        return primary();
    }
    int primary() {
        skipBlanks();
        if (take("(")) {
            int inner = orExpr();
            // A missing ')' is recorded, but inner is still returned; run then fails.
            if (!take(")")) {
                fail("missing ')'");
            }
            return inner;
        }
        if (take("{")) {
            // The path is taken verbatim up to the next '}', blanks included. An unknown path
            // records an error, and its -1 is still stored in the node.
            std::size_t close = text_.find('}', pos_);
            if (close == std::string_view::npos) {
                fail("missing '}'");
                return -1;
            }
            std::string_view path = text_.substr(pos_, close - pos_);
            pos_ = close + 1;
            Handle h = resolve_(path);
            if (h == -1) {
                std::string why = "the path '";
                why.append(path).append("' is not a numeric property");
                fail(why);
            }
            out_.references_.push_back(h);
            return add(Node{Op::Reference, 0, h, -1, -1});
        }
        std::size_t start = pos_;
        // A sign is taken only right after 'e' or 'E', so '1e-3' is one token, while '1-3' stops
        // before the '-' and becomes a subtraction.
        while (pos_ < text_.size() &&
               ((text_[pos_] >= '0' && text_[pos_] <= '9') || text_[pos_] == '.' ||
                text_[pos_] == 'e' || text_[pos_] == 'E' ||
                ((text_[pos_] == '-' || text_[pos_] == '+') && pos_ > start &&
                 (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E')))) {
            ++pos_;
        }
        double value = 0;
        if (pos_ == start || !parseDouble(text_.substr(start, pos_ - start), value)) {
            // With nothing scanned, the message names the character found there, or says that the
            // operand is missing because the text ended.
            fail(pos_ < text_.size() ? unexpected(text_[start])
                                     : std::string("operand missing at the end"));
            return -1;
        }
        return add(Node{Op::Number, value, -1, -1, -1});
    }

    std::string_view text_;
    const Resolver& resolve_;
    Expression& out_;
    std::size_t pos_ = 0;
    int nesting_ = 0; // unary operators and parentheses being parsed
    std::string error_;
};

bool Expression::parse(std::string_view text, const Resolver& resolve, Expression& out,
                       std::string& error) {
    // The reset keeps nodes of an earlier parse out; after a failure root_ stays -1.
    out = Expression{};
    return Parser(text, resolve, out).run(error);
}

double Expression::evaluate(const ValueOf& valueOf) const {
    // Overflowing terms of a hostile description (1e300 * 1e300, and inf - inf after it) must
    // not reach the integer conversions of the rule targets.
    const double result = evaluate(root_, valueOf);
    // NaN fails every comparison and would pass through std::clamp unchanged, so it is caught
    // first. std::clamp then maps +inf to the largest double and -inf to the lowest.
    if (std::isnan(result)) {
        return 0;
    }
    return std::clamp(result, std::numeric_limits<double>::lowest(),
                      std::numeric_limits<double>::max());
}

// Operands are evaluated lazily through left and right. Div and Mod evaluate the divisor first and
// skip the dividend when the divisor is 0.
double Expression::evaluate(int index, const ValueOf& valueOf) const {
    const Node& n = nodes_[static_cast<std::size_t>(index)];
    auto left = [&] { return evaluate(n.left, valueOf); };
    auto right = [&] { return evaluate(n.right, valueOf); };
    switch (n.op) {
    case Op::Number:
        return n.number;
    case Op::Reference:
        return valueOf(n.reference);
    case Op::Negate:
        return -left();
    case Op::Not:
        // Any value other than 0 counts as true, and comparisons and logic give 1 or 0.
        return left() == 0 ? 1 : 0;
    case Op::Add:
        return left() + right();
    case Op::Sub:
        return left() - right();
    case Op::Mul:
        return left() * right();
    case Op::Div: {
        double d = right();
        return d == 0 ? 0 : left() / d;
    }
    case Op::Mod: {
        double d = right();
        return d == 0 ? 0 : std::fmod(left(), d);
    }
    case Op::Eq:
        return left() == right() ? 1 : 0;
    case Op::Ne:
        return left() != right() ? 1 : 0;
    case Op::Lt:
        return left() < right() ? 1 : 0;
    case Op::Le:
        return left() <= right() ? 1 : 0;
    case Op::Gt:
        return left() > right() ? 1 : 0;
    case Op::Ge:
        return left() >= right() ? 1 : 0;
    case Op::And:
        // The built-in && and || short-circuit, so the right side is skipped once the left side
        // decides.
        return left() != 0 && right() != 0 ? 1 : 0;
    case Op::Or:
        return left() != 0 || right() != 0 ? 1 : 0;
    }
    return 0;
}

} // namespace zkdm
